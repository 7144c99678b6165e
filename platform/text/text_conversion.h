#pragma once

#include <string>
#include <string_view>

namespace crl::platform {

// UTF-8 <-> UTF-16 conversion that never fails: every malformed unit becomes U+FFFD.
// Neither consults a locale, so results are identical on every machine and thread.
std::u16string WidenText(std::string_view utf8);
std::string NarrowText(std::u16string_view utf16);

}  // namespace crl::platform
