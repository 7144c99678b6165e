#pragma once

#include "platform/notifications/window_activation.h"

namespace crl::ui {

class X11Backend;
class NativeWindow;

// Brings our X11 windows back to the user for the desktop notifier: a handle is a window id of
// the backend. Called on the thread that owns the windows; after Detach no handle names a
// window.
class X11WindowActivation final : public platform::WindowActivationBackend {
 public:
  explicit X11WindowActivation(X11Backend* backend) : backend_(backend) {}
  bool IsWindow(platform::NativeWindowHandle window) override;
  // Iconified by the window manager (ICCCM's WM_STATE).
  bool IsMinimised(platform::NativeWindowHandle window) override;
  void Restore(platform::NativeWindowHandle window) override;
  // Asks the window manager to activate it (EWMH _NET_ACTIVE_WINDOW, as an application, at the
  // time of the user's last input); without one, raises it and gives it the focus.
  void BringToFront(platform::NativeWindowHandle window) override;
  void Detach() { backend_ = nullptr; }

 private:
  NativeWindow* Find(platform::NativeWindowHandle window) const;
  X11Backend* backend_;
};

}  // namespace crl::ui
