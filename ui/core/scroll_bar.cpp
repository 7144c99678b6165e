#include "ui/core/scroll_bar.h"

#include <algorithm>
#include <cmath>

#include "ui/core/virtual_keys.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

// The arrow buttons repeat once 0.4 s after the press, then every 0.05 s.
constexpr double kFirstRepeat = 0.4;
constexpr double kRepeatEvery = 0.05;

Color Brightened(const Color& c, float amount) {
  return {c.r + (1 - c.r) * amount, c.g + (1 - c.g) * amount, c.b + (1 - c.b) * amount,
          c.a + (1 - c.a) * amount};
}

}  // namespace

float ScrollBarThickness() { return CurrentStyle().scrollBarThickness; }

ScrollBar::ScrollBar(int o) : orientation(o) {
  accessibleName = o == 0 ? u"Vertical scroll bar" : u"Horizontal scroll bar";
  SetTooltip(o == 0 ? u"Scroll vertically" : u"Scroll horizontally");
  // At large interface sizes the bar is too big a tab stop to be worth one; decided once.
  focusable = CurrentStyle().rowHeight < 34;
}

ScrollBar::~ScrollBar() = default;

float ScrollBar::MaxValue() const { return std::max(range - page, 0.0f); }

bool ScrollBar::IsScrollable() const { return range > page + 0.5f; }

bool ScrollBar::IsActive() const { return IsEnabledInTree() && IsScrollable(); }

void ScrollBar::SetRange(float content, float viewport) {
  content = std::max(content, 0.0f);
  viewport = std::max(viewport, 0.0f);
  if (content == range && viewport == page) return;
  range = content;
  page = viewport;
  value = std::clamp(value, 0.0f, MaxValue());
  Invalidate(kDirtyPaint);
}

void ScrollBar::SetValue(float v, bool notify) {
  v = std::clamp(v, 0.0f, MaxValue());
  if (v == value) return;
  value = v;
  Invalidate(kDirtyPaint);
  if (notify && onValueChanged) {
    auto callback = onValueChanged;
    callback(value);
  }
}

void ScrollBar::PageBy(float direction, bool notify) {
  SetValue(value + direction * std::max(page, 1.0f), notify);
}

void ScrollBar::ApplyValue(float v) { SetValue(v, true); }

Rect ScrollBar::ArrowRect(int direction) const {
  const float a = std::max(CurrentStyle().scrollBarButtonLength, 0.0f);
  if (!(a > 0) || (direction != -1 && direction != 1)) return {};
  const Rect c = ContentRect();
  if (orientation == 0) {
    return {c.x, direction < 0 ? c.y : c.y + c.height - a, c.width, a};
  }
  return {direction < 0 ? c.x : c.x + c.width - a, c.y, a, c.height};
}

float ScrollBar::TrackLength() const {
  const float a = std::max(CurrentStyle().scrollBarButtonLength, 0.0f);
  const Rect c = ContentRect();
  return std::max((orientation == 0 ? c.height : c.width) - 2 * a, 0.0f);
}

Rect ScrollBar::ThumbRect() const {
  const float length = TrackLength();
  if (!IsScrollable() || !(length > 0)) return {};
  const Style& s = CurrentStyle();
  const float a = std::max(s.scrollBarButtonLength, 0.0f);
  float thumb = 0;
  if (CurrentChromePainter().FixedScrollThumb()) {
    thumb = std::min(s.scrollBarThickness, length);
  } else {
    // The minimum thumb length is the control height.
    thumb = std::max(std::min(page / range * length, length), s.rowHeight);
  }
  const Rect c = ContentRect();
  const float maximum = MaxValue();
  const float start = (orientation == 0 ? c.y : c.x) + a +
                      (maximum > 0 ? value / maximum * (length - thumb) : 0.0f);
  const float crossStart = (orientation == 0 ? c.x : c.y) + s.spaceXS;
  const float cross =
      std::max((orientation == 0 ? c.width : c.height) - s.spaceS, s.borderWidth);
  return orientation == 0 ? Rect{crossStart, start, cross, thumb}
                          : Rect{start, crossStart, thumb, cross};
}

bool ScrollBar::OnPointerDown(PointerEvent& e) {
  if (!IsActive()) return false;
  Focus();
  for (const int direction : {-1, 1}) {
    if (!RectContains(ArrowRect(direction), e.position)) continue;
    repeatElapsed_ = 0;
    nextRepeatAt_ = kFirstRepeat;
    pressedArrow_ = direction;
    pressedArrowHot_ = true;
    ApplyValue(value + static_cast<float>(direction) * lineStep);
    pressed = true;
    StartAnimating();
    Invalidate(kDirtyPaint);
    return true;
  }
  const Rect thumb = ThumbRect();
  if (RectContains(thumb, e.position)) {
    dragStartValue_ = value;
    dragging_ = true;
    grabOffset_ = AlongAxis(e.position) - (orientation == 0 ? thumb.y : thumb.x);
    pressed = true;
  } else {
    // A press in the track pages once towards the pointer; it does not repeat.
    const float thumbStart = orientation == 0 ? thumb.y : thumb.x;
    PageBy(thumbStart > AlongAxis(e.position) ? -1.0f : 1.0f, true);
  }
  Invalidate(kDirtyPaint);
  return true;
}

bool ScrollBar::Advance(double seconds) {
  if (pressedArrow_ == 0) return false;
  repeatElapsed_ += std::max(seconds, 0.0);
  // Steps missed while the pointer was off the arrow are all made as soon as it is back on it.
  if (pressedArrowHot_) {
    while (repeatElapsed_ >= nextRepeatAt_) {
      ApplyValue(value + static_cast<float>(pressedArrow_) * lineStep);
      nextRepeatAt_ += kRepeatEvery;
    }
  }
  return pressedArrow_ != 0;
}

bool ScrollBar::OnPointerMove(PointerEvent& e) {
  if (pressedArrow_ != 0) {
    const bool hot = RectContains(ArrowRect(pressedArrow_), e.position);
    if (hot != pressedArrowHot_) {
      pressedArrowHot_ = hot;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (!dragging_) return false;
  const Rect c = ContentRect();
  const float a = std::max(CurrentStyle().scrollBarButtonLength, 0.0f);
  const float start = (orientation == 0 ? c.y : c.x) + a;
  const float length = TrackLength();
  const Rect thumb = ThumbRect();
  const float travel = length - (orientation == 0 ? thumb.height : thumb.width);
  if (travel <= 0) return true;
  ApplyValue((AlongAxis(e.position) - grabOffset_ - start) / travel * MaxValue());
  return true;
}

void ScrollBar::ReleaseArrow() {
  pressedArrow_ = 0;
  pressedArrowHot_ = false;
  pressed = false;
  StopAnimating();
}

bool ScrollBar::OnPointerUp(PointerEvent&) {
  if (pressedArrow_ != 0) {
    ReleaseArrow();
  } else if (dragging_) {
    dragging_ = false;
    pressed = false;
  } else {
    return false;
  }
  Invalidate(kDirtyPaint);
  return true;
}

bool ScrollBar::CancelDrag() {
  if (!dragging_) return false;
  dragging_ = false;
  pressed = false;
  SetValue(dragStartValue_, true);
  Invalidate(kDirtyPaint);
  return true;
}

bool ScrollBar::OnPointerCaptureLost() {
  if (pressedArrow_ != 0) {
    ReleaseArrow();
    Invalidate(kDirtyPaint);
    return true;
  }
  return CancelDrag();
}

bool ScrollBar::OnPointerWheel(PointerEvent& e) {
  if (!IsScrollable()) return false;
  float distance = 0;
  if (e.precise) {
    // pixelDelta is (vertical, horizontal).
    distance = orientation == 1 && e.pixelDelta[1] != 0 ? e.pixelDelta[1] : e.pixelDelta[0];
  } else {
    distance = 3 * lineStep * e.wheelDelta[0];
  }
  if (distance == 0) return false;
  ApplyValue(value - distance);
  return true;
}

bool ScrollBar::OnKeyDown(KeyEvent& e) {
  if (!IsActive()) return false;
  if (e.key == vk::kEscape && dragging_) return CancelDrag();
  if (e.modifiers != 0) return false;
  switch (e.key) {
    case vk::kPageUp:
      PageBy(-1, true);
      return true;
    case vk::kPageDown:
      PageBy(1, true);
      return true;
    case vk::kHome:
      SetValue(0, true);
      return true;
    case vk::kEnd:
      SetValue(MaxValue(), true);
      return true;
    case vk::kUp:
    case vk::kDown:
      if (orientation != 0) return false;
      ApplyValue(value + (e.key == vk::kUp ? -lineStep : lineStep));
      return true;
    case vk::kLeft:
    case vk::kRight:
      if (orientation != 1) return false;
      ApplyValue(value + (e.key == vk::kLeft ? -lineStep : lineStep));
      return true;
    default:
      return false;
  }
}

Size ScrollBar::OnMeasure(const SizeConstraints&) {
  const float t = ScrollBarThickness();
  return orientation == 0 ? Size{t, 0} : Size{0, t};
}

void ScrollBar::OnPaint(Renderer& r) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  if (!IsScrollable() && painter.HidesIdleScrollBar()) return;
  const bool active = IsActive();
  const uint8_t axis = orientation == 0 ? 2 : 1;
  const float a = std::max(s.scrollBarButtonLength, 0.0f);
  const Rect c = ContentRect();
  ChromeSurface track;
  track.bounds = orientation == 0 ? Rect{c.x, c.y + a, c.width, std::max(c.height - 2 * a, 0.0f)}
                                  : Rect{c.x + a, c.y, std::max(c.width - 2 * a, 0.0f), c.height};
  track.fill = s.background;
  track.fill.a *= 0.6f;
  track.edge = axis;
  painter.PaintSurface(r, kChromeScrollTrack, track);
  if (a > 0) {
    for (const int direction : {-1, 1}) {
      const Rect box = ArrowRect(direction);
      const bool down = pressedArrow_ == direction && pressedArrowHot_;
      ChromeSurface button;
      button.bounds = box;
      button.state = static_cast<uint16_t>((down ? kChromePressed : 0) | (active ? 0 : kChromeDisabled));
      button.borderColor = s.border;
      button.borderWidth = s.borderWidth;
      button.cornerRadius = s.radiusSmall;
      Color glyph = s.text;
      if (down && painter.InvertsPressed()) {
        button.fill = s.accent;
        glyph = s.textOnAccent;
      } else {
        button.fill = s.inputFill;
      }
      if (!active) glyph = s.textDisabled;
      painter.PaintSurface(r, down ? kChromeButtonDown : kChromeButton, button);
      ChromeSurface chevron;
      chevron.bounds = box;
      chevron.state = button.state;
      chevron.borderColor = glyph;
      chevron.borderWidth = s.borderWidth;
      const uint8_t part = orientation == 0
                               ? (direction < 0 ? kChromeChevronUp : kChromeChevronDown)
                               : (direction < 0 ? kChromeChevronLeft : kChromeChevronRight);
      painter.PaintSurface(r, part, chevron);
    }
  }
  const Rect thumb = ThumbRect();
  if (!IsScrollable() || !(thumb.width > 0) || !(thumb.height > 0)) return;
  ChromeSurface face;
  face.bounds = thumb;
  face.cornerRadius = s.radiusSmall;
  face.edge = axis;
  if (IsEnabledInTree()) {
    face.fill = dragging_ ? s.accentPressed : (hovered ? Brightened(s.scrollThumb, 0.18f) : s.scrollThumb);
    face.state = static_cast<uint16_t>((hovered ? kChromeHovered : 0) | (dragging_ ? kChromePressed : 0));
  } else {
    face.fill = s.textMuted;  // the disabled control colour
    face.state = kChromeDisabled;
  }
  painter.PaintSurface(r, kChromeScrollThumb, face);
  if (ShowsFocusCue()) {
    ChromeSurface ring;
    ring.bounds = {bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1};
    ring.state = kChromeFocused;
    ring.borderColor = s.focusRing;
    ring.borderWidth = s.focusRingWidth;
    ring.cornerRadius = s.radiusSmall;
    painter.PaintSurface(r, kChromeFocusBorder, ring);
  }
}

}  // namespace crl::ui
