#include "ui/controls/fields/field_common.h"

#include <cmath>

#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"

namespace crl::ui {

void PaintValueFieldFrame(Renderer& renderer, const Element& field, bool pressed) {
  const Style& s = CurrentStyle();
  const bool focus = field.ShowsFocusCue();
  const bool hover = field.hovered;
  ChromeParams frame;
  frame.bounds = field.bounds;
  if (hover) frame.state |= kChromeHovered;
  if (pressed) frame.state |= kChromePressed;
  if (focus) frame.state |= kChromeFocused;
  if (field.IsEnabledInTree()) {
    frame.fill = pressed ? s.selectionFill : hover ? s.hoverFill : s.inputFill;
    frame.borderColor = focus ? s.focusRing : hover ? s.borderStrong : s.border;
    frame.borderWidth = focus ? s.focusRingWidth : s.borderWidth;
    frame.elevation = pressed ? 0 : 1;
  } else {
    frame.state |= kChromeDisabled;
    frame.fill = s.inputFillDisabled;
    frame.borderColor = s.borderDisabled;
    frame.borderWidth = s.borderWidth;
  }
  frame.cornerRadius = s.radiusSmall;
  CurrentChromePainter().Paint(renderer, kChromeField, frame);
}

bool WheelNotches(const PointerEvent& e, KeyMod mask, double& remainder, KeyMod& modifiers,
                  int64_t& notches) {
  notches = 0;
  const KeyMod combo = e.modifiers & mask;
  if (e.precise) {
    const double delta = e.pixelDelta[0] / 48.0 * 120.0;
    if (delta == 0) {
      remainder = 0;
      return false;
    }
    if (combo != modifiers) remainder = 0;
    remainder += delta;
    notches = static_cast<int64_t>(std::trunc(remainder / 120));
    remainder -= 120.0 * static_cast<double>(notches);
  } else {
    if (e.wheelDelta[0] == 0) {
      remainder = 0;
      return false;
    }
    remainder = 0;
    notches = e.wheelDelta[0] > 0 ? 1 : -1;
  }
  modifiers = combo;
  return true;
}

bool InBounds(const Element& element, Point p) {
  const Rect& b = element.bounds;
  return p.x >= b.x && p.y >= b.y && p.x < b.x + b.width && p.y < b.y + b.height;
}

}  // namespace crl::ui
