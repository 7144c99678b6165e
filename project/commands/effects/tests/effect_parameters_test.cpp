#include "project/commands/effects/effect_parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>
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
using testing::WithQuickHistory;

// V1: the fixture's clip 0-100 with effect 900: "Amount" 0 to 100 at 40, and "Angle" keyed at
// frame 0 (hold, 10) and frame 50 (30), a text and a gradient with colour stop 3; and `late`
// 200-300 with no effect.
struct EffectProject : TimelineProject {
  std::uint64_t late = 0;
  static constexpr std::uint64_t kEffect = 900;

  EffectProject() {
    late = Place(videoTrackId, ClipKind::Video, 200, 100);
    Modify(clipId, [](Clip& clip) {
      Effect effect;
      effect.id = kEffect;
      EffectParam amount;
      amount.name = u"Amount";
      amount.value = Curve(40.0);
      amount.maximum = 100.0;
      EffectParam angle;
      angle.name = u"Angle";
      angle.minimum = -360.0;
      angle.maximum = 360.0;
      angle.value.SetKeyValue(0, 10.0, Interpolation::Hold);
      angle.value.SetKeyValue(Frames(50), 30.0, Interpolation::Linear);
      EffectParam text;
      text.name = u"Caption";
      text.kind = EffectParamKind::Text;
      EffectParam gradient;
      gradient.name = u"Gradient";
      gradient.kind = EffectParamKind::Gradient;
      GradientColorStop stop;
      stop.id = 3;
      stop.red = Curve(0.5);
      gradient.gradient.colorStops.push_back(stop);
      effect.params = {amount, angle, text, gradient};
      clip.effects.push_back(effect);
    });
    project.AdoptId(kEffect);
  }

  const Curve& Param(std::size_t index) const {
    return FindClip(clipId)->effects[0].params[index].value;
  }
  const Gradient& Ramp() const { return FindClip(clipId)->effects[0].params[3].gradient; }
  std::vector<std::pair<std::int64_t, double>> Keys(std::size_t index) const {
    std::vector<std::pair<std::int64_t, double>> keys;
    for (const CurveKey& key : Param(index).keys)
      keys.emplace_back(key.time, key.value);
    return keys;
  }
};

using EffectParametersKeys = std::vector<std::pair<std::int64_t, double>>;
constexpr std::uint64_t kEffect = EffectProject::kEffect;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::unique_ptr<crl::Command<Project>> Set(const EffectProject& d, std::u16string name,
                                           double value, std::int64_t time = 0) {
  return SetEffectParameter(d.sequenceId, d.clipId, kEffect, std::move(name), value, time);
}

const auto kAmount = [](const auto& d) { return d.Param(0).constant; };

const EditCase<EffectProject> kEffectParametersCases[] = {
    {"a value above the range stores the maximum", [](auto& d) { return Set(d, u"Amount", 150); },
     Applies{kAmount, 100.0}},
    {"a value below the range stores the minimum", [](auto& d) { return Set(d, u"Amount", -5); },
     Applies{kAmount, 0.0}},
    {"an unkeyed parameter ignores the time",
     [](auto& d) { return Set(d, u"Amount", 70, Frames(30)); },
     Applies{[](const auto& d) {
               return std::pair{d.Param(0).constant, d.Param(0).keys.size()};
             },
             std::pair{70.0, std::size_t{0}}}},
    {"a time between keys adds a key", [](auto& d) { return Set(d, u"Angle", 90, Frames(20)); },
     Applies{[](const auto& d) { return d.Keys(1); },
             EffectParametersKeys{{0, 10.0}, {Frames(20), 90.0}, {Frames(50), 30.0}}}},
    {"a time on a key changes only its value", [](auto& d) { return Set(d, u"Angle", -90, 0); },
     Applies{[](const auto& d) {
               return std::pair{d.Keys(1), d.Param(1).keys[0].interpolation};
             },
             std::pair{EffectParametersKeys{{0, -90.0}, {Frames(50), 30.0}}, Interpolation::Hold}}},
    {"the value it has", [](auto& d) { return Set(d, u"Amount", 40); }, ChangesNothing{}},
    {"a value that is not a number", [](auto& d) { return Set(d, u"Amount", kNaN); }, Refuses{}},
    {"a name the effect does not have", [](auto& d) { return Set(d, u"amount", 1); }, Refuses{}},
    {"a parameter that holds no number", [](auto& d) { return Set(d, u"Caption", 1); }, Refuses{}},
    {"a gradient value is kept within its own range",
     [](auto& d) { return Set(d, u"Gradient/Angle", 400); },
     Applies{[](const auto& d) { return d.Ramp().angle.constant; }, 360.0}},
    {"a gradient stop's value by the stop's id",
     [](auto& d) { return Set(d, u"Gradient/Color Stop 3/Red", 2); },
     Applies{[](const auto& d) { return d.Ramp().colorStops[0].red.constant; }, 1.0}},
    {"a gradient named alone", [](auto& d) { return Set(d, u"Gradient", 1); }, Refuses{}},
    {"a stop the gradient does not have",
     [](auto& d) { return Set(d, u"Gradient/Color Stop 4/Red", 1); }, Refuses{}},
    {"a path below a parameter that is no gradient",
     [](auto& d) { return Set(d, u"Amount/Angle", 1); }, Refuses{}},
    {"an effect the clip does not have",
     [](auto& d) { return SetEffectParameter(d.sequenceId, d.late, kEffect, u"Amount", 1, 0); },
     Refuses{}},
    {"a clip on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return Set(d, u"Amount", 1);
     },
     Refuses{}},
    {"several values in one step",
     [](auto& d) {
       return SetEffectParameters(d.sequenceId, d.clipId, kEffect,
                                  {{u"Amount", 20}, {u"Angle", 45}}, Frames(50), u"preset", u"");
     },
     Applies{[](const auto& d) {
               return std::pair{d.Param(0).constant, d.Keys(1)};
             },
             std::pair{20.0, EffectParametersKeys{{0, 10.0}, {Frames(50), 45.0}}}}},
    {"one name that does not resolve refuses all",
     [](auto& d) {
       return SetEffectParameters(d.sequenceId, d.clipId, kEffect, {{u"Amount", 20}, {u"Nope", 1}},
                                  0, u"preset", u"Preset");
     },
     Refuses{}},
};

TEST(EffectParametersTest, Writes) {
  CheckEdits(kEffectParametersCases);
}

TEST(EffectParametersTest, WritesOfOneParameterAtOneTimeMerge) {
  WithQuickHistory<EffectProject> d;
  d.PushApplied(Set(d, u"Amount", 50));
  d.PushApplied(Set(d, u"Amount", 60));
  EXPECT_EQ(d.HistoryCount(), 1u);
  d.PushApplied(Set(d, u"Amount", 70, Frames(1)));
  d.PushApplied(Set(d, u"Angle", 1, Frames(1)));
  EXPECT_EQ(d.HistoryCount(), 3u) << "another time or another parameter is another step";
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Param(0).constant, 40.0);
}

TEST(EffectParametersTest, CommandsAndLabels) {
  EXPECT_EQ(SetEffectParameters(1, 2, 3, {}, 0, u"k", u"Label"), nullptr);
  EXPECT_EQ(SetEffectParameters(1, 2, 3, {{u"Amount", 1}}, 0, u"", u"Label"), nullptr);
  EXPECT_EQ(SetEffectParameters(1, 2, 3, {{u"Amount", 1}}, 0, u"k", u"")->Label(), u"");
  EXPECT_EQ(SetEffectParameter(1, 2, 3, u"Gradient/Color Stop 3/Offset", 1, 0)->Label(),
            u"Set Gradient Offset");
}

}  // namespace
}  // namespace rhv::project::commands
