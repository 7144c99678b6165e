#include "platform/hashing/uuid_text.h"

#include <array>
#include <cstdint>
#include <random>
#include <span>

#include "platform/encoding/hex_text.h"

namespace crl::platform {

std::string NewUuidText() {
  std::random_device source;
  std::array<std::uint8_t, 16> bytes;
  for (auto& byte : bytes) {
    byte = static_cast<std::uint8_t>(source() & 0xFF);
  }
  bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
  bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant

  const std::span<const std::uint8_t> all(bytes);
  std::string text;
  text.reserve(36);
  text += HexLower(all.subspan(0, 4));
  for (const std::size_t start : {4, 6, 8, 10}) {
    const std::size_t end = start == 10 ? 16 : start + 2;
    text.push_back('-');
    text += HexLower(all.subspan(start, end - start));
  }
  return text;
}

}  // namespace crl::platform
