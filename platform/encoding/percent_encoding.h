#pragma once

#include <string>
#include <string_view>

namespace crl::platform {

// RFC 3986 percent-encoding: ASCII letters, digits, "-", ".", "_" and "~" stay; every other
// byte (each byte of a multi-byte UTF-8 character on its own) becomes "%" and two uppercase
// hexadecimal digits.
std::string PercentEncode(std::string_view bytes);

}  // namespace crl::platform
