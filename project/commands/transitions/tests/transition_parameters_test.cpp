#include "project/commands/transitions/transition_parameters.h"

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

// V1: the fixture's clip 0-100 and `b` 100-200 with a dissolve between them whose "Intensity"
// runs 0 to 100 at 40 and whose "Softness" is keyed. A1: two sound clips with a crossfade at 50.
struct ParamProject : TimelineProject {
  std::uint64_t dissolve = 0;
  std::uint64_t crossfade = 0;

  ParamProject() {
    Place(videoTrackId, ClipKind::Video, 100, 100, avMediaId, 500);
    dissolve = AddTransition(videoTrackId, 100, 0, 10);
    Place(audioTrackId, ClipKind::Audio, 0, 50, avMediaId, 100);
    Place(audioTrackId, ClipKind::Audio, 50, 50, avMediaId, 200);
    crossfade = AddTransition(audioTrackId, 50, kConstantPowerTransition, 10);
    Transition& t = *project.MutableSequence(sequenceId)
                         ->MutableTrack(videoTrackId)
                         ->MutableTransition(dissolve);
    EffectParam intensity;
    intensity.name = u"Intensity";
    intensity.value = Curve(40.0);
    intensity.maximum = 100.0;
    EffectParam softness;
    softness.name = u"Softness";
    softness.value.SetKeyValue(0, 0.2, Interpolation::Linear);
    softness.value.SetKeyValue(Frames(5), 0.8, Interpolation::Linear);
    t.params = {intensity, softness};
    project.SetModified(false);
  }

  const Transition& Dissolve() const { return *TrackById(videoTrackId).FindTransition(dissolve); }
  std::pair<double, std::size_t> Param(std::size_t index) const {
    const Curve& value = Dissolve().params[index].value;
    return {value.constant, value.keys.size()};
  }
};

std::unique_ptr<crl::Command<Project>> Set(const ParamProject& d, std::u16string name,
                                           double value) {
  return SetTransitionParameter(d.sequenceId, d.videoTrackId, d.dissolve, std::move(name), value);
}

const auto kIntensity = [](const auto& d) { return d.Param(0); };
const double kNaN = std::numeric_limits<double>::quiet_NaN();

const EditCase<ParamProject> kTransitionParametersCases[] = {
    {"a value within the range", [](auto& d) { return Set(d, u"Intensity", 55.0); },
     Applies{kIntensity, std::pair{55.0, std::size_t{0}}}},
    {"a value above the maximum stores the maximum",
     [](auto& d) { return Set(d, u"Intensity", 250.0); },
     Applies{kIntensity, std::pair{100.0, std::size_t{0}}}},
    {"a value below the minimum stores the minimum",
     [](auto& d) { return Set(d, u"Intensity", -3.0); },
     Applies{kIntensity, std::pair{0.0, std::size_t{0}}}},
    {"a value that is not a number stands for the maximum",
     [](auto& d) { return Set(d, u"Intensity", kNaN); },
     Applies{kIntensity, std::pair{100.0, std::size_t{0}}}},
    {"the value it has", [](auto& d) { return Set(d, u"Intensity", 40.0); }, ChangesNothing{}},
    {"the constant of a keyed parameter removes its keys",
     [](auto& d) { return Set(d, u"Softness", 0.0); },
     Applies{[](const auto& d) { return d.Param(1); }, std::pair{0.0, std::size_t{0}}}},
    {"a name the transition does not have", [](auto& d) { return Set(d, u"intensity", 1.0); },
     Refuses{}},
    {"a transition on a locked track",
     [](auto& d) {
       d.SetTrack(d.videoTrackId, [](Track::Data& t) { t.locked = true; });
       return Set(d, u"Intensity", 1.0);
     },
     Refuses{}},
    {"the frozen phase of a transition that is not frozen",
     [](auto& d) {
       return SetTransitionFreezePhase(d.sequenceId, d.videoTrackId, d.dissolve, 0.3);
     },
     Applies{[](const auto& d) {
               return std::pair{d.Dissolve().freezePhase, d.Dissolve().freeze};
             },
             std::pair{0.3, false}}},
    {"a phase below zero",
     [](auto& d) {
       return SetTransitionFreezePhase(d.sequenceId, d.videoTrackId, d.dissolve, -0.1);
     },
     Refuses{}},
    {"a phase that is not a number",
     [](auto& d) {
       return SetTransitionFreezePhase(d.sequenceId, d.videoTrackId, d.dissolve, kNaN);
     },
     Refuses{}},
    {"the phase it has",
     [](auto& d) {
       return SetTransitionFreezePhase(d.sequenceId, d.videoTrackId, d.dissolve, 0.5);
     },
     ChangesNothing{}},
    {"the phase of a sound crossfade",
     [](auto& d) {
       return SetTransitionFreezePhase(d.sequenceId, d.audioTrackId, d.crossfade, 0.3);
     },
     Refuses{}},
};

TEST(TransitionParametersTest, Edits) {
  CheckEdits(kTransitionParametersCases);
}

TEST(TransitionParametersTest, EditsOfOneValueMerge) {
  WithQuickHistory<ParamProject> d;
  d.PushApplied(Set(d, u"Intensity", 50.0));
  d.PushApplied(Set(d, u"Intensity", 60.0));
  EXPECT_EQ(d.HistoryCount(), 1u);
  d.PushApplied(Set(d, u"Softness", 0.5));
  EXPECT_EQ(d.HistoryCount(), 2u) << "another parameter is another step";
  d.PushApplied(SetTransitionFreezePhase(d.sequenceId, d.videoTrackId, d.dissolve, 0.1));
  d.PushApplied(SetTransitionFreezePhase(d.sequenceId, d.videoTrackId, d.dissolve, 0.2));
  EXPECT_EQ(d.HistoryCount(), 3u);
  EXPECT_EQ(d.history.Commands().front()->Label(), u"Set Intensity");
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  ASSERT_TRUE(d.Undo());
  EXPECT_EQ(d.Param(0), (std::pair{40.0, std::size_t{0}}));
}

TEST(TransitionParametersTest, Labels) {
  const std::pair<std::u16string, std::u16string> table[] = {
      {u"Intensity", u"Set Intensity"},
      {u"Colors/Position", u"Set Colors Position"},
      {u"Colors/Stop 1/Position", u"Set Colors Position"},
      {u"", u"Set "},
  };
  for (const auto& [name, label] : table)
    EXPECT_EQ(ParameterEditLabel(name), label);
  EXPECT_EQ(SetTransitionFreezePhase(1, 2, 3, 0.5)->Label(), u"Set Frozen Phase");
}

}  // namespace
}  // namespace rhv::project::commands
