#include "platform/clipboard/bitmap_file.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/clipboard/tests/bitmap_fixture.h"

namespace crl::platform {
namespace {

using test::DibSpec;
using test::MakeDib;

std::uint32_t U32At(const std::vector<std::uint8_t>& bytes, std::size_t at) {
  return bytes[at] | (bytes[at + 1] << 8) | (bytes[at + 2] << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

TEST(BitmapFileTest, FileHeaderPointsPastHeadersMasksAndColourTable) {
  struct Case {
    const char* what;
    DibSpec spec;
    std::uint32_t pixelOffset;
  };
  DibSpec profile = {.headerSize = 124, .bitCount = 32};
  profile.profileAtPixels = 64;
  const Case cases[] = {
      {"24-bit", {.bitCount = 24}, 40},
      {"8-bit with a full table", {.bitCount = 8}, 40 + 4 * 256},
      {"4-bit with 3 used colours", {.bitCount = 4, .usedColours = 3}, 40 + 12},
      {"32-bit bit fields", {.bitCount = 32, .compression = 3}, 52},
      {"32-bit alpha bit fields", {.bitCount = 32, .compression = 6}, 56},
      {"v5 header with bit fields", {.headerSize = 124, .bitCount = 32, .compression = 3}, 124},
      {"v5 header with the profile before the pixels", profile, 124 + 64},
      {"top-down rows", {.height = -3, .bitCount = 24}, 40},
  };
  for (const Case& c : cases) {
    const std::vector<std::uint8_t> dib = MakeDib(c.spec);
    const std::vector<std::uint8_t> file = DibToBmpFile(dib);
    ASSERT_EQ(file.size(), dib.size() + 14) << c.what;
    EXPECT_EQ(file[0], 'B') << c.what;
    EXPECT_EQ(file[1], 'M') << c.what;
    EXPECT_EQ(U32At(file, 2), dib.size() + 14) << c.what;
    EXPECT_EQ(U32At(file, 6), 0u) << c.what;
    EXPECT_EQ(U32At(file, 10), c.pixelOffset + 14) << c.what;
    EXPECT_TRUE(std::equal(dib.begin(), dib.end(), file.begin() + 14)) << c.what;
  }
}

TEST(BitmapFileTest, RefusesBitmapsThatAreUnknownOrShortOfPixels) {
  struct Case {
    const char* what;
    DibSpec spec;
  };
  DibSpec huge = {.bitCount = 8};
  huge.usedColours = 0xFFFFFFFFu;
  const Case cases[] = {
      {"run-length compression", {.bitCount = 8, .compression = 1}},
      {"bit fields with 24 bits", {.bitCount = 24, .compression = 3}},
      {"bit fields, 32 bits, too few pixel bytes",
       {.bitCount = 32, .compression = 3, .pixelBytesMissing = 1}},
      {"one pixel byte short", {.bitCount = 24, .pixelBytesMissing = 1}},
      {"two planes", {.planes = 2}},
      {"zero width", {.width = 0}},
      {"negative width", {.width = -2}},
      {"zero height", {.height = 0}},
      {"bit count 2", {.bitCount = 2}},
      {"header size 64", {.headerSize = 64}},
      {"colour table larger than the bitmap", huge},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(DibToBmpFile(MakeDib(c.spec)).empty()) << c.what;
  }

  std::vector<std::uint8_t> tooShort = MakeDib({.bitCount = 24});
  tooShort.resize(39);
  EXPECT_TRUE(DibToBmpFile(tooShort).empty());

  // A header that claims more bytes than the bitmap holds.
  std::vector<std::uint8_t> truncated = MakeDib({.headerSize = 124, .width = 1, .height = 1});
  truncated.resize(100);
  EXPECT_TRUE(DibToBmpFile(truncated).empty());

  // Rows times row size beyond any real length must not wrap around.
  EXPECT_TRUE(
      DibToBmpFile(
          MakeDib(
              {.width = 0x7FFFFFFF, .height = -0x7FFFFFFF - 1, .bitCount = 32, .pixelBytes = 16}))
          .empty());
}

TEST(BitmapFileTest, CheckedBmpFileAcceptsOnlyFilesWhosePixelsFollowTheirHeaders) {
  const std::vector<std::uint8_t> good = DibToBmpFile(MakeDib({.bitCount = 8}));
  ASSERT_FALSE(good.empty());
  EXPECT_EQ(CheckedBmpFile(good), good);

  std::vector<std::uint8_t> wrongSize = good;
  wrongSize[2] ^= 0x55;
  EXPECT_EQ(CheckedBmpFile(wrongSize), good);

  std::vector<std::uint8_t> notBmp = good;
  notBmp[0] = 'P';
  EXPECT_TRUE(CheckedBmpFile(notBmp).empty());

  std::vector<std::uint8_t> gap = good;
  gap[10] += 4;
  EXPECT_TRUE(CheckedBmpFile(gap).empty());

  EXPECT_TRUE(CheckedBmpFile(std::vector<std::uint8_t>{'B', 'M'}).empty());
  EXPECT_TRUE(CheckedBmpFile(std::vector<std::uint8_t>(14 + 39, 0)).empty());
}

}  // namespace
}  // namespace crl::platform
