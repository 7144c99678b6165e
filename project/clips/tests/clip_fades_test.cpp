#include <cmath>

#include <gtest/gtest.h>

#include "project/clips/clip.h"
#include "project/clips/tests/clip_fixture.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using testing::MakeClip;

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

struct Fades {
  std::int64_t in = 0;
  std::int64_t out = 0;
  std::int64_t inOffset = 0;
  std::int64_t outBeyond = 0;

  friend bool operator==(const Fades&, const Fades&) = default;
};

Fades FadesOf(const Clip& clip) {
  return {clip.fadeIn, clip.fadeOut, clip.fadeInOffset, clip.fadeOutBeyond};
}

Clip WithFades(std::int64_t length, Fades fades) {
  Clip clip = MakeClip(0, length, 0, length);
  clip.fadeIn = fades.in;
  clip.fadeOut = fades.out;
  clip.fadeInOffset = fades.inOffset;
  clip.fadeOutBeyond = fades.outBeyond;
  return clip;
}

TEST(ClipFadesTest, ClampFades) {
  const struct {
    const char* name;
    std::int64_t length;
    Fades before;
    Fades after;
  } cases[] = {
      // 80 ÷ 120 × 100 = 66.67, truncated; the fade-out takes the rest.
      {"overlapping ramps share the clip", 100, {80, 40, 0, 0}, {66, 34, 0, 0}},
      {"ramps that fit stay", 100, {30, 30, 0, 0}, {30, 30, 0, 0}},
      {"too long", 100, {500, 0, 0, 0}, {100, 0, 0, 0}},
      {"negative", 100, {-5, -5, 0, 0}, {0, 0, 0, 0}},
      {"offsets lengthen the ramps", 100, {130, 0, 30, 0}, {130, 0, 30, 0}},
      {"no length", -10, {5, 5, 0, 0}, {0, 0, 0, 0}},
      {"offsets at the top of the range", kMax, {kMax, kMax, kMax, kMax}, {kMax, kMax, kMax, kMax}},
      {"offsets at the bottom of the range",
       kMax,
       {0, 0, kMin, kMin},
       {kMin / 2, kMin / 2 - 1, kMin, kMin}},
      {"share rounds up to the whole clip", kMax, {kMax, 1, 0, 0}, {kMax, 0, 0, 0}},
      {"whole clip, both ramps", kMax, {kMax, kMax, 0, 0}, {kMax / 2 + 1, kMax / 2, 0, 0}},
  };
  for (const auto& c : cases) {
    Clip clip = WithFades(c.length, c.before);
    clip.ClampFades();
    EXPECT_EQ(FadesOf(clip), c.after) << c.name;
  }
}

TEST(ClipFadesTest, InheritFadesKeepsRampsContinuous) {
  const Clip uncut = WithFades(100, {30, 30, 0, 0});
  const struct {
    const char* name;
    std::int64_t start;
    std::int64_t end;
    Fades expected;
  } cases[] = {
      {"left of a cut at 50", 0, 50, {30, 0, 0, 0}},
      {"right of a cut at 50", 50, 100, {0, 30, 0, 0}},
      {"right of a cut at 20", 20, 100, {30, 30, 20, 0}},
      {"left of a cut at 80", 0, 80, {30, 30, 0, 20}},
      {"positions at the ends of the range", kMin, kMax, {30, 30, kMin, 100 - kMax}},
  };
  for (const auto& c : cases) {
    Clip piece = uncut;
    piece.InheritFades(uncut, c.start, c.end);
    EXPECT_EQ(FadesOf(piece), c.expected) << c.name;
  }
}

TEST(ClipFadesTest, FadeGainAt) {
  const Clip ramps = WithFades(100, {20, 40, 0, 0});
  const Clip partWay = WithFades(100, {40, 40, 20, 20});
  const Clip badOffset = WithFades(100, {10, 0, kMin, 0});
  const Clip farBeyond = WithFades(100, {0, kMax, 0, kMin});
  const struct {
    const Clip& clip;
    std::int64_t at;
    double gain;
  } cases[] = {
      {ramps, 0, 0.0},     {ramps, 10, 0.5},    {ramps, 50, 1.0},     {ramps, 80, 0.5},
      {ramps, 100, 0.0},   {ramps, kMax, 0.0},  {ramps, kMin, 0.0},   {partWay, 0, 0.5},
      {partWay, 100, 0.5}, {badOffset, 5, 0.0}, {farBeyond, 50, 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(c.clip.FadeGainAt(c.at), c.gain) << c.at;
  }
}

TEST(ClipFadesTest, DisplayGainFollowsTheVolumeCurveAndTheGivenFades) {
  constexpr std::int64_t kSecond = 254016000000;
  Clip clip = WithFades(4 * kSecond, {0, 0, 0, 0});
  Curve volume;
  volume.SetValueAt(0, -6.0);
  volume.SetValueAt(4 * kSecond, 0.0);
  const float atHalf = static_cast<float>(std::pow(10.0, volume.ValueAt(kSecond / 2) / 20.0));
  const struct {
    const char* what;
    std::int64_t at;
    std::int64_t fadeIn;
    std::int64_t fadeOut;
    float gain;
  } cases[] = {
      {"no fades: the curve alone", 4 * kSecond, 0, 0, 1.0f},
      {"the start of a one-second fade-in", 0, kSecond, 0, 0.0f},
      {"half way into it", kSecond / 2, kSecond, 0, 0.5f * atHalf},
      {"after it", 4 * kSecond, kSecond, 0, 1.0f},
      {"before the clip: the fade's start, the curve's own value", -kSecond, 0, 0,
       static_cast<float>(std::pow(10.0, volume.ValueAt(-kSecond) / 20.0))},
      {"after the clip: the end of a fade-out", 5 * kSecond, 0, kSecond, 0.0f},
      {"half a second before the end of a one-second fade-out", 7 * kSecond / 2, 0, kSecond,
       0.5f * static_cast<float>(std::pow(10.0, volume.ValueAt(7 * kSecond / 2) / 20.0))},
  };
  for (const auto& c : cases) {
    EXPECT_NEAR(Clip::DisplayGainAt(clip, c.at, volume, c.fadeIn, c.fadeOut), c.gain, 1e-6)
        << c.what;
  }
}

}  // namespace
}  // namespace rhv::project
