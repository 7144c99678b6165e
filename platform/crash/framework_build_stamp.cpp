#include "platform/crash/framework_build_stamp.h"

#include <string_view>

namespace crl::platform {

// Alone in its file: the compiler's date and time make this the one source that is compiled
// afresh on every build.
std::u16string FrameworkBuildStamp() {
  constexpr std::string_view stamp = __DATE__ " " __TIME__;
  std::u16string out;
  for (const char c : stamp) {
    // __DATE__ pads days below 10 with a blank ("Sep  6 2026").
    if (c == ' ' && !out.empty() && out.back() == u' ') continue;
    out += static_cast<char16_t>(c);
  }
  return out;
}

}  // namespace crl::platform
