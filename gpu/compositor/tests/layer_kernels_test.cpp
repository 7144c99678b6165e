#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gpu/compositor/color_math.h"
#include "gpu/compositor/tests/compositor_fixture.h"

namespace rhv::gfx {
namespace {

using LayerKernelsTest = CompositorFixture;

// Premultiplied sRGB bytes to the working space, as the conversion pass reads them.
soft::Float4 Linear(const CompositorFixture::Bgra& p) {
  const float a = p[3] / 255.0f;
  if (a <= 0.0f) return {};
  return {SrgbToLinear(p[2] / 255.0f / a) * a, SrgbToLinear(p[1] / 255.0f / a) * a,
          SrgbToLinear(p[0] / 255.0f / a) * a, a};
}

// A working-space pixel as the present pass writes it to 8 bits, before dithering.
std::array<float, 4> Encoded(const soft::Float4& c) {
  const float a = Clamp01(c.a);
  const Rgb s = Unpremultiplied(c);
  return {LinearToSrgb(s.b) * a, LinearToSrgb(s.g) * a, LinearToSrgb(s.r) * a, a};
}

CompositorFixture::Bgra Pattern(std::int32_t x, std::int32_t y) {
  const auto a = static_cast<std::uint8_t>(40 + (x * 7 + y * 3) % 216);
  return {static_cast<std::uint8_t>((x * 13) % (a + 1)),
          static_cast<std::uint8_t>((y * 29) % (a + 1)),
          static_cast<std::uint8_t>((x + y) % (a + 1)), a};
}

TEST_F(LayerKernelsTest, AOneToOneLayerMatchesThePerPixelReferenceOnOddSizes) {
  const std::pair<std::int32_t, std::int32_t> sizes[] = {{1, 1}, {3, 1079}, {1921, 1}};
  for (const auto& [width, height] : sizes) {
    CompositeRequest request = Request(width, height);
    request.layers.push_back(PictureLayer(BgraPicture(width, height, Pattern)));
    const CompositeResult result = compositor_.Compose(request, true);
    ASSERT_TRUE(result.ok) << compositor_.LastError();
    const auto pixels = ReadBgra(result);
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        // Over opaque black, the frame is opaque and shows the picture's premultiplied colour.
        soft::Float4 expected = Linear(Pattern(x, y));
        expected.a = 1.0f;
        const auto reference = Encoded(expected);
        const Bgra& got = pixels[static_cast<std::size_t>(y * width + x)];
        for (int c = 0; c < 4; ++c) {
          ASSERT_NEAR(got[static_cast<std::size_t>(c)],
                      reference[static_cast<std::size_t>(c)] * 255.0f, 1.01f)
              << width << "x" << height << " at " << x << "," << y << " channel " << c;
        }
      }
    }
  }
}

TEST_F(LayerKernelsTest, PlacementOpacityAndBlendModesFollowTheFormulas) {
  struct Case {
    std::string name;
    std::uint32_t blendMode;
    float opacity;
  };
  const Case cases[] = {{"normal", 0, 1.0f},   {"normal half", 0, 0.5f}, {"multiply", 1, 1.0f},
                        {"screen", 2, 0.8f},   {"difference", 10, 1.0f}, {"add", 12, 1.0f},
                        {"subtract", 13, 1.0f}};
  const std::int32_t width = 9;
  const std::int32_t height = 6;
  const LayerTexture picture = BgraPicture(4, 3, Pattern);
  for (const Case& c : cases) {
    CompositeRequest request = Request(width, height);
    request.outputDepth = 16;
    request.outputTransfer = kTransferLinear;
    CompositeLayer background;
    background.solid = true;
    background.solidColor = {0.4f, 0.6f, 0.2f, 1.0f};
    background.sourceWidth = width;
    background.sourceHeight = height;
    request.layers.push_back(std::move(background));
    CompositeLayer layer = PictureLayer(picture, 2.0f, 1.0f);
    layer.blendMode = c.blendMode;
    layer.opacity = c.opacity;
    request.layers.push_back(std::move(layer));
    const CompositeResult result = compositor_.Compose(request, true);
    ASSERT_TRUE(result.ok) << compositor_.LastError();
    const auto pixels = Read(result);
    const soft::Float4 below = Premultiplied(DecodeColor({0.4f, 0.6f, 0.2f}, 0, 0), 1.0f);
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        soft::Float4 expected = below;
        if (x >= 2 && x < 6 && y >= 1 && y < 4) {
          expected =
              BlendLayer(c.blendMode, below, Scaled(Linear(Pattern(x - 2, y - 1)), c.opacity));
        }
        const soft::Float4 got = pixels[static_cast<std::size_t>(y * width + x)];
        EXPECT_NEAR(got.r, expected.r, 2e-3f) << c.name << " at " << x << "," << y;
        EXPECT_NEAR(got.g, expected.g, 2e-3f) << c.name << " at " << x << "," << y;
        EXPECT_NEAR(got.a, expected.a, 2e-3f) << c.name << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(LayerKernelsTest, RotationByAQuarterTurnMovesEveryTexel) {
  const LayerTexture picture = BgraPicture(3, 2, [](std::int32_t x, std::int32_t y) {
    return Bgra{static_cast<std::uint8_t>(x * 80), static_cast<std::uint8_t>(y * 200), 0, 255};
  });
  CompositeRequest request = Request(2, 3);
  request.outputDepth = 16;
  CompositeLayer layer = PictureLayer(picture);
  // Turn about the picture's centre and put that centre in the middle of a 2 x 3 frame.
  layer.anchor = {1.5f, 1.0f};
  layer.position = {1.0f, 1.5f};
  layer.rotation = 90.0f;
  request.layers.push_back(std::move(layer));
  const auto pixels = Read(compositor_.Compose(request, true));
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 2; ++x) {
      // Output (x, y) shows source (y, 1 - x) for a clockwise quarter turn in y-down pixels.
      const std::int32_t sx = y;
      const std::int32_t sy = 1 - x;
      const soft::Float4 got = pixels[static_cast<std::size_t>(y * 2 + x)];
      EXPECT_NEAR(got.b, LinearToSrgb(SrgbToLinear(sx * 80 / 255.0f)), 2e-3f) << x << "," << y;
      EXPECT_NEAR(got.g, LinearToSrgb(SrgbToLinear(sy * 200 / 255.0f)), 2e-3f) << x << "," << y;
    }
  }
}

TEST_F(LayerKernelsTest, CropsAndMasksCutTheLayer) {
  const LayerTexture picture = FlatPicture(8, 4, {0, 0, 255, 255});
  CompositeRequest request = Request(8, 4);
  request.transparent = true;
  request.outputDepth = 16;
  CompositeLayer layer = PictureLayer(picture);
  layer.crop = {0.0f, 0.0f, 0.5f, 0.0f};
  layer.mask = BgraPicture(8, 4, [](std::int32_t, std::int32_t y) {
    return Bgra{0, 0, 0, static_cast<std::uint8_t>(y < 2 ? 255 : 0)};
  });
  request.layers.push_back(std::move(layer));
  const auto pixels = Read(compositor_.Compose(request, true));
  for (std::int32_t y = 0; y < 4; ++y) {
    for (std::int32_t x = 0; x < 8; ++x) {
      const bool shown = x < 4 && y < 2;
      EXPECT_NEAR(pixels[static_cast<std::size_t>(y * 8 + x)].a, shown ? 1.0f : 0.0f, 1e-3f)
          << x << "," << y;
    }
  }
}

TEST_F(LayerKernelsTest, MagnificationSamplesBetweenTexels) {
  const LayerTexture picture = BgraPicture(2, 1, [](std::int32_t x, std::int32_t) {
    return Bgra{0, 0, static_cast<std::uint8_t>(x == 0 ? 0 : 255), 255};
  });
  CompositeRequest request = Request(8, 1);
  request.outputDepth = 16;
  request.outputTransfer = kTransferLinear;
  CompositeLayer layer = PictureLayer(picture);
  layer.scale = {4.0f, 1.0f};
  request.layers.push_back(std::move(layer));
  const auto pixels = Read(compositor_.Compose(request, true));
  for (std::int32_t x = 0; x < 8; ++x) {
    // Output x samples source coordinate (x + 0.5) / 4, between texel centres 0.5 and 1.5.
    const float t = std::clamp(((static_cast<float>(x) + 0.5f) / 4.0f - 0.5f), 0.0f, 1.0f);
    EXPECT_NEAR(pixels[static_cast<std::size_t>(x)].r, t, 2e-3f) << x;
  }
}

TEST_F(LayerKernelsTest, DitheringStaysWithinOneStepAndAveragesOut) {
  CompositeRequest request = Request(64, 32);
  CompositeLayer grey;
  grey.solid = true;
  grey.solidColor = {0.5f + 0.3f / 255.0f, 0.5f, 0.5f, 1.0f};
  grey.sourceWidth = 64;
  grey.sourceHeight = 32;
  // A solid colour is sRGB-encoded, as the user picked it: keep the output in that encoding.
  request.layers.push_back(std::move(grey));
  request.ditherSeed = 0.37f;
  const auto pixels = ReadBgra(compositor_.Compose(request, true));
  double sum = 0.0;
  for (const Bgra& p : pixels) {
    EXPECT_GE(p[2], 127);
    EXPECT_LE(p[2], 129);
    sum += p[2];
  }
  EXPECT_NEAR(sum / static_cast<double>(pixels.size()), (0.5 + 0.3 / 255.0) * 255.0, 0.2);
}

}  // namespace
}  // namespace rhv::gfx
