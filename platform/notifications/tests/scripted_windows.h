#pragma once

#include <set>
#include <string>
#include <vector>

#include "platform/notifications/window_activation.h"

namespace crl::platform::testing {

// Windows that exist only as numbers, recording what was done to them.
class ScriptedWindows final : public WindowActivationBackend {
 public:
  void Open(NativeWindowHandle window) { live_.insert(window); }
  void Destroy(NativeWindowHandle window) { live_.erase(window); }
  void SetMinimised(NativeWindowHandle window, bool minimised) {
    if (minimised) {
      minimised_.insert(window);
    } else {
      minimised_.erase(window);
    }
  }
  const std::vector<std::string>& Calls() const { return calls_; }
  void ClearCalls() { calls_.clear(); }

  bool IsWindow(NativeWindowHandle window) override { return live_.count(window) != 0; }
  bool IsMinimised(NativeWindowHandle window) override { return minimised_.count(window) != 0; }
  void Restore(NativeWindowHandle window) override {
    minimised_.erase(window);
    calls_.push_back("Restore");
  }
  void BringToFront(NativeWindowHandle) override { calls_.push_back("BringToFront"); }

 private:
  std::set<NativeWindowHandle> live_;
  std::set<NativeWindowHandle> minimised_;
  std::vector<std::string> calls_;
};

}  // namespace crl::platform::testing
