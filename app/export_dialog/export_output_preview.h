#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ui/controls/basic/label.h"
#include "ui/core/element.h"
#include "ui/core/motion.h"

namespace rhv::app {

// One rendered preview frame as the export dialog receives it: its size, its time and the shared
// textures that hold its pixels. Holding the record keeps the textures alive.
struct ExportPreviewFrame {
  int32_t width = 0;
  int32_t height = 0;
  int64_t time = 0;
  std::vector<std::shared_ptr<const void>> textures;
};

// The export dialog's picture of its output: the latest preview frame, faded in when the first one
// arrives, or a status line while there is none.
class ExportOutputPreview : public crl::ui::Element, public crl::ui::MotionTarget {
 public:
  ExportOutputPreview();

  // None releases the held frame. A frame replacing a held one swaps in without a new fade.
  void SetFrame(std::optional<ExportPreviewFrame> next);
  // A code other than 0 is a failure: the held frame is released.
  void SetStatus(int32_t code, std::u16string text);

  // 0 the source picture, 1 the output; the preview says which in its accessible name.
  void SetKind(int32_t value);

  bool Advance(double seconds) override;

  int32_t kind = 1;
  ExportPreviewFrame frame;
  bool hasFrame = false;
  int32_t statusCode = 0;
  std::u16string statusText;
  crl::ui::MotionValue fadeIn;
  std::shared_ptr<crl::ui::Label> statusLabel;

 private:
  void ReleaseFrame();
  void RefreshLabels();
};

}  // namespace rhv::app
