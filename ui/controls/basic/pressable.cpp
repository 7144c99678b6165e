#include "ui/controls/basic/pressable.h"

#include "ui/geometry/geometry.h"

namespace crl::ui {

bool PressableElement::OnPointerLeave(PointerEvent&) {
  if (pressedInside) {
    pressedInside = false;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool PressableElement::OnPointerMove(PointerEvent& e) {
  if (!pointerDown) return false;
  const bool inside = RectContains(bounds, e.position);
  if (inside != pressedInside) {
    pressedInside = inside;
    Invalidate(kDirtyPaint);
  }
  return true;
}

bool PressableElement::OnPointerCaptureLost() {
  const bool any = pointerDown || pressedInside || pressed;
  pointerDown = pressedInside = pressed = false;
  if (any) Invalidate(kDirtyPaint);
  return any;
}

void PressableElement::BeginPress() {
  pointerDown = pressedInside = pressed = true;
  Invalidate(kDirtyPaint);
}

PressableElement::PressEnd PressableElement::EndPress() {
  const PressEnd end{pointerDown, pressedInside};
  pointerDown = pressedInside = pressed = false;
  Invalidate(kDirtyPaint);
  return end;
}

}  // namespace crl::ui
