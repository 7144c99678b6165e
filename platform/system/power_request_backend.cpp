#include "platform/system/power_request_backend.h"

#include <mutex>

namespace crl::platform {
namespace {

std::mutex backendMutex;

std::shared_ptr<PowerRequestBackend>& InstalledBackend() {
  static std::shared_ptr<PowerRequestBackend> backend = MakeLogindPowerRequestBackend();
  return backend;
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
  if (!backend) backend = std::make_shared<UnavailablePowerRequestBackend>();
  std::lock_guard lock(backendMutex);
  std::swap(InstalledBackend(), backend);
  return backend;
}

std::shared_ptr<PowerRequestBackend> CurrentPowerRequestBackend() {
  std::lock_guard lock(backendMutex);
  return InstalledBackend();
}

}  // namespace crl::platform
