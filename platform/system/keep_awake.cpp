#include "platform/system/keep_awake.h"

#include <utility>

namespace crl::platform {

KeepAwakeRequest::KeepAwakeRequest(std::u16string reason)
    : reason_(reason.empty() ? std::u16string(kDefaultKeepAwakeReason) : std::move(reason)) {}

KeepAwakeRequest::~KeepAwakeRequest() {
  if (active_) SetActive(false);
}

bool KeepAwakeRequest::SetActive(bool on) {
  if (on == active_) return true;
  if (on) {
    std::shared_ptr<PowerRequestBackend> backend = CurrentPowerRequestBackend();
    std::optional<PowerRequestHandle> handle = backend->Acquire(reason_);
    if (!handle) return false;
    backend_ = std::move(backend);
    handle_ = handle;
    active_ = true;
    return true;
  }
  bool released = true;
  if (handle_) released = backend_->Release(*handle_);
  handle_.reset();
  backend_.reset();
  active_ = false;
  return released;
}

bool KeepAwakeRequest::SetReason(std::u16string reason) {
  if (reason.empty() || reason == reason_) return true;
  reason_ = std::move(reason);
  if (!active_) return true;
  const bool released = SetActive(false);
  const bool renewed = SetActive(true);
  return released && renewed;
}

}  // namespace crl::platform
