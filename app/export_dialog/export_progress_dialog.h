#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/export_dialog/export_output_preview.h"
#include "ui/controls/bars/progress_bar.h"
#include "ui/controls/basic/label.h"
#include "ui/core/containers.h"

namespace rhv::app {

// The dialog that follows a running export: the frame being written, a progress bar and a status
// line.
class ExportProgressDialog : public crl::ui::StackPanel {
 public:
  ExportProgressDialog();

  // The frame number and the count of frames are for the progress line, which SetProgress
  // writes; only the picture is taken here.
  void ShowFrame(ExportPreviewFrame frame, int64_t frameNumber, int64_t frameCount);
  void SetProgress(float fraction, std::u16string text);

  std::shared_ptr<ExportOutputPreview> preview;
  std::shared_ptr<crl::ui::ProgressBar> progressBar;
  std::shared_ptr<crl::ui::Label> statusLabel;
};

}  // namespace rhv::app
