#include "platform/system/deadline_call.h"

#include <atomic>

namespace crl::platform::deadline_call_detail {
namespace {

constexpr int kMaxHelpers = 16;
std::atomic<int> helpersOut{0};

}  // namespace

bool TryReserveHelper() {
  int out = helpersOut.load();
  do {
    if (out >= kMaxHelpers) return false;
  } while (!helpersOut.compare_exchange_weak(out, out + 1));
  return true;
}

void ReleaseHelper() {
  helpersOut.fetch_sub(1);
}

}  // namespace crl::platform::deadline_call_detail
