#include "gpu/compositor/lut_rows.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/software/pixel_rows.h"
#include "gpu/software/resource.h"

namespace rhv::gfx {
namespace {

// A 5-point table that bends each channel its own way, as four floats a texel.
std::shared_ptr<soft::ShaderResourceView> BentTable() {
  constexpr std::uint32_t kSize = 5;
  soft::TextureDesc desc;
  desc.dimension = soft::Dimension::Texture3D;
  desc.width = desc.height = desc.depth = kSize;
  desc.format = soft::Format::R32G32B32A32Float;
  desc.bindFlags = soft::kBindShaderResource;
  auto texture = soft::Resource::MakeTexture(desc);
  for (std::uint32_t b = 0; b < kSize; ++b) {
    for (std::uint32_t g = 0; g < kSize; ++g) {
      auto* row = reinterpret_cast<float*>(texture->RowPointer(0, g, b));
      for (std::uint32_t r = 0; r < kSize; ++r) {
        const float x = static_cast<float>(r) / (kSize - 1);
        const float y = static_cast<float>(g) / (kSize - 1);
        const float z = static_cast<float>(b) / (kSize - 1);
        const float texel[4] = {x * x, 0.2f + 0.7f * y, 0.5f * (z + x), 1.0f};
        std::memcpy(row + r * 4, texel, sizeof texel);
      }
    }
  }
  return std::make_shared<soft::ShaderResourceView>(
      soft::ShaderResourceView{texture, desc.format, 0, 1});
}

// Rows of 45 pixels in which whole blocks of eight, blocks with a few transparent pixels and
// the last pixels are graded, eight at a time and one at a time, into the same half floats, and
// transparent pixels keep their value.
TEST(LutRowsTest, EightPixelRowsGiveThePlainRowsBits) {
  if (!soft::MachineHasX86V3()) GTEST_SKIP() << "no x86-64-v3 on this machine";
  constexpr std::uint32_t kCount = 45;
  const auto table = BentTable();
  const LutConstants lut{{0.0f, 0.0f, 0.0f}, 5.0f, {1.0f, 1.0f, 1.0f}, 0.0f};
  for (const bool someTransparent : {false, true}) {
    std::vector<Float4> input(kCount);
    for (std::uint32_t i = 0; i < kCount; ++i) {
      const float a = someTransparent && i % 11 == 3 ? 0.0f : i % 3 == 0 ? 1.0f : 0.6f;
      const float v = static_cast<float>(i) / kCount;
      input[i] = {v * a, (1.0f - v) * a, 0.37f * a, a};
    }
    std::vector<Float4> rows[2] = {input, input};
    for (int x86 = 0; x86 < 2; ++x86) {
      soft::UseX86V3RowKernels(x86 == 1);
      LutRow(lut, *table, kCount, rows[x86].data());
    }
    soft::UseX86V3RowKernels(true);
    // As the pass's half-float target keeps them.
    std::vector<std::uint16_t> halves[2];
    for (int x86 = 0; x86 < 2; ++x86) {
      halves[x86].resize(kCount * 4);
      soft::StoreRowBaseline(soft::Format::R16G16B16A16Float, rows[x86].data(), kCount,
                             halves[x86].data());
    }
    EXPECT_EQ(halves[0], halves[1])
        << (someTransparent ? "with" : "without") << " transparent pixels";
    for (std::uint32_t i = 0; i < kCount; ++i) {
      if (input[i].a == 0.0f) {
        EXPECT_EQ(std::memcmp(&rows[1][i], &input[i], sizeof(Float4)), 0) << i;
      } else {
        EXPECT_NE(std::memcmp(&rows[1][i], &input[i], sizeof(Float4)), 0) << i;
      }
    }
  }
}

}  // namespace
}  // namespace rhv::gfx
