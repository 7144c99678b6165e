#pragma once

#include <memory>

#include "platform/dialogs/message_box.h"

namespace crl::platform {

// What the notifier needs of the program's own windows: whether one still exists and how to
// bring it back to the user. The window layer installs the real one; until then no window
// exists. Called on the thread that owns the windows.
class WindowActivationBackend {
 public:
  virtual ~WindowActivationBackend() = default;
  virtual bool IsWindow(NativeWindowHandle window) = 0;
  virtual bool IsMinimised(NativeWindowHandle window) = 0;
  // Brings a minimised window back to its previous size and place.
  virtual void Restore(NativeWindowHandle window) = 0;
  // Raises the window and gives it the input focus.
  virtual void BringToFront(NativeWindowHandle window) = 0;
};

// Used while no window layer exists: no handle names a window.
class UnavailableWindowActivationBackend final : public WindowActivationBackend {
 public:
  bool IsWindow(NativeWindowHandle window) override;
  bool IsMinimised(NativeWindowHandle window) override;
  void Restore(NativeWindowHandle window) override;
  void BringToFront(NativeWindowHandle window) override;
};

// Installs the process-wide backend and returns the previous one. A null backend installs the
// unavailable one, which is also the one installed at first.
std::shared_ptr<WindowActivationBackend> SetWindowActivationBackend(
    std::shared_ptr<WindowActivationBackend> backend);
std::shared_ptr<WindowActivationBackend> CurrentWindowActivationBackend();

}  // namespace crl::platform
