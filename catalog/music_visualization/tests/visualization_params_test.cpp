#include "catalog/music_visualization/visualization_params.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalog/effects/make_effect.h"
#include "catalog/music_visualization/visualization_styles.h"

namespace rhv::project {
namespace {

enum class K { N, C, T, G };

struct Row {
  std::u16string_view name;
  K kind;
  double value;
  double minimum;
  double maximum;
  double step;
  std::u16string_view unit;
  bool percent;
  bool frequency;
  std::size_t labels;
  std::uint64_t mask;
};

const Row kRows[] = {
    {u"Style", K::C, 0, 0, 70, 1, u"", false, false, 71, 0},
    {u"Intensity", K::N, 100, 0, 200, 0.5, u"", true, false, 0, 0},
    {u"Amplitude", K::N, 100, 0, 200, 0.5, u"", true, false, 0, 0},
    {u"Speed", K::N, 100, 0, 300, 0.5, u"", true, false, 0, 0},
    {u"Reaction", K::N, 100, 0, 200, 0.5, u"", true, false, 0, 0},
    {u"Beat Falloff", K::N, 142.85714285714286, 20, 2000, 1, u"ms", false, false, 0, 0},
    {u"Beat Cooldown", K::N, 0, 0, 2000, 1, u"ms", false, false, 0, 0},
    {u"Frequency Blend", K::N, 0, 0, 100, 0.5, u"", true, false, 0, 0},
    {u"Onset Amount", K::N, 0, 0, 100, 0.5, u"", true, false, 0, 0},
    {u"Sensitivity", K::N, 100, 0, 400, 0.5, u"", true, false, 0, 0},
    {u"Attack", K::N, 20, 0, 500, 0.5, u"ms", false, false, 0, 0},
    {u"Release", K::N, 250, 0, 2000, 1, u"ms", false, false, 0, 0},
    {u"Time Smoothing", K::N, 0, 0, 1000, 1, u"ms", false, false, 0, 0x100000000},
    {u"Smoothing", K::N, 25, 0, 100, 0.4, u"", true, false, 0, 0x87fffa01000000eb},
    {u"Bands", K::N, 48, 4, 128, 0.3, u"", false, false, 0, 0x87fffa01000000eb},
    {u"Low Frequency", K::N, 40, 20, 2000, 0.5, u"Hz", false, true, 0, 0x87fffa01000000eb},
    {u"High Frequency", K::N, 16000, 200, 20000, 4, u"Hz", false, true, 0, 0x87fffa01000000eb},
    {u"Mirror", K::C, 0, 0, 3, 1, u"", false, false, 4, 0x3},
    {u"Channels", K::C, 0, 0, 1, 1, u"", false, false, 2, 0x10000000b},
    {u"Fill", K::N, 70, 10, 100, 0.4, u"", true, false, 0, 0x100000049},
    {u"Round Caps", K::T, 1, 0, 1, 0.01, u"", false, false, 0, 0x1},
    {u"Peak Hold", K::T, 0, 0, 1, 0.01, u"", false, false, 0, 0x9},
    {u"Peak Fall", K::N, 800, 100, 3000, 2, u"ms", false, false, 0, 0x9},
    {u"Inner Radius", K::N, 35, 0, 90, 0.4, u"", true, false, 0, 0x8},
    {u"Window", K::N, 4, 0.5, 30, 0.02, u"s", false, false, 0, 0x4},
    {u"Playhead", K::N, 50, 0, 100, 0.4, u"", true, false, 0, 0x4},
    {u"Depth", K::N, 32, 4, 128, 0.3, u"", false, false, 0, 0x60},
    {u"Perspective", K::N, 60, 0, 100, 0.4, u"", true, false, 0, 0x20},
    {u"Size", K::N, 40, 10, 100, 0.4, u"", true, false, 0, 0x90},
    {u"Rings", K::T, 1, 0, 1, 0.01, u"", false, false, 0, 0x10},
    {u"Shape", K::C, 0, 0, 1, 1, u"", false, false, 2, 0x100000000},
    {u"Edge", K::C, 0, 0, 3, 1, u"", false, false, 4, 0x100000000},
    {u"Align", K::C, 0, 0, 2, 1, u"", false, false, 3, 0x100000000},
    {u"Length", K::N, 55, 10, 100, 0.4, u"", true, false, 0, 0x100000000},
    {u"Fade", K::N, 40, 0, 100, 0.4, u"", true, false, 0, 0x100000000},
    {u"Height", K::N, 10, 2, 60, 0.3, u"", true, false, 0, 0x100000000},
    {u"Blur", K::N, 60, 0, 100, 0.4, u"", true, false, 0, 0x100000000},
    {u"Baseline", K::N, 8, 0, 50, 0.3, u"", true, false, 0, 0x100000000},
    {u"Ambient", K::N, 25, 0, 100, 0.4, u"", true, false, 0, 0x100000000},
    {u"Sway", K::N, 15, 0, 100, 0.4, u"", true, false, 0, 0x100000000},
    {u"Symmetric", K::T, 0, 0, 1, 0.01, u"", false, false, 0, 0x100000000},
    {u"Color", K::G, 0, 0, 1, 0.01, u"", false, false, 0, 0},
    {u"Color Along", K::C, 0, 0, 2, 1, u"", false, false, 3, 0x1ffffffff},
    {u"Glow", K::N, 30, 0, 100, 0.4, u"", true, false, 0, 0x1ffffffff},
    {u"Beat Response", K::C, 1, 0, 3, 1, u"", false, false, 4, 0},
    {u"Beat Amount", K::N, 40, 0, 100, 0.4, u"", true, false, 0, 0},
    {u"Offset", K::N, 0, -2000, 2000, 1, u"ms", false, false, 0, 0},
};

TEST(VisualizationParamsTest, DefinitionsMatchTheTable) {
  const std::vector<EffectParam> params = VisualizationParameterDefinitions();
  const auto specs = VisualizationParameterSpecs();
  ASSERT_EQ(params.size(), kVisualizationParamCount);
  ASSERT_EQ(std::size(kRows), kVisualizationParamCount);
  ASSERT_EQ(specs.size(), kVisualizationParamCount);
  std::set<std::u16string_view> names;
  for (std::size_t i = 0; i < params.size(); ++i) {
    const Row& row = kRows[i];
    const EffectParam& param = params[i];
    SCOPED_TRACE(std::string(row.name.begin(), row.name.end()));
    EXPECT_EQ(param.name, row.name);
    EXPECT_TRUE(names.insert(row.name).second);
    EXPECT_EQ(specs[i].name, row.name);
    EXPECT_EQ(specs[i].appliesToChoiceMask, row.mask);
    EXPECT_EQ(VisualizationParamStyleMask(row.name), row.mask);
    EXPECT_EQ((specs[i].flags & kParamLogarithmic) != 0, row.frequency);
    EXPECT_EQ((specs[i].flags & kParamGating) != 0, i == 0);
    EXPECT_TRUE(param.value.keys.empty());
    EXPECT_EQ(param.options.size(), row.labels);
    if (row.kind == K::G) {
      EXPECT_EQ(param.kind, EffectParamKind::Gradient);
      continue;
    }
    EXPECT_EQ(param.kind, row.kind == K::C ? EffectParamKind::Choice : EffectParamKind::Number);
    EXPECT_EQ(param.toggle, row.kind == K::T);
    EXPECT_DOUBLE_EQ(param.defaultValue, row.value);
    EXPECT_DOUBLE_EQ(param.value.constant, row.value);
    EXPECT_EQ(param.minimum, row.minimum);
    EXPECT_EQ(param.maximum, row.maximum);
    EXPECT_EQ(param.step, row.step);
    EXPECT_EQ(param.unit, row.unit);
    EXPECT_EQ(param.percent, row.percent);
    EXPECT_GE(param.defaultValue, param.minimum);
    EXPECT_LE(param.defaultValue, param.maximum);
    if (row.kind == K::C) {
      EXPECT_EQ(param.maximum, static_cast<double>(row.labels - 1));
    }
  }
  for (std::size_t s = 0; s < 71; ++s)
    EXPECT_EQ(params[0].options[s], VisualizationStyleName(static_cast<int>(s)));
  EXPECT_EQ(VisualizationParamStyleMask(u"Nothing"), 0u);
}

TEST(VisualizationParamsTest, LabelsAreTheTableTexts) {
  const std::vector<EffectParam> params = VisualizationParameterDefinitions();
  auto labels = [&](std::u16string_view name) {
    for (const EffectParam& p : params) {
      if (p.name == name) return p.options;
    }
    return std::vector<std::u16string>{};
  };
  using L = std::vector<std::u16string>;
  EXPECT_EQ(labels(u"Mirror"), (L{u"None", u"Horizontal", u"Vertical", u"Both"}));
  EXPECT_EQ(labels(u"Channels"), (L{u"Mono", u"Left and Right"}));
  EXPECT_EQ(labels(u"Shape"), (L{u"Wave", u"Bars"}));
  EXPECT_EQ(labels(u"Edge"), (L{u"Bottom", u"Top", u"Left", u"Right"}));
  EXPECT_EQ(labels(u"Align"), (L{u"Start", u"Center", u"End"}));
  EXPECT_EQ(labels(u"Color Along"), (L{u"Height", u"Frequency", u"Time"}));
  EXPECT_EQ(labels(u"Beat Response"), (L{u"None", u"Pulse", u"Flash", u"Punch"}));
}

std::set<int> StylesOf(std::uint64_t mask) {
  std::set<int> styles;
  for (int s = 0; s < kVisualizationStyleCount; ++s) {
    if ((mask & VisualizationStyleBit(s)) != 0) styles.insert(s);
  }
  return styles;
}

TEST(VisualizationParamsTest, MasksNameTheStylesTheyDescribe) {
  using S = std::set<int>;
  EXPECT_EQ(StylesOf(0x3), (S{0, 1}));
  EXPECT_EQ(StylesOf(0x9), (S{0, 3}));
  EXPECT_EQ(StylesOf(0x8), (S{3}));
  EXPECT_EQ(StylesOf(0x4), (S{2}));
  EXPECT_EQ(StylesOf(0x60), (S{5, 6}));
  EXPECT_EQ(StylesOf(0x20), (S{5}));
  EXPECT_EQ(StylesOf(0x90), (S{4, 7}));
  EXPECT_EQ(StylesOf(0x10), (S{4}));
  EXPECT_EQ(StylesOf(0x1), (S{0}));
  EXPECT_EQ(StylesOf(0x10000000b), (S{0, 1, 3, 32}));
  EXPECT_EQ(StylesOf(0x100000049), (S{0, 3, 6, 32}));
  EXPECT_EQ(StylesOf(0x100000000), (S{32}));
  S upToEdge;
  for (int s = 0; s <= 32; ++s)
    upToEdge.insert(s);
  EXPECT_EQ(StylesOf(0x1ffffffff), upToEdge);
  S analysis{0, 1, 3, 5, 6, 7, 32, 41};
  for (int s = 43; s <= 70; ++s)
    analysis.insert(s);
  EXPECT_EQ(StylesOf(0x87fffa01000000eb), analysis);
}

void ExpectStop(const GradientColorStop& stop, std::uint64_t id, double offset, double r, double g,
                double b) {
  EXPECT_EQ(stop.id, id);
  EXPECT_EQ(stop.offset, Curve(offset));
  EXPECT_EQ(stop.red, Curve(r));
  EXPECT_EQ(stop.green, Curve(g));
  EXPECT_EQ(stop.blue, Curve(b));
  EXPECT_EQ(stop.midpoint, Curve(50.0));
}

TEST(VisualizationParamsTest, DefaultGradient) {
  const Gradient gradient = DefaultVisualizationGradient();
  EXPECT_EQ(gradient.shape, Gradient{}.shape);
  EXPECT_EQ(gradient.space, Gradient{}.space);
  ASSERT_EQ(gradient.colorStops.size(), 4u);
  ExpectStop(gradient.colorStops[0], 1, 0, 0.18, 0.32, 0.86);
  ExpectStop(gradient.colorStops[1], 2, 45, 0.58, 0.38, 0.94);
  ExpectStop(gradient.colorStops[2], 3, 80, 0.22, 0.84, 0.96);
  ExpectStop(gradient.colorStops[3], 4, 100, 0.77, 0.96, 1.0);
  ASSERT_EQ(gradient.opacityStops.size(), 2u);
  EXPECT_EQ(gradient.opacityStops[0].id, 5u);
  EXPECT_EQ(gradient.opacityStops[0].offset, Curve(0.0));
  EXPECT_EQ(gradient.opacityStops[1].id, 6u);
  EXPECT_EQ(gradient.opacityStops[1].offset, Curve(100.0));
  for (const GradientOpacityStop& stop : gradient.opacityStops) {
    EXPECT_EQ(stop.alpha, Curve(100.0));
    EXPECT_EQ(stop.midpoint, Curve(50.0));
  }
  const std::vector<EffectParam> params = VisualizationParameterDefinitions();
  EXPECT_EQ(params[41].gradient.colorStops.size(), 4u);
  EXPECT_EQ(params[41].gradient.StopIds(), gradient.StopIds());
}

TEST(VisualizationParamsTest, EdgeGradient) {
  const Gradient gradient = EdgeVisualizationGradient();
  ASSERT_EQ(gradient.colorStops.size(), 4u);
  ExpectStop(gradient.colorStops[0], 1, 0, 0.98, 0.42, 0.62);
  ExpectStop(gradient.colorStops[1], 2, 45, 0.96, 0.52, 0.70);
  ExpectStop(gradient.colorStops[2], 3, 80, 0.90, 0.62, 0.86);
  ExpectStop(gradient.colorStops[3], 4, 100, 0.80, 0.72, 0.98);
  ASSERT_EQ(gradient.opacityStops.size(), 2u);
  EXPECT_EQ(gradient.opacityStops[0].alpha, Curve(100.0));
  EXPECT_EQ(gradient.opacityStops[1].alpha, Curve(35.0));
}

TEST(VisualizationParamsTest, RegisteredDefaultsFeedMakeEffect) {
  EXPECT_TRUE(RegisterMusicVisualizationDefaults());
  EXPECT_TRUE(RegisterMusicVisualizationDefaults());
  const Effect effect = MakeEffect(kMusicVisualizationEffectType, 9);
  ASSERT_EQ(effect.params.size(), kVisualizationParamCount);
  EXPECT_EQ(effect.params[0].name, u"Style");
  EXPECT_EQ(effect.params[46].name, u"Offset");
}

TEST(VisualizationParamsTest, SetEffectParamConstantDropsKeys) {
  Effect effect;
  effect.params = VisualizationParameterDefinitions();
  effect.params[1].value.SetKeyValue(10, 50.0, Interpolation::Linear);
  EXPECT_TRUE(SetEffectParamConstant(effect, u"Intensity", 80.0));
  EXPECT_TRUE(effect.params[1].value.keys.empty());
  EXPECT_EQ(effect.params[1].value.constant, 80.0);
  const std::vector<EffectParam> before = effect.params;
  EXPECT_FALSE(SetEffectParamConstant(effect, u"Missing", 1.0));
  EXPECT_EQ(effect.params.size(), before.size());
}

}  // namespace
}  // namespace rhv::project
