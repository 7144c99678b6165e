#include "gpu/software/half.h"

#include <immintrin.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>

#include <gtest/gtest.h>

#include "gpu/software/pixel_rows.h"

namespace crl::gpu::soft {
namespace {

float Bits(std::uint32_t bits) {
  float f;
  std::memcpy(&f, &bits, sizeof f);
  return f;
}

__attribute__((target("f16c"))) std::uint16_t HardwareFloatToHalf(float value) {
  return static_cast<std::uint16_t>(_cvtss_sh(value, _MM_FROUND_TO_NEAREST_INT));
}

__attribute__((target("f16c"))) float HardwareHalfToFloat(std::uint16_t half) {
  return _cvtsh_ss(half);
}

TEST(HalfTest, KnownValuesRoundToNearestEven) {
  struct Case {
    float value;
    std::uint16_t half;
  };
  const Case cases[] = {
      {0.0f, 0x0000},
      {-0.0f, 0x8000},
      {1.0f, 0x3C00},
      {-2.0f, 0xC000},
      {65504.0f, 0x7BFF},  // largest finite half
      {65520.0f, 0x7C00},  // halfway to the next step rounds up to infinity
      {65519.0f, 0x7BFF},
      {1.0f + 1.0f / 2048.0f, 0x3C00},  // exactly halfway, even stays
      {1.0f + 3.0f / 2048.0f, 0x3C02},  // exactly halfway, odd rounds up
      {5.9604645e-8f, 0x0001},          // smallest subnormal
      {2.9802322e-8f, 0x0000},          // half of it: ties to even (zero)
      {4.4703484e-8f, 0x0001},          // three quarters of it
      {6.1035156e-5f, 0x0400},          // smallest normal
      {std::numeric_limits<float>::infinity(), 0x7C00},
      {-std::numeric_limits<float>::infinity(), 0xFC00},
      {1.0e10f, 0x7C00},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FloatToHalf(c.value), c.half) << c.value;
  }
  EXPECT_EQ(FloatToHalf(Bits(0x7F800001u)), 0x7E00);  // signalling NaN comes out quiet
  EXPECT_EQ(FloatToHalf(Bits(0xFFC02000u)), 0xFE01);
}

TEST(HalfTest, EveryHalfSurvivesTheRoundTripAndTheTableAgrees) {
  for (std::uint32_t i = 0; i < 65536; ++i) {
    const auto half = static_cast<std::uint16_t>(i);
    const float value = HalfToFloat(half);
    const float fast = HalfToFloatFast(half);
    if (std::isnan(value)) {
      ASSERT_TRUE(std::isnan(fast)) << i;
      ASSERT_EQ(FloatToHalf(value) & 0x7E00, 0x7E00) << i;
      continue;
    }
    ASSERT_EQ(FloatToHalf(value), half) << i;
    ASSERT_EQ(std::memcmp(&value, &fast, sizeof value), 0) << i;
  }
}

TEST(HalfTest, MatchesTheConversionInstructionsBitForBit) {
  if (!MachineHasX86V3()) GTEST_SKIP() << "this machine has no F16C instructions to compare with";
  for (std::uint32_t i = 0; i < 65536; ++i) {
    const auto half = static_cast<std::uint16_t>(i);
    const float soft = HalfToFloat(half);
    const float hard = HardwareHalfToFloat(half);
    ASSERT_EQ(std::memcmp(&soft, &hard, sizeof soft), 0) << i;
  }
  std::mt19937 random(7);
  for (int i = 0; i < 2000000; ++i) {
    const float value = Bits(static_cast<std::uint32_t>(random()));
    ASSERT_EQ(FloatToHalf(value), HardwareFloatToHalf(value)) << value;
  }
}

}  // namespace
}  // namespace crl::gpu::soft
