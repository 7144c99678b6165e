#include "platform/archive/crc32.h"

namespace crl::platform {

std::uint32_t Crc32Update(std::uint32_t state, std::span<const std::uint8_t> bytes) {
  // Bit by bit: archives stay small, and no table has to be built or kept.
  for (std::uint8_t byte : bytes) {
    state ^= byte;
    for (int bit = 0; bit < 8; ++bit) {
      state = (state >> 1) ^ (0xEDB88320u & (0u - (state & 1u)));
    }
  }
  return state;
}

std::uint32_t Crc32(std::span<const std::uint8_t> bytes) {
  return Crc32FinishValue(Crc32Update(kCrc32Start, bytes));
}

}  // namespace crl::platform
