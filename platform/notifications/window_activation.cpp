#include "platform/notifications/window_activation.h"

#include <utility>

#include "platform/threads/backend_slot.h"

namespace crl::platform {
namespace {

BackendSlot<WindowActivationBackend>& WindowActivationBackendSlot() {
  static BackendSlot<WindowActivationBackend> slot([] {
    return std::shared_ptr<WindowActivationBackend>(
        std::make_shared<UnavailableWindowActivationBackend>());
  });
  return slot;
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
  return WindowActivationBackendSlot().Replace(
      std::move(backend), std::make_shared<UnavailableWindowActivationBackend>());
}

std::shared_ptr<WindowActivationBackend> CurrentWindowActivationBackend() {
  return WindowActivationBackendSlot().Current();
}

}  // namespace crl::platform
