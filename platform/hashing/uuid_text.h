#pragma once

#include <string>

namespace crl::platform {

// A random version-4 UUID as 36 characters: lowercase hexadecimal in groups of 8, 4, 4, 4
// and 12 joined by "-".
std::string NewUuidText();

}  // namespace crl::platform
