#pragma once

#include <memory>
#include <mutex>
#include <utility>

namespace crl::platform {

// The one process-wide backend of a desktop service (shell, notifications, power requests, ...):
// the real one by default, replaced by tests or by the window layer, read and replaced from any
// thread. Each service keeps its slot in a function-local static, so that the default is made on
// first use and not during static initialisation.
template <typename Backend>
class BackendSlot {
 public:
  template <typename MakeInitial>
  explicit BackendSlot(MakeInitial&& makeInitial) : current_(makeInitial()) {}

  // Installs `backend` and returns the one it replaced. An empty backend installs `fallback`, so
  // that callers never see an empty slot.
  std::shared_ptr<Backend> Replace(std::shared_ptr<Backend> backend,
                                   std::shared_ptr<Backend> fallback) {
    if (!backend) backend = std::move(fallback);
    std::lock_guard lock(mutex_);
    std::swap(current_, backend);
    return backend;
  }

  std::shared_ptr<Backend> Current() const {
    std::lock_guard lock(mutex_);
    return current_;
  }

 private:
  mutable std::mutex mutex_;
  std::shared_ptr<Backend> current_;
};

}  // namespace crl::platform
