#include "project/titles/title_unit_presets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "project/titles/color_from_argb.h"

namespace rhv::project {
namespace {

void ExpectColorNear(const crl::Color& actual, const crl::Color& expected) {
  EXPECT_NEAR(actual.r, expected.r, 1e-6);
  EXPECT_NEAR(actual.g, expected.g, 1e-6);
  EXPECT_NEAR(actual.b, expected.b, 1e-6);
  EXPECT_NEAR(actual.a, expected.a, 1e-6);
}

TEST(TitleUnitPresetsTest, ColorFromArgbReadsBytesAndTreatsNoAlphaAsOpaque) {
  ExpectColorNear(ColorFromArgb(0xFFFF6FA5), {1, 0x6F / 255.0f, 0xA5 / 255.0f, 1});
  ExpectColorNear(ColorFromArgb(0x80FF0000), {1, 0, 0, 128 / 255.0f});
  EXPECT_EQ(ColorFromArgb(0x00123456).a, 1);
  EXPECT_EQ(ColorFromArgb(0x00000000), (crl::Color{0, 0, 0, 1}));
  EXPECT_EQ(ColorFromArgb(0x01000000).a, 1 / 255.0f);
}

TEST(TitleUnitPresetsTest, HsvColorConvertsAroundTheWheel) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double h, s, v;
    crl::Color rgb;
  };
  const Case cases[] = {
      {0, 1, 1, {1, 0, 0, 1}},
      {1.0 / 3, 1, 1, {0, 1, 0, 1}},
      {2.0 / 3, 1, 1, {0, 0, 1, 1}},
      {0.5, 1, 1, {0, 1, 1, 1}},
      {1.5, 1, 1, {0, 1, 1, 1}},
      {-0.25, 1, 1, {0.5f, 0, 1, 1}},
      {-1e-20, 1, 1, {1, 0, 0, 1}},
      {nan, 1, 1, {1, 0, 0, 1}},
      {inf, 1, 1, {1, 0, 0, 1}},
      {0.3, 0, 0.5, {0.5f, 0.5f, 0.5f, 1}},
      {0.52, 0.55, 1, {0.45f, 0.934f, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.h);
    ExpectColorNear(HsvColor(c.h, c.s, c.v), c.rgb);
  }
}

bool IsNeutralApartFromAnUnusedColour(const TitleUnitTransform& u) {
  constexpr double kTolerance = 1e-12;
  return std::abs(u.offsetX) < kTolerance && std::abs(u.offsetY) < kTolerance &&
         std::abs(u.scaleX - 1) < kTolerance && std::abs(u.scaleY - 1) < kTolerance &&
         std::abs(u.rotation) < kTolerance && std::abs(u.skewX) < kTolerance &&
         std::abs(u.skewY) < kTolerance && std::abs(u.opacity - 1) < kTolerance && u.colorMix == 0;
}

TEST(TitleUnitPresetsTest, EveryPresetArrivesNeutral) {
  for (int32_t preset = -1; preset <= 20; ++preset) {
    for (size_t index : {0u, 1u, 5u, 1000001u}) {
      EXPECT_TRUE(IsNeutralApartFromAnUnusedColour(
          PresetUnitTransform(static_cast<TitleAnimationType>(preset), 1, index)))
          << preset << " unit " << index;
    }
  }
}

TEST(TitleUnitPresetsTest, EntranceStatesOfThePresets) {
  struct Case {
    TitleAnimationType preset;
    double x;
    size_t index;
    TitleUnitTransform expected;
  };
  auto make = [](auto&& set) {
    TitleUnitTransform u;
    set(u);
    return u;
  };
  const Case cases[] = {
      {TitleAnimationType::RevealByUnit, 0.4, 3, make([](auto& u) { u.opacity = 0.4; })},
      {TitleAnimationType::Pop, 0.2, 0, make([](auto& u) { u.opacity = 0.7; })},
      {TitleAnimationType::Still, 0.5, 0, make([](auto& u) { u.opacity = 1; })},
      {TitleAnimationType::WordPop, 0, 0,
       make([](auto& u) { u.opacity = 0, u.scaleX = u.scaleY = 0.3; })},
      {TitleAnimationType::WordWave, 0, 0,
       make([](auto& u) { u.opacity = 0, u.offsetY = 0.085, u.scaleX = u.scaleY = 0.86; })},
      {TitleAnimationType::WordTumble, 0, 1, make([](auto& u) {
         u.opacity = 0, u.rotation = -150, u.offsetY = -0.09, u.scaleX = u.scaleY = 0.45;
       })},
      {TitleAnimationType::SkewSlide, 0, 0, make([](auto& u) {
         u.opacity = 0, u.offsetX = -0.14, u.skewX = 34, u.scaleX = u.scaleY = 0.92;
       })},
      {TitleAnimationType::SkewSlide, 0, 1, make([](auto& u) {
         u.opacity = 0, u.offsetX = 0.14, u.skewX = -34, u.scaleX = u.scaleY = 0.92;
       })},
      {TitleAnimationType::ShearSnap, 0, 0, make([](auto& u) {
         u.opacity = 0, u.skewX = 30, u.skewY = -8, u.scaleX = 1.1, u.scaleY = 0.94;
       })},
      {TitleAnimationType::ShearSnap, 0.3, 1, make([](auto& u) {
         u.opacity = 1, u.skewX = -22.5, u.skewY = 6, u.scaleX = 1.075, u.scaleY = 0.955;
       })},
      {TitleAnimationType::JellyMorph, 0, 0,
       make([](auto& u) { u.opacity = 0, u.scaleX = u.scaleY = 0.62; })},
      {TitleAnimationType::CuteHop, 0, 0,
       make([](auto& u) { u.opacity = 0, u.scaleX = 1.16, u.scaleY = 0.84; })},
      {TitleAnimationType::CuteHop, 0.25, 0,
       make([](auto& u) { u.opacity = 0.875, u.offsetY = -0.05625, u.scaleX = 1, u.scaleY = 1; })},
      {TitleAnimationType::Heartbeat, 0, 0,
       make([](auto& u) { u.opacity = 0, u.scaleX = u.scaleY = 0.8; })},
      {TitleAnimationType::Heartbeat, 0.125, 0, make([](auto& u) {
         const double e = 0.875, f = 1 - e * e * e;
         u.opacity = 0.4375, u.scaleX = u.scaleY = 0.8 + 0.2 * f + 0.16 * e;
       })},
      {TitleAnimationType::RainbowMorph, 0, 2, make([](auto& u) {
         u.opacity = 0, u.colorMix = 1, u.color = HsvColor(0.22, 0.62, 1),
         u.scaleX = u.scaleY = 0.7;
       })},
      {TitleAnimationType::CandyPop, 0, 7, make([](auto& u) {
         u.opacity = 0, u.colorMix = 1, u.color = ColorFromArgb(0xFFFFC24B), u.rotation = -9,
         u.scaleX = u.scaleY = 0.24;
       })},
      {TitleAnimationType::ConfettiToss, 0, 0, make([](auto& u) {
         u.opacity = 0, u.offsetX = 0.06701310195981537, u.offsetY = 0.14945881859834997,
         u.rotation = -110.67112917895429, u.colorMix = 1, u.scaleX = u.scaleY = 0.35,
         u.color = ColorFromArgb(0xFF6FE3C4);
       })},
      {TitleAnimationType::ConfettiToss, 0, 1, make([](auto& u) {
         u.opacity = 0, u.offsetX = -0.010605538590245767, u.offsetY = -0.17001611099334335,
         u.rotation = -38.44799565151334, u.colorMix = 1, u.scaleX = u.scaleY = 0.35,
         u.color = ColorFromArgb(0xFFFFC24B);
       })},
      {TitleAnimationType::NeonPulse, 0, 0, make([](auto& u) {
         u.opacity = 0, u.colorMix = 1, u.color = HsvColor(0.52, 0.55, 1),
         u.scaleX = u.scaleY = 0.94;
       })},
      {TitleAnimationType::NeonPulse, 0.5, 0, make([](auto& u) {
         // sin(4.5 pi) > 0: the light is on.
         u.opacity = 1, u.colorMix = 0.5, u.color = HsvColor(0.52, 0.55, 1),
         u.scaleX = u.scaleY = 0.94 + 0.06 * 0.875;
       })},
      {TitleAnimationType::NeonPulse, 0.2, 0, make([](auto& u) {
         // sin(1.8 pi) < 0: the light dims to 0.34.
         u.opacity = (1 - 0.66 * 0.8) * 0.7, u.colorMix = 0.8,
         u.color = HsvColor(0.52 + 0.1 * std::sin(0.4 * 3.141592653589793), 0.55, 1),
         u.scaleX = u.scaleY = 0.94 + 0.06 * (1 - 0.512);
       })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << static_cast<int>(c.preset) << " at " << c.x << " unit " << c.index);
    const TitleUnitTransform u = PresetUnitTransform(c.preset, c.x, c.index);
    EXPECT_NEAR(u.offsetX, c.expected.offsetX, 1e-9);
    EXPECT_NEAR(u.offsetY, c.expected.offsetY, 1e-9);
    EXPECT_NEAR(u.scaleX, c.expected.scaleX, 1e-9);
    EXPECT_NEAR(u.scaleY, c.expected.scaleY, 1e-9);
    EXPECT_NEAR(u.rotation, c.expected.rotation, 1e-9);
    EXPECT_NEAR(u.skewX, c.expected.skewX, 1e-9);
    EXPECT_NEAR(u.skewY, c.expected.skewY, 1e-9);
    EXPECT_NEAR(u.opacity, c.expected.opacity, 1e-9);
    EXPECT_NEAR(u.colorMix, c.expected.colorMix, 1e-9);
    ExpectColorNear(u.color, c.expected.color);
  }
}

TEST(TitleUnitPresetsTest, PaletteFollowsReadingOrder) {
  const uint32_t palette[6] = {0xFFFF6FA5, 0xFFFFC24B, 0xFF6FE3C4,
                               0xFF8FB8FF, 0xFFC79BFF, 0xFFFF9A76};
  for (size_t i = 0; i < 12; ++i) {
    EXPECT_EQ(PresetUnitTransform(TitleAnimationType::CandyPop, 0.5, i).color,
              ColorFromArgb(palette[i % 6]));
    EXPECT_EQ(PresetUnitTransform(TitleAnimationType::ConfettiToss, 0.5, i).color,
              ColorFromArgb(palette[(5 * i + 2) % 6]));
  }
  const size_t huge = std::numeric_limits<size_t>::max();
  EXPECT_EQ(PresetUnitTransform(TitleAnimationType::ConfettiToss, 0, huge).color,
            ColorFromArgb(palette[(5 * (huge % 6) + 2) % 6]));
}

// A progress that is not finite (or too large to have a fraction) never reaches a conversion to
// an integer (UBSan would stop the test) and still gives a colour that can be drawn: white for
// the untinted presets, the palette colour of the unit, or the hue the wheel starts from.
TEST(TitleUnitPresetsTest, NonFiniteProgressStaysDefined) {
  const double values[] = {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(),
                           -std::numeric_limits<double>::infinity(), 1e300};
  for (int32_t preset = 0; preset <= 18; ++preset) {
    const auto type = static_cast<TitleAnimationType>(preset);
    for (double x : values) {
      SCOPED_TRACE(testing::Message() << preset << " at " << x);
      const crl::Color color = PresetUnitTransform(type, x, 3).color;
      for (float channel : {color.r, color.g, color.b}) {
        EXPECT_GE(channel, 0);
        EXPECT_LE(channel, 1);
      }
      EXPECT_EQ(color.a, 1);
      switch (type) {
        case TitleAnimationType::CandyPop:
        case TitleAnimationType::ConfettiToss:
          EXPECT_EQ(color, PresetUnitTransform(type, 0.5, 3).color);
          break;
        case TitleAnimationType::RainbowMorph:
        case TitleAnimationType::NeonPulse:
          break;
        default:
          EXPECT_EQ(color, (crl::Color{1, 1, 1, 1}));
      }
    }
  }
  // The hue 0.11 i + 0.55 x is NaN: the wheel starts at red.
  EXPECT_EQ(PresetUnitTransform(TitleAnimationType::RainbowMorph,
                                std::numeric_limits<double>::quiet_NaN(), 3)
                .color,
            HsvColor(0, 0.62, 1));
}

}  // namespace
}  // namespace rhv::project
