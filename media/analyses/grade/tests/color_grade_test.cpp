#include "media/analyses/grade/color_grade.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "catalog/effects/look_params.h"
#include "gpu/compositor/effect_kernels.h"
#include "gpu/compositor/kernel_support.h"
#include "gpu/compositor/shader_blocks.h"

namespace rhv::gfx {
namespace {

// Values a picture of linear light holds: black, shadows, a mid grey, highlights, above white.
const std::vector<float> kLevels = {0.0F, 0.004F, 0.0105F, 0.05F, 0.18F, 0.5F, 0.9F, 1.0F, 2.5F};

// One pixel per level and channel order, so every channel meets every level.
RgbFloatImage Ramp() {
  RgbFloatImage image;
  image.width = static_cast<std::uint32_t>(kLevels.size());
  image.height = 3;
  for (std::size_t row = 0; row < 3; ++row) {
    for (std::size_t i = 0; i < kLevels.size(); ++i) {
      const float a = kLevels[i];
      const float b = kLevels[(i + 3 + row) % kLevels.size()];
      const float c = kLevels[(i + 5 + 2 * row) % kLevels.size()];
      image.pixels.insert(image.pixels.end(), {a, b, c});
    }
  }
  return image;
}

ColorGradeParameters With(std::initializer_list<std::pair<std::u16string_view, float>> values) {
  ColorGradeParameters params = DefaultColorGradeParameters();
  for (const auto& [name, value] : values) {
    bool found = false;
    for (const project::LookParamRow& row : project::LookParamTable()) {
      if (row.name == name) {
        params[static_cast<std::size_t>(row.id)] = value;
        found = true;
      }
    }
    EXPECT_TRUE(found) << std::string(name.begin(), name.end());
  }
  return params;
}

// Each output pixel against the expected function of its input pixel.
template <typename Expected>
void ExpectPerPixel(const ColorGradeParameters& params, Expected expected, double tolerance) {
  const RgbFloatImage input = Ramp();
  RgbFloatImage output = input;
  ApplyColorGradeCpu(output, params);
  ASSERT_EQ(output.pixels.size(), input.pixels.size());
  for (std::size_t i = 0; i < input.pixels.size(); i += 3) {
    const std::array<double, 3> want =
        expected(input.pixels[i], input.pixels[i + 1], input.pixels[i + 2]);
    for (std::size_t c = 0; c < 3; ++c) {
      EXPECT_NEAR(output.pixels[i + c], want[c], tolerance * std::max(1.0, std::fabs(want[c])))
          << "pixel " << i / 3 << " channel " << c << " input " << input.pixels[i + c];
    }
  }
}

// The published ARRI LogC3 curve at exposure index 800, in double precision.
double ArriLogC3(double x) {
  const double cut = 0.010591, a = 5.555556, b = 0.052272, c = 0.247190, d = 0.385537, e = 5.367655,
               f = 0.092809;
  return x > cut ? c * std::log10(a * x + b) + d : e * x + f;
}
double ArriLogC3Inverse(double t) {
  const double a = 5.555556, b = 0.052272, c = 0.247190, d = 0.385537, e = 5.367655, f = 0.092809;
  return t > e * 0.010591 + f ? (std::pow(10.0, (t - d) / c) - b) / a : (t - f) / e;
}

// Soft light as the W3C Compositing and Blending recommendation defines it, in double precision.
double W3cSoftLight(double cb, double cs) {
  if (cs <= 0.5) return cb - (1 - 2 * cs) * cb * (1 - cb);
  const double d = cb <= 0.25 ? ((16 * cb - 12) * cb + 4) * cb : std::sqrt(cb);
  return cb + (2 * cs - 1) * (d - cb);
}

TEST(ColorGradeTest, DefaultsAndIntensityOnlyClampNegatives) {
  RgbFloatImage image = Ramp();
  image.pixels[0] = -0.5F;
  const RgbFloatImage input = image;
  for (const float intensity : {100.0F, 0.0F}) {
    RgbFloatImage graded = input;
    ColorGradeParameters params = With({{u"Intensity", intensity}, {u"Exposure", 1.0F}});
    if (intensity == 100.0F) params = DefaultColorGradeParameters();
    ApplyColorGradeCpu(graded, params);
    for (std::size_t i = 0; i < input.pixels.size(); ++i)
      EXPECT_EQ(graded.pixels[i], std::max(input.pixels[i], 0.0F)) << i;
  }
  RgbFloatImage unusable;
  unusable.width = 2;
  unusable.height = 2;
  unusable.pixels.assign(6, 0.5F);
  ApplyColorGradeCpu(unusable, With({{u"Exposure", 2.0F}}));
  EXPECT_EQ(unusable.pixels, std::vector<float>(6, 0.5F));
}

TEST(ColorGradeTest, LogC3FollowsTheArriCurve) {
  // ARRI's own figures: 18 % grey sits at 0.391 and the linear toe meets the log part at the cut.
  EXPECT_NEAR(LogC3Encode(0.18F), 0.391007, 1e-5);
  for (double x = 0.0; x <= 8.0; x += 0.0625 * x + 0.001) {
    EXPECT_NEAR(LogC3Encode(static_cast<float>(x)), ArriLogC3(x), 2e-6) << x;
    EXPECT_NEAR(LogC3Decode(static_cast<float>(ArriLogC3(x))), x, 1e-5 * std::max(1.0, x)) << x;
  }
  // A contrast about the pivot works on LogC3 values and comes back through the inverse curve.
  const double k = 150.0 / 50.0;
  ExpectPerPixel(
      With({{u"Contrast", 50.0F}, {u"Pivot", 40.0F}}),
      [&](double r, double g, double b) {
        const auto f = [&](double x) {
          return std::max(ArriLogC3Inverse((ArriLogC3(x) - 0.4) * k + 0.4), 0.0);
        };
        return std::array<double, 3>{f(r), f(g), f(b)};
      },
      2e-4);
}

TEST(ColorGradeTest, ContrastLimitsAtNinetyNine) {
  RgbFloatImage at100 = Ramp();
  RgbFloatImage at99 = Ramp();
  ApplyColorGradeCpu(at100, With({{u"Contrast", -100.0F}}));
  ApplyColorGradeCpu(at99, With({{u"Contrast", -99.0F}}));
  EXPECT_EQ(at100.pixels, at99.pixels);
  for (const float value : at100.pixels)
    EXPECT_TRUE(std::isfinite(value));
}

TEST(ColorGradeTest, SoftLightIsTheW3cBlend) {
  for (double a = 0.0; a <= 1.0; a += 0.05) {
    for (double b = 0.0; b <= 1.0; b += 0.05) {
      EXPECT_NEAR(SoftLightBlend(static_cast<float>(a), static_cast<float>(b)), W3cSoftLight(a, b),
                  2e-6)
          << a << " " << b;
    }
  }
  // The gradient blends in linear light: at the top row with a red top hue, red is blended with
  // 1 and green and blue with 0 in full.
  RgbFloatImage image;
  image.width = 4;
  image.height = 1;
  image.pixels = {0.1F, 0.2F, 0.3F, 0.5F, 0.6F, 0.7F, 0.9F, 0.05F, 0.24F, 1.0F, 0.0F, 0.26F};
  const RgbFloatImage input = image;
  ApplyColorGradeCpu(image, With({{u"Gradient Top", 100.0F},
                                  {u"Gradient Top Hue", 0.0F},
                                  {u"Gradient Center", 100.0F},
                                  {u"Gradient Softness", 0.0F}}));
  for (std::size_t i = 0; i < input.pixels.size(); i += 3) {
    EXPECT_NEAR(image.pixels[i], W3cSoftLight(input.pixels[i], 1.0), 1e-6);
    EXPECT_NEAR(image.pixels[i + 1], W3cSoftLight(input.pixels[i + 1], 0.0), 1e-6);
    EXPECT_NEAR(image.pixels[i + 2], W3cSoftLight(input.pixels[i + 2], 0.0), 1e-6);
  }
}

TEST(ColorGradeTest, WhiteBalanceKeepsLumaAndExposureDoubles) {
  // Temperature 100: gains 1.3, 1, 0.7 scaled so that a neutral grey keeps its luma.
  const double n = 1.0 / (0.2126 * 1.3 + 0.7152 + 0.0722 * 0.7);
  ExpectPerPixel(
      With({{u"Temperature", 100.0F}}),
      [&](double r, double g, double b) {
        return std::array<double, 3>{r * 1.3 * n, g * n, b * 0.7 * n};
      },
      1e-6);
  RgbFloatImage grey;
  grey.width = 1;
  grey.height = 1;
  grey.pixels = {0.18F, 0.18F, 0.18F};
  ApplyColorGradeCpu(grey, With({{u"Temperature", 100.0F}, {u"Tint", -40.0F}}));
  EXPECT_NEAR(0.2126 * grey.pixels[0] + 0.7152 * grey.pixels[1] + 0.0722 * grey.pixels[2], 0.18,
              1e-6);
  ExpectPerPixel(
      With({{u"Exposure", -1.5F}}),
      [](double r, double g, double b) {
        const double k = std::exp2(-1.5);
        return std::array<double, 3>{r * k, g * k, b * k};
      },
      1e-6);
}

TEST(ColorGradeTest, StagesOutsideLogSpaceKeepNegatives) {
  // Exposure alone never log encodes, so a negative channel survives to the intensity mix,
  // which halves it with the original and clamps only there.
  RgbFloatImage image;
  image.width = 1;
  image.height = 1;
  image.pixels = {-0.2F, 0.4F, 0.1F};
  ApplyColorGradeCpu(image, With({{u"Exposure", 1.0F}, {u"Intensity", 50.0F}}));
  EXPECT_FLOAT_EQ(image.pixels[0], 0.0F);
  EXPECT_FLOAT_EQ(image.pixels[1], 0.6F);
  EXPECT_FLOAT_EQ(image.pixels[2], 0.15F);
}

TEST(ColorGradeTest, HueShiftClipsAndMonochromeIsolates) {
  RgbFloatImage bright;
  bright.width = 1;
  bright.height = 1;
  bright.pixels = {100.0F, 0.2F, 0.2F};
  ApplyColorGradeCpu(bright, With({{u"Hue Shift", 120.0F}}));
  // Red turned to green; the channel's log value above 1 was clipped to 1 before the shift.
  EXPECT_NEAR(bright.pixels[1], ArriLogC3Inverse(1.0), 1e-3);
  EXPECT_LT(bright.pixels[0], bright.pixels[1]);

  RgbFloatImage pixels;
  pixels.width = 2;
  pixels.height = 1;
  pixels.pixels = {0.8F, 0.02F, 0.02F, 0.02F, 0.02F, 0.8F};
  RgbFloatImage grey = pixels;
  ApplyColorGradeCpu(grey, With({{u"Monochrome", 100.0F}}));
  EXPECT_FLOAT_EQ(grey.pixels[0], grey.pixels[1]);
  EXPECT_FLOAT_EQ(grey.pixels[4], grey.pixels[5]);
  ApplyColorGradeCpu(
      pixels, With({{u"Monochrome", 100.0F}, {u"Isolate Hue", 0.0F}, {u"Isolate Range", 50.0F}}));
  EXPECT_NEAR(pixels.pixels[0], 0.8F, 1e-4);              // red keeps its colour
  EXPECT_NEAR(pixels.pixels[3], pixels.pixels[5], 1e-6);  // blue, far from red, turns grey
}

TEST(ColorGradeTest, PrintDensityAloneKeepsTheExcessAboveWhite) {
  RgbFloatImage image;
  image.width = 1;
  image.height = 1;
  image.pixels = {1.75F, 0.3F, 0.2F};
  ApplyColorGradeCpu(image, With({{u"Color Density", 60.0F}}));
  EXPECT_GT(image.pixels[0], 1.0F);
  EXPECT_NEAR(image.pixels[0] - 0.75F, PrintEmulation({1.0F, 0.3F, 0.2F}, 0, 0.6F, 0).r, 1e-5);
}

TEST(ColorGradeTest, PyramidAndSampling) {
  RgbFloatImage two;
  two.width = 2;
  two.height = 2;
  two.pixels = {0, 0, 0, 1, 1, 1, 2, 2, 2, 3, 3, 3};
  const GradePyramid pyramid = BuildGradePyramid(two);
  ASSERT_EQ(pyramid.size(), 7U);
  for (const RgbFloatImage& level : pyramid) {
    EXPECT_EQ(level.width, 1U);
    EXPECT_EQ(level.height, 1U);
    EXPECT_FLOAT_EQ(level.pixels[0], 1.5F);
  }
  // Outside 0..1 the edge pixels repeat.
  EXPECT_FLOAT_EQ(SampleBilinear(two, -3.0F, -3.0F).r, 0.0F);
  EXPECT_FLOAT_EQ(SampleBilinear(two, 4.0F, 0.0F).r, 1.0F);
  EXPECT_FLOAT_EQ(SampleBilinear(two, 0.5F, 0.5F).r, 1.5F);
  EXPECT_TRUE(BuildGradePyramid(RgbFloatImage{}).empty());
}

TEST(ColorGradeTest, SwitchesAndNeighbourhood) {
  struct Case {
    const char* name;
    ColorGradeParameters params;
    bool neighbourhood;
  };
  const Case cases[] = {
      {"defaults", DefaultColorGradeParameters(), false},
      {"diffusion", With({{u"Diffusion", 10}}), true},
      {"diffusion with the lens off", With({{u"Diffusion", 10}, {u"Lens", 0}}), false},
      {"negative clarity", With({{u"Clarity", -10}}), true},
      {"bloom", With({{u"Bloom", 10}}), true},
      {"streaks", With({{u"Streak Amount", 10}}), true},
      {"focus", With({{u"Focus Amount", 10}}), true},
      {"focus off", With({{u"Focus Amount", 10}, {u"Focus", 0.5F}}), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ColorGradeNeedsNeighbourhood(c.params), c.neighbourhood) << c.name;
  // With the lens off, squeeze and distortion are ignored.
  RgbFloatImage image = Ramp();
  const RgbFloatImage input = image;
  ApplyColorGradeCpu(image, With({{u"Lens", 0}, {u"Squeeze", 80}, {u"Distortion", 80}}));
  for (std::size_t i = 0; i < input.pixels.size(); ++i)
    EXPECT_EQ(image.pixels[i], input.pixels[i]);
}

TEST(ColorGradeTest, CreativeLooksAndAgeing) {
  RgbFloatImage flat;
  flat.width = 8;
  flat.height = 6;
  flat.pixels.assign(8 * 6 * 3, 0.5F);
  RgbFloatImage lines = flat;
  ApplyColorGradeCpu(lines, With({{u"Scan Lines", 100}}));
  for (std::uint32_t y = 0; y < 6; ++y)
    EXPECT_FLOAT_EQ(lines.pixels[y * 8 * 3], y % 2 == 0 ? 0.5F * 0.58F : 0.5F) << y;

  RgbFloatImage dark = flat;
  ApplyColorGradeCpu(dark, With({{u"Vignette Amount", -100},
                                 {u"Vignette Size", 0},
                                 {u"Vignette Softness", 0},
                                 {u"Vignette Highlights", 0}}));
  for (const float value : dark.pixels)
    EXPECT_EQ(value, 0.0F);

  const auto aged = [&](float seed) {
    RgbFloatImage image;
    image.width = 160;
    image.height = 90;
    image.pixels.assign(160 * 90 * 3, 0.5F);
    ApplyColorGradeCpu(image, With({{u"Dust", 100}, {u"Scratches", 100}, {u"Age Seed", seed}}));
    return image.pixels;
  };
  EXPECT_EQ(aged(0), aged(0));
  EXPECT_NE(aged(0), aged(999));
  EXPECT_NE(aged(0), std::vector<float>(160 * 90 * 3, 0.5F));
}

TEST(ColorGradeTest, PixelSizeBelowOneAndOfOneKeepThePicture) {
  for (const float size : {0.9F, 1.0F}) {
    RgbFloatImage image = Ramp();
    const RgbFloatImage input = image;
    ApplyColorGradeCpu(image, With({{u"Pixel Size", size}}));
    for (std::size_t i = 0; i < input.pixels.size(); ++i)
      EXPECT_NEAR(image.pixels[i], input.pixels[i], 1e-5F * std::max(1.0F, input.pixels[i]))
          << size << " " << i;
  }
  RgbFloatImage blocky = Ramp();
  ApplyColorGradeCpu(blocky, With({{u"Pixel Size", 3.0F}}));
  EXPECT_EQ(blocky.pixels[0], blocky.pixels[3]);  // one cell spans neighbouring pixels
}

TEST(ColorGradeTest, PrintGrainIsTheSameOnEveryFrame) {
  const auto grained = [](float frameRandom, float print) {
    RgbFloatImage image;
    image.width = 32;
    image.height = 16;
    image.pixels.assign(32 * 16 * 3, 0.3F);
    ColorGradeParameters params = With({{u"Grain Amount", 100}, {u"Print Grain", print}});
    params[88] = frameRandom;
    ApplyColorGradeCpu(image, params);
    return image.pixels;
  };
  EXPECT_EQ(grained(0.1F, 100), grained(0.9F, 100));
  EXPECT_NE(grained(0.1F, 0), grained(0.9F, 0));
  EXPECT_NE(grained(0.1F, 100), std::vector<float>(32 * 16 * 3, 0.3F));
}

TEST(ColorGradeTest, StreakArmsRound) {
  // Arms only change the streak pattern; a bright dot on black shows how many arms there are
  // by how far along each axis its light spreads.
  for (const auto& [arms, same] : std::vector<std::pair<float, float>>{
           {2.4F, 2.0F}, {2.5F, 3.0F}, {0.0F, 1.0F}, {7.0F, 4.0F}}) {
    RgbFloatImage a;
    a.width = 64;
    a.height = 64;
    a.pixels.assign(64 * 64 * 3, 0.0F);
    for (std::uint32_t y = 28; y < 36; ++y)
      for (std::uint32_t x = 28; x < 36; ++x)
        for (int c = 0; c < 3; ++c)
          a.pixels[(y * 64 + x) * 3 + c] = 8.0F;
    RgbFloatImage b = a;
    ApplyColorGradeCpu(a, With({{u"Streak Amount", 100}, {u"Streak Arms", arms}}));
    ApplyColorGradeCpu(b, With({{u"Streak Amount", 100}, {u"Streak Arms", same}}));
    EXPECT_EQ(a.pixels, b.pixels) << arms;
  }
}

// The compositor's Look kernel on the same parameter vector, for one opaque pixel.
std::array<float, 3> CompositorLook(const ColorGradeParameters& params, const float* rgb) {
  crl::gpu::soft::StageBindings bindings;
  LookConstants block{};
  std::memcpy(block.lookParams, params.data(), sizeof(block.lookParams));
  block.lookParams[kParamLookPyramid] = 0.0F;
  auto bytes = std::make_shared<std::vector<std::byte>>(sizeof(block));
  std::memcpy(bytes->data(), &block, sizeof(block));
  bindings.constants[kBlockLook] = bytes;
  const EffectInput input(bindings);
  const crl::gpu::soft::Float4 out =
      ApplyLook(input, crl::gpu::soft::Float4{rgb[0], rgb[1], rgb[2], 1.0F}, 0.5F, 0.5F, 0, 0);
  return {out.r, out.g, out.b};
}

TEST(ColorGradeTest, AgreesWithTheCompositorsLookWhereBothGradeAlike) {
  // Both implement the default grade, exposure and the intensity mix the same way; their white
  // balance, tone, saturation, mono, bloom, halation, vignette and grain are different formulas.
  const ColorGradeParameters cases[] = {
      DefaultColorGradeParameters(),
      With({{u"Exposure", 1.25F}}),
      With({{u"Exposure", -2.0F}}),
      With({{u"Exposure", 0.5F}, {u"Intensity", 40.0F}}),
      With({{u"Intensity", 0.0F}, {u"Exposure", 3.0F}}),
  };
  for (std::size_t c = 0; c < std::size(cases); ++c) {
    const RgbFloatImage input = Ramp();
    RgbFloatImage cpu = input;
    ApplyColorGradeCpu(cpu, cases[c]);
    for (std::size_t i = 0; i < input.pixels.size(); i += 3) {
      const std::array<float, 3> gpu = CompositorLook(cases[c], &input.pixels[i]);
      for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(cpu.pixels[i + k], gpu[k], 1e-5F * std::max(1.0F, gpu[k]))
            << "case " << c << " pixel " << i / 3 << " channel " << k;
    }
  }
}

}  // namespace
}  // namespace rhv::gfx
