#pragma once

#include "ui/core/element.h"

namespace crl::ui {

// A control clicked with the primary pointer button: the press that went down on it, whether the
// pointer is still over it, and the pressed look that follows the pointer in and out until the
// button comes up or the capture is lost. Subclasses decide when a press starts and what its end
// does.
class PressableElement : public Element {
 public:
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;

  bool pointerDown = false;
  bool pressedInside = false;  // the pointer went down here and is inside

 protected:
  struct PressEnd {
    bool wasDown = false;
    bool wasInside = false;
  };

  void BeginPress();
  // Clears the press and its look; tells how it stood just before.
  PressEnd EndPress();
};

}  // namespace crl::ui
