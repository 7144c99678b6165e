#include "ui/controls/sliders/slider.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kSliderEscape = 27, kSliderEnd = 35, kSliderHome = 36, kSliderLeft = 37,
                  kSliderUp = 38, kSliderRight = 39, kSliderDown = 40;

}  // namespace

Slider::Slider() { focusable = true; }

float Slider::Clamp(float v) const {
  v = v < maximum ? v : maximum;
  return v > minimum ? v : minimum;
}

void Slider::SetValue(float v, bool notify) {
  const float clamped = Clamp(v);
  if (clamped != value) {
    value = clamped;
    Invalidate(kDirtyPaint);
  }
  if (notify && onValueChanged) {
    const auto self = weak_from_this().lock();
    auto callback = onValueChanged;
    callback(value);
  }
}

void Slider::SetNormalizedValue(float t, bool notify) {
  t = std::isnan(t) ? 1.0f : std::clamp(t, 0.0f, 1.0f);
  SetValue(minimum + t * (maximum - minimum), notify);
}

void Slider::SetRange(float lo, float hi) {
  if (lo == minimum && hi == maximum) return;
  minimum = lo;
  maximum = hi;
  value = Clamp(value);
  if (hasOrigin) originValue = Clamp(originValue);
  Invalidate(kDirtyPaint);
}

void Slider::SetStep(float s) { step = std::isfinite(s) && s > 0 ? s : 0; }

void Slider::SetDefaultValue(float v) {
  defaultValue = v;
  hasDefaultValue = true;
}

void Slider::SetOrigin(float v) {
  const float clamped = Clamp(v);
  if (hasOrigin && clamped == originValue) return;
  originValue = clamped;
  hasOrigin = true;
  Invalidate(kDirtyPaint);
}

void Slider::SetTrackGradient(const Color& start, const Color& end) {
  if (gradientTrack && start == gradientStart && end == gradientEnd) return;
  gradientStart = start;
  gradientEnd = end;
  gradientTrack = true;
  Invalidate(kDirtyPaint);
}

float Slider::NormalizedValue() const {
  return minimum >= maximum ? 0.0f : (value - minimum) / (maximum - minimum);
}

bool Slider::Commit(const UserAction& action) {
  if (!action.Current()) return false;
  if (onValueCommitted) {
    auto callback = onValueCommitted;
    callback(value);
  }
  return true;
}

bool Slider::ResetToDefault() {
  if (!hasDefaultValue || !IsEnabledInTree()) return false;
  const UserAction action(*this, interactionGeneration);
  SetValue(defaultValue, true);
  Commit(action);
  return true;
}

void Slider::SetValueFromPointer(float x) {
  const Rect c = ContentRect();
  const float t = std::clamp((x - c.x) / std::max(c.width, 1.0f), 0.0f, 1.0f);
  SetValue(minimum + t * (maximum - minimum), true);
}

float Slider::KeyStep(KeyMod mods) const {
  float d = step > 0 ? step : (maximum - minimum > 0 ? (maximum - minimum) / 20 : 0);
  if (mods & kModShift) d *= 10;
  if (mods & kModCtrl) d /= 10;
  return d;
}

void Slider::Abandon() {
  ++interactionGeneration;
  dragArmed = false;
  Invalidate(kDirtyPaint);
}

bool Slider::OnPointerLeave(PointerEvent&) {
  wheelRemainder = 0;
  return false;
}

bool Slider::OnPointerDown(PointerEvent& e) {
  const bool middle = e.button == 3 && hasDefaultValue;
  if ((e.button != 1 && !middle) || !IsEnabledInTree()) return false;
  const UserAction action(*this, interactionGeneration);
  if (!Focus() || !action.Current()) return false;
  wheelRemainder = 0;
  if (middle) {
    ResetToDefault();
    return true;
  }
  dragStartValue = value;
  dragArmed = true;
  SetValueFromPointer(e.position.x);
  if (!action.Current()) Abandon();
  else Invalidate(kDirtyPaint);
  return true;
}

bool Slider::OnPointerMove(PointerEvent& e) {
  if (!dragArmed) return false;
  const UserAction action(*this, interactionGeneration);
  SetValueFromPointer(e.position.x);
  if (!action.Current()) Abandon();
  return true;
}

bool Slider::OnPointerUp(PointerEvent& e) {
  if (e.button != 1 || !dragArmed) return false;
  const UserAction action(*this, interactionGeneration);
  dragArmed = false;
  SetValueFromPointer(e.position.x);
  if (action.Current()) Invalidate(kDirtyPaint);
  Commit(action);
  return true;
}

bool Slider::CancelDrag() {
  if (!dragArmed) return false;
  const UserAction action(*this, interactionGeneration);
  dragArmed = false;
  SetValue(dragStartValue, true);
  if (action.Current()) Invalidate(kDirtyPaint);
  return true;
}

bool Slider::OnPointerCaptureLost() { return CancelDrag(); }

bool Slider::OnKeyDown(KeyEvent& e) {
  if (!IsEnabledInTree()) return false;
  if (e.key == kSliderEscape) return CancelDrag();
  const float d = KeyStep(e.modifiers);
  float target;
  switch (e.key) {
    case kSliderEnd: target = maximum; break;
    case kSliderHome: target = minimum; break;
    case kSliderLeft:
    case kSliderDown: target = value - d; break;
    case kSliderRight:
    case kSliderUp: target = value + d; break;
    default: return false;
  }
  const UserAction action(*this, interactionGeneration);
  SetValue(target, true);
  Commit(action);
  return true;
}

bool Slider::OnPointerWheel(PointerEvent& e) {
  if (!IsEnabledInTree() || !RectContains(bounds, e.position)) return false;
  int64_t notches = 0;
  if (!WheelNotches(e, kModCtrl | kModShift, wheelRemainder, wheelModifiers, notches)) return false;
  const float d = KeyStep(e.modifiers);
  if (d <= 0) return false;
  if (notches != 0) {
    const UserAction action(*this, interactionGeneration);
    SetValue(value + static_cast<float>(notches) * d, true);
    Commit(action);
  }
  return true;
}

bool Slider::OnContextMenu(Point point) {
  if (!IsEnabledInTree() || !hasDefaultValue) return false;
  std::u16string text = u"Reset";
  if (!accessibleName.empty()) text += u" " + accessibleName;
  std::vector<MenuItem> rows;
  rows.emplace_back(1, std::move(text));
  const std::weak_ptr<Element> weak = weak_from_this();
  return ShowHostContextMenu(
      point, std::move(rows),
      [this, weak](int32_t id) {
        if (id == 1 && !weak.expired()) ResetToDefault();
      },
      false, Rect{point.x, point.y, 0, 0}, nullptr);
}

int32_t Slider::GetCursor(Point, KeyMod) { return IsEnabledInTree() ? 2 : 1; }

Size Slider::OnMeasure(const SizeConstraints& c) {
  const float width = preferredSize.width > 0 ? preferredSize.width : 120.0f;
  const float height = 20 * UiScale();
  return {std::max(c.minWidth, std::min(width, c.maxWidth)),
          std::max(c.minHeight, std::min(height, c.maxHeight))};
}

void Slider::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const float scale = UiScale();
  const bool usable = IsEnabledInTree();
  const Rect c = ContentRect();
  const float t = s.sliderTrackThickness;
  const bool ranged = maximum > minimum;
  const float p = ranged ? (value - minimum) / (maximum - minimum) : 0.0f;
  const float o = hasOrigin && ranged
                      ? std::clamp((originValue - minimum) / (maximum - minimum), 0.0f, 1.0f)
                      : 0.0f;
  const float trackY = c.y + c.height / 2 - t / 2;
  ChromeParams track;
  track.bounds = {c.x, trackY, c.width, t};
  track.cornerRadius = t / 2;
  track.state = usable ? 0 : kChromeDisabled;
  track.fill = usable ? s.dialogDivider : s.sliderTrack;
  track.borderColor = Color{0, 0, 0, 0};
  if (gradientTrack && c.width > 0 && t > 0) {
    painter.Paint(renderer, kChromeSliderTrack, track);
    Color from = gradientStart, to = gradientEnd;
    if (!usable) {
      from = MixColor(from, s.sliderTrack, 0.55f);
      to = MixColor(to, s.sliderTrack, 0.55f);
    }
    for (int i = 0; i < 24; ++i) {
      const float x0 = c.x + static_cast<float>(i) / 24 * c.width;
      const float x1 = c.x + static_cast<float>(i + 1) / 24 * c.width;
      renderer.FillRect({x0, trackY, std::max(x1 - x0, 0.5f), t},
                        MixColor(from, to, (static_cast<float>(i) + 0.5f) / 24));
    }
  } else {
    painter.Paint(renderer, kChromeSliderTrack, track);
    const float lo = std::min(p, o), hi = std::max(p, o);
    if ((hi - lo) * c.width > 0.5f) {
      ChromeParams fill = track;
      fill.bounds = {c.x + lo * c.width, trackY, (hi - lo) * c.width, t};
      fill.state = usable ? kChromeSelected : kChromeDisabled;
      fill.fill = usable ? s.accent : s.textFaint;
      painter.Paint(renderer, kChromeSliderTrack, fill);
    }
  }
  if (hasOrigin && c.width > 0) {
    renderer.FillRect({c.x + o * c.width - 0.5f * scale, trackY - 2 * scale, scale, t + 4 * scale},
                      usable ? s.textSecondary : s.textDisabled);
  }
  const float side = s.sliderThumbSize + (dragArmed || hovered ? 2 * scale : 0);
  ChromeParams thumb;
  thumb.bounds = {c.x + p * c.width - side / 2, trackY + t / 2 - side / 2, side, side};
  thumb.cornerRadius = side / 2;
  thumb.state = dragArmed ? kChromePressed : hovered ? kChromeHovered : 0;
  if (!usable) thumb.state |= kChromeDisabled;
  thumb.fill = usable ? s.text : s.textDisabled;
  thumb.borderColor = Color{0, 0, 0, 0};
  painter.Paint(renderer, kChromeSliderThumb, thumb);
  if (usable && ShowsFocusCue()) {
    PaintFocusBorder(renderer,
                     {bounds.x + 0.5f * scale, bounds.y + 0.5f * scale, bounds.width - scale,
                      bounds.height - scale},
                     s.radiusSmall);
  }
}

}  // namespace crl::ui
