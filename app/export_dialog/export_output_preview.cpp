#include "app/export_dialog/export_output_preview.h"

#include <utility>

#include "ui/theme/style.h"

namespace rhv::app {

ExportOutputPreview::ExportOutputPreview() {
  SetAutomationId(u"ExportOutputPreview");
  statusLabel = std::make_shared<crl::ui::Label>();
  statusLabel->SetAutomationId(u"ExportPreviewStatus");
  statusLabel->SetWrap(true);
  statusLabel->SetLiteral(true);
  AddChild(statusLabel);
  fadeIn.Snap(1);
  RefreshLabels();
}

void ExportOutputPreview::ReleaseFrame() {
  frame = {};
  hasFrame = false;
}

void ExportOutputPreview::SetFrame(std::optional<ExportPreviewFrame> next) {
  if (!next) {
    if (!hasFrame) return;
    ReleaseFrame();
  } else {
    const bool first = !hasFrame;
    frame = std::move(*next);
    hasFrame = true;
    statusCode = 0;
    if (first) {
      fadeIn.Snap(0);
      fadeIn.SetDuration(crl::ui::CurrentStyle().motionNormal);
      fadeIn.SetTarget(1);
      if (Window() && fadeIn.running) StartAnimating();
    }
  }
  RefreshLabels();
  Invalidate(crl::ui::kDirtyPaint);
}

void ExportOutputPreview::SetStatus(int32_t code, std::u16string text) {
  statusCode = code;
  statusText = std::move(text);
  if (code != 0) ReleaseFrame();
  RefreshLabels();
  Invalidate(crl::ui::kDirtyPaint);
}

void ExportOutputPreview::SetKind(int32_t value) {
  const int32_t next = value == 0 ? 0 : 1;
  if (next == kind) return;
  kind = next;
  SetAccessibleName(kind == 0 ? u"Export Preview: Source" : u"Export Preview: Output");
  Invalidate(crl::ui::kDirtyPaint);
}

void ExportOutputPreview::RefreshLabels() {
  // The status line stands in for the picture; over a frame it only shows a failure.
  const bool show = !hasFrame || statusCode != 0;
  statusLabel->SetText(show ? statusText : std::u16string());
  statusLabel->SetVisible(show && !statusText.empty());
}

bool ExportOutputPreview::Advance(double seconds) {
  if (!fadeIn.running) return false;
  const bool moving = fadeIn.Advance(seconds);
  Invalidate(crl::ui::kDirtyPaint);
  return moving;
}

}  // namespace rhv::app
