#include "app/export_dialog/resolution_control.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/language/localized_format.h"

namespace rhv::app {
namespace {

std::u16string DecimalText(double value, int precision) {
  char buffer[48];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed,
                                 precision).ptr;
  return std::u16string(buffer, end);
}

int32_t EvenSide(int32_t side) {
  const int32_t bounded = std::clamp(side, ResolutionControl::kSmallest, ResolutionControl::kLargest);
  return bounded + (bounded & 1);
}

}  // namespace

ResolutionControl::ResolutionControl() : StackPanel(0) {
  SetAutomationId(u"ExportResolution");
  sizeLabel = std::make_shared<crl::ui::Label>();
  sizeLabel->SetAutomationId(u"ExportResolutionSize");
  sizeLabel->SetLiteral(true);  // formatted here, after the lookup
  ratioLabel = std::make_shared<crl::ui::Label>();
  ratioLabel->SetAutomationId(u"ExportResolutionRatio");
  ratioLabel->SetLiteral(true);
  AddChild(sizeLabel);
  AddChild(ratioLabel);
  Refresh();
}

void ResolutionControl::SetCustomSize(int32_t w, int32_t h) {
  if (w <= 0 || h <= 0) {
    width = height = 0;
  } else {
    width = EvenSide(w);  // 16384 is even, so rounding up never leaves the range
    height = EvenSide(h);
  }
  if (height > 0) aspectRatio = static_cast<double>(width) / height;
  else if (sourceHeight > 0) aspectRatio = static_cast<double>(sourceWidth) / sourceHeight;
  else aspectRatio = 16.0 / 9.0;
  Refresh();
}

void ResolutionControl::SetSourceSize(int32_t w, int32_t h) {
  sourceWidth = w > 0 ? w : 1920;
  sourceHeight = h > 0 ? h : 1080;
  Refresh();
}

void ResolutionControl::Refresh() {
  const int32_t w = FollowsSource() ? sourceWidth : width;
  const int32_t h = FollowsSource() ? sourceHeight : height;
  const std::u16string size = DecimalText(w, 0) + u" \u00D7 " + DecimalText(h, 0);
  sizeLabel->SetText(FollowsSource() ? crl::platform::FormatLocalized(u"Source ({0})", {size}) : size);
  ratioLabel->SetText(DecimalText(FollowsSource() ? static_cast<double>(w) / h : aspectRatio, 3));
}

}  // namespace rhv::app
