#include "platform/language/text_hash.h"

namespace crl::platform {

uint64_t HashWideText(std::u16string_view text) {
  constexpr uint64_t kOffsetBasis = 0xcbf29ce484222325ULL;
  constexpr uint64_t kPrime = 0x100000001b3ULL;
  uint64_t hash = kOffsetBasis;
  for (const char16_t unit : text) {
    hash = (hash ^ (static_cast<uint64_t>(unit) & 0xFF)) * kPrime;
    hash = (hash ^ (static_cast<uint64_t>(unit) >> 8)) * kPrime;
  }
  return hash;
}

}  // namespace crl::platform
