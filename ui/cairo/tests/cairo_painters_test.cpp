#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gpu/device/shared_texture_registry.h"
#include "gpu/software/device.h"
#include "gpu/software/handles.h"
#include "gpu/software/resource.h"
#include "ui/cairo/cairo_renderer.h"
#include "ui/cairo/tests/cairo_fixture.h"
#include "ui/images/image_codec.h"
#include "ui/images/image_resources.h"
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

// ---- Registered images, pixel buffers, textures and carried pictures, read back -------------

constexpr uint32_t kR = 0xFFFF0000u, kG = 0xFF00FF00u, kB = 0xFF0000FFu, kW = 0xFFFFFFFFu;

// Each pixel of the target as a letter: R, G, B, W for the opaque picture colours, r, g, b, w
// for them at half alpha, '.' for nothing and '?' for anything else; rows end in '/'.
std::string CairoPaintersScene(CairoRenderer& r) {
  std::vector<uint8_t> px;
  uint32_t w = 0, h = 0;
  EXPECT_TRUE(r.ReadBackTarget(px, w, h));
  const struct {
    char letter;
    int b, g, r;
  } colours[] = {{'R', 0, 0, 255}, {'G', 0, 255, 0}, {'B', 255, 0, 0}, {'W', 255, 255, 255}};
  std::string out;
  for (uint32_t y = 0; y < h; ++y) {
    for (uint32_t x = 0; x < w; ++x) {
      const uint8_t* p = &px[(size_t{y} * w + x) * 4];
      char c = '?';
      if (p[3] == 0) c = '.';
      for (const auto& k : colours) {
        for (const int alpha : {255, 128}) {
          const auto near = [&](int have, int full) {
            return std::abs(have - full * alpha / 255) <= 24;
          };
          if (near(p[0], k.b) && near(p[1], k.g) && near(p[2], k.r) && near(p[3], 255)) {
            c = alpha == 255 ? k.letter : static_cast<char>(k.letter - 'A' + 'a');
          }
        }
      }
      out += c;
    }
    out += '/';
  }
  return out;
}

// '*' in the expected scene matches any pixel (edges that smooth sampling blends).
bool SceneMatches(const std::string& expected, const std::string& actual) {
  if (expected.size() != actual.size()) return false;
  for (size_t i = 0; i < expected.size(); ++i) {
    if (expected[i] != '*' && expected[i] != actual[i]) return false;
  }
  return true;
}

struct PictureCase {
  const char* name;
  std::function<void(CairoRenderer&, uint32_t id)> draw;
  const char* expected;
};

TEST_F(PicturesTest, RegisteredImagesAndPixelBuffersDrawTheirPixels) {
  // R G
  // B W
  const std::vector<uint32_t> quad = {kR, kG, kB, kW};
  const auto buffer = [&](uint64_t version) {
    PixelBuffer b = Buffer(quad, 2, 2, version, 7);
    b.alphaMode = 1;
    return b;
  };
  const PictureCase cases[] = {
      {"scaled",
       [](CairoRenderer& c, uint32_t id) {
         c.DrawRegisteredImage(id, {0, 0, 4, 4}, std::nullopt, 1, kSampleNearest);
       },
       "RRGG/RRGG/BBWW/BBWW/"},
      {"source region",
       [](CairoRenderer& c, uint32_t id) {
         c.DrawRegisteredImage(id, {0, 0, 4, 4}, Rect{1, 0, 1, 2}, 1, kSampleNearest);
       },
       "GGGG/GGGG/WWWW/WWWW/"},
      {"opacity",
       [](CairoRenderer& c, uint32_t id) {
         c.DrawRegisteredImage(id, {0, 0, 2, 2}, std::nullopt, 0.5f, kSampleNearest);
       },
       "rg../bw../..../..../"},
      {"opacity stack",
       [](CairoRenderer& c, uint32_t id) {
         c.PushOpacity(0.5f);
         c.DrawRegisteredImage(id, {2, 2, 2, 2}, std::nullopt, 1, kSampleNearest);
         c.PopOpacity();
       },
       "..../..../..rg/..bw/"},
      {"clip",
       [](CairoRenderer& c, uint32_t id) {
         c.PushClip({0, 0, 2, 4});
         c.DrawRegisteredImage(id, {0, 0, 4, 4}, std::nullopt, 1, kSampleNearest);
         c.PopClip();
       },
       "RR../RR../BB../BB../"},
      {"transform",
       [](CairoRenderer& c, uint32_t id) {
         c.PushTransform({1, 0, 0, 1, 2, 0});
         c.DrawRegisteredImage(id, {0, 0, 2, 2}, std::nullopt, 1, kSampleNearest);
         c.PopTransform();
       },
       "..RG/..BW/..../..../"},
      {"released",
       [](CairoRenderer& c, uint32_t id) {
         c.ReleaseImage(id);
         c.DrawRegisteredImage(id, {0, 0, 4, 4}, std::nullopt, 1, kSampleNearest);
       },
       "..../..../..../..../"},
      {"unknown id",
       [](CairoRenderer& c, uint32_t) {
         c.DrawRegisteredImage(999, {0, 0, 4, 4}, std::nullopt, 1, kSampleNearest);
       },
       "..../..../..../..../"},
      {"pixel buffer, source region",
       [&](CairoRenderer& c, uint32_t) {
         PixelBuffer b = buffer(1);
         b.source = {0, 1, 2, 1};
         c.DrawPixelBuffer(b, {0, 0, 4, 2});
       },
       "BBWW/BBWW/..../..../"},
      {"pixel buffer, opacity",
       [&](CairoRenderer& c, uint32_t) {
         PixelBuffer b = buffer(1);
         b.opacity = 0.5f;
         c.DrawPixelBuffer(b, {2, 0, 2, 2});
       },
       "..rg/..bw/..../..../"},
  };
  for (const PictureCase& k : cases) {
    SCOPED_TRACE(k.name);
    Open(4, 4);
    const uint32_t id = r.RegisterImage(quad.data(), 2, 2, 1);
    ASSERT_NE(id, 0u);
    k.draw(r, id);
    EXPECT_EQ(CairoPaintersScene(r), k.expected);
  }
}

// A B8G8R8A8 texture of the media work, filled before anyone else sees it.
std::shared_ptr<gpu::soft::Resource> MakeTexture(
    const std::vector<uint32_t>& pixels, uint32_t w, uint32_t h,
    gpu::soft::Format format = gpu::soft::Format::B8G8R8A8Unorm) {
  gpu::soft::TextureDesc desc;
  desc.width = w;
  desc.height = h;
  desc.format = format;
  desc.bindFlags = gpu::soft::kBindShaderResource;
  auto texture = gpu::soft::Resource::MakeTexture(desc);
  if (texture && !pixels.empty()) {
    for (uint32_t y = 0; y < h; ++y)
      std::memcpy(texture->RowPointer(0, y), &pixels[size_t{y} * w], size_t{w} * 4);
  }
  return texture;
}

// Left half red, right half green (alpha 0: a texture's alpha is never shown).
std::vector<uint32_t> HalvesPicture(uint32_t w, uint32_t h) {
  std::vector<uint32_t> px(size_t{w} * h);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      px[size_t{y} * w + x] = (x < w / 2 ? kR : kG) & 0x00FFFFFFu;
  return px;
}

struct TextureCase {
  const char* name;
  std::function<bool(CairoRenderer&, const gpu::soft::Resource*)> draw;
  bool drawn;
  const char* expected;
};

TEST_F(PicturesTest, TexturesDrawTheirPixelsTurnedClippedAndFaded) {
  const auto halves = MakeTexture(HalvesPicture(4, 2), 4, 2);
  const auto wrongFormat = MakeTexture(HalvesPicture(4, 2), 4, 2, gpu::soft::Format::R8G8B8A8Unorm);
  ASSERT_TRUE(halves && wrongFormat);
  const Matrix3x2 identity{};
  const auto image = [](int32_t w, int32_t h, Rect rect, int32_t turns) {
    return [=](CairoRenderer& c, const gpu::soft::Resource* t) {
      return c.DrawImage(t, w, h, rect, 1, turns);
    };
  };
  const TextureCase cases[] = {
      {"as it is", image(4, 2, {0, 0, 4, 2}, 0), true, "RRGG/RRGG/..../..../"},
      {"a quarter turn clockwise", image(4, 2, {0, 0, 2, 4}, 1), true, "RR../RR../GG../GG../"},
      {"a half turn", image(4, 2, {0, 2, 4, 2}, 2), true, "..../..../GGRR/GGRR/"},
      {"a quarter turn counter-clockwise", image(4, 2, {2, 0, 2, 4}, 3), true,
       "..GG/..GG/..RR/..RR/"},
      {"turns out of range draw unturned", image(4, 2, {0, 0, 4, 2}, 7), true,
       "RRGG/RRGG/..../..../"},
      {"opacity times the stack",
       [](CairoRenderer& c, auto t) {
         c.PushOpacity(0.5f);
         const bool drawn = c.DrawImage(t, 4, 2, {0, 2, 4, 2}, 1, 0);
         c.PopOpacity();
         return drawn;
       },
       true, "..../..../rrgg/rrgg/"},
      {"inside a clip",
       [](CairoRenderer& c, auto t) {
         c.PushClip({1, 0, 2, 4});
         const bool drawn = c.DrawImage(t, 4, 2, {0, 0, 4, 2}, 1, 0);
         c.PopClip();
         return drawn;
       },
       true, ".RG./.RG./..../..../"},
      {"region: source into destination under a transform, inside the clip",
       [&](CairoRenderer& c, auto t) {
         return c.DrawImageRegion(t, 4, 2, {2, 0, 2, 2}, {0, 0, 2, 2}, {1, 0, 0, 1, 0, 2},
                                  {0, 0, 1, 4}, 1);
       },
       true, "..../..../G.../G.../"},
      {"region with an empty clip",
       [&](CairoRenderer& c, auto t) {
         return c.DrawImageRegion(t, 4, 2, {0, 0, 4, 2}, {0, 0, 4, 2}, identity, {0, 0, 0, 4}, 1);
       },
       false, "..../..../..../..../"},
      {"region with an empty source",
       [&](CairoRenderer& c, auto t) {
         return c.DrawImageRegion(t, 4, 2, {0, 0, 0, 2}, {0, 0, 4, 2}, identity, {0, 0, 4, 4}, 1);
       },
       false, "..../..../..../..../"},
      {"no texture",
       [](CairoRenderer& c, auto) {
         return c.DrawImage(nullptr, 4, 2, {0, 0, 4, 2}, 1, 0);
       },
       false, "..../..../..../..../"},
      {"no size", image(0, 2, {0, 0, 4, 2}, 0), false, "..../..../..../..../"},
      {"an empty rect", image(4, 2, {0, 0, 4, 0}, 0), false, "..../..../..../..../"},
      {"larger than the texture", image(8, 2, {0, 0, 4, 2}, 0), false, "..../..../..../..../"},
      {"not B8G8R8A8",
       [&](CairoRenderer& c, auto) {
         return c.DrawImage(wrongFormat.get(), 4, 2, {0, 0, 4, 2}, 1, 0);
       },
       false, "..../..../..../..../"},
  };
  for (const TextureCase& k : cases) {
    SCOPED_TRACE(k.name);
    Open(4, 4);
    EXPECT_EQ(k.draw(r, halves.get()), k.drawn);
    // Whatever the call did, it left the stacks as it found them.
    r.FillRect({3, 3, 1, 1}, {1, 1, 1, 1});
    std::string expected = k.expected;
    expected[3 * 5 + 3] = 'W';
    EXPECT_EQ(CairoPaintersScene(r), expected);
  }
}

TEST_F(PicturesTest, ScaledTexturesAreSmoothedInsideTheRect) {
  const auto halves = MakeTexture(HalvesPicture(2, 2), 2, 2);
  Open(8, 4);
  EXPECT_TRUE(r.DrawImage(halves.get(), 2, 2, {0, 0, 8, 2}, 1, 0));
  EXPECT_TRUE(SceneMatches("RR****GG/RR****GG/......../......../", CairoPaintersScene(r))) << CairoPaintersScene(r);
}

TEST_F(PicturesTest, TexturesAreCopiedAgainOnlyAfterANewWrite) {
  Open(4, 2);
  auto device = gpu::soft::Device::Create("test device");
  const auto red = MakeTexture(HalvesPicture(4, 2), 4, 2);
  ASSERT_TRUE(r.DrawImage(red.get(), 4, 2, {0, 0, 4, 2}, 1, 0));
  ASSERT_TRUE(r.DrawImage(red.get(), 4, 2, {0, 0, 4, 2}, 1, 0));
  EXPECT_EQ(r.TextureCopies(), 1u);
  EXPECT_EQ(r.TextureCacheSize(), 1u);

  // A write queued on a held-back device has not landed: the frame goes without the picture.
  const std::vector<uint32_t> blue(8, kB);
  device->GetExecutor()->Stall();
  device->Immediate().UpdateSubresource(red, 0, blue.data(), 16, 32);
  r.Clear({0, 0, 0, 0});
  EXPECT_FALSE(r.DrawImage(red.get(), 4, 2, {0, 0, 4, 2}, 1, 0));
  EXPECT_EQ(CairoPaintersScene(r), "..../..../");
  device->GetExecutor()->Resume();
  // A frame waits only briefly for a write; on a busy machine the write may need longer to land.
  ASSERT_TRUE(red->WaitForPendingWrite(std::chrono::seconds(10)));
  EXPECT_TRUE(r.DrawImage(red.get(), 4, 2, {0, 0, 4, 2}, 1, 0));
  EXPECT_EQ(CairoPaintersScene(r), "BBBB/BBBB/");
  EXPECT_EQ(r.TextureCopies(), 2u);

  // The same texture given at another size goes without a picture once, then starts afresh.
  EXPECT_FALSE(r.DrawImage(red.get(), 2, 2, {0, 0, 4, 2}, 1, 0));
  EXPECT_EQ(r.TextureCacheSize(), 0u);
  EXPECT_TRUE(r.DrawImage(red.get(), 2, 2, {0, 0, 4, 2}, 1, 0));
  EXPECT_EQ(r.TextureCopies(), 3u);
}

TEST_F(PicturesTest, SharedTexturesFollowTheirRegistrationAndFence) {
  Open(4, 2);
  const auto texture = MakeTexture(HalvesPicture(4, 2), 4, 2);
  SharedTextureRegistry& registry = SharedTextureRegistry::Instance();
  registry.Register(texture.get(), gpu::soft::CreateSharedHandle(texture), 4, 2, true);
  EXPECT_TRUE(r.DrawImage(texture.get(), 4, 2, {0, 0, 4, 2}, 1, 0));
  EXPECT_EQ(CairoPaintersScene(r), "RRGG/RRGG/");
  EXPECT_EQ(r.TextureCopies(), 1u);

  // A registration of another size than asked for draws nothing.
  EXPECT_FALSE(r.DrawImage(texture.get(), 2, 2, {0, 0, 4, 2}, 1, 0));

  // A producer fence that has not reached its value holds the picture back.
  auto fence = std::make_shared<gpu::soft::Fence>(0);
  const gpu::soft::SharedHandle fenceHandle = gpu::soft::CreateSharedHandle(fence);
  registry.SetFence(texture.get(), fenceHandle, 3);
  EXPECT_FALSE(r.DrawImage(texture.get(), 4, 2, {0, 0, 4, 2}, 1, 0));
  fence->Signal(3);
  EXPECT_TRUE(r.DrawImage(texture.get(), 4, 2, {0, 0, 4, 2}, 1, 0));
  EXPECT_EQ(r.TextureCopies(), 1u);

  // Registered again (a new generation): its pixels are read again.
  registry.Register(texture.get(), gpu::soft::CreateSharedHandle(texture), 4, 2, true);
  EXPECT_TRUE(r.DrawImage(texture.get(), 4, 2, {0, 0, 4, 2}, 1, 0));
  EXPECT_EQ(r.TextureCopies(), 2u);
  registry.Remove(texture.get());
  gpu::soft::CloseSharedHandle(fenceHandle);
}

TEST_F(PicturesTest, TextureCacheKeepsSixteenAndNeverAHugeTexture) {
  Open(2, 2);
  std::vector<std::shared_ptr<gpu::soft::Resource>> textures;
  for (int i = 0; i < 17; ++i) {
    textures.push_back(MakeTexture({}, 2, 2));
    ASSERT_TRUE(r.DrawImage(textures.back().get(), 2, 2, {0, 0, 2, 2}, 1, 0));
  }
  EXPECT_EQ(r.TextureCacheSize(), 16u);
  EXPECT_EQ(r.TextureCacheBytes(), 16u * 16u);
  // The first, least recently drawn, was the one let go.
  const uint64_t copies = r.TextureCopies();
  ASSERT_TRUE(r.DrawImage(textures[16].get(), 2, 2, {0, 0, 2, 2}, 1, 0));
  EXPECT_EQ(r.TextureCopies(), copies);
  ASSERT_TRUE(r.DrawImage(textures[0].get(), 2, 2, {0, 0, 2, 2}, 1, 0));
  EXPECT_EQ(r.TextureCopies(), copies + 1);

  // Just over 128 MiB with its storage counted: drawn, not kept.
  const auto huge = MakeTexture({}, 8192, 4097);
  ASSERT_TRUE(huge);
  EXPECT_TRUE(r.DrawImage(huge.get(), 2, 2, {0, 0, 2, 2}, 1, 0));
  EXPECT_EQ(r.TextureCacheSize(), 16u);
  EXPECT_LE(r.TextureCacheBytes(), uint64_t{0x8000000});
}

// A carried picture, encoded as the build would embed it.
std::vector<uint8_t> EncodedQuad() {
  const std::vector<uint32_t> quad = {kR, kG, kB, kW};
  std::vector<uint8_t> png;
  EXPECT_TRUE(EncodeImage(reinterpret_cast<const uint8_t*>(quad.data()), 2, 2, 8, true,
                          ImageEncodeFormat::Png, 100, png));
  return png;
}

TEST_F(PicturesTest, CarriedPicturesAreDecodedOnceAndLookedForAgainWhenMissing) {
  Open(4, 2);
  constexpr uint32_t kId = 0x7A11;
  EXPECT_EQ(r.ImageResourceSize(kId).width, 0);
  r.DrawImageResource(kId, {0, 0, 2, 2}, 1);
  EXPECT_EQ(CairoPaintersScene(r), "..../..../");

  // Found once the program carries it, under its low 16 bits.
  EmbedImageResource(kId, EncodedQuad());
  EXPECT_EQ(r.ImageResourceSize(kId | 0x30000u).width, 2);
  r.DrawImageResource(kId, {0, 0, 2, 2}, 1);
  r.DrawImageResource(kId, {2, 0, 2, 2}, 0.5f);
  EXPECT_EQ(CairoPaintersScene(r), "RGrg/BWbw/");
  const size_t decodes = r.ImageResourceDecodes();
  r.DrawImageResource(kId, {0, 0, 2, 2}, 1);
  EXPECT_EQ(r.ImageResourceDecodes(), decodes);

  // Bytes that do not decode are tried again on every call and draw nothing.
  EmbedImageResource(0x7A12, {1, 2, 3, 4});
  EXPECT_EQ(r.ImageResourceSize(0x7A12).width, 0);
  EXPECT_EQ(r.ImageResourceSize(0x7A12).width, 0);
  EXPECT_EQ(r.ImageResourceDecodes(), decodes + 2);

  // A new target keeps the decoded pixels.
  Open(4, 2);
  EXPECT_EQ(r.ImageResourceSize(kId).width, 2);
  EXPECT_EQ(r.ImageResourceDecodes(), decodes + 2);
}

}  // namespace
}  // namespace crl::ui
