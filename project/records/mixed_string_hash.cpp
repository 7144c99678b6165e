#include "project/records/mixed_string_hash.h"

namespace rhv::project {
namespace {

constexpr std::uint64_t kGolden = 0x9E3779B97F4A7C15ull;

std::uint64_t Fnv1a(std::string_view text) {
  std::uint64_t hash = 0xCBF29CE484222325ull;
  for (const char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001B3ull;
  }
  return hash;
}

// The splitmix64 finalizer.
std::uint64_t Mix(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

std::uint64_t MixedStringHash(std::string_view text, std::uint64_t a, std::uint64_t b) {
  const std::uint64_t h = Fnv1a(text);
  std::uint64_t x = Mix(a + kGolden);
  x = Mix((x ^ h) + kGolden);
  return Mix((x ^ b) + kGolden);
}

}  // namespace rhv::project
