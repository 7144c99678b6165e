#pragma once

#include <memory>
#include <string>

#include "platform/dialogs/message_box.h"
#include "platform/notifications/notification_backend.h"

namespace crl::platform {

// How long a notification may stay on show, counted in the owner's frame ticks, before the
// notifier takes it away itself (the server's own time-out is a little shorter).
inline constexpr double kNotificationLifetimeSeconds = 12.0;
inline constexpr std::int32_t kNotificationTimeoutMs = 10000;
// Longer texts are cut, never split inside a surrogate pair.
inline constexpr std::size_t kNotificationTitleMaxUnits = 63;
inline constexpr std::size_t kNotificationMessageMaxUnits = 255;

// Tells the user about events they may miss while working in another program, such as a
// finished export. At most one notification of a notifier is on show at a time: a new one
// replaces it. It goes away when the server's time-out ends, when the user clicks or dismisses
// it, after kNotificationLifetimeSeconds of ticks, or when the window goes away. A click brings
// the attached window back to the front.
//
// Every call is made on the thread that owns the attached window. Clicks and closes reported by
// the server are picked up in Tick.
class DesktopNotifier {
 public:
  DesktopNotifier() = default;
  // Takes the notification off the screen.
  ~DesktopNotifier();
  DesktopNotifier(const DesktopNotifier&) = delete;
  DesktopNotifier& operator=(const DesktopNotifier&) = delete;

  // The same window again does nothing; any other takes the notification off the screen first.
  // kNoOwnerWindow detaches.
  void AttachWindow(NativeWindowHandle window);
  // True while a window is attached and still exists.
  bool IsAvailable() const;
  // Title and message are translated first; either one empty, no live window, or a refusal by
  // the server answers false. True when the server took the notification.
  bool Show(std::u16string title, std::u16string message);
  // Called once per frame. A negative time counts as none.
  void Tick(double elapsedSeconds);

 private:
  void HandleEvents();
  void OnClicked();
  // Takes the notification off the screen, when there is one.
  void Remove();
  // Forgets the window and whatever was on show for it.
  void Detach();

  NativeWindowHandle window_ = kNoOwnerWindow;
  // The backend that showed the current notification, which alone can close it.
  std::shared_ptr<NotificationBackend> backend_;
  NotificationId shownId_ = 0;  // 0 while nothing is on show
  double remainingSeconds_ = 0.0;
};

}  // namespace crl::platform
