#include "media/cutout/cutout_matte.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace rhv::media {
namespace {

std::vector<std::uint8_t> Uniform(std::int32_t w, std::int32_t h, std::uint8_t r, std::uint8_t g,
                                  std::uint8_t b) {
  std::vector<std::uint8_t> rgba;
  for (std::int32_t i = 0; i < w * h; ++i)
    rgba.insert(rgba.end(), {r, g, b, 255});
  return rgba;
}

// A grey picture with a red square in its middle.
std::vector<std::uint8_t> Subject(std::int32_t size, std::int32_t from, std::int32_t to) {
  std::vector<std::uint8_t> rgba = Uniform(size, size, 128, 128, 128);
  for (std::int32_t y = from; y < to; ++y) {
    for (std::int32_t x = from; x < to; ++x) {
      std::uint8_t* p = rgba.data() + (y * size + x) * 4;
      p[0] = 250;
      p[1] = 10;
      p[2] = 10;
    }
  }
  return rgba;
}

TEST(CutoutMatteTest, BackgroundIsTheBorderMedian) {
  const std::vector<std::uint8_t> picture = Subject(64, 8, 56);
  const BackgroundColor bg = EstimateBackgroundColor(picture.data(), 64, 64);
  EXPECT_FLOAT_EQ(bg.red, 128 / 255.0f);
  EXPECT_FLOAT_EQ(bg.blue, 128 / 255.0f);
  const std::vector<std::uint8_t> one = Uniform(1, 1, 10, 20, 30);
  const BackgroundColor own = EstimateBackgroundColor(one.data(), 1, 1);
  EXPECT_FLOAT_EQ(own.green, 20 / 255.0f);
}

TEST(CutoutMatteTest, MattesOfKnownPictures) {
  struct Case {
    const char* what;
    CutoutParams params;
    std::uint8_t centre;  // the matte in the middle of the red square
    std::uint8_t corner;  // and in the grey corner
  };
  CutoutParams defaults;
  CutoutParams inverted;
  inverted.invert = true;
  CutoutParams sharp;
  sharp.feather = 0.0f;
  const Case cases[] = {
      {"defaults", defaults, 255, 0},
      {"inverted", inverted, 0, 255},
      {"no feather", sharp, 255, 0},
  };
  const std::vector<std::uint8_t> picture = Subject(32, 10, 22);
  for (const Case& c : cases) {
    std::vector<std::uint8_t> matte(32 * 32, 7);
    BuildCutoutMatte(picture, 32, 32, matte, c.params);
    EXPECT_EQ(matte[16 * 32 + 16], c.centre) << c.what;
    EXPECT_EQ(matte[0], c.corner) << c.what;
  }
  // Thresholds and feathers out of range act as the nearest allowed value.
  struct Same {
    float threshold, feather, clampedThreshold, clampedFeather;
  };
  for (const Same& same : {Same{0.0f, 0.08f, 0.02f, 0.08f}, Same{1.0f, 0.08f, 0.98f, 0.08f},
                           Same{0.42f, 0.9f, 0.42f, 0.5f}}) {
    CutoutParams given;
    given.threshold = same.threshold;
    given.feather = same.feather;
    CutoutParams clamped;
    clamped.threshold = same.clampedThreshold;
    clamped.feather = same.clampedFeather;
    std::vector<std::uint8_t> a(32 * 32);
    std::vector<std::uint8_t> b(32 * 32);
    BuildCutoutMatte(picture, 32, 32, a, given);
    BuildCutoutMatte(picture, 32, 32, b, clamped);
    EXPECT_EQ(a, b) << same.threshold << " " << same.feather;
  }
  // A uniform picture scores at most 0.18: nothing is subject.
  std::vector<std::uint8_t> matte(16 * 16, 7);
  BuildCutoutMatte(Uniform(16, 16, 30, 90, 200), 16, 16, matte, defaults);
  EXPECT_TRUE(std::all_of(matte.begin(), matte.end(), [](std::uint8_t m) { return m == 0; }));
  // Buffers too small leave the matte untouched.
  std::vector<std::uint8_t> small(10, 7);
  BuildCutoutMatte(picture, 32, 32, small, defaults);
  EXPECT_EQ(small, std::vector<std::uint8_t>(10, 7));
  std::vector<std::uint8_t> untouched(32 * 32, 7);
  BuildCutoutMatte(std::vector<std::uint8_t>(100), 32, 32, untouched, defaults);
  EXPECT_EQ(untouched[0], 7);
}

TEST(CutoutMatteTest, ChokeGrowsAndShrinksTheSubject) {
  const std::vector<std::uint8_t> picture = Subject(64, 24, 40);
  auto subjectPixels = [&](float choke) {
    CutoutParams params;
    params.choke = choke;
    std::vector<std::uint8_t> matte(64 * 64);
    BuildCutoutMatte(picture, 64, 64, matte, params);
    return std::count(matte.begin(), matte.end(), 255);
  };
  const auto plain = subjectPixels(0.0f);
  EXPECT_EQ(subjectPixels(0.02f), plain);  // radius 0: no filter
  EXPECT_GT(subjectPixels(0.25f), plain);
  EXPECT_LT(subjectPixels(-0.25f), plain);
}

TEST(CutoutMatteTest, SquareFilters) {
  std::vector<float> plane(5 * 3, 0.0f);
  plane[1 * 5 + 2] = 1.0f;
  std::vector<float> grown = plane;
  MaxFilter2D(grown, 5, 3, 1);
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(grown[static_cast<std::size_t>(y * 5 + x)], x >= 1 && x <= 3 ? 1.0f : 0.0f);
  }
  // Shrinking again keeps the middle column: windows are clipped at the edges, not padded.
  MinFilter2D(grown, 5, 3, 1);
  for (std::int32_t y = 0; y < 3; ++y) {
    for (std::int32_t x = 0; x < 5; ++x)
      EXPECT_EQ(grown[static_cast<std::size_t>(y * 5 + x)], x == 2 ? 1.0f : 0.0f);
  }
}

TEST(CutoutMatteTest, SamplingIsBilinear) {
  const std::vector<std::uint8_t> square = {0, 100, 50, 201};
  EXPECT_EQ(SampleMatte(square.data(), 2, 2, 0.5f, 0.5f), 88);  // 87.75 rounded
  EXPECT_EQ(SampleMatte(square.data(), 2, 2, 1.0f, 1.0f), 201);
  EXPECT_EQ(SampleMatte(square.data(), 2, 2, -3.0f, 7.0f), 50);
  EXPECT_EQ(SampleMatte(square.data(), 2, 2, 0.5f, 0.0f), 50);
}

TEST(CutoutMatteTest, HashFollowsEverySetting) {
  const CutoutParams base;
  EXPECT_NE(HashCutoutParams(base), 0u);
  EXPECT_EQ(HashCutoutParams(base), HashCutoutParams(CutoutParams{}));
  CutoutParams changed[10];
  changed[0].threshold = 0.5f;
  changed[1].feather = 0.1f;
  changed[2].choke = 0.1f;
  changed[3].invert = true;
  changed[4].mix = 0.5f;
  changed[5].view = 1;
  changed[6].fill = 1;
  changed[7].fillRed = 1.0f;
  changed[8].fillGreen = 1.0f;
  changed[9].fillBlue = 1.0f;
  for (const CutoutParams& p : changed)
    EXPECT_NE(HashCutoutParams(p), HashCutoutParams(base));
}

// One BGRA pixel composited with a uniform matte.
std::vector<std::uint8_t> Composite(std::uint8_t matteValue, const CutoutParams& params,
                                    std::vector<std::uint8_t> pixel = {40, 80, 120, 200}) {
  CompositeCutout(pixel.data(), 1, 1, 4, std::vector<std::uint8_t>(4, matteValue), 2, 2, params);
  return pixel;
}

TEST(CutoutCompositeTest, Views) {
  CutoutParams normal;
  CutoutParams none;
  none.mix = 0.0f;
  CutoutParams filled;
  filled.fill = 1;
  filled.fillRed = 1.0f;
  filled.fillBlue = 2.0f;  // clamped to 1
  CutoutParams half;
  half.mix = 0.5f;
  CutoutParams checker;
  checker.view = 1;
  CutoutParams checkerNone = checker;
  checkerNone.mix = 0.0f;
  struct Case {
    const char* what;
    std::uint8_t matte;
    CutoutParams params;
    std::vector<std::uint8_t> out;
  };
  const Case cases[] = {
      {"subject kept", 255, normal, {40, 80, 120, 200}},
      {"background transparent", 0, normal, {40, 80, 120, 0}},
      {"mix 0 changes nothing", 0, none, {40, 80, 120, 200}},
      {"half mix", 0, half, {40, 80, 120, 100}},
      {"fill paints the background", 0, filled, {255, 0, 255, 200}},
      {"matte over the checkerboard", 255, checker, {255, 255, 255, 255}},
      {"mix 0 shows only the checkerboard", 255, checkerNone, {71, 71, 71, 255}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Composite(c.matte, c.params), c.out) << c.what;
}

TEST(CutoutCompositeTest, EdgesTurnYellowWhereTheMatteChanges) {
  // 4 × 1 picture, matte 0 0 255 255: the edge lies between the second and third pixel.
  std::vector<std::uint8_t> pixels(16, 0);
  for (int i = 0; i < 4; ++i)
    pixels[static_cast<std::size_t>(i * 4 + 3)] = 255;
  const std::vector<std::uint8_t> matte = {0, 0, 255, 255};
  CutoutParams edges;
  edges.view = 2;
  CompositeCutout(pixels.data(), 4, 1, 16, matte, 4, 1, edges);
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin(), pixels.begin() + 4),
            (std::vector<std::uint8_t>{0, 0, 0, 255}));
  // The second pixel's right neighbour is sampled a quarter of the picture on, three quarters of
  // the way to the subject: e = 0.75.
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + 4, pixels.begin() + 8),
            (std::vector<std::uint8_t>{0, 191, 191, 255}));
  EXPECT_EQ(std::vector<std::uint8_t>(pixels.begin() + 12, pixels.begin() + 16),
            (std::vector<std::uint8_t>{0, 0, 0, 255}));
  // A one-pixel-wide picture samples the matte at u = 0 only.
  std::vector<std::uint8_t> column = {10, 10, 10, 255, 10, 10, 10, 255};
  CompositeCutout(column.data(), 1, 2, 4, std::vector<std::uint8_t>{255, 0, 255, 0}, 2, 2,
                  CutoutParams{});
  EXPECT_EQ(column[3], 255);
  EXPECT_EQ(column[7], 255);
}

TEST(CutoutCompositeTest, BadBuffersChangeNothing) {
  std::vector<std::uint8_t> pixel = {1, 2, 3, 4};
  const std::vector<std::uint8_t> before = pixel;
  CompositeCutout(pixel.data(), 1, 1, 3, std::vector<std::uint8_t>(4, 0), 2, 2, CutoutParams{});
  CompositeCutout(pixel.data(), 1, 1, 4, std::vector<std::uint8_t>(3, 0), 2, 2, CutoutParams{});
  CompositeCutout(pixel.data(), 0, 1, 4, std::vector<std::uint8_t>(4, 0), 2, 2, CutoutParams{});
  CompositeCutout(nullptr, 1, 1, 4, std::vector<std::uint8_t>(4, 0), 2, 2, CutoutParams{});
  EXPECT_EQ(pixel, before);
  std::vector<std::uint8_t> rgba;
  BgraToRgba(pixel.data(), 1, 1, 4, rgba);
  EXPECT_EQ(rgba, (std::vector<std::uint8_t>{3, 2, 1, 4}));
  std::vector<std::uint8_t> matte;
  ComputeCutoutMatte(rgba, 1, 1, CutoutParams{}, &matte);
  EXPECT_EQ(matte.size(), 1u);
}

}  // namespace
}  // namespace rhv::media
