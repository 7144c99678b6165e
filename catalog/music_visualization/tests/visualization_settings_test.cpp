#include "catalog/music_visualization/visualization_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "catalog/music_visualization/visualization_params.h"

namespace rhv::project {
namespace {

using Field = double (*)(const VisualizationSettings&);

struct FieldRow {
  std::u16string_view param;
  Field field;
  double initial;
};

#define RHV_FIELD(member) \
  [](const VisualizationSettings& s) { return static_cast<double>(s.member); }

// Every field with the parameter it comes from and its initial value.
const FieldRow kFields[] = {
    {u"Style", RHV_FIELD(style), 0},
    {u"Intensity", RHV_FIELD(intensity), 1},
    {u"Amplitude", RHV_FIELD(amplitude), 1},
    {u"Speed", RHV_FIELD(speed), 1},
    {u"Reaction", RHV_FIELD(reaction), 1},
    {u"Beat Falloff", RHV_FIELD(beatFalloff), 1.0 / 7.0},
    {u"Frequency Blend", RHV_FIELD(frequencyBlend), 0},
    {u"Beat Cooldown", RHV_FIELD(beatCooldown), 0},
    {u"Onset Amount", RHV_FIELD(onsetAmount), 0},
    {u"Sensitivity", RHV_FIELD(sensitivity), 1},
    {u"Attack", RHV_FIELD(attack), 0.02},
    {u"Release", RHV_FIELD(release), 0.25},
    {u"Time Smoothing", RHV_FIELD(timeSmoothing), 0},
    {u"Smoothing", RHV_FIELD(smoothing), 0.25},
    {u"Bands", RHV_FIELD(bands), 48},
    {u"Low Frequency", RHV_FIELD(lowFrequency), 40},
    {u"High Frequency", RHV_FIELD(highFrequency), 16000},
    {u"Mirror", RHV_FIELD(mirror), 0},
    {u"Channels", RHV_FIELD(channels), 0},
    {u"Fill", RHV_FIELD(fill), 0.7},
    {u"Round Caps", RHV_FIELD(roundCaps), 1},
    {u"Peak Hold", RHV_FIELD(peakHold), 0},
    {u"Peak Fall", RHV_FIELD(peakFall), 0.8},
    {u"Inner Radius", RHV_FIELD(innerRadius), 0.35},
    {u"Window", RHV_FIELD(window), 4},
    {u"Playhead", RHV_FIELD(playhead), 0.5},
    {u"Depth", RHV_FIELD(depth), 32},
    {u"Perspective", RHV_FIELD(perspective), 0.6},
    {u"Size", RHV_FIELD(size), 0.4},
    {u"Rings", RHV_FIELD(rings), 1},
    {u"Color Along", RHV_FIELD(colorAlong), 0},
    {u"Glow", RHV_FIELD(glow), 0.3},
    {u"Beat Response", RHV_FIELD(beatResponse), 1},
    {u"Beat Amount", RHV_FIELD(beatAmount), 0.4},
    {u"Offset", RHV_FIELD(offset), 0},
    {u"Shape", RHV_FIELD(shape), 0},
    {u"Edge", RHV_FIELD(edge), 0},
    {u"Align", RHV_FIELD(align), 0},
    {u"Length", RHV_FIELD(length), 0.55},
    {u"Fade", RHV_FIELD(fade), 0.4},
    {u"Height", RHV_FIELD(height), 0.1},
    {u"Blur", RHV_FIELD(blur), 0.6},
    {u"Baseline", RHV_FIELD(baseline), 0.08},
    {u"Ambient", RHV_FIELD(ambient), 0.25},
    {u"Sway", RHV_FIELD(sway), 0.15},
    {u"Symmetric", RHV_FIELD(symmetric), 0},
};

#undef RHV_FIELD

Effect VisualizationSettingsFreshEffect() {
  Effect effect;
  effect.type = kMusicVisualizationEffectType;
  effect.params = VisualizationParameterDefinitions();
  return effect;
}

void Set(Effect& effect, std::u16string_view name, double value) {
  ASSERT_TRUE(SetEffectParamConstant(effect, name, value));
}

void ExpectInitial(const VisualizationSettings& s) {
  for (const FieldRow& row : kFields) {
    EXPECT_DOUBLE_EQ(row.field(s), row.initial) << std::string(row.param.begin(), row.param.end());
  }
}

TEST(VisualizationSettingsTest, InitialRecordDefaultsAndMissingAllAgree) {
  ExpectInitial(VisualizationSettings{});
  ExpectInitial(ResolveVisualizationSettings(VisualizationSettingsFreshEffect(), 0));
  Effect empty;
  empty.type = kMusicVisualizationEffectType;
  ExpectInitial(ResolveVisualizationSettings(empty, 0));
  // Every parameter that feeds the record is one of the definitions.
  const Effect fresh = VisualizationSettingsFreshEffect();
  for (const FieldRow& row : kFields)
    EXPECT_NE(fresh.FindParam(row.param), nullptr);
}

TEST(VisualizationSettingsTest, OtherEffectTypesGiveTheInitialRecord) {
  Effect effect = VisualizationSettingsFreshEffect();
  effect.type = EffectType{41};
  Set(effect, u"Style", 5);
  ExpectInitial(ResolveVisualizationSettings(effect, 0));
}

struct Case {
  std::u16string_view param;
  double value;
  std::u16string_view field;
  double expected;
};

constexpr double kNan = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

const Case kCases[] = {
    {u"Style", 70.6, u"Style", 0},
    {u"Style", -0.6, u"Style", 0},
    {u"Style", 69.5, u"Style", 70},
    {u"Style", 32.4, u"Style", 32},
    {u"Style", kNan, u"Style", 0},
    {u"Style", 1e300, u"Style", 0},
    {u"Style", -kInf, u"Style", 0},
    {u"Window", 0.2, u"Window", 0.5},
    {u"Window", 99, u"Window", 30},
    {u"Bands", 3, u"Bands", 4},
    {u"Bands", 128.4, u"Bands", 128},
    {u"Bands", 47.5, u"Bands", 48},
    {u"Bands", kNan, u"Bands", 4},
    {u"Depth", 1000, u"Depth", 128},
    {u"Height", 1, u"Height", 0.02},
    {u"Speed", kNan, u"Speed", 0},
    {u"Speed", 250, u"Speed", 2.5},
    {u"Beat Falloff", kNan, u"Beat Falloff", 0.02},
    {u"Beat Falloff", 500, u"Beat Falloff", 0.5},
    {u"Offset", -3000, u"Offset", -2},
    {u"Offset", 250, u"Offset", 0.25},
    {u"Beat Response", 7, u"Beat Response", 1},
    {u"Beat Response", 0, u"Beat Response", 0},
    {u"Mirror", 3.4, u"Mirror", 3},
    {u"Mirror", 3.5, u"Mirror", 0},
    {u"Round Caps", 0.49, u"Round Caps", 0},
    {u"Peak Hold", 0.5, u"Peak Hold", 1},
    {u"Symmetric", kNan, u"Symmetric", 0},
    {u"Sensitivity", 400, u"Sensitivity", 4},
    {u"Attack", 600, u"Attack", 0.5},
    {u"Time Smoothing", 120, u"Time Smoothing", 0.12},
    {u"Low Frequency", 10, u"Low Frequency", 20},
    {u"High Frequency", 100, u"High Frequency", 200},
};

TEST(VisualizationSettingsTest, RulesPerParameter) {
  for (const Case& c : kCases) {
    Effect effect = VisualizationSettingsFreshEffect();
    Set(effect, c.param, c.value);
    const VisualizationSettings s = ResolveVisualizationSettings(effect, 0);
    bool found = false;
    for (const FieldRow& row : kFields) {
      if (row.param != c.field) continue;
      found = true;
      EXPECT_DOUBLE_EQ(row.field(s), c.expected)
          << std::string(c.param.begin(), c.param.end()) << " = " << c.value;
    }
    EXPECT_TRUE(found);
  }
}

TEST(VisualizationSettingsTest, HighFrequencyStaysAboveLowFrequency) {
  // The low end is limited to 2000 Hz before the two are compared, so 19000 cannot push the
  // high end to 19950.
  Effect effect = VisualizationSettingsFreshEffect();
  Set(effect, u"Low Frequency", 19000);
  Set(effect, u"High Frequency", 16000);
  VisualizationSettings s = ResolveVisualizationSettings(effect, 0);
  EXPECT_DOUBLE_EQ(s.lowFrequency, 2000);
  EXPECT_DOUBLE_EQ(s.highFrequency, 16000);

  Set(effect, u"Low Frequency", 1900);
  Set(effect, u"High Frequency", 1000);
  s = ResolveVisualizationSettings(effect, 0);
  EXPECT_DOUBLE_EQ(s.lowFrequency, 1900);
  EXPECT_DOUBLE_EQ(s.highFrequency, 1995);
}

TEST(VisualizationSettingsTest, ValuesAreReadAtTheTick) {
  Effect effect = VisualizationSettingsFreshEffect();
  EffectParam* intensity = effect.FindParam(u"Intensity");
  intensity->value.SetKeyValue(0, 0.0, Interpolation::Linear);
  intensity->value.SetKeyValue(100, 200.0, Interpolation::Linear);
  EXPECT_DOUBLE_EQ(ResolveVisualizationSettings(effect, 50).intensity, 1.0);
  EXPECT_DOUBLE_EQ(ResolveVisualizationSettings(effect, 100).intensity, 2.0);
}

TEST(VisualizationSettingsTest, HistoryDepthAndStereo) {
  VisualizationSettings s;
  s.depth = 64;
  for (int style : {5, 6}) {
    s.style = style;
    EXPECT_EQ(s.HistoryDepth(), 64);
  }
  for (int style : {0, 4, 7, 32}) {
    s.style = style;
    EXPECT_EQ(s.HistoryDepth(), 0);
  }

  struct StereoCase {
    int style;
    int channels;
    bool symmetric;
    bool stereo;
  };
  const StereoCase kStereo[] = {
      {0, 1, false, true},   {1, 1, false, true},  {3, 1, false, true},
      {2, 1, false, false},  {0, 0, false, false}, {32, 1, true, true},
      {32, 1, false, false}, {32, 0, true, false}, {6, 1, true, false},
  };
  for (const StereoCase& c : kStereo) {
    s.style = c.style;
    s.channels = c.channels;
    s.symmetric = c.symmetric;
    EXPECT_EQ(s.UsesStereoChannels(), c.stereo) << c.style;
  }
}

}  // namespace
}  // namespace rhv::project
