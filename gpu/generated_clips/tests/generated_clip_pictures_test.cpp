#include "gpu/generated_clips/generated_clip_pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalog/gradients/gradient_ramp.h"
#include "gpu/particles/particle_rasterizer.h"

namespace rhv::media {
namespace {

constexpr std::int32_t kWidth = 142;
constexpr std::int32_t kHeight = 80;
constexpr std::size_t kBytes = std::size_t{kWidth} * kHeight * 4;

GeneratedClipJob JobOfKind(std::int32_t kind) {
  GeneratedClipJob job;
  job.key.kind = kind;
  job.swatchColor = {0.2f, 0.4f, 0.6f, 1.0f};
  return job;
}

bool IsSwatchOf(const GeneratedClipThumbnail& thumbnail, const GeneratedClipJob& job) {
  const GeneratedClipThumbnail swatch = RenderSwatch(job);
  return thumbnail.pixels != nullptr && *thumbnail.pixels == *swatch.pixels &&
         thumbnail.color == job.swatchColor;
}

// Particles that sit still on a point in the middle, at full opacity.
project::ParticleSettings StillParticles(std::int32_t blendMode) {
  project::ParticleSettings s;
  s.count = 12;
  s.emitter = 0;
  s.speed = 0.0;
  s.speedVariation = 0.0;
  s.fadeIn = 0.0;
  s.fadeOut = 0.0;
  s.opacity = 60.0;
  s.life = 100.0;
  s.blendMode = blendMode;
  return s;
}

// A painter that records how it was called and fills the picture with one premultiplied colour.
struct FakePainter {
  int calls = 0;
  bool answer = true;
  std::size_t bytes = kBytes;
  crl::ui::GraphicsDevice* device = nullptr;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::byte fill{0x40};

  GeneratedClipDevicePainter Painter() {
    return [this](const GeneratedClipJob&, crl::ui::GraphicsDevice& used, std::int32_t w,
                  std::int32_t h, std::vector<std::byte>& bgra) {
      ++calls;
      device = &used;
      width = w;
      height = h;
      bgra.assign(bytes, fill);
      return answer;
    };
  }
};

TEST(GeneratedClipPictures, WithoutDeviceOrPaintersEveryKindButVisualizationIsASwatch) {
  const GeneratedClipRenderer render = MakeGeneratedClipRenderer({});
  for (const std::int32_t kind : {2, 6, 7, 9, 10, 11}) {
    const GeneratedClipJob job = JobOfKind(kind);
    const GeneratedClipThumbnail thumbnail = render(job, nullptr);
    EXPECT_TRUE(IsSwatchOf(thumbnail, job)) << kind;
    EXPECT_EQ(thumbnail.key, job.key) << kind;
  }
}

TEST(GeneratedClipPictures, VisualizationsArePaintedWithoutTheSharedDevice) {
  const GeneratedClipRenderer render = MakeGeneratedClipRenderer({});
  const GeneratedClipJob job = JobOfKind(8);
  const GeneratedClipThumbnail thumbnail = render(job, nullptr);
  ASSERT_NE(thumbnail.pixels, nullptr);
  EXPECT_EQ(thumbnail.pixels->size(), kBytes);
  EXPECT_EQ(thumbnail.width, kWidth);
  EXPECT_EQ(thumbnail.height, kHeight);
  EXPECT_EQ(thumbnail.color, DominantColor(*thumbnail.pixels));
}

// Titles, graphics and backdrops go to their painters only with a device; a painter that draws
// nothing, or a picture of the wrong size, leaves the swatch.
TEST(GeneratedClipPictures, DevicePaintersDrawTheirKindsAndFallBackToTheSwatch) {
  const auto device = crl::ui::GraphicsDevice::Create(true, false, 0);
  ASSERT_NE(device, nullptr);
  struct Case {
    std::int32_t kind;
    bool withDevice;
    bool answer;
    std::size_t bytes;
    bool painted;
  };
  const Case cases[] = {
      {2, true, true, kBytes, true},   {6, true, true, kBytes, true},
      {9, true, true, kBytes, true},   {2, false, true, kBytes, false},
      {6, true, false, kBytes, false}, {9, true, true, kBytes - 4, false},
      {11, true, true, kBytes, false},  // captions have no painter of their own
  };
  for (const Case& c : cases) {
    FakePainter title, graphic, backdrop;
    GeneratedClipPainters painters;
    painters.title = title.Painter();
    painters.graphic = graphic.Painter();
    painters.backdrop = backdrop.Painter();
    FakePainter* expected = c.kind == 2 ? &title : c.kind == 6 ? &graphic : &backdrop;
    expected->answer = c.answer;
    expected->bytes = c.bytes;
    const GeneratedClipRenderer render = MakeGeneratedClipRenderer(std::move(painters));
    const GeneratedClipJob job = JobOfKind(c.kind);
    const GeneratedClipThumbnail thumbnail = render(job, c.withDevice ? device : nullptr);
    const std::string label = "kind " + std::to_string(c.kind);
    EXPECT_EQ(title.calls + graphic.calls + backdrop.calls, c.withDevice && c.kind != 11 ? 1 : 0)
        << label;
    ASSERT_NE(thumbnail.pixels, nullptr) << label;
    if (c.painted) {
      EXPECT_EQ(expected->device, device.get()) << label;
      EXPECT_EQ(expected->width, kWidth) << label;
      EXPECT_EQ(expected->height, kHeight) << label;
      EXPECT_EQ(*thumbnail.pixels, std::vector<std::byte>(kBytes, std::byte{0x40})) << label;
      EXPECT_EQ(thumbnail.color, DominantColor(*thumbnail.pixels)) << label;
    } else {
      EXPECT_TRUE(IsSwatchOf(thumbnail, job)) << label;
    }
  }
}

// The particle picture is the CPU rasteriser's at 0.35 s of the settings read from the job's
// parameters, adding light for Screen, Color Dodge and Add and laying particles over otherwise.
TEST(GeneratedClipPictures, ParticlePicturesComeFromTheRasteriser) {
  struct Case {
    std::int32_t blendMode;
    bool additive;
  };
  for (const Case c :
       {Case{0, false}, Case{2, true}, Case{6, true}, Case{12, true}, Case{13, false}}) {
    double askedSeconds = -1.0;
    std::size_t askedParameters = 0;
    GeneratedClipPainters painters;
    painters.particleSettings = [&](const std::vector<project::EffectParam>& parameters,
                                    double seconds) {
      askedSeconds = seconds;
      askedParameters = parameters.size();
      return std::optional<project::ParticleSettings>(StillParticles(c.blendMode));
    };
    GeneratedClipJob job = JobOfKind(10);
    job.particleParameters.resize(3);
    const GeneratedClipThumbnail thumbnail =
        MakeGeneratedClipRenderer(std::move(painters))(job, nullptr);
    EXPECT_EQ(askedSeconds, kParticlePictureSeconds);
    EXPECT_EQ(askedParameters, 3u);

    project::ParticleSettings expectedSettings;
    gfx::PrepareParticlePreviewSettings(expectedSettings, StillParticles(c.blendMode), kHeight);
    gfx::ParticleRasterScratch scratch;
    std::vector<std::uint8_t> expected(kBytes);
    gfx::RasterizeParticles(scratch, expectedSettings, kParticlePictureSeconds, c.additive,
                            expected.data(), kWidth, kHeight);
    ASSERT_NE(thumbnail.pixels, nullptr);
    ASSERT_EQ(thumbnail.pixels->size(), kBytes);
    EXPECT_EQ(std::memcmp(thumbnail.pixels->data(), expected.data(), kBytes), 0) << c.blendMode;
  }
  GeneratedClipPainters none;
  none.particleSettings = [](const std::vector<project::EffectParam>&, double) {
    return std::optional<project::ParticleSettings>();
  };
  const GeneratedClipJob job = JobOfKind(10);
  EXPECT_TRUE(IsSwatchOf(MakeGeneratedClipRenderer(std::move(none))(job, nullptr), job));
}

std::vector<std::byte> Pixels(std::initializer_list<std::array<int, 4>> bgra) {
  std::vector<std::byte> bytes;
  for (const auto& pixel : bgra)
    for (const int value : pixel)
      bytes.push_back(static_cast<std::byte>(value));
  return bytes;
}

TEST(GeneratedClipPictures, TheDominantColourIsTheMeanOfTheFullestCoverageBin) {
  struct Case {
    const char* name;
    std::vector<std::byte> bgra;
    std::array<float, 4> rgba;
  };
  const Case cases[] = {
      {"empty", {}, {0, 0, 0, 1}},
      {"transparent", Pixels({{0, 0, 0, 0}, {0, 0, 0, 0}}), {0, 0, 0, 1}},
      {"flat red", Pixels({{0, 0, 255, 255}, {0, 0, 255, 255}}), {1, 0, 0, 1}},
      // Two blues outweigh one green.
      {"majority", Pixels({{255, 0, 0, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}}), {0, 0, 1, 1}},
      // Premultiplied half-covered white is straight white at half coverage.
      {"half covered", Pixels({{128, 128, 128, 128}}), {1, 1, 1, 128.0f / 255.0f}},
      // Coverage weighs: one opaque grey beats two faint reds.
      {"coverage",
       Pixels({{0, 0, 20, 20}, {0, 0, 20, 20}, {128, 128, 128, 255}}),
       {128.0f / 255.0f, 128.0f / 255.0f, 128.0f / 255.0f, 1}},
  };
  for (const Case& c : cases) {
    const std::array<float, 4> color = DominantColor(c.bgra);
    for (int i = 0; i < 4; ++i)
      EXPECT_NEAR(color[i], c.rgba[i], 1e-3) << c.name << " channel " << i;
  }
}

// Particle settings travel with their colour gradient; a copy must not share its stop lists.
TEST(GeneratedClipPictures, GradientCopiesHaveTheirOwnStops) {
  crl::color::GradientRamp empty;
  empty.colorStops.clear();
  empty.opacityStops.clear();
  const crl::color::GradientRamp emptyCopy = empty;
  EXPECT_TRUE(emptyCopy.colorStops.empty());
  EXPECT_TRUE(emptyCopy.opacityStops.empty());

  crl::color::GradientRamp ramp;
  ramp.repeat = crl::color::GradientRepeat::Mirror;
  ramp.reverse = true;
  ramp.angle = 30.0;
  ramp.colorStops.resize(3);
  ramp.opacityStops.resize(2);
  crl::color::GradientRamp copy = ramp;
  EXPECT_EQ(copy, ramp);
  ASSERT_EQ(copy.colorStops.size(), 3u);
  ASSERT_EQ(copy.opacityStops.size(), 2u);
  EXPECT_NE(copy.colorStops.data(), ramp.colorStops.data());
  EXPECT_NE(copy.opacityStops.data(), ramp.opacityStops.data());
  copy.colorStops[0].offset = 77.0;
  copy.opacityStops.pop_back();
  EXPECT_NE(ramp.colorStops[0].offset, 77.0);
  EXPECT_EQ(ramp.opacityStops.size(), 2u);
}

}  // namespace
}  // namespace rhv::media
