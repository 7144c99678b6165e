#include "platform/notifications/notification_backend.h"

#include <utility>

#include "platform/threads/backend_slot.h"

namespace crl::platform {
namespace {

BackendSlot<NotificationBackend>& NotificationBackendSlot() {
  static BackendSlot<NotificationBackend> slot(
      [] { return std::shared_ptr<NotificationBackend>(MakeFreedesktopNotificationBackend()); });
  return slot;
}

}  // namespace

std::optional<NotificationId> UnavailableNotificationBackend::Notify(const NotificationRequest&) {
  return std::nullopt;
}

bool UnavailableNotificationBackend::Close(NotificationId) {
  return false;
}

std::vector<NotificationEvent> UnavailableNotificationBackend::TakeEvents() {
  return {};
}

std::shared_ptr<NotificationBackend> SetNotificationBackend(
    std::shared_ptr<NotificationBackend> backend) {
  return NotificationBackendSlot().Replace(std::move(backend),
                                           std::make_shared<UnavailableNotificationBackend>());
}

std::shared_ptr<NotificationBackend> CurrentNotificationBackend() {
  return NotificationBackendSlot().Current();
}

}  // namespace crl::platform
