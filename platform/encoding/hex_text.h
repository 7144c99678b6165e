#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace crl::platform {

// Two lowercase hexadecimal digits per byte, high nibble first.
std::string HexLower(std::span<const std::uint8_t> bytes);

}  // namespace crl::platform
