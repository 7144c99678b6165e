#include "ui/core/ui_test_mode.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace crl::ui {
namespace {

bool FromEnvironment() {
  const char* value = std::getenv("RHV_UI_TEST_MODE");
  return value && std::strcmp(value, "1") == 0;
}

std::atomic<bool>& Flag() {
  static std::atomic<bool> flag{FromEnvironment()};
  return flag;
}

}  // namespace

bool UiTestMode() { return Flag().load(std::memory_order_relaxed); }
void ReadUiTestModeFromEnvironment() { Flag() = FromEnvironment(); }

}  // namespace crl::ui
