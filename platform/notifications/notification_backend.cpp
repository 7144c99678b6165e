#include "platform/notifications/notification_backend.h"

#include <mutex>

namespace crl::platform {
namespace {

std::mutex backendMutex;

std::shared_ptr<NotificationBackend>& InstalledBackend() {
  static std::shared_ptr<NotificationBackend> backend = MakeFreedesktopNotificationBackend();
  return backend;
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
  if (!backend) backend = std::make_shared<UnavailableNotificationBackend>();
  std::lock_guard lock(backendMutex);
  std::swap(InstalledBackend(), backend);
  return backend;
}

std::shared_ptr<NotificationBackend> CurrentNotificationBackend() {
  std::lock_guard lock(backendMutex);
  return InstalledBackend();
}

}  // namespace crl::platform
