#include "platform/encoding/hex_text.h"

#include <gtest/gtest.h>

#include <vector>

namespace crl::platform {
namespace {

TEST(HexLowerTest, WritesTwoLowercaseDigitsPerByteHighNibbleFirst) {
  EXPECT_EQ(HexLower(std::vector<std::uint8_t>{0x00, 0xAB, 0xFF}), "00abff");
  EXPECT_EQ(HexLower(std::vector<std::uint8_t>{0x0F, 0xF0, 0x5A}), "0ff05a");
  EXPECT_EQ(HexLower({}), "");
}

}  // namespace
}  // namespace crl::platform
