#include "gpu/particles/particle_rasterizer.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/particles/particle_simulation.h"

namespace rhv::gfx {
namespace {

using rhv::project::ParticleSettings;
using rhv::project::ParticleSprite;

// Particles that stay exactly where the emitter point puts them, at full opacity and one size.
ParticleSettings StillParticles(std::int32_t count, double x, double y, double sizePercent,
                                std::int32_t shape) {
  ParticleSettings s;
  s.count = count;
  s.emitter = 0;
  s.sizeVariation = 0.0;
  s.emitterX = x;
  s.emitterY = y;
  s.speed = 0.0;
  s.speedVariation = 0.0;
  s.fadeIn = 0.0;
  s.fadeOut = 0.0;
  s.size = sizePercent;
  s.shape = shape;
  s.life = 100.0;
  return s;
}

std::vector<std::uint8_t> Rasterize(const ParticleSettings& settings, bool additive,
                                    std::int32_t width, std::int32_t height) {
  ParticleRasterScratch scratch;
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(width * height * 4), 0xEE);
  RasterizeParticles(scratch, settings, 0.35, additive, pixels.data(), width, height);
  return pixels;
}

std::uint8_t Alpha(const std::vector<std::uint8_t>& pixels, std::int32_t width, std::int32_t x,
                   std::int32_t y) {
  return pixels[static_cast<std::size_t>((y * width + x) * 4 + 3)];
}

std::uint8_t ByteOf(float value) {
  return static_cast<std::uint8_t>(std::floor(0.5f + 255.0f * value));
}

TEST(ParticleRasterizerTest, NoParticlesLeaveTransparentBlack) {
  const auto pixels = Rasterize(StillParticles(0, 50, 50, 10, 0), false, 7, 5);
  for (const std::uint8_t byte : pixels)
    EXPECT_EQ(byte, 0);
}

TEST(ParticleRasterizerTest, AParticleOutsideThePictureTouchesNothing) {
  ParticleRasterScratch scratch;
  std::vector<std::uint8_t> pixels(20 * 10 * 4);
  RasterizeParticles(scratch, StillParticles(1, 300, 50, 5, 1), 0.0, false, pixels.data(), 20, 10);
  EXPECT_TRUE(scratch.spans.empty());
  for (const std::int32_t last : scratch.rowLast)
    EXPECT_EQ(last, -1);
}

TEST(ParticleRasterizerTest, ATinyParticleIsDrawnAtAThirdOfAPixel) {
  ParticleRasterScratch scratch;
  std::vector<std::uint8_t> pixels(9 * 9 * 4);
  RasterizeParticles(scratch, StillParticles(1, 50, 50, 0.01, 1), 0.0, false, pixels.data(), 9, 9);
  ASSERT_EQ(scratch.spans.size(), 1u);
  EXPECT_EQ(scratch.spans[0].radiusX, 0.35f);
  EXPECT_EQ(scratch.spans[0].radiusY, 0.35f);
}

TEST(ParticleRasterizerTest, OverlapsAddUpOrLayOver) {
  ParticleSettings settings = StillParticles(2, 50, 50, 80, 3);  // two equal squares
  settings.opacity = 60.0;
  settings.softness = 0.0;
  const auto added = Rasterize(settings, true, 21, 21);
  const auto laid = Rasterize(settings, false, 21, 21);
  EXPECT_EQ(Alpha(added, 21, 10, 10), 255) << "additive alpha saturates at 1";
  EXPECT_EQ(Alpha(laid, 21, 10, 10), ByteOf(0.84f)) << "0.6 over 0.6";
}

TEST(ParticleRasterizerTest, SquaresCoverTheirCornersAndDotsDoNot) {
  const auto square = Rasterize(StillParticles(1, 50, 50, 60, 3), false, 21, 21);
  const auto dot = Rasterize(StillParticles(1, 50, 50, 60, 1), false, 21, 21);
  // The shapes' box is 12.6 pixels wide around the centre; test near its corner.
  EXPECT_GT(Alpha(square, 21, 5, 5), 200);
  EXPECT_EQ(Alpha(dot, 21, 5, 5), 0);
  EXPECT_GT(Alpha(dot, 21, 10, 10), 200);
}

TEST(ParticleRasterizerTest, BytesMatchAPlainPerPixelReference) {
  ParticleSettings settings = StillParticles(1, 40, 55, 30, 0);
  settings.softness = 45.0;
  settings.opacity = 80.0;
  settings.color.colorStops.push_back({0, 1.0, 0.5, 0.25, 50, {}});
  const std::int32_t width = 31;
  const std::int32_t height = 17;
  const auto pixels = Rasterize(settings, false, width, height);
  ParticleSprite p;
  ASSERT_EQ(settings.Simulate(0.35, width, height, &p, 1), 1);
  const float rx = std::max(p.halfLength, 0.35f);
  const float ry = std::max(p.halfHeight, 0.35f);
  const float e = std::max(1.5f / std::max(1.0f, std::min(rx, ry)), 0.95f * 0.45f + 0.05f);
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const float u = (static_cast<float>(x) + 0.5f - p.x) / rx;
      const float v = (static_cast<float>(y) + 0.5f - p.y) / ry;
      float f = 0.0f;
      if (std::abs(u) <= 1.05f && std::abs(v) <= 1.05f) {
        const float z = ParticleShapeCoverage(0, u, v, e);
        if (z > 0.0015f && z * p.alpha > 0.0015f) f = z * p.alpha;
      }
      const std::size_t at = static_cast<std::size_t>((y * width + x) * 4);
      ASSERT_EQ(pixels[at + 3], ByteOf(std::min(f, 1.0f))) << x << "," << y;
      ASSERT_EQ(pixels[at + 2], ByteOf(std::min(f, f * p.red))) << x << "," << y;
      ASSERT_EQ(pixels[at + 0], ByteOf(std::min(f, f * p.blue))) << x << "," << y;
    }
  }
}

TEST(ParticleRasterizerTest, PreviewsRaiseSmallParticlesOnly) {
  const std::pair<double, double> cases[] = {{1.2, 2.0}, {5.0, 5.0}};
  for (const auto& [size, expected] : cases) {
    ParticleSettings source;
    source.size = size;
    source.color.colorStops.resize(3);
    ParticleSettings destination;
    PrepareParticlePreviewSettings(destination, std::move(source), 110);
    EXPECT_DOUBLE_EQ(destination.size, expected);
    EXPECT_EQ(destination.color.colorStops.size(), 3u);
  }
}

}  // namespace
}  // namespace rhv::gfx
