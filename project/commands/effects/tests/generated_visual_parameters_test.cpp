#include "project/commands/effects/generated_visual_parameters.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>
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
using testing::WithQuickHistory;

constexpr std::int64_t kGeneratedVisualParametersStart = 200;

// V1: a backdrop clip at frame 200 whose "Speed" (0 to 10, default 1) is 2 and whose "Size" is
// keyed at frames 0 (10) and 50 (30) of the clip; a particle clip at 400 with "Rate" at 5; the
// fixture's plain video clip at 0.
struct VisualProject : TimelineProject {
  std::uint64_t backdrop = 0;
  std::uint64_t particle = 0;

  VisualProject() {
    backdrop = Place(videoTrackId, ClipKind::Backdrop, kGeneratedVisualParametersStart, 100);
    particle = Place(videoTrackId, ClipKind::Particle, 400, 100);
    Modify(backdrop, [](Clip& clip) {
      EffectParam speed;
      speed.name = u"Speed";
      speed.value = Curve(2.0);
      speed.maximum = 10.0;
      speed.defaultValue = 1.0;
      EffectParam size;
      size.name = u"Size";
      size.maximum = 100.0;
      size.value.SetKeyValue(0, 10.0, Interpolation::Linear);
      size.value.SetKeyValue(Frames(50), 30.0, Interpolation::Linear);
      clip.backdrop.params = {speed, size};
    });
    Modify(particle, [](Clip& clip) {
      EffectParam rate;
      rate.name = u"Rate";
      rate.value = Curve(5.0);
      rate.maximum = 50.0;
      clip.particle.params = {rate};
    });
  }

  const Curve& Param(std::size_t index) const {
    return FindClip(backdrop)->backdrop.params[index].value;
  }
  std::pair<std::vector<std::pair<std::int64_t, double>>, double> Shape(std::size_t index) const {
    std::vector<std::pair<std::int64_t, double>> keys;
    for (const CurveKey& key : Param(index).keys)
      keys.emplace_back(key.time, key.value);
    return {keys, Param(index).constant};
  }
};

using GeneratedVisualParametersKeys = std::vector<std::pair<std::int64_t, double>>;
const auto kSpeed = [](const auto& d) { return d.Shape(0); };
const auto kSize = [](const auto& d) { return d.Shape(1); };

std::int64_t GeneratedVisualParametersAt(std::int64_t clipFrame) {
  return Frames(kGeneratedVisualParametersStart + clipFrame);
}

const EditCase<VisualProject> kGeneratedVisualParametersCases[] = {
    {"a value beyond the maximum stores the maximum",
     [](auto& d) { return SetGeneratedVisualParameter(d.sequenceId, d.backdrop, u"Speed", 50, 0); },
     Applies{kSpeed, std::pair{GeneratedVisualParametersKeys{}, 10.0}}},
    {"a value on an animated parameter lands in a key at the clip's own time",
     [](auto& d) {
       return SetGeneratedVisualParameter(d.sequenceId, d.backdrop, u"Size", 70, GeneratedVisualParametersAt(20));
     },
     Applies{kSize, std::pair{GeneratedVisualParametersKeys{{0, 10.0}, {Frames(20), 70.0}, {Frames(50), 30.0}}, 0.0}}},
    {"a value that is not finite",
     [](auto& d) {
       return SetGeneratedVisualParameter(d.sequenceId, d.backdrop, u"Speed",
                                          std::numeric_limits<double>::infinity(), 0);
     },
     Refuses{}},
    {"a particle clip's parameter",
     [](auto& d) { return SetGeneratedVisualParameter(d.sequenceId, d.particle, u"Rate", 8, 0); },
     Applies{[](const auto& d) { return d.FindClip(d.particle)->particle.params[0].value; },
             Curve(8)}},
    {"a clip that makes no picture of its own",
     [](auto& d) { return SetGeneratedVisualParameter(d.sequenceId, d.clipId, u"Speed", 1, 0); },
     Refuses{}},
    {"a name the clip does not have",
     [](auto& d) { return ResetGeneratedVisualParameter(d.sequenceId, d.backdrop, u"Nope"); },
     Refuses{}},
    {"a clip on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return ResetGeneratedVisualParameter(d.sequenceId, d.backdrop, u"Speed");
     },
     Refuses{}},
    {"several values, one of them unknown",
     [](auto& d) {
       return SetGeneratedVisualParameters(d.sequenceId, d.backdrop, {{u"Speed", 3}, {u"X", 1}}, 0,
                                           u"k", u"");
     },
     Refuses{}},
    {"several values in one step",
     [](auto& d) {
       return SetGeneratedVisualParameters(d.sequenceId, d.backdrop, {{u"Speed", 3}, {u"Size", 20}},
                                           GeneratedVisualParametersAt(0), u"k", u"");
     },
     Applies{[](const auto& d) { return std::pair{d.Shape(0), d.Shape(1)}; },
             std::pair{std::pair{GeneratedVisualParametersKeys{}, 3.0},
                       std::pair{GeneratedVisualParametersKeys{{0, 20.0}, {Frames(50), 30.0}}, 0.0}}}},
    {"animation switched on keys the constant at the time",
     [](auto& d) {
       return SetGeneratedVisualParameterAnimated(d.sequenceId, d.backdrop, u"Speed", true, GeneratedVisualParametersAt(10));
     },
     Applies{kSpeed, std::pair{GeneratedVisualParametersKeys{{Frames(10), 2.0}}, 2.0}}},
    {"animation switched off between keys keeps the value there",
     [](auto& d) {
       return SetGeneratedVisualParameterAnimated(d.sequenceId, d.backdrop, u"Size", false, GeneratedVisualParametersAt(25));
     },
     Applies{kSize, std::pair{GeneratedVisualParametersKeys{}, 20.0}}},
    {"animation on for an animated parameter",
     [](auto& d) {
       return SetGeneratedVisualParameterAnimated(d.sequenceId, d.backdrop, u"Size", true, 0);
     },
     ChangesNothing{}},
    {"animation off for a constant parameter",
     [](auto& d) {
       return SetGeneratedVisualParameterAnimated(d.sequenceId, d.backdrop, u"Speed", false, 0);
     },
     ChangesNothing{}},
    {"a curve replaces the present one",
     [](auto& d) {
       Curve curve(4.0);
       curve.SetKeyValue(Frames(5), 12.0, Interpolation::Hold);
       return SetGeneratedVisualParameterCurve(d.sequenceId, d.backdrop, u"Speed", curve, u"");
     },
     Applies{kSpeed, std::pair{GeneratedVisualParametersKeys{{Frames(5), 12.0}}, 4.0}}},
    {"a key added holds the value shown there",
     [](auto& d) {
       return SetGeneratedVisualParameterKeyframeAt(d.sequenceId, d.backdrop, u"Size", GeneratedVisualParametersAt(25),
                                                    true);
     },
     Applies{kSize, std::pair{GeneratedVisualParametersKeys{{0, 10.0}, {Frames(25), 20.0}, {Frames(50), 30.0}}, 0.0}}},
    {"a key added to a constant parameter",
     [](auto& d) {
       return SetGeneratedVisualParameterKeyframeAt(d.sequenceId, d.backdrop, u"Speed", GeneratedVisualParametersAt(5),
                                                    true);
     },
     ChangesNothing{}},
    {"a key added where one stands",
     [](auto& d) {
       return SetGeneratedVisualParameterKeyframeAt(d.sequenceId, d.backdrop, u"Size", GeneratedVisualParametersAt(50),
                                                    true);
     },
     ChangesNothing{}},
    {"a key deleted",
     [](auto& d) {
       return SetGeneratedVisualParameterKeyframeAt(d.sequenceId, d.backdrop, u"Size", GeneratedVisualParametersAt(50),
                                                    false);
     },
     Applies{kSize, std::pair{GeneratedVisualParametersKeys{{0, 10.0}}, 0.0}}},
    {"a key deleted where none stands",
     [](auto& d) {
       return SetGeneratedVisualParameterKeyframeAt(d.sequenceId, d.backdrop, u"Size", GeneratedVisualParametersAt(49),
                                                    false);
     },
     ChangesNothing{}},
    {"a reset", [](auto& d) { return ResetGeneratedVisualParameter(d.sequenceId, d.backdrop, u"Size"); },
     Applies{kSize, std::pair{GeneratedVisualParametersKeys{}, 0.0}}},
    {"a reset of a parameter at its default",
     [](auto& d) {
       d.Modify(d.backdrop, [](Clip& clip) { clip.backdrop.params[0].value = Curve(1.0); });
       return ResetGeneratedVisualParameter(d.sequenceId, d.backdrop, u"Speed");
     },
     ChangesNothing{}},
};

TEST(GeneratedVisualParametersTest, Edits) {
  CheckEdits(kGeneratedVisualParametersCases);
}

TEST(GeneratedVisualParametersTest, ADragAtOneTimeIsOneStep) {
  WithQuickHistory<VisualProject> d;
  d.PushApplied(SetGeneratedVisualParameter(d.sequenceId, d.backdrop, u"Speed", 3, 0));
  d.PushApplied(SetGeneratedVisualParameter(d.sequenceId, d.backdrop, u"Speed", 4, 0));
  d.PushApplied(SetGeneratedVisualParameter(d.sequenceId, d.backdrop, u"Speed", 5, 0));
  EXPECT_EQ(d.HistoryCount(), 1u);
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Param(0).constant, 2.0);
}

TEST(GeneratedVisualParametersTest, CommandsAndLabels) {
  EXPECT_EQ(SetGeneratedVisualParameters(1, 2, {}, 0, u"k", u""), nullptr);
  EXPECT_EQ(SetGeneratedVisualParameters(1, 2, {{u"Speed", 1}}, 0, u"", u""), nullptr);
  EXPECT_EQ(SetGeneratedVisualParameters(1, 2, {{u"Gradient/Angle", 1}}, 0, u"k", u"")->Label(),
            u"Set Gradient Angle");
  EXPECT_EQ(SetGeneratedVisualParameter(1, 2, u"Speed", 1, 0)->Label(), u"Set Speed");
  EXPECT_EQ(SetGeneratedVisualParameterAnimated(1, 2, u"Speed", false, 0)->Label(),
            u"Disable Animation");
  EXPECT_EQ(SetGeneratedVisualParameterCurve(1, 2, u"Speed", Curve(1), u"")->Label(),
            u"Adjust Speed Keyframes");
  EXPECT_EQ(SetGeneratedVisualParameterKeyframeAt(1, 2, u"Speed", 0, true)->Label(),
            u"Add Keyframe");
  EXPECT_EQ(ResetGeneratedVisualParameter(1, 2, u"Speed")->Label(), u"Reset Speed");
}

}  // namespace
}  // namespace rhv::project::commands
