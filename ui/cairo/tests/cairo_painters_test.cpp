#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "ui/cairo/cairo_renderer.h"
#include "ui/cairo/tests/cairo_fixture.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

using PicturesTest = CairoRendererTest;
using StrokesTest = CairoRendererTest;

PixelBuffer Buffer(const std::vector<uint32_t>& pixels, int32_t w, int32_t h, uint64_t version,
                   uint64_t owner) {
  PixelBuffer b;
  b.pixels = pixels.data();
  b.width = w;
  b.height = h;
  b.version = version;
  b.ownerKey = owner;
  b.sampling = 1;
  return b;
}

std::vector<uint8_t> Pixels(CairoRenderer& r) {
  std::vector<uint8_t> px;
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(r.ReadBackTarget(px, w, h));
  return px;
}

TEST_F(PicturesTest, PixelBuffersAreCopiedOnlyForANewVersion) {
  Open(2, 1);
  std::vector<uint32_t> pixels = {0xFFFF0000u, 0x000000FFu};  // red, blue with alpha ignored
  r.DrawPixelBuffer(Buffer(pixels, 2, 1, 1, 42), {0, 0, 2, 1});
  EXPECT_EQ(At(0, 0), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(At(1, 0), (std::vector<int>{255, 0, 0, 255}));
  // Same version: the kept copy is drawn, whatever the caller's pixels say now.
  pixels[0] = 0xFF00FF00u;
  r.Clear({0, 0, 0, 0});
  r.DrawPixelBuffer(Buffer(pixels, 2, 1, 1, 42), {0, 0, 2, 1});
  EXPECT_EQ(At(0, 0), (std::vector<int>{0, 0, 255, 255}));
  EXPECT_EQ(r.PixelBufferUploads(), 1u);
  r.DrawPixelBuffer(Buffer(pixels, 2, 1, 2, 42), {0, 0, 2, 1});
  EXPECT_EQ(At(0, 0), (std::vector<int>{0, 255, 0, 255}));
  EXPECT_EQ(r.PixelBufferUploads(), 2u);
  // A new size makes a new copy; premultiplied pixels keep their alpha.
  const std::vector<uint32_t> one = {0x80800000u};
  PixelBuffer b = Buffer(one, 1, 1, 2, 42);
  b.alphaMode = 1;
  r.Clear({0, 0, 0, 0});
  r.DrawPixelBuffer(b, {0, 0, 1, 1});
  EXPECT_EQ(At(0, 0), (std::vector<int>{0, 0, 128, 128}));
  EXPECT_EQ(r.PixelBufferUploads(), 3u);
  EXPECT_EQ(r.PixelBufferCacheSize(), 1u);
  // Missing pixels, owner or size draw nothing.
  r.DrawPixelBuffer(Buffer(one, 1, 1, 1, 0), {0, 0, 1, 1});
  r.DrawPixelBuffer(Buffer(one, 0, 1, 1, 5), {0, 0, 1, 1});
  EXPECT_EQ(r.PixelBufferCacheSize(), 1u);
}

TEST_F(PicturesTest, PixelBufferCacheKeepsTheMostRecentlyUsed) {
  Open(1, 1);
  const std::vector<uint32_t> one = {0xFF102030u};
  for (uint64_t owner = 1; owner <= 513; ++owner)
    r.DrawPixelBuffer(Buffer(one, 1, 1, 1, owner), {0, 0, 1, 1});
  EXPECT_EQ(r.PixelBufferCacheSize(), 384u);
  // The newest survived: drawing it again copies nothing.
  const uint64_t uploads = r.PixelBufferUploads();
  r.DrawPixelBuffer(Buffer(one, 1, 1, 1, 513), {0, 0, 1, 1});
  EXPECT_EQ(r.PixelBufferUploads(), uploads);
  r.DrawPixelBuffer(Buffer(one, 1, 1, 1, 1), {0, 0, 1, 1});
  EXPECT_EQ(r.PixelBufferUploads(), uploads + 1);
}

TEST_F(PicturesTest, RegisteredImagesHaveIdsThatAreNeverReused) {
  Open(2, 1);
  const std::vector<uint32_t> pixels = {0xFFFF0000u, 0xFF0000FFu};
  EXPECT_EQ(r.RegisterImage(nullptr, 2, 1, 0), 0u);
  EXPECT_EQ(r.RegisterImage(pixels.data(), 0, 1, 0), 0u);
  const uint32_t first = r.RegisterImage(pixels.data(), 2, 1, 0);
  const uint32_t second = r.RegisterImage(pixels.data(), 2, 1, 0);
  EXPECT_EQ(first, 1u);
  EXPECT_EQ(second, 2u);
  EXPECT_EQ(r.ImageSize(first).width, 2);
  r.ReleaseImage(first);
  r.ReleaseImage(99);
  EXPECT_EQ(r.ImageSize(first).width, 0);
  EXPECT_EQ(r.RegisterImage(pixels.data(), 2, 1, 0), 3u);
  // The right half of the picture fills the whole target.
  r.DrawRegisteredImage(second, {0, 0, 2, 1}, Rect{1, 0, 1, 1}, 1, kSampleNearest);
  EXPECT_EQ(At(0, 0), (std::vector<int>{255, 0, 0, 255}));
  EXPECT_EQ(At(1, 0), (std::vector<int>{255, 0, 0, 255}));
  r.Clear({0, 0, 0, 0});
  r.DrawRegisteredImage(first, {0, 0, 2, 1}, std::nullopt, 1, kSampleNearest);
  EXPECT_EQ(At(0, 0)[3], 0);
}

TEST_F(PicturesTest, HeatmapCellsShowTheRampColours) {
  Open(30, 20);
  const float values[6] = {0, 0.45f, 0.45f, 0, 0.45f, 0.45f};
  int owner = 0;
  r.DrawHeatmap({0, 0, 30, 20}, values, 3, 2, 1, &owner);
  // Away from the outline and from cell borders (the cells are smoothed) the ramp's stops are
  // drawn as they are.
  EXPECT_EQ(At(4, 4), (std::vector<int>{0x12, 0x09, 0x06, 255}));
  EXPECT_EQ(At(25, 4), (std::vector<int>{0x78, 0x5C, 0x08, 255}));
  EXPECT_EQ(r.HeatmapBuilds(), 1u);
}

TEST_F(StrokesTest, FocusRingGlowNeedsRoomInsideTheRect) {
  Open(10, 10);
  SetMotionOverride(1);
  r.SetDrawCounting(true);
  const Color a{0, 0.5f, 1, 1}, b{1, 0.5f, 0, 1};
  r.DrawAnimatedFocusRing({0, 0, 10, 10}, 2, a, b, 0, 4);  // glow 11 wider than the rect
  EXPECT_EQ(r.Stats().rounded, 1u);
  EXPECT_EQ(At(5, 0)[3], 0);
  EXPECT_EQ(At(5, 5)[3], 0);
  r.DrawAnimatedFocusRing({0, 0, 10, 10}, 2, a, b, 0, 2);  // glow 5.5 leaves a 4.5 box
  EXPECT_GT(At(3, 5)[3], 0);
  EXPECT_EQ(r.FocusGradientBuilds(), 1u);
  r.DrawAnimatedFocusRing({0, 0, 10, 10}, 2, b, a, 0.5f, 2);
  EXPECT_EQ(r.FocusGradientBuilds(), 2u);
  SetMotionOverride(0);
}

TEST_F(StrokesTest, ShimmerWithoutMotionIsAPlainLine) {
  Open(20, 4);
  SetMotionOverride(2);
  r.DrawShimmerLine({0, 2}, {20, 2}, {1, 0, 0, 1}, {0, 0, 1, 1}, 3, 2);
  const std::vector<uint8_t> shimmer = Pixels(r);
  r.Clear({0, 0, 0, 0});
  r.DrawLine({0, 2}, {20, 2}, {1, 0, 0, 1}, 2);
  EXPECT_EQ(shimmer, Pixels(r));
  // With motion the band of two colours travels along it.
  SetMotionOverride(1);
  r.Clear({0, 0, 0, 0});
  r.DrawShimmerLine({0, 2}, {20, 2}, {1, 0, 0, 1}, {0, 0, 1, 1}, 3, 2);
  EXPECT_NE(shimmer, Pixels(r));
  SetMotionOverride(0);
}

TEST_F(StrokesTest, WaveformPathsAreKeptForEightWaveforms) {
  Open(20, 10);
  std::vector<WaveformColumn> columns;
  for (int i = 0; i < 20; ++i)
    columns.push_back({static_cast<float>(i), 1, -0.5f, 0.5f, 0.25f});
  const Rect area{0, 0, 20, 10};
  r.DrawWaveformBars(area, columns.data(), columns.size(), {1, 1, 1, 1});
  r.DrawWaveformBars(area, columns.data(), columns.size(), {1, 0, 0, 1});
  EXPECT_EQ(r.WaveformPathBuilds(), 1u);
  EXPECT_GT(At(5, 5)[3], 0);  // inside the bars
  EXPECT_EQ(At(5, 0)[3], 0);  // above the peak
  // Eight more waveforms push the first, the least recently used, out.
  for (int k = 1; k <= 8; ++k) {
    std::vector<WaveformColumn> other = columns;
    other[0].maximum = 0.05f * static_cast<float>(k);
    r.DrawWaveformBars(area, other.data(), other.size(), {1, 1, 1, 1});
  }
  EXPECT_EQ(r.WaveformPathBuilds(), 9u);
  r.DrawWaveformBars(area, columns.data(), columns.size(), {1, 1, 1, 1});
  EXPECT_EQ(r.WaveformPathBuilds(), 10u);
}

TEST_F(PicturesTest, DecorationsPaintTheirOrnamentSharpOrBlurred) {
  Open(64, 36);
  r.DrawDecoration({0, 0, 64, 36}, "rainbow-bloom", 0);
  const std::vector<uint8_t> sharp = Pixels(r);
  EXPECT_EQ(At(0, 0)[3], 255);  // the gradient covers the whole rectangle
  r.Clear({0, 0, 0, 0});
  r.DrawDecoration({0, 0, 64, 36}, "rainbow-bloom", 20);
  const std::vector<uint8_t> blurred = Pixels(r);
  EXPECT_EQ(At(63, 35)[3], 255);
  EXPECT_NE(sharp, blurred);
  EXPECT_EQ(r.PixelBufferCacheSize(), 1u);
}

}  // namespace
}  // namespace crl::ui
