#pragma once

#include <cstdint>
#include <span>

namespace crl::platform {

// The CRC-32 of the ZIP format (ISO 3309 / ITU-T V.42): reflected polynomial 0xEDB88320,
// initial value all ones, final value inverted.
std::uint32_t Crc32(std::span<const std::uint8_t> bytes);

// For data that arrives in pieces: start from kCrc32Start, feed every piece in order, then
// finish. Crc32FinishValue(Crc32Update(kCrc32Start, all)) equals Crc32(all).
inline constexpr std::uint32_t kCrc32Start = 0xFFFFFFFFu;
std::uint32_t Crc32Update(std::uint32_t state, std::span<const std::uint8_t> bytes);
inline std::uint32_t Crc32FinishValue(std::uint32_t state) {
  return ~state;
}

}  // namespace crl::platform
