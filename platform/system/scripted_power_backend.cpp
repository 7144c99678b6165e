#include "platform/system/scripted_power_backend.h"

#include <algorithm>

namespace crl::platform {

void ScriptedPowerRequestBackend::QueueAnswer(bool grant) {
  std::lock_guard lock(mutex_);
  answers_.push_back(grant);
}

std::vector<ScriptedPowerRequestBackend::Call> ScriptedPowerRequestBackend::Calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

std::vector<PowerRequestHandle> ScriptedPowerRequestBackend::HeldHandles() const {
  std::lock_guard lock(mutex_);
  return held_;
}

bool ScriptedPowerRequestBackend::NextAnswer() {
  if (answers_.empty()) return false;
  const bool answer = answers_.front();
  answers_.pop_front();
  return answer;
}

std::optional<PowerRequestHandle> ScriptedPowerRequestBackend::Acquire(std::u16string_view reason) {
  std::lock_guard lock(mutex_);
  Call call{Call::Kind::kAcquire, std::u16string(reason), 0};
  std::optional<PowerRequestHandle> granted;
  if (NextAnswer()) {
    granted = nextHandle_++;
    call.handle = *granted;
    held_.push_back(*granted);
  }
  calls_.push_back(std::move(call));
  return granted;
}

bool ScriptedPowerRequestBackend::Release(PowerRequestHandle handle) {
  std::lock_guard lock(mutex_);
  calls_.push_back(Call{Call::Kind::kRelease, {}, handle});
  // A release ends the request even when the system reports a failure, as closing a handle does.
  held_.erase(std::remove(held_.begin(), held_.end(), handle), held_.end());
  return NextAnswer();
}

}  // namespace crl::platform
