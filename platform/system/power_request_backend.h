#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace crl::platform {

// Identifies one held request within the backend that granted it.
using PowerRequestHandle = std::int64_t;

// Holds the system awake on request. Only automatic sleep is held off: the display may still
// turn off.
class PowerRequestBackend {
 public:
  virtual ~PowerRequestBackend() = default;
  // Empty when the system refuses or cannot be asked.
  virtual std::optional<PowerRequestHandle> Acquire(std::u16string_view reason) = 0;
  // Ends a request that this backend granted; false when the system reports a failure.
  virtual bool Release(PowerRequestHandle handle) = 0;
};

// Used where no system service can be asked: every request is refused at once.
class UnavailablePowerRequestBackend final : public PowerRequestBackend {
 public:
  std::optional<PowerRequestHandle> Acquire(std::u16string_view reason) override;
  bool Release(PowerRequestHandle handle) override;
};

// The real backend: logind's sleep inhibitor on the system bus.
std::shared_ptr<PowerRequestBackend> MakeLogindPowerRequestBackend();

// Installs the process-wide backend and returns the previous one so that callers (tests above
// all) can put it back. A null backend installs the unavailable one. The real one is installed
// until someone changes it.
std::shared_ptr<PowerRequestBackend> SetPowerRequestBackend(
    std::shared_ptr<PowerRequestBackend> backend);
std::shared_ptr<PowerRequestBackend> CurrentPowerRequestBackend();

}  // namespace crl::platform
