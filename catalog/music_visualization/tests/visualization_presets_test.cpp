#include "catalog/music_visualization/visualization_presets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "catalog/effects/effect_param_builders.h"
#include "catalog/effects/make_effect.h"
#include "catalog/gradients/ready_made_gradients.h"
#include "catalog/music_visualization/visualization_params.h"
#include "catalog/music_visualization/visualization_settings.h"

namespace rhv::project {
namespace {

GradientColorStop Grey(std::uint64_t id, double offset, double grey) {
  return MakeGradientColorStop(id, offset, grey, grey, grey);
}

// Stand-in backdrop defaults for types 126..142; 143 stays unregistered so that a backdrop
// without a gradient can be tried too.

std::vector<EffectParam> BackdropDefaults(EffectType type) {
  Gradient gradient = MakeBlackToWhiteGradient();
  if (type == EffectType{127}) {
    // Already uses id 6.
    gradient.colorStops = {Grey(1, 0, 0.1), Grey(6, 50, 0.5), Grey(7, 100, 0.9)};
    gradient.opacityStops.clear();
  } else if (type == EffectType{128}) {
    gradient.colorStops = {Grey(1, 0, 0.3)};
  }
  std::vector<EffectParam> params;
  params.push_back(MakePercentParam(u"Speed", 50));
  params.push_back(MakeGradientParam(u"Gradient", gradient));
  return params;
}

void RegisterBackdrops() {
  static const bool registered =
      RegisterEffectDefaults(EffectType{126}, EffectType{142}, &BackdropDefaults);
  ASSERT_TRUE(registered);
}

Effect FreshEffect(int style = 0) {
  Effect effect;
  effect.id = 3;
  effect.type = kMusicVisualizationEffectType;
  effect.params = VisualizationParameterDefinitions();
  SetEffectParamConstant(effect, u"Style", style);
  return effect;
}

const EffectParam& Param(const Effect& effect, std::u16string_view name) {
  const EffectParam* param = effect.FindParam(name);
  if (param == nullptr) {
    ADD_FAILURE() << "missing parameter";
    static const EffectParam none;
    return none;
  }
  return *param;
}

double Constant(const Effect& effect, std::u16string_view name) {
  return Param(effect, name).value.constant;
}

struct Rgb {
  double r, g, b;
};

struct PaletteCase {
  std::string_view id;
  std::u16string_view name;
  Rgb colors[4];
  std::vector<std::pair<std::u16string_view, double>> values;
};

const std::vector<std::pair<std::u16string_view, double>> kSetA{
    {u"Attack", 65},          {u"Release", 650},      {u"Smoothing", 65},
    {u"Frequency Blend", 55}, {u"Beat Falloff", 420}, {u"Reaction", 45},
    {u"Beat Amount", 20},     {u"Speed", 65},         {u"Glow", 20}};
const std::vector<std::pair<std::u16string_view, double>> kSetB{
    {u"Attack", 8},     {u"Release", 160},     {u"Beat Amount", 75}, {u"Beat Falloff", 180},
    {u"Reaction", 135}, {u"Onset Amount", 35}, {u"Glow", 55},        {u"Speed", 120}};

const PaletteCase kPalettes[] = {
    {"prism",
     u"Prism",
     {{0.18, 0.32, 0.86}, {0.58, 0.38, 0.94}, {0.22, 0.84, 0.96}, {0.77, 0.96, 1.0}},
     {}},
    {"blue_hour",
     u"Blue Hour",
     {{0.04, 0.09, 0.24}, {0.12, 0.28, 0.55}, {0.32, 0.58, 0.8}, {0.78, 0.88, 1.0}},
     kSetA},
    {"ember",
     u"Ember",
     {{0.25, 0.025, 0.08}, {0.78, 0.12, 0.09}, {1.0, 0.48, 0.12}, {1.0, 0.9, 0.57}},
     kSetB},
    {"tidal",
     u"Tidal",
     {{0.025, 0.16, 0.23}, {0.025, 0.43, 0.46}, {0.18, 0.78, 0.65}, {0.8, 1.0, 0.86}},
     kSetA},
    {"electric_orchid",
     u"Electric Orchid",
     {{0.18, 0.035, 0.42}, {0.62, 0.08, 0.76}, {1.0, 0.22, 0.6}, {0.55, 0.87, 1.0}},
     kSetB},
    {"silverline",
     u"Silverline",
     {{0.12, 0.15, 0.21}, {0.32, 0.39, 0.47}, {0.62, 0.72, 0.8}, {0.97, 0.99, 1.0}},
     kSetA},
    {"copper_current",
     u"Copper Current",
     {{0.025, 0.07, 0.1}, {0.08, 0.34, 0.38}, {0.82, 0.34, 0.13}, {1.0, 0.85, 0.56}},
     {{u"Attack", 24},
      {u"Release", 480},
      {u"Smoothing", 55},
      {u"Reaction", 85},
      {u"Beat Amount", 35},
      {u"Beat Falloff", 360},
      {u"Speed", 80},
      {u"Glow", 30}}},
    {"polar_light",
     u"Polar Light",
     {{0.015, 0.035, 0.12}, {0.09, 0.22, 0.48}, {0.18, 0.76, 0.72}, {0.83, 1.0, 0.92}},
     {{u"Attack", 90},
      {u"Release", 900},
      {u"Smoothing", 75},
      {u"Reaction", 55},
      {u"Beat Amount", 15},
      {u"Beat Falloff", 650},
      {u"Speed", 45},
      {u"Glow", 25}}},
    {"ultraviolet",
     u"Ultraviolet",
     {{0.025, 0.015, 0.1}, {0.27, 0.055, 0.58}, {0.76, 0.18, 0.79}, {0.96, 0.72, 1.0}},
     {{u"Attack", 12},
      {u"Release", 280},
      {u"Smoothing", 45},
      {u"Reaction", 110},
      {u"Beat Amount", 50},
      {u"Beat Falloff", 260},
      {u"Onset Amount", 20},
      {u"Speed", 95},
      {u"Glow", 40}}},
};

void ExpectColors(const Gradient& gradient, const Rgb (&colors)[4]) {
  ASSERT_GE(gradient.colorStops.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(gradient.colorStops[i].red, Curve(colors[i].r)) << i;
    EXPECT_EQ(gradient.colorStops[i].green, Curve(colors[i].g)) << i;
    EXPECT_EQ(gradient.colorStops[i].blue, Curve(colors[i].b)) << i;
  }
}

TEST(VisualizationPresetsTest, PaletteListMatchesTheTable) {
  const auto& palettes = VisualizationPalettes();
  ASSERT_EQ(palettes.size(), std::size(kPalettes));
  std::set<std::string> ids;
  for (std::size_t i = 0; i < palettes.size(); ++i) {
    EXPECT_EQ(palettes[i].first, kPalettes[i].id);
    EXPECT_EQ(palettes[i].second, kPalettes[i].name);
    EXPECT_TRUE(ids.insert(palettes[i].first).second);
  }
  EXPECT_EQ(&VisualizationPalettes(), &palettes);
}

TEST(VisualizationPresetsTest, EachPaletteWritesItsColoursAndValues) {
  const Effect defaults = FreshEffect();
  for (const PaletteCase& palette : kPalettes) {
    SCOPED_TRACE(std::string(palette.id));
    Effect effect = FreshEffect();
    ASSERT_TRUE(ApplyVisualizationPreset(effect, palette.id));
    ExpectColors(Param(effect, u"Color").gradient, palette.colors);
    for (const EffectParam& param : effect.params) {
      double expected = param.defaultValue;
      for (const auto& [name, value] : palette.values) {
        if (name == param.name) expected = value;
      }
      EXPECT_EQ(param.value, Curve(expected)) << std::string(param.name.begin(), param.name.end());
    }
    EXPECT_EQ(effect.params.size(), defaults.params.size());
  }
  // Prism is the definition's own gradient.
  Effect prism = FreshEffect();
  ASSERT_TRUE(ApplyVisualizationPreset(prism, "prism"));
  EXPECT_EQ(Param(prism, u"Color").gradient.colorStops.size(), 4u);
  EXPECT_EQ(Param(prism, u"Color").gradient.StopIds(), DefaultVisualizationGradient().StopIds());
}

TEST(VisualizationPresetsTest, ApplyingResetsEverythingButTheStyle) {
  Effect effect = FreshEffect();
  EffectParam& style = effect.params[0];
  style.value.SetKeyValue(0, 2.0, Interpolation::Hold);
  style.value.SetKeyValue(500, 4.0, Interpolation::Hold);
  const Curve styleBefore = style.value;
  effect.FindParam(u"Intensity")->value.SetKeyValue(10, 150.0, Interpolation::Linear);
  effect.FindParam(u"Attack")->value.SetKeyValue(10, 300.0, Interpolation::Linear);
  effect.FindParam(u"Fill")->maximum = 5.0;
  // A parameter the effect lost is added back at the end.
  effect.params.erase(effect.params.begin() + 2);  // Amplitude
  ASSERT_TRUE(ApplyVisualizationPreset(effect, "tidal"));
  EXPECT_EQ(effect.params[0].value, styleBefore);
  EXPECT_EQ(effect.params[0].value.keys.size(), 2u);
  EXPECT_EQ(Param(effect, u"Intensity").value, Curve(100.0));
  EXPECT_TRUE(Param(effect, u"Intensity").value.keys.empty());
  EXPECT_EQ(Param(effect, u"Attack").value, Curve(65.0));
  EXPECT_EQ(Param(effect, u"Fill").maximum, 100.0);
  EXPECT_EQ(effect.params.back().name, u"Amplitude");
  EXPECT_EQ(effect.params.size(), kVisualizationParamCount);
}

TEST(VisualizationPresetsTest, RefusedWithoutChange) {
  Effect effect = FreshEffect();
  effect.FindParam(u"Glow")->value.SetKeyValue(5, 12.0, Interpolation::Linear);
  const std::vector<EffectParam> before = effect.params;
  for (std::string_view id : {"Prism", "prism ", "", "sunset"}) {
    EXPECT_FALSE(ApplyVisualizationPreset(effect, id));
  }
  Effect other = effect;
  other.type = EffectType{39};
  EXPECT_FALSE(ApplyVisualizationPreset(other, "ember"));
  EXPECT_FALSE(SetVisualizationStyle(other, 32));
  EXPECT_FALSE(SetVisualizationStyle(effect, 5));
  EXPECT_FALSE(SetVisualizationStyle(effect, 0));
  EXPECT_FALSE(SetVisualizationStyle(effect, 52));
  EXPECT_FALSE(SetVisualizationStyle(effect, 71));
  EXPECT_FALSE(SetVisualizationStyle(effect, -1));
  ASSERT_EQ(effect.params.size(), before.size());
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(effect.params[i].value, before[i].value);
    EXPECT_EQ(effect.params[i].gradient.StopIds(), before[i].gradient.StopIds());
  }
  for (std::size_t i = 0; i < before.size(); ++i)
    EXPECT_EQ(other.params[i].value, before[i].value);
}

TEST(VisualizationPresetsTest, EdgeStyleInstallsItsGradientAndValues) {
  Effect effect = FreshEffect();
  ASSERT_TRUE(SetVisualizationStyle(effect, 32));
  const std::pair<std::u16string_view, double> kValues[] = {
      {u"Attack", 30},      {u"Release", 400},  {u"Time Smoothing", 120},
      {u"Smoothing", 45},   {u"Bands", 40},     {u"High Frequency", 10000},
      {u"Fill", 60},        {u"Glow", 35},      {u"Beat Response", 0},
      {u"Beat Amount", 25}, {u"Color Along", 1}};
  for (const auto& [name, value] : kValues)
    EXPECT_EQ(Constant(effect, name), value);
  EXPECT_EQ(Constant(effect, u"Style"), 0.0);
  const Gradient& color = Param(effect, u"Color").gradient;
  const Gradient edge = EdgeVisualizationGradient();
  ASSERT_EQ(color.colorStops.size(), edge.colorStops.size());
  for (std::size_t i = 0; i < edge.colorStops.size(); ++i)
    EXPECT_EQ(color.colorStops[i].red, edge.colorStops[i].red);
  EXPECT_EQ(color.opacityStops[1].alpha, Curve(35.0));

  // Parameters the effect lacks are not added.
  Effect sparse;
  sparse.type = kMusicVisualizationEffectType;
  sparse.params.push_back(MakePercentParam(u"Glow", 10));
  ASSERT_TRUE(SetVisualizationStyle(sparse, 32));
  EXPECT_EQ(sparse.params.size(), 1u);
  EXPECT_EQ(sparse.params[0].value, Curve(35.0));
}

TEST(VisualizationPresetsTest, BorrowingStyleTakesTheBackdropGradientWithASpreadStop) {
  RegisterBackdrops();
  Effect effect = FreshEffect(53);
  ASSERT_TRUE(SetVisualizationStyle(effect, 53));
  const Gradient& color = Param(effect, u"Color").gradient;
  const Gradient source = MakeBlackToWhiteGradient();
  ASSERT_EQ(color.colorStops.size(), 3u);
  EXPECT_EQ(color.colorStops[0].id, source.colorStops[0].id);
  EXPECT_EQ(color.colorStops[1].id, 6u);
  EXPECT_EQ(color.colorStops[1].offset, Curve(35.0));
  EXPECT_EQ(color.colorStops[1].red, source.colorStops[1].red);
  EXPECT_EQ(color.colorStops[2].id, source.colorStops[1].id);
  EXPECT_EQ(color.colorStops[2].offset, source.colorStops[1].offset);
  EXPECT_EQ(color.opacityStops.size(), source.opacityStops.size());
  EXPECT_EQ(Constant(effect, u"Speed"), 65.0);
  EXPECT_EQ(Constant(effect, u"Glow"), 0.0);
}

TEST(VisualizationPresetsTest, SpreadStopKeepsIdsUniqueAndNeedsTwoStops) {
  RegisterBackdrops();
  Effect taken = FreshEffect();
  ASSERT_TRUE(SetVisualizationStyle(taken, 54));  // type 127 already uses id 6
  const Gradient& color = Param(taken, u"Color").gradient;
  ASSERT_EQ(color.colorStops.size(), 4u);
  EXPECT_EQ(color.colorStops[1].id, 8u);
  const std::vector<std::uint64_t> ids = color.StopIds();
  EXPECT_EQ(std::set<std::uint64_t>(ids.begin(), ids.end()).size(), ids.size());

  Effect single = FreshEffect();
  ASSERT_TRUE(SetVisualizationStyle(single, 55));  // type 128 has one colour stop
  EXPECT_EQ(Param(single, u"Color").gradient.colorStops.size(), 1u);

  // No registered backdrop: the colour stays, the motion values still change.
  Effect unregistered = FreshEffect();
  ASSERT_TRUE(SetVisualizationStyle(unregistered, 70));
  EXPECT_EQ(Param(unregistered, u"Color").gradient.StopIds(),
            DefaultVisualizationGradient().StopIds());
  EXPECT_EQ(Constant(unregistered, u"Speed"), 65.0);
}

TEST(VisualizationPresetsTest, PalettesOnABorrowingStyle) {
  RegisterBackdrops();
  Effect prism = FreshEffect(60);
  ASSERT_TRUE(ApplyVisualizationPreset(prism, "prism"));
  const Gradient& borrowed = Param(prism, u"Color").gradient;
  ASSERT_EQ(borrowed.colorStops.size(), 3u);
  EXPECT_EQ(borrowed.colorStops[0].red, MakeBlackToWhiteGradient().colorStops[0].red);
  EXPECT_EQ(borrowed.colorStops[1].id, 6u);
  EXPECT_EQ(Constant(prism, u"Speed"), 65.0);
  EXPECT_EQ(Constant(prism, u"Style"), 60.0);

  Effect ember = FreshEffect(60);
  ASSERT_TRUE(ApplyVisualizationPreset(ember, "ember"));
  const Gradient& colored = Param(ember, u"Color").gradient;
  ASSERT_EQ(colored.colorStops.size(), 3u);
  EXPECT_EQ(colored.colorStops[1].id, 6u);
  EXPECT_EQ(colored.colorStops[0].red, Curve(0.25));
  EXPECT_EQ(colored.colorStops[1].green, Curve(0.12));
  EXPECT_EQ(colored.colorStops[2].blue, Curve(0.12));
  EXPECT_EQ(Constant(ember, u"Speed"), 120.0);
  EXPECT_EQ(Constant(ember, u"Glow"), 55.0);
}

TEST(VisualizationPresetsTest, PaletteOnTheEdgeStyleOverridesTheEdgeValues) {
  Effect effect = FreshEffect(32);
  ASSERT_TRUE(ApplyVisualizationPreset(effect, "blue_hour"));
  EXPECT_EQ(Constant(effect, u"Time Smoothing"), 120.0);  // from the edge style
  EXPECT_EQ(Constant(effect, u"Attack"), 65.0);           // from the palette
  EXPECT_EQ(Param(effect, u"Color").gradient.opacityStops[1].alpha, Curve(35.0));
  EXPECT_EQ(Param(effect, u"Color").gradient.colorStops[0].red, Curve(0.04));
}

}  // namespace
}  // namespace rhv::project
