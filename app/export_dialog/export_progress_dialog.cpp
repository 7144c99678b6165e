#include "app/export_dialog/export_progress_dialog.h"

#include <utility>

namespace rhv::app {

ExportProgressDialog::ExportProgressDialog() : StackPanel(1) {
  SetAutomationId(u"ExportProgressDialog");
  preview = std::make_shared<ExportOutputPreview>();
  progressBar = std::make_shared<crl::ui::ProgressBar>();
  progressBar->SetAutomationId(u"ExportProgressBar");
  statusLabel = std::make_shared<crl::ui::Label>();
  statusLabel->SetAutomationId(u"ExportProgressStatus");
  statusLabel->SetLiteral(true);
  AddChild(preview);
  AddChild(progressBar);
  AddChild(statusLabel);
}

void ExportProgressDialog::ShowFrame(ExportPreviewFrame frame, int64_t, int64_t) {
  preview->SetFrame(std::move(frame));
}

void ExportProgressDialog::SetProgress(float fraction, std::u16string text) {
  progressBar->SetValue(fraction);
  statusLabel->SetText(std::move(text));
}

}  // namespace rhv::app
