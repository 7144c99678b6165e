#include "platform/notifications/scripted_notification_backend.h"

#include <algorithm>
#include <utility>

namespace crl::platform {

void ScriptedNotificationBackend::QueueAnswer(bool grant) {
  std::lock_guard lock(mutex_);
  answers_.push_back(grant);
}

void ScriptedNotificationBackend::QueueEvent(NotificationEvent event) {
  std::lock_guard lock(mutex_);
  events_.push_back(event);
}

std::vector<ScriptedNotificationBackend::Call> ScriptedNotificationBackend::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<NotificationId> ScriptedNotificationBackend::OnShow() const {
  std::lock_guard lock(mutex_);
  return onShow_;
}

bool ScriptedNotificationBackend::NextAnswer() {
  if (answers_.empty()) return false;
  const bool answer = answers_.front();
  answers_.pop_front();
  return answer;
}

void ScriptedNotificationBackend::Forget(NotificationId id) {
  onShow_.erase(std::remove(onShow_.begin(), onShow_.end(), id), onShow_.end());
}

std::optional<NotificationId> ScriptedNotificationBackend::Notify(
    const NotificationRequest& request) {
  std::lock_guard lock(mutex_);
  Call call{Call::Kind::kNotify, request, 0};
  std::optional<NotificationId> granted;
  if (NextAnswer()) {
    const bool replacing = request.replaces != 0 && std::find(onShow_.begin(), onShow_.end(),
                                                              request.replaces) != onShow_.end();
    granted = replacing ? request.replaces : nextId_++;
    call.id = *granted;
    if (!replacing) onShow_.push_back(*granted);
  }
  calls_.push_back(std::move(call));
  return granted;
}

bool ScriptedNotificationBackend::Close(NotificationId id) {
  std::lock_guard lock(mutex_);
  calls_.push_back(Call{Call::Kind::kClose, {}, id});
  Forget(id);
  return NextAnswer();
}

std::vector<NotificationEvent> ScriptedNotificationBackend::TakeEvents() {
  std::lock_guard lock(mutex_);
  for (const NotificationEvent& event : events_) {
    if (event.kind == NotificationEvent::Kind::kClosed) Forget(event.id);
  }
  return std::exchange(events_, {});
}

}  // namespace crl::platform
