#include "gpu/compositor/layer_rows.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/software/pixel_rows.h"

namespace rhv::gfx {
namespace {

template <typename T>
bool SameBits(const std::vector<T>& a, const std::vector<T>& b, std::size_t count) {
  return std::memcmp(a.data(), b.data(), count * sizeof(T)) == 0;
}

// Rows placed and laid over eight pixels at a time give the plain rows' bits: for layers scaled
// up and down, turned, cropped, moved by fractions of a pixel, reaching past either end of the
// row or missing it, and for rows whose pixel count is not a multiple of eight.
TEST(LayerRowsTest, EightPixelRowsGiveThePlainRowsBits) {
  if (!soft::MachineHasX86V3()) GTEST_SKIP() << "no x86-64-v3 on this machine";
  struct Case {
    const char* name;
    float size[2];
    float position[2];
    float anchor[2];
    float scale[2];
    float angle;
    float crop[4];
  };
  const Case cases[] = {
      {"scaled up", {1280, 720}, {960, 540}, {640, 360}, {1.5f, 1.5f}, 0.0f, {0, 0, 0, 0}},
      {"scaled down and moved", {640, 480}, {100.3f, 47.7f}, {0, 0}, {0.37f, 0.5f}, 0.0f,
       {0, 0, 0, 0}},
      {"turned", {300, 200}, {150, 100}, {150, 100}, {1.0f, 1.0f}, 0.3f, {0, 0, 0, 0}},
      {"cropped", {400, 300}, {200.5f, 150.25f}, {200, 150}, {1.2f, 0.8f}, 0.0f,
       {0.1f, 0.2f, 0.15f, 0.05f}},
      {"past the row's ends", {2000, 100}, {20, 3}, {1000, 50}, {1.0f, 1.0f}, 0.0f, {0, 0, 0, 0}},
      {"off the row", {50, 50}, {-500, -500}, {0, 0}, {1.0f, 1.0f}, 0.0f, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    LayerConstants k{};
    std::memcpy(k.sourceSize, c.size, sizeof k.sourceSize);
    std::memcpy(k.positionPx, c.position, sizeof k.positionPx);
    std::memcpy(k.anchorPx, c.anchor, sizeof k.anchorPx);
    k.inverseScale[0] = 1.0f / c.scale[0];
    k.inverseScale[1] = 1.0f / c.scale[1];
    k.rotationSinCos[0] = std::sin(c.angle);
    k.rotationSinCos[1] = std::cos(c.angle);
    std::memcpy(k.crop, c.crop, sizeof k.crop);
    const LayerPlacement placement(k);
    for (const std::int32_t y : {0, 1, 7, 100, 539}) {
      soft::Span span;
      span.y = y;
      span.x0 = 3;
      span.x1 = 3 + 1917;
      const auto count = static_cast<std::size_t>(span.x1 - span.x0);
      struct Row {
        std::vector<float> coverage, u, v;
        std::vector<std::int32_t> pixel;
        std::vector<Float4> out;
        std::uint32_t covered = 0;
      };
      Row rows[2];
      for (int x86v3 = 0; x86v3 < 2; ++x86v3) {
        ASSERT_TRUE(soft::UseX86V3RowKernels(x86v3 != 0));
        Row& row = rows[x86v3];
        row.coverage.assign(count, -1.0f);
        row.u.assign(count, 0.0f);
        row.v.assign(count, 0.0f);
        row.pixel.assign(count, -1);
        row.covered = PlaceLayerRow(placement, span, row.coverage.data(), row.u.data(),
                                    row.v.data(), row.pixel.data());
        // Colours of the covered pixels; what the others hold is never read.
        std::vector<Float4> colors(count, {std::numeric_limits<float>::quiet_NaN(), 0, 0, 0});
        for (std::size_t i = 0; i < count; ++i) {
          if (row.coverage[i] > 0.0f)
            colors[i] = {row.u[i % row.covered] * 0.5f, 0.25f, -0.0f, 0.75f};
        }
        row.out.assign(count, {0.1f, 0.2f, -0.0f, 0.9f});
        OverCoveredRow(colors.data(), row.coverage.data(), 0.6f, static_cast<std::uint32_t>(count),
                       row.out.data());
      }
      EXPECT_EQ(rows[0].covered, rows[1].covered) << c.name << ", row " << y;
      const std::size_t covered = rows[0].covered;
      EXPECT_TRUE(SameBits(rows[0].coverage, rows[1].coverage, count)) << c.name << ", row " << y;
      EXPECT_TRUE(SameBits(rows[0].u, rows[1].u, covered)) << c.name << ", row " << y;
      EXPECT_TRUE(SameBits(rows[0].v, rows[1].v, covered)) << c.name << ", row " << y;
      EXPECT_TRUE(SameBits(rows[0].pixel, rows[1].pixel, covered)) << c.name << ", row " << y;
      EXPECT_TRUE(SameBits(rows[0].out, rows[1].out, count)) << c.name << ", row " << y;
    }
  }
  soft::UseX86V3RowKernels(soft::MachineHasX86V3());
}

}  // namespace
}  // namespace rhv::gfx
