#include "platform/system/power_request_backend.h"

#include <utility>

#include "platform/threads/backend_slot.h"

namespace crl::platform {
namespace {

BackendSlot<PowerRequestBackend>& PowerRequestBackendSlot() {
  static BackendSlot<PowerRequestBackend> slot(
      [] { return std::shared_ptr<PowerRequestBackend>(MakeLogindPowerRequestBackend()); });
  return slot;
}

}  // namespace

std::optional<PowerRequestHandle> UnavailablePowerRequestBackend::Acquire(std::u16string_view) {
  return std::nullopt;
}

bool UnavailablePowerRequestBackend::Release(PowerRequestHandle) {
  return false;
}

std::shared_ptr<PowerRequestBackend> SetPowerRequestBackend(
    std::shared_ptr<PowerRequestBackend> backend) {
  return PowerRequestBackendSlot().Replace(std::move(backend),
                                           std::make_shared<UnavailablePowerRequestBackend>());
}

std::shared_ptr<PowerRequestBackend> CurrentPowerRequestBackend() {
  return PowerRequestBackendSlot().Current();
}

}  // namespace crl::platform
