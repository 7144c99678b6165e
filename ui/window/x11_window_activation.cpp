#include "ui/window/x11_window_activation.h"

#include <cstdint>
#include <limits>

#include "ui/window/x11_backend.h"
#include "ui/window/x11_window.h"

namespace crl::ui {

NativeWindow* X11WindowActivation::Find(platform::NativeWindowHandle window) const {
  if (!backend_ || window == platform::kNoOwnerWindow ||
      window > std::numeric_limits<uint32_t>::max()) {
    return nullptr;
  }
  return backend_->OurWindow(static_cast<uint32_t>(window));
}

bool X11WindowActivation::IsWindow(platform::NativeWindowHandle window) {
  return Find(window) != nullptr;
}

bool X11WindowActivation::IsMinimised(platform::NativeWindowHandle window) {
  NativeWindow* w = Find(window);
  return w && w->IsMinimized();
}

void X11WindowActivation::Restore(platform::NativeWindowHandle window) {
  // Mapping an iconic window asks for its normal state (ICCCM); the manager puts it back where
  // it was.
  if (NativeWindow* w = Find(window); w && w->IsMinimized()) w->Show(false, false);
}

void X11WindowActivation::BringToFront(platform::NativeWindowHandle window) {
  if (NativeWindow* w = Find(window)) w->Activate();
}

}  // namespace crl::ui
