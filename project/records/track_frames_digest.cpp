#include <bit>
#include <cstdint>

#include "project/records/mask.h"

namespace rhv::project {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Little-endian, so the digest is the same on every machine.
void Mix(std::uint64_t& hash, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    hash ^= (value >> (8 * i)) & 0xFF;
    hash *= kFnvPrime;
  }
}

}  // namespace

std::uint64_t TrackFramesDigest(const std::vector<MaskTrackFrame>& frames) {
  std::uint64_t hash = kFnvOffset;
  for (const MaskTrackFrame& frame : frames) {
    Mix(hash, static_cast<std::uint64_t>(frame.time), 8);
    Mix(hash, std::bit_cast<std::uint32_t>(frame.x), 4);
    Mix(hash, std::bit_cast<std::uint32_t>(frame.y), 4);
    Mix(hash, std::bit_cast<std::uint32_t>(frame.confidence), 4);
    // The count keeps the bytes of neighbouring frames from blurring into one another.
    Mix(hash, frame.scores.size(), 8);
    for (std::uint8_t byte : frame.scores)
      Mix(hash, byte, 1);
  }
  return hash;
}

}  // namespace rhv::project
