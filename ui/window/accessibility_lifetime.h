#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

namespace crl::ui {

class Window;

// The bridge between a window and the accessibility providers made for it. Providers hold it
// shared and check, under its lock, that the window still exists and that its content has not
// been replaced since they were made (the generation).
class AccessibilityLifetime {
 public:
  explicit AccessibilityLifetime(Window* window) : window_(window) {}

  // Locks and raises the generation; the caller keeps the lock while it changes the tree.
  std::unique_lock<std::recursive_mutex> LockAndAdvance() {
    std::unique_lock lock(mutex_);
    ++generation_;
    return lock;
  }
  void DetachWindow() {
    std::lock_guard lock(mutex_);
    window_ = nullptr;
  }
  std::recursive_mutex& Mutex() { return mutex_; }
  Window* WindowUnlocked() const { return window_; }
  uint64_t GenerationUnlocked() const { return generation_; }

 private:
  std::recursive_mutex mutex_;
  Window* window_;
  uint64_t generation_ = 1;
};

}  // namespace crl::ui
