#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace crl::platform {

// The notification server's number for one notification; 0 never names one.
using NotificationId = std::uint32_t;

struct NotificationRequest {
  // Names the program the notification comes from.
  std::u16string appName;
  std::u16string title;
  std::u16string message;
  // A notification still on show that this one replaces in place; 0 adds a new one.
  NotificationId replaces = 0;
  // How long the server shows it before it closes it by itself.
  std::int32_t timeoutMs = 10000;

  bool operator==(const NotificationRequest&) const = default;
};

struct NotificationEvent {
  enum class Kind {
    kClicked,  // the user clicked the notification itself
    kClosed,   // it expired, was dismissed, or went away for any other reason
  };
  NotificationId id = 0;
  Kind kind = Kind::kClosed;

  bool operator==(const NotificationEvent&) const = default;
};

// Hands notifications to the desktop's notification server. Called from one thread at a time.
class NotificationBackend {
 public:
  virtual ~NotificationBackend() = default;
  // The id the server gave the notification, or empty when it was not shown.
  virtual std::optional<NotificationId> Notify(const NotificationRequest& request) = 0;
  // Takes a notification of this backend off the screen; false when the server reports a failure.
  virtual bool Close(NotificationId id) = 0;
  // What happened to this backend's notifications since the last call, oldest first. Never
  // waits.
  virtual std::vector<NotificationEvent> TakeEvents() = 0;
};

// Used where no notification server can be reached: every notification is refused at once.
class UnavailableNotificationBackend final : public NotificationBackend {
 public:
  std::optional<NotificationId> Notify(const NotificationRequest& request) override;
  bool Close(NotificationId id) override;
  std::vector<NotificationEvent> TakeEvents() override;
};

// The real backend: org.freedesktop.Notifications on the session bus.
std::shared_ptr<NotificationBackend> MakeFreedesktopNotificationBackend();

// Installs the process-wide backend and returns the previous one so that callers (tests above
// all) can put it back. A null backend installs the unavailable one. The real one is installed
// until someone changes it.
std::shared_ptr<NotificationBackend> SetNotificationBackend(
    std::shared_ptr<NotificationBackend> backend);
std::shared_ptr<NotificationBackend> CurrentNotificationBackend();

}  // namespace crl::platform
