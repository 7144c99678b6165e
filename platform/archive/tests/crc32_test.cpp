#include "platform/archive/crc32.h"

#include <gtest/gtest.h>

#include <span>
#include <string_view>

namespace crl::platform {
namespace {

std::span<const std::uint8_t> Bytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Crc32Test, MatchesTheStandardCheckValues) {
  struct Case {
    std::string_view text;
    std::uint32_t crc;
  };
  const Case cases[] = {
      {"", 0x00000000u},
      {"a", 0xE8B7BE43u},
      {"123456789", 0xCBF43926u},
      {"The quick brown fox jumps over the lazy dog", 0x414FA339u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Crc32(Bytes(c.text)), c.crc) << c.text;
  }
}

TEST(Crc32Test, PiecesGiveTheSameValueAsTheWhole) {
  const std::string_view text = "The quick brown fox jumps over the lazy dog";
  for (std::size_t split = 0; split <= text.size(); ++split) {
    std::uint32_t state = Crc32Update(kCrc32Start, Bytes(text.substr(0, split)));
    state = Crc32Update(state, Bytes(text.substr(split)));
    EXPECT_EQ(Crc32FinishValue(state), 0x414FA339u) << split;
  }
}

}  // namespace
}  // namespace crl::platform
