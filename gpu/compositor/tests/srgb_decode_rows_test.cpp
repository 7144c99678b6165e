#include "gpu/compositor/srgb_decode_rows.h"

#include <bit>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/software/half.h"
#include "gpu/software/pixel_rows.h"

namespace rhv::gfx {
namespace {

namespace soft = crl::gpu::soft;

// Every this many floats from 0 to 64 is checked (1 checks them all, as was done once by hand:
// about 1.1 billion values at three alphas, no difference).
constexpr std::uint32_t kDecodeStride = 10007;

std::uint16_t Half(float value) {
  return soft::FloatToHalf(value);
}

// The row's values round to the half floats of the plain version's, for every alpha of the
// table, on and between the curve's segments, and for values it cannot settle (past 64, not
// finite, negative).
TEST(SrgbDecodeRowsTest, RowsRoundToThePlainHalfFloats) {
  if (!soft::MachineHasX86V3()) GTEST_SKIP() << "no x86-64-v3 on this machine";
  std::vector<float> values = {-1.0f,
                               -0.0f,
                               0.0f,
                               0.04045f,
                               std::nextafter(0.04045f, 1.0f),
                               1.0f,
                               63.99f,
                               64.0f,
                               1e30f,
                               std::numeric_limits<float>::infinity(),
                               std::numeric_limits<float>::quiet_NaN()};
  const std::uint32_t last = std::bit_cast<std::uint32_t>(64.0f);
  for (std::uint32_t bits = 0; bits <= last; bits += kDecodeStride)
    values.push_back(std::bit_cast<float>(bits));
  const float alphas[] = {1.0f, 220.0f / 255.0f, 0.5f, 1.0f / 255.0f, 1.5f};
  const auto count = static_cast<std::uint32_t>(values.size());
  std::vector<Float4> fast(count);
  std::vector<Float4> plain(count);
  // Each channel gets the values in another order, so that lanes mix settled and unsettled.
  std::vector<float> green(values.rbegin(), values.rend());
  std::vector<float> blue(values.begin() + count / 2, values.end());
  blue.insert(blue.end(), values.begin(), values.begin() + count / 2);
  for (const float alpha : alphas) {
    const std::vector<float> a(count, alpha);
    ASSERT_TRUE(soft::UseX86V3RowKernels(true));
    PremultipliedFromSrgbRow(values.data(), green.data(), blue.data(), a.data(), count,
                             fast.data());
    PremultipliedFromSrgbRowPlain(values.data(), green.data(), blue.data(), a.data(), count,
                                  plain.data());
    std::uint32_t mismatches = 0;
    for (std::uint32_t i = 0; i < count; ++i) {
      const bool same = Half(fast[i].r) == Half(plain[i].r) &&
                        Half(fast[i].g) == Half(plain[i].g) &&
                        Half(fast[i].b) == Half(plain[i].b) && Half(fast[i].a) == Half(plain[i].a);
      if (!same && ++mismatches <= 5) {
        ADD_FAILURE() << "alpha " << alpha << ": " << values[i] << ", " << green[i] << ", "
                      << blue[i];
      }
    }
    EXPECT_EQ(mismatches, 0u) << "alpha " << alpha;
  }
  soft::UseX86V3RowKernels(soft::MachineHasX86V3());
}

}  // namespace
}  // namespace rhv::gfx
