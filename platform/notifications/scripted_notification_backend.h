#pragma once

#include <deque>
#include <mutex>
#include <vector>

#include "platform/notifications/notification_backend.h"

namespace crl::platform {

// A notification backend for tests: records every request and answers from a queue of prepared
// answers, one per Notify or Close in the order they come. Once the queue is empty it refuses, as
// a server that cannot be reached does. New notifications are numbered from 1; a granted
// replacement keeps the id it replaces, as a real server does. Events are handed out as queued.
class ScriptedNotificationBackend final : public NotificationBackend {
 public:
  struct Call {
    enum class Kind { kNotify, kClose };
    Kind kind = Kind::kNotify;
    NotificationRequest request;  // of a Notify
    NotificationId id = 0;        // granted by a Notify (0 when refused), or closed

    bool operator==(const Call&) const = default;
  };

  void QueueAnswer(bool grant);
  void QueueEvent(NotificationEvent event);
  std::vector<Call> Calls() const;
  // Notifications granted and neither closed by a call nor reported closed by an event.
  std::vector<NotificationId> OnShow() const;

  std::optional<NotificationId> Notify(const NotificationRequest& request) override;
  bool Close(NotificationId id) override;
  std::vector<NotificationEvent> TakeEvents() override;

 private:
  bool NextAnswer();
  void Forget(NotificationId id);

  mutable std::mutex mutex_;
  std::deque<bool> answers_;
  std::vector<NotificationEvent> events_;
  std::vector<Call> calls_;
  std::vector<NotificationId> onShow_;
  NotificationId nextId_ = 1;
};

}  // namespace crl::platform
