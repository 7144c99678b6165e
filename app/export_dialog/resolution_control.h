#pragma once

#include <cstdint>
#include <memory>

#include "ui/controls/basic/label.h"
#include "ui/core/containers.h"

namespace rhv::app {

// The export size: the source's size, or a chosen even size within 16 to 16384 pixels a side.
class ResolutionControl : public crl::ui::StackPanel {
 public:
  static constexpr int32_t kSmallest = 16, kLargest = 16384;

  ResolutionControl();

  // Either side 0 or less follows the source again.
  void SetCustomSize(int32_t w, int32_t h);
  // A side of 0 or less counts as 1920 wide or 1080 high.
  void SetSourceSize(int32_t w, int32_t h);
  bool FollowsSource() const { return width <= 0 || height <= 0; }

  int32_t sourceWidth = 1920;
  int32_t sourceHeight = 1080;
  int32_t width = 0;
  int32_t height = 0;
  double aspectRatio = 16.0 / 9.0;
  std::shared_ptr<crl::ui::Label> sizeLabel;
  std::shared_ptr<crl::ui::Label> ratioLabel;

 private:
  void Refresh();
};

}  // namespace rhv::app
