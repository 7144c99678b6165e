#include "platform/notifications/window_activation.h"

#include <mutex>

namespace crl::platform {
namespace {

std::mutex backendMutex;

std::shared_ptr<WindowActivationBackend>& InstalledBackend() {
  static std::shared_ptr<WindowActivationBackend> backend =
      std::make_shared<UnavailableWindowActivationBackend>();
  return backend;
}

}  // namespace

bool UnavailableWindowActivationBackend::IsWindow(NativeWindowHandle) {
  return false;
}

bool UnavailableWindowActivationBackend::IsMinimised(NativeWindowHandle) {
  return false;
}

void UnavailableWindowActivationBackend::Restore(NativeWindowHandle) {}

void UnavailableWindowActivationBackend::BringToFront(NativeWindowHandle) {}

std::shared_ptr<WindowActivationBackend> SetWindowActivationBackend(
    std::shared_ptr<WindowActivationBackend> backend) {
  if (!backend) backend = std::make_shared<UnavailableWindowActivationBackend>();
  std::lock_guard lock(backendMutex);
  std::swap(InstalledBackend(), backend);
  return backend;
}

std::shared_ptr<WindowActivationBackend> CurrentWindowActivationBackend() {
  std::lock_guard lock(backendMutex);
  return InstalledBackend();
}

}  // namespace crl::platform
