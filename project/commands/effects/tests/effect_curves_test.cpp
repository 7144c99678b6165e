#include "project/commands/effects/effect_curves.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::Refuses;
using testing::TimelineProject;

constexpr std::uint64_t kEffectCurvesEffect = 900;
constexpr std::int64_t kStart = 200;  // the clip's first frame: key ticks count from here

// V1: `clip` at frame 200 with effect 900: "Amount" 0 to 100 (default 25) at 40; "Angle"
// keyed at frames 0 (hold, 10) and 50 (linear, 30) of the clip; "Gradient" with colour stop 3.
struct CurveProject : TimelineProject {
  std::uint64_t clip = 0;

  CurveProject() {
    clip = Place(videoTrackId, ClipKind::Video, kStart, 100);
    Modify(clip, [](Clip& c) {
      Effect effect;
      effect.id = kEffectCurvesEffect;
      EffectParam amount;
      amount.name = u"Amount";
      amount.value = Curve(40.0);
      amount.maximum = 100.0;
      amount.defaultValue = 25.0;
      EffectParam angle;
      angle.name = u"Angle";
      angle.minimum = -360.0;
      angle.maximum = 360.0;
      angle.value.SetKeyValue(0, 10.0, Interpolation::Hold);
      angle.value.SetKeyValue(Frames(50), 30.0, Interpolation::Linear);
      EffectParam gradient;
      gradient.name = u"Gradient";
      gradient.kind = EffectParamKind::Gradient;
      GradientColorStop stop;
      stop.id = 3;
      gradient.gradient.colorStops.push_back(stop);
      effect.params = {amount, angle, gradient};
      c.effects.push_back(effect);
    });
    project.AdoptId(kEffectCurvesEffect);
  }

  const Curve& Param(std::size_t index) const {
    return FindClip(clip)->effects[0].params[index].value;
  }
  // (tick, value, interpolation) of each key.
  std::vector<std::tuple<std::int64_t, double, Interpolation>> Keys(std::size_t index) const {
    std::vector<std::tuple<std::int64_t, double, Interpolation>> keys;
    for (const CurveKey& key : Param(index).keys)
      keys.emplace_back(key.time, key.value, key.interpolation);
    return keys;
  }
};

using EffectCurvesKeys = std::vector<std::tuple<std::int64_t, double, Interpolation>>;
const auto kAngle = [](const auto& d) { return std::pair{d.Keys(1), d.Param(1).constant}; };

// A sequence time the given frames into the clip.
std::int64_t At(std::int64_t clipFrame) {
  return Frames(kStart + clipFrame);
}

Curve Keyed(std::vector<std::pair<std::int64_t, double>> keys) {
  Curve curve;
  for (const auto& [tick, value] : keys)
    curve.SetKeyValue(tick, value, Interpolation::Linear);
  return curve;
}

const EditCase<CurveProject> kEffectCurvesCases[] = {
    {"a curve is stored as given, beyond the range too",
     [](auto& d) {
       return SetEffectParameterCurve(d.sequenceId, d.clip, kEffectCurvesEffect, u"Amount",
                                      Keyed({{0, 500.0}, {Frames(10), -5.0}}), u"");
     },
     Applies{[](const auto& d) { return d.Keys(0); },
             EffectCurvesKeys{{0, 500.0, Interpolation::Linear}, {Frames(10), -5.0, Interpolation::Linear}}}},
    {"a curve equal to the present one",
     [](auto& d) {
       return SetEffectParameterCurve(d.sequenceId, d.clip, kEffectCurvesEffect, u"Amount", Curve(40), u"");
     },
     ChangesNothing{}},
    {"a curve with a value that is not a number",
     [](auto& d) {
       return SetEffectParameterCurve(d.sequenceId, d.clip, kEffectCurvesEffect, u"Amount",
                                      Keyed({{0, std::numeric_limits<double>::quiet_NaN()}}), u"");
     },
     Refuses{}},
    {"a gradient value's curve by its path",
     [](auto& d) {
       return SetEffectParameterCurve(d.sequenceId, d.clip, kEffectCurvesEffect, u"Gradient/Angle", Curve(90),
                                      u"");
     },
     Applies{[](const auto& d) { return d.FindClip(d.clip)->effects[0].params[2].gradient.angle; },
             Curve(90)}},
    {"a gradient named alone has no curve",
     [](auto& d) {
       return SetEffectParameterCurve(d.sequenceId, d.clip, kEffectCurvesEffect, u"Gradient", Curve(1), u"");
     },
     Refuses{}},
    {"removing the key at the time",
     [](auto& d) { return RemoveEffectKeyframe(d.sequenceId, d.clip, kEffectCurvesEffect, u"Angle", At(50)); },
     Applies{kAngle, std::pair{EffectCurvesKeys{{0, 10.0, Interpolation::Hold}}, 0.0}}},
    {"removing one tick away from a key",
     [](auto& d) {
       return RemoveEffectKeyframe(d.sequenceId, d.clip, kEffectCurvesEffect, u"Angle", At(50) + 1);
     },
     Refuses{}},
    {"removing the only key leaves its value as the constant",
     [](auto& d) {
       d.Modify(d.clip, [](Clip& c) { c.effects[0].params[1].value.EraseKey(Frames(50)); });
       return RemoveEffectKeyframe(d.sequenceId, d.clip, kEffectCurvesEffect, u"Angle", At(0));
     },
     Applies{kAngle, std::pair{EffectCurvesKeys{}, 10.0}}},
    {"another interpolation keeps the key's time and value",
     [](auto& d) {
       return SetEffectKeyframeInterpolation(d.sequenceId, d.clip, kEffectCurvesEffect, u"Angle", At(0),
                                             Interpolation::Bezier);
     },
     Applies{kAngle, std::pair{EffectCurvesKeys{{0, 10.0, Interpolation::Bezier},
                                    {Frames(50), 30.0, Interpolation::Linear}},
                               0.0}}},
    {"the interpolation the key has",
     [](auto& d) {
       return SetEffectKeyframeInterpolation(d.sequenceId, d.clip, kEffectCurvesEffect, u"Angle", At(0),
                                             Interpolation::Hold);
     },
     ChangesNothing{}},
    {"an interpolation where no key stands",
     [](auto& d) {
       return SetEffectKeyframeInterpolation(d.sequenceId, d.clip, kEffectCurvesEffect, u"Angle", At(1),
                                             Interpolation::Hold);
     },
     Refuses{}},
    {"a reset drops every key",
     [](auto& d) { return ResetEffectParameter(d.sequenceId, d.clip, kEffectCurvesEffect, u"Angle"); },
     Applies{kAngle, std::pair{EffectCurvesKeys{}, 0.0}}},
    {"a reset restores the default",
     [](auto& d) { return ResetEffectParameter(d.sequenceId, d.clip, kEffectCurvesEffect, u"Amount"); },
     Applies{[](const auto& d) { return d.Param(0).constant; }, 25.0}},
    {"a reset of a parameter at its default",
     [](auto& d) {
       d.Modify(d.clip, [](Clip& c) { c.effects[0].params[0].value = Curve(25); });
       return ResetEffectParameter(d.sequenceId, d.clip, kEffectCurvesEffect, u"Amount");
     },
     ChangesNothing{}},
    {"an effect the clip does not have",
     [](auto& d) { return ResetEffectParameter(d.sequenceId, d.clip, 7, u"Amount"); }, Refuses{}},
    {"a clip on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return RemoveEffectKeyframe(d.sequenceId, d.clip, kEffectCurvesEffect, u"Angle", At(50));
     },
     Refuses{}},
};

TEST(EffectCurvesTest, Edits) {
  CheckEdits(kEffectCurvesCases);
}

TEST(EffectCurvesTest, Labels) {
  EXPECT_EQ(SetEffectParameterCurve(1, 2, 3, u"Amount", Curve(1), u"")->Label(),
            u"Adjust Amount Keyframes");
  EXPECT_EQ(SetEffectParameterCurve(1, 2, 3, u"Amount", Curve(1), u"Ease")->Label(), u"Ease");
  EXPECT_EQ(RemoveEffectKeyframe(1, 2, 3, u"Amount", 0)->Label(), u"Delete Keyframe");
  EXPECT_EQ(SetEffectKeyframeInterpolation(1, 2, 3, u"A", 0, Interpolation::Hold)->Label(),
            u"Set Interpolation");
  EXPECT_EQ(ResetEffectParameter(1, 2, 3, u"Amount")->Label(), u"Reset Effect Parameter");
}

}  // namespace
}  // namespace rhv::project::commands
