#include "gpu/compositor/color_math.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace rhv::gfx {
namespace {

// The values texture reads make of 8-bit and 16-bit codes (both ways 8-bit reads scale), and
// values between codes.
std::vector<float> ReadValues() {
  std::vector<float> values;
  for (std::uint32_t i = 0; i < 256; ++i) {
    values.push_back(static_cast<float>(i) / 255.0f);
    values.push_back(static_cast<float>(i) * (1.0f / 255.0f));
  }
  for (std::uint32_t i = 0; i < 65536; ++i)
    values.push_back(static_cast<float>(i) * (1.0f / 65535.0f));
  for (std::uint32_t i = 0; i < 1000; ++i)
    values.push_back((static_cast<float>(i) + 0.37f) / 1000.0f);
  values.push_back(-0.25f);
  values.push_back(1.5f);
  return values;
}

bool SameBits(float a, float b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(ColorMathTest, DecodedCodesAreTheCurvesOwnBits) {
  struct Case {
    std::string name;
    std::uint32_t transfer;
    std::function<float(float)> curve;
  };
  const auto power = [](float exponent) {
    return [exponent](float v) { return v > 0.0f ? std::pow(v, exponent) : 0.0f; };
  };
  const Case cases[] = {
      {"sRGB", 0, [](float v) { return SrgbToLinear(v); }},
      {"BT.709 camera curve", 1, power(2.4f)},
      {"linear", 3, [](float v) { return v; }},
      {"gamma 2.2", 5, power(2.2f)},
      {"unknown codes as sRGB", 9, [](float v) { return SrgbToLinear(v); }},
  };
  const std::vector<float> values = ReadValues();
  for (const Case& c : cases) {
    for (const float v : values) {
      ASSERT_TRUE(SameBits(DecodeTransfer(v, c.transfer), c.curve(v)))
          << c.name << " at " << v << ": " << DecodeTransfer(v, c.transfer) << " vs " << c.curve(v);
    }
  }
}

// Every half-float a composite can hold (finite, both signs), the read values, and values
// between halves, as an unpremultiply makes them: the encode keeps the bits of the plain curve.
TEST(ColorMathTest, SrgbEncodeKeepsThePlainCurvesBits) {
  const auto plain = [](float v) {
    if (v <= 0.0031308f) return v > 0.0f ? v * 12.92f : 0.0f;
    return 1.055f * std::pow(v, 1.0f / 2.4f) - 0.055f;
  };
  std::vector<float> values = ReadValues();
  for (std::uint32_t half = 0; half < 0x7C00; ++half) {
    const std::uint32_t exponent = half >> 10;
    const std::uint32_t mantissa = half & 0x3FF;
    const float magnitude = exponent == 0
                                ? std::ldexp(static_cast<float>(mantissa), -24)
                                : std::ldexp(1.0f + static_cast<float>(mantissa) / 1024.0f,
                                             static_cast<int>(exponent) - 15);
    values.push_back(magnitude);
    values.push_back(-magnitude);
    values.push_back(std::nextafter(magnitude, 2.0f));
    values.push_back(magnitude / 0.7f);
  }
  values.push_back(std::nanf(""));
  values.push_back(INFINITY);
  for (const float v : values) {
    ASSERT_TRUE(SameBits(LinearToSrgb(v), plain(v)))
        << v << ": " << LinearToSrgb(v) << " vs " << plain(v);
  }
}

TEST(ColorMathTest, HighDynamicRangeCodesDecodeToWhatEncodesBack) {
  const std::vector<float> values = ReadValues();
  for (const std::uint32_t transfer : {2u, 4u}) {
    for (const float v : values) {
      if (!(v > 0.0f && v < 1.0f)) continue;
      EXPECT_NEAR(EncodeTransfer(DecodeTransfer(v, transfer), transfer), v, 1e-3f)
          << transfer << " at " << v;
    }
  }
}

}  // namespace
}  // namespace rhv::gfx
