#include "gpu/software/pixel_rows.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/software/half.h"
#include "gpu/software/vector_target.h"

namespace crl::gpu::soft {
namespace {

const Format kFormats[] = {
    Format::R32G32B32A32Float, Format::R16G16B16A16Float, Format::R16G16B16A16Unorm,
    Format::R10G10B10A2Unorm,  Format::R8G8B8A8Unorm,     Format::R8G8B8A8UnormSrgb,
    Format::R16G16Float,       Format::R16G16Unorm,       Format::R32Float,
    Format::R32Uint,           Format::R8G8Unorm,         Format::R16Float,
    Format::R16Unorm,          Format::R16Uint,           Format::R8Unorm,
    Format::B8G8R8A8Unorm,     Format::B8G8R8A8UnormSrgb,
};
const std::uint32_t kCounts[] = {1, 2, 3, 7, 13, 1921};

std::vector<Float4> RandomPixels(std::uint32_t count, std::mt19937& random) {
  std::uniform_real_distribution<float> value(-0.25f, 1.5f);
  std::vector<Float4> pixels(count);
  for (Float4& p : pixels)
    p = {value(random), value(random), value(random), value(random)};
  if (count > 2) {
    pixels[1].r = std::nanf("");
    pixels[2].g = -1.0e9f;
  }
  return pixels;
}

// StoreBlockUnorm8 of eight pixels, through their channel vectors.
RHV_X86_V3 void StoreEightUnorm8(const Float4* pixels, bool bgra, unsigned char* texels) {
  x86v3::StoreBlockUnorm8(x86v3::LoadBlock(pixels), bgra, texels);
}

TEST(PixelRowsTest, ChosenKernelsGiveTheBitsOfThePlainOnes) {
  std::mt19937 random(11);
  for (const Format format : kFormats) {
    for (const std::uint32_t count : kCounts) {
      const std::vector<Float4> pixels = RandomPixels(count, random);
      const std::size_t bytes = static_cast<std::size_t>(count) * BytesPerTexel(format);
      std::vector<unsigned char> chosen(bytes + 1, 0xAB);
      std::vector<unsigned char> plain(bytes + 1, 0xAB);
      StoreRow(format, pixels.data(), count, chosen.data());
      StoreRowBaseline(format, pixels.data(), count, plain.data());
      ASSERT_EQ(chosen, plain) << static_cast<int>(format) << " x" << count;
      ASSERT_EQ(chosen[bytes], 0xAB) << "wrote past the row";

      std::vector<Float4> loaded(count);
      std::vector<Float4> loadedPlain(count);
      LoadRow(format, chosen.data(), count, loaded.data());
      LoadRowBaseline(format, chosen.data(), count, loadedPlain.data());
      ASSERT_EQ(std::memcmp(loaded.data(), loadedPlain.data(), count * sizeof(Float4)), 0)
          << static_cast<int>(format) << " x" << count;
    }
  }
}

TEST(PixelRowsTest, UnormStoresClampAndRoundHalfUp) {
  struct Case {
    float value;
    unsigned char byte;
  };
  const Case cases[] = {{0.0f, 0},   {1.0f, 255}, {-3.0f, 0},         {7.0f, 255},
                        {0.5f, 128}, {0.25f, 64}, {1.5f / 255.0f, 2}, {std::nanf(""), 0}};
  for (const Case& c : cases) {
    const Float4 pixel{c.value, 0.0f, 0.0f, 1.0f};
    unsigned char bgra[4];
    StoreRow(Format::B8G8R8A8Unorm, &pixel, 1, bgra);
    EXPECT_EQ(bgra[2], c.byte) << c.value;
    EXPECT_EQ(bgra[3], 255);
  }
}

TEST(PixelRowsTest, TenBitChannelsPackRedLowest) {
  const Float4 pixel{1.0f, 0.0f, 0.5f, 1.0f / 3.0f};
  std::uint32_t packed = 0;
  StoreRow(Format::R10G10B10A2Unorm, &pixel, 1, &packed);
  EXPECT_EQ(packed & 0x3FFu, 1023u);
  EXPECT_EQ((packed >> 10) & 0x3FFu, 0u);
  EXPECT_EQ((packed >> 20) & 0x3FFu, 512u);
  EXPECT_EQ(packed >> 30, 1u);
}

TEST(PixelRowsTest, HalfRowsRoundTripExactlyRepresentableValues) {
  std::vector<Float4> pixels = {
      {0.5f, -2.0f, 1024.0f, 0.125f}, {65504.0f, 0.0f, -0.0f, 1.0f}, {3.0f, 0.75f, 0.0625f, 2.0f}};
  std::vector<std::uint16_t> halves(12);
  StoreRow(Format::R16G16B16A16Float, pixels.data(), 3, halves.data());
  EXPECT_EQ(halves[0], FloatToHalf(0.5f));
  std::vector<Float4> back(3);
  LoadRow(Format::R16G16B16A16Float, halves.data(), 3, back.data());
  EXPECT_EQ(std::memcmp(back.data(), pixels.data(), sizeof(Float4) * 3), 0);
}

TEST(PixelRowsTest, SrgbFormatsDecodeOnLoadAndEncodeOnStore) {
  const unsigned char middle[4] = {188, 188, 188, 128};
  Float4 linear;
  LoadRow(Format::R8G8B8A8UnormSrgb, middle, 1, &linear);
  EXPECT_NEAR(linear.r, 0.5029f, 0.001f);
  EXPECT_NEAR(linear.a, 128.0f / 255.0f, 1e-6f);
  unsigned char back[4];
  StoreRow(Format::R8G8B8A8UnormSrgb, &linear, 1, back);
  EXPECT_EQ(back[0], 188);
  EXPECT_EQ(back[3], 128);
}

TEST(PixelRowsTest, OverBlendMatchesThePerPixelFormula) {
  std::mt19937 random(5);
  for (const std::uint32_t count : kCounts) {
    std::vector<Float4> source = RandomPixels(count, random);
    std::vector<Float4> destination = RandomPixels(count, random);
    std::vector<Float4> expected = destination;
    for (std::uint32_t i = 0; i < count; ++i) {
      const float keep = 1.0f - source[i].a;
      expected[i] = {source[i].r + expected[i].r * keep, source[i].g + expected[i].g * keep,
                     source[i].b + expected[i].b * keep, source[i].a + expected[i].a * keep};
    }
    std::vector<Float4> plain = destination;
    BlendOverRow(source.data(), count, destination.data());
    BlendOverRowBaseline(source.data(), count, plain.data());
    ASSERT_EQ(std::memcmp(destination.data(), expected.data(), count * sizeof(Float4)), 0);
    ASSERT_EQ(std::memcmp(plain.data(), expected.data(), count * sizeof(Float4)), 0);
  }
}

TEST(PixelRowsTest, OverIntoEightBitRowsGivesTheBitsOfLoadOverStore) {
  std::mt19937 random(23);
  std::uniform_int_distribution<int> byte(0, 255);
  for (const Format format : {Format::B8G8R8A8Unorm, Format::R8G8B8A8Unorm}) {
    for (const std::uint32_t count : kCounts) {
      const std::vector<Float4> source = RandomPixels(count, random);
      std::vector<unsigned char> row(static_cast<std::size_t>(count) * 4 + 1);
      for (unsigned char& b : row)
        b = static_cast<unsigned char>(byte(random));
      std::vector<unsigned char> expected = row;
      std::vector<Float4> below(count);
      LoadRowBaseline(format, expected.data(), count, below.data());
      BlendOverRowBaseline(source.data(), count, below.data());
      StoreRowBaseline(format, below.data(), count, expected.data());

      std::vector<unsigned char> chosen = row;
      std::vector<unsigned char> plain = row;
      ASSERT_TRUE(BlendOverIntoRow(format, source.data(), count, chosen.data()));
      ASSERT_TRUE(BlendOverIntoRowBaseline(format, source.data(), count, plain.data()));
      ASSERT_EQ(chosen, expected) << static_cast<int>(format) << " x" << count;
      ASSERT_EQ(plain, expected) << static_cast<int>(format) << " x" << count;
    }
  }
}

// Every source channel, source alpha and destination byte: the integer "over" of 8-bit rows
// gives the bits of the float blend of the same texels, channels past their alpha included. The
// three colour channels of a row's texels take the destination bytes in turn, so that a row of
// 86 texels meets all 256 of them.
TEST(PixelRowsTest, OverOfBytesGivesTheBitsOfTheFloatBlendForEveryTriple) {
  constexpr std::uint32_t kCount = 86;
  std::vector<unsigned char> source(kCount * 4);
  std::vector<unsigned char> row(kCount * 4);
  std::vector<Float4> shaded(kCount);
  for (std::uint32_t k = 0; k < kCount; ++k) {
    for (std::uint32_t c = 0; c < 3; ++c)
      row[k * 4 + c] = static_cast<unsigned char>(std::min<std::uint32_t>(k * 3 + c, 255));
    row[k * 4 + 3] = static_cast<unsigned char>(k * 3);
  }
  for (std::uint32_t a = 0; a < 256; ++a) {
    for (std::uint32_t s = 0; s < 256; ++s) {
      for (std::uint32_t k = 0; k < kCount; ++k) {
        source[k * 4] = source[k * 4 + 1] = source[k * 4 + 2] = static_cast<unsigned char>(s);
        source[k * 4 + 3] = static_cast<unsigned char>(a);
      }
      std::vector<unsigned char> expected = row;
      LoadRowBaseline(Format::B8G8R8A8Unorm, source.data(), kCount, shaded.data());
      ASSERT_TRUE(
          BlendOverIntoRowBaseline(Format::B8G8R8A8Unorm, shaded.data(), kCount, expected.data()));
      std::vector<unsigned char> chosen = row;
      std::vector<unsigned char> plain = row;
      BlendOverBytesRow(source.data(), kCount, chosen.data());
      BlendOverBytesRowBaseline(source.data(), kCount, plain.data());
      ASSERT_EQ(chosen, expected) << "source " << s << ", alpha " << a;
      ASSERT_EQ(plain, expected) << "source " << s << ", alpha " << a;
    }
  }
}

// Rows of every length with transparent, opaque, premultiplied and unpremultiplied texels mixed
// within blocks of eight, in both channel orders.
TEST(PixelRowsTest, OverOfBytesGivesTheBitsOfTheFloatBlendOnMixedRows) {
  std::mt19937 random(29);
  std::uniform_int_distribution<int> byte(0, 255);
  std::uniform_int_distribution<int> kind(0, 3);
  for (const Format format : {Format::B8G8R8A8Unorm, Format::R8G8B8A8Unorm}) {
    for (const std::uint32_t count : kCounts) {
      std::vector<unsigned char> source(static_cast<std::size_t>(count) * 4);
      std::vector<unsigned char> row(static_cast<std::size_t>(count) * 4 + 1);
      for (unsigned char& b : row)
        b = static_cast<unsigned char>(byte(random));
      for (std::uint32_t i = 0; i < count; ++i) {
        unsigned char* p = &source[static_cast<std::size_t>(i) * 4];
        const int k = kind(random);
        const auto alpha = static_cast<unsigned char>(k == 0 ? 0 : k == 1 ? 255 : byte(random));
        for (int c = 0; c < 3; ++c) {
          const int value = byte(random);
          // Kind 3 leaves channels past their alpha.
          p[c] = static_cast<unsigned char>(k == 0 ? 0 : k == 3 ? value : value * alpha / 255);
        }
        p[3] = alpha;
      }
      std::vector<Float4> shaded(count);
      std::vector<unsigned char> expected = row;
      LoadRowBaseline(format, source.data(), count, shaded.data());
      ASSERT_TRUE(BlendOverIntoRowBaseline(format, shaded.data(), count, expected.data()));
      std::vector<unsigned char> chosen = row;
      std::vector<unsigned char> plain = row;
      BlendOverBytesRow(source.data(), count, chosen.data());
      BlendOverBytesRowBaseline(source.data(), count, plain.data());
      ASSERT_EQ(chosen, expected) << static_cast<int>(format) << " x" << count;
      ASSERT_EQ(plain, expected) << static_cast<int>(format) << " x" << count;
    }
  }
}

// Blocks of eight pixels stored straight from their channel vectors give StoreRow's bytes,
// for values around every rounding step, outside 0..1, NaN and infinities.
TEST(PixelRowsTest, BlocksStoreTheBytesOfStoreRow) {
  if (!MachineHasX86V3()) GTEST_SKIP() << "the machine lacks x86-64-v3";
  std::vector<float> values;
  for (int step = 0; step <= 255; ++step) {
    const float edge = (static_cast<float>(step) + 0.5f) / 255.0f;
    values.insert(values.end(), {edge, std::nextafter(edge, 0.0f), std::nextafter(edge, 2.0f),
                                 static_cast<float>(step) / 255.0f});
  }
  values.insert(values.end(), {-0.0f, -1.0f, 1.0f, 1.5f, std::nanf(""), -std::nanf(""),
                               std::numeric_limits<float>::infinity(),
                               -std::numeric_limits<float>::infinity(), 1.0e30f});
  while (values.size() % 32 != 0)
    values.push_back(0.5f);
  for (const Format format : {Format::B8G8R8A8Unorm, Format::R8G8B8A8Unorm}) {
    // Each channel of each pixel takes values in turn, shifted so that channels differ.
    for (std::size_t start = 0; start + 32 <= values.size(); start += 8) {
      Float4 pixels[8];
      for (std::size_t i = 0; i < 8; ++i) {
        pixels[i] = {values[start + i], values[(start + i + 8) % values.size()],
                     values[(start + i + 16) % values.size()],
                     values[(start + i + 24) % values.size()]};
      }
      unsigned char expected[32];
      unsigned char stored[32];
      StoreRowBaseline(format, pixels, 8, expected);
      StoreEightUnorm8(pixels, format == Format::B8G8R8A8Unorm, stored);
      ASSERT_EQ(std::memcmp(stored, expected, sizeof stored), 0)
          << static_cast<int>(format) << " from value " << start;
    }
  }
}

TEST(PixelRowsTest, OverIntoRowLeavesOtherFormatsToTheFloatPath) {
  const Float4 source{0.5f, 0.25f, 0.0f, 0.5f};
  for (const Format format : kFormats) {
    if (format == Format::B8G8R8A8Unorm || format == Format::R8G8B8A8Unorm) continue;
    std::vector<unsigned char> row(16, 0x5A);
    EXPECT_FALSE(BlendOverIntoRow(format, &source, 1, row.data())) << static_cast<int>(format);
    EXPECT_EQ(row, std::vector<unsigned char>(16, 0x5A)) << static_cast<int>(format);
  }
}

}  // namespace
}  // namespace crl::gpu::soft
