#include "automation/results/image_scaling.h"

#include <gtest/gtest.h>

#include <vector>

namespace crl::automation {
namespace {

std::vector<std::uint8_t> Picture(std::int32_t width, std::int32_t height, std::int64_t stride) {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(stride) * height, 0xEE);
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width * 4; ++x)
      pixels[y * stride + x] = static_cast<std::uint8_t>((x * 7 + y * 13) & 0xFF);
  return pixels;
}

TEST(ImageScaling, HalvesWhileTwiceTooWideThenResamplesToTheExactSize) {
  const std::vector<std::uint8_t> source = Picture(1920, 1080, 1920 * 4 + 16);
  const struct {
    std::int32_t maxWidth;
    std::int32_t width;
    std::int32_t height;
  } cases[] = {{1920, 1920, 1080}, {4000, 1920, 1080}, {480, 480, 270}, {500, 500, 281}, {1, 1, 1}};
  for (const auto& test : cases) {
    const ScaledImage scaled =
        ScaleImageToWidth(source.data(), 1920, 1080, 1920 * 4 + 16, test.maxWidth);
    EXPECT_EQ(scaled.width, test.width) << test.maxWidth;
    EXPECT_EQ(scaled.height, test.height) << test.maxWidth;
    EXPECT_EQ(scaled.pixels.size(), static_cast<std::size_t>(test.width) * test.height * 4);
  }
  // Unscaled, the stride's padding is gone.
  const ScaledImage packed = ScaleImageToWidth(source.data(), 1920, 1080, 1920 * 4 + 16, 1920);
  EXPECT_EQ(packed.pixels[1920 * 4], source[1920 * 4 + 16]);
}

TEST(ImageScaling, BoxHalvingAveragesOnlyThePixelsThatExist) {
  const std::uint8_t row[] = {10, 20, 30, 40, 50, 60, 70, 80, 201, 202, 203, 204};
  const ScaledImage half = ScaleImageToWidth(row, 3, 1, 12, 2);
  ASSERT_EQ(half.width, 2);
  ASSERT_EQ(half.height, 1);
  EXPECT_EQ(half.pixels, (std::vector<std::uint8_t>{30, 40, 50, 60, 201, 202, 203, 204}));
  const std::uint8_t two[] = {0, 0, 0, 0, 1, 1, 1, 1};
  // (0 + 1 + 1 / 2) / 2 rounds the half up.
  EXPECT_EQ(ScaleImageToWidth(two, 2, 1, 8, 1).pixels, (std::vector<std::uint8_t>{1, 1, 1, 1}));
}

TEST(ImageScaling, UnusableSourcesGiveTheEmptyResult) {
  const std::vector<std::uint8_t> source = Picture(4, 4, 16);
  const struct {
    const std::uint8_t* pixels;
    std::int32_t width, height;
    std::int64_t stride;
    std::int32_t maxWidth;
  } cases[] = {
      {nullptr, 4, 4, 16, 2},       {source.data(), 4, 4, 15, 2},
      {source.data(), 4, 0, 16, 2}, {source.data(), 0, 4, 16, 2},
      {source.data(), 4, 4, 16, 0}, {source.data(), 65536, 16385, 65536 * 4, 2},
  };
  for (const auto& test : cases) {
    const ScaledImage scaled =
        ScaleImageToWidth(test.pixels, test.width, test.height, test.stride, test.maxWidth);
    EXPECT_TRUE(scaled.pixels.empty());
    EXPECT_EQ(scaled.width, 0);
    EXPECT_EQ(scaled.height, 0);
  }
}

}  // namespace
}  // namespace crl::automation
