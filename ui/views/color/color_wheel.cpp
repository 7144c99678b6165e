#include "ui/views/color/color_wheel.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>

#include "platform/colors/color.h"
#include "ui/core/virtual_keys.h"
#include "ui/render/cursor_kind.h"
#include "ui/render/renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/view_size.h"

namespace crl::ui {
namespace {

constexpr double kInner = 0.3;  // the inner radius as a share of the wheel's

double WrapHue(double hue) {
  double wrapped = std::fmod(hue, 360.0);
  if (wrapped < 0) wrapped += 360;
  return wrapped >= 360 ? 0 : wrapped;
}

// The fully saturated, full-value colour of a hue in degrees.
Color HueColor(double degrees, float alpha) {
  const auto x = static_cast<float>(1 - std::fabs(std::fmod(degrees / 60, 2.0) - 1));
  if (degrees < 60) return {1, x, 0, alpha};
  if (degrees < 120) return {x, 1, 0, alpha};
  if (degrees < 180) return {0, 1, x, alpha};
  if (degrees < 240) return {0, x, 1, alpha};
  if (degrees < 300) return {x, 0, 1, alpha};
  return {1, 0, x, alpha};
}

}  // namespace

ColorWheel::ColorWheel(std::u16string label) : label_(std::move(label)) { focusable = true; }

ColorWheel::~ColorWheel() = default;

void ColorWheel::SetValues(double hue, double strength, double luma) {
  hue = WrapHue(hue);
  strength = std::clamp(strength, 0.0, 100.0);
  luma = std::clamp(luma, -100.0, 100.0);
  if (hue == hue_ && strength == strength_ && luma == luma_) return;
  hue_ = hue;
  strength_ = strength;
  luma_ = luma;
  Invalidate(kDirtyPaint);
}

Rect ColorWheel::WheelRect() const {
  const float s = UiScale();
  const float label = label_.empty() ? 0.0f : 16 * s;
  const float side = std::max(std::min(bounds.width, bounds.height - label - 22 * s), 24 * s);
  return {bounds.x + (bounds.width - side) / 2, bounds.y + label, side, side};
}

Rect ColorWheel::SliderTrackRect() const {
  const float s = UiScale();
  const Rect wheel = WheelRect();
  return {bounds.x + 6 * s, wheel.y + wheel.height + 6 * s, std::max(bounds.width - 12 * s, 8 * s), 10 * s};
}

Rect ColorWheel::SliderHitRect() const {
  const float s = UiScale();
  const Rect track = SliderTrackRect();
  const float top = track.y - 7 * s;
  const float bottom = std::max(bounds.y + bounds.height, track.y + track.height + 7 * s);
  return {bounds.x, top, bounds.width, bottom - top};
}

void ColorWheel::Changed(bool final) {
  Invalidate(kDirtyPaint);
  if (!onChange_) return;
  const std::shared_ptr<Element> keepAlive = weak_from_this().lock();
  auto callback = onChange_;
  callback(hue_, strength_, luma_, final);
}

void ColorWheel::AskReset() {
  if (!onReset_) return;
  auto callback = onReset_;
  callback();
}

void ColorWheel::ApplyWheelPoint(Point p, bool final) {
  const Rect wheel = WheelRect();
  const double r = wheel.width / 2.0;
  if (!(r > 0)) return;
  const double dx = p.x - (wheel.x + r), dy = (wheel.y + r) - p.y;
  const double d = std::hypot(dx, dy);
  if (d <= kInner * r) {
    strength_ = 0;
  } else {
    hue_ = WrapHue(std::atan2(dy, dx) * 180 / std::numbers::pi);
    strength_ = std::clamp((d - kInner * r) / std::max(1.0, r - kInner * r) * 100, 0.0, 100.0);
  }
  Changed(final);
}

void ColorWheel::ApplySliderPoint(Point p, bool final) {
  const Rect track = SliderTrackRect();
  if (!(track.width > 0)) return;
  luma_ = std::clamp((p.x - track.x) / static_cast<double>(track.width), 0.0, 1.0) * 200 - 100;
  Changed(final);
}

bool ColorWheel::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return false;
  Focus();
  pressHue_ = hue_;
  pressStrength_ = strength_;
  pressLuma_ = luma_;
  // Anywhere but the slider steers the wheel, the corners beside it too.
  if (RectContains(SliderHitRect(), e.position)) {
    drag_ = kSliderDrag;
    ApplySliderPoint(e.position, false);
  } else {
    drag_ = kWheelDrag;
    ApplyWheelPoint(e.position, false);
  }
  return true;
}

bool ColorWheel::OnPointerMove(PointerEvent& e) {
  if (drag_ == kWheelDrag) {
    ApplyWheelPoint(e.position, false);
  } else if (drag_ == kSliderDrag) {
    ApplySliderPoint(e.position, false);
  } else {
    return false;
  }
  return true;
}

bool ColorWheel::OnPointerLeave(PointerEvent&) {
  Invalidate(kDirtyPaint);
  return false;
}

bool ColorWheel::OnPointerUp(PointerEvent& e) {
  if (drag_ == kNoDrag) return false;
  const int drag = drag_;
  drag_ = kNoDrag;
  if (drag == kWheelDrag) {
    ApplyWheelPoint(e.position, true);
  } else {
    ApplySliderPoint(e.position, true);
  }
  return true;
}

bool ColorWheel::Cancel() {
  if (drag_ == kNoDrag) return false;
  drag_ = kNoDrag;
  hue_ = pressHue_;
  strength_ = pressStrength_;
  luma_ = pressLuma_;
  Changed(true);
  return true;
}

bool ColorWheel::OnPointerCaptureLost() { return Cancel(); }

bool ColorWheel::OnDoubleClick(PointerEvent& e) {
  if (e.button != 1) return false;
  AskReset();
  return true;
}

bool ColorWheel::OnKeyDown(KeyEvent& e) {
  const double step = (e.modifiers & kModCtrl) ? 10 : 1;
  const bool shift = (e.modifiers & kModShift) != 0;
  switch (e.key) {
    case vk::kBackspace:
    case vk::kDelete:
      AskReset();
      return true;
    case vk::kEscape:
      return Cancel();
    case vk::kLeft:
      if (shift) {
        luma_ = std::clamp(luma_ - step, -100.0, 100.0);
      } else {
        hue_ = WrapHue(hue_ + step);
      }
      break;
    case vk::kRight:
      if (shift) {
        luma_ = std::clamp(luma_ + step, -100.0, 100.0);
      } else {
        hue_ = WrapHue(hue_ - step);
      }
      break;
    case vk::kUp:
      strength_ = std::clamp(strength_ + step, 0.0, 100.0);
      break;
    case vk::kDown:
      strength_ = std::clamp(strength_ - step, 0.0, 100.0);
      break;
    default:
      return false;
  }
  Changed(true);
  return true;
}

int32_t ColorWheel::GetCursor(Point point, KeyMod) {
  if (drag_ == kSliderDrag || (drag_ == kNoDrag && RectContains(SliderHitRect(), point))) {
    return kCursorResizeHorizontal;
  }
  if (drag_ == kWheelDrag || RectContains(WheelRect(), point)) return kCursorHand;
  return kCursorNone;
}

Size ColorWheel::OnMeasure(const SizeConstraints& c) {
  const float s = UiScale();
  return FitToConstraints({112 * s, 150 * s}, c);
}

void ColorWheel::OnPaint(Renderer& r) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  if (!label_.empty()) {
    r.DrawText(label_, {bounds.x, bounds.y, bounds.width, 14 * s}, st.textSecondary, st.smallFontSize,
               false, kAlignCentre, kAlignMiddle, true, kTextInterface, false, false);
  }
  const Rect wheel = WheelRect();
  const float radius = wheel.width / 2;
  const Point centre{wheel.x + radius, wheel.y + radius};
  r.FillRoundedRect(wheel, radius, st.inputFill);
  const float spoke = std::max(s + 2 * std::numbers::pi_v<float> * radius / 72, 2 * s);
  for (int i = 0; i < 72; ++i) {
    const double degrees = 5.0 * i;
    const auto a = static_cast<float>(degrees * std::numbers::pi / 180);
    r.DrawLine({centre.x + std::cos(a) * 0.3f * radius, centre.y - std::sin(a) * 0.3f * radius},
               {centre.x + std::cos(a) * radius, centre.y - std::sin(a) * radius}, HueColor(degrees, 0.85f),
               spoke);
  }
  r.DrawRoundedRect(wheel, radius, HasFocus() ? st.focusRing : st.border, s);
  const auto reach = static_cast<float>(strength_ <= 0 ? 0.0 : strength_ / 100 * (radius - 0.3 * radius) + 0.3 * radius);
  const auto angle = static_cast<float>(hue_ * std::numbers::pi / 180);
  const Point handle{centre.x + std::cos(angle) * reach, centre.y - std::sin(angle) * reach};
  const float knob = std::max(4 * s, 0.14f * radius);
  r.FillCircle(handle, knob, HueColor(hue_, strength_ > 0 ? 1.0f : 0.0f));
  r.DrawRoundedRect({handle.x - knob, handle.y - knob, 2 * knob, 2 * knob}, knob, st.text, 1.5f * s);
  const Rect track = SliderTrackRect();
  r.FillRoundedRect(track, st.radiusSmall, st.inputFill);
  r.DrawRoundedRect(track, st.radiusSmall, st.border, s);
  const float middle = track.x + track.width / 2;
  r.DrawLine({middle, track.y}, {middle, track.y + track.height}, WithAlpha(st.border, 0.9f), s);
  const auto end = static_cast<float>((luma_ + 100) / 200) * track.width + track.x;
  if (luma_ != 0) {
    r.FillRect({std::min(middle, end), track.y + 2 * s, std::fabs(end - middle), track.height - 4 * s},
               WithAlpha(st.accent, 0.55f));
  }
  r.FillRoundedRect({end - 1.5f * s, track.y - 2 * s, 3 * s, track.height + 4 * s}, 1.5f * s, st.text);
}

}  // namespace crl::ui
