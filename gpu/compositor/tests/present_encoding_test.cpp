#include "gpu/compositor/present_encoding.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/software/pixel_rows.h"

namespace rhv::gfx {
namespace {

namespace soft = crl::gpu::soft;

// Every this many floats from 0 to 128 is checked; the whole range, run once by hand, showed no
// difference either.
constexpr std::uint32_t kEncodeStride = 997;

RHV_X86_V3 void SrgbEight(const float* values, float* encoded) {
  _mm256_storeu_ps(encoded, LinearToSrgbX86V3(_mm256_loadu_ps(values)));
}

RHV_X86_V3 void Bt1886Eight(const float* values, float* encoded) {
  _mm256_storeu_ps(encoded, EncodeBt1886X86V3(_mm256_loadu_ps(values)));
}

// The eight-pixel encode curves give the plain curves' bits for values a table of half floats
// does not hold (between half floats, above 1, past the range they settle in the vector, not
// finite, negative) as well as for those it does.
TEST(PresentEncodingTest, EightPixelCurvesKeepThePlainCurvesBits) {
  if (!soft::MachineHasX86V3()) GTEST_SKIP() << "no x86-64-v3 on this machine";
  const float inf = std::numeric_limits<float>::infinity();
  std::vector<float> values = {-1.0f, -0.0f, 0.0f, 0.0031308f, std::nextafter(0.0031308f, 1.0f),
                               0.5f,  1.0f,  2.0f, 64.0f,      std::nextafter(64.0f, inf),
                               1e30f, inf,   -inf, std::numeric_limits<float>::quiet_NaN(),
                               1e-30f, 1e-6f};
  const std::uint32_t last = std::bit_cast<std::uint32_t>(128.0f);
  for (std::uint32_t bits = 0; bits <= last; bits += kEncodeStride)
    values.push_back(std::bit_cast<float>(bits));
  // Every finite half float, as composites hold them, and its neighbours.
  for (std::uint32_t half = 0; half < 0x7C00; ++half) {
    const float h = std::bit_cast<float>(((half >> 10) + 112) << 23 | (half & 0x3FF) << 13);
    values.insert(values.end(), {h, std::nextafter(h, 0.0f), std::nextafter(h, inf)});
  }
  while (values.size() % 8 != 0)
    values.push_back(0.25f);
  struct Curve {
    const char* name;
    void (*eight)(const float*, float*);
    float (*plain)(float);
  };
  const Curve curves[] = {
      {"sRGB", SrgbEight, [](float v) { return LinearToSrgb(v); }},
      {"BT.1886", Bt1886Eight, [](float v) { return EncodeTransfer(v, 1); }},
  };
  for (const Curve& curve : curves) {
    SCOPED_TRACE(curve.name);
    std::uint32_t mismatches = 0;
    for (std::size_t i = 0; i < values.size(); i += 8) {
      float encoded[8];
      curve.eight(&values[i], encoded);
      for (std::size_t lane = 0; lane < 8; ++lane) {
        const float expected = curve.plain(values[i + lane]);
        if (std::bit_cast<std::uint32_t>(encoded[lane]) !=
                std::bit_cast<std::uint32_t>(expected) &&
            ++mismatches <= 5) {
          ADD_FAILURE() << values[i + lane] << ": " << encoded[lane] << " vs " << expected;
        }
      }
    }
    EXPECT_EQ(mismatches, 0u);
  }
}

}  // namespace
}  // namespace rhv::gfx
