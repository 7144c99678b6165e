#pragma once

#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/system/power_request_backend.h"

namespace crl::platform {

// A power request backend for tests: records every request and answers from a queue of prepared
// answers, one per Acquire or Release in the order they come. Once the queue is empty it refuses,
// as a system that cannot be asked does. Granted handles are numbered from 1.
class ScriptedPowerRequestBackend final : public PowerRequestBackend {
 public:
  struct Call {
    enum class Kind { kAcquire, kRelease };
    Kind kind = Kind::kAcquire;
    std::u16string reason;          // of an Acquire
    PowerRequestHandle handle = 0;  // granted by an Acquire (0 when refused), or released
  };

  void QueueAnswer(bool grant);
  std::vector<Call> Calls() const;
  // Handles granted and not yet released.
  std::vector<PowerRequestHandle> HeldHandles() const;

  std::optional<PowerRequestHandle> Acquire(std::u16string_view reason) override;
  bool Release(PowerRequestHandle handle) override;

 private:
  bool NextAnswer();

  mutable std::mutex mutex_;
  std::deque<bool> answers_;
  std::vector<Call> calls_;
  std::vector<PowerRequestHandle> held_;
  PowerRequestHandle nextHandle_ = 1;
};

}  // namespace crl::platform
