#include "project/commands/transitions/add_transition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "platform/time/rational.h"
#include "project/commands/sounds/graphic_sounds.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"
#include "project/commands/transitions/tests/transition_test_values.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::PlacedTransition;
using testing::Refuses;
using testing::TimelineProject;

constexpr TransitionType kConstantPower = 55;
constexpr TransitionType kConstantGain = 56;

const bool kRegistered =
    RegisterGraphicSounds({{"test_swish", u"Swish", u"/sounds/swish.wav", 48000, 2, 48000, 0}});

// V1: the fixture's clip 0-100 and `b` 100-200 (interview frames 300-400), linked to the
// sound clips on A1 at 0-100 and 100-200. V2: a title 0-50. Every track is targeted. The first
// id a command draws is 956.
struct CutProject : TimelineProject {
  std::uint64_t v2 = 0;

  CutProject() {
    const std::uint64_t b = Place(videoTrackId, ClipKind::Video, 100, 100, avMediaId, 300);
    const std::uint64_t a1 = Place(audioTrackId, ClipKind::Audio, 0, 100, avMediaId, 0);
    const std::uint64_t a2 = Place(audioTrackId, ClipKind::Audio, 100, 100, avMediaId, 300);
    Modify(clipId, [](Clip& clip) { clip.linkGroupId = 950; });
    Modify(a1, [](Clip& clip) { clip.linkGroupId = 950; });
    Modify(b, [](Clip& clip) { clip.linkGroupId = 951; });
    Modify(a2, [](Clip& clip) { clip.linkGroupId = 951; });
    v2 = AddTrack(TrackKind::Video);
    Place(v2, ClipKind::Title, 0, 50, 0);
    project.AdoptId(955);
  }

  std::pair<std::vector<PlacedTransition>, std::vector<PlacedTransition>> Placed() const {
    return {Transitions(videoTrackId), Transitions(audioTrackId)};
  }
  // The track's first transition, or a blank record where it has none (before the edit).
  Transition First(std::uint64_t trackId) const {
    const auto& transitions = *TrackById(trackId)->transitions;
    return transitions.empty() ? Transition{} : transitions[0];
  }
};

using AddTransitionPlaced = std::pair<std::vector<PlacedTransition>, std::vector<PlacedTransition>>;
const auto kPlaced = [](const auto& d) { return d.Placed(); };

std::unique_ptr<crl::Command<Project>> Add(const CutProject& d, std::uint64_t track,
                                           TransitionType type, std::string package = {},
                                           std::string sound = {},
                                           std::optional<bool> freeze = std::nullopt,
                                           std::optional<double> phase = std::nullopt) {
  return AddTransition(d.sequenceId, track, Frames(100), type, Frames(10), kCentered,
                       std::move(package), std::move(sound), freeze, phase);
}

const EditCase<CutProject> kAddTransitionCases[] = {
    {"a cut inside a frame moves to its start and no duration means one second",
     [](auto& d) {
       return AddTransition(d.sequenceId, d.videoTrackId, Frames(100) + 3, kDissolve, -5, kCentered,
                            "", "", std::nullopt, std::nullopt);
     },
     Applies{kPlaced, AddTransitionPlaced{{{956, Frames(100), crl::kTicksPerSecond, kDissolve}},
                             {{957, Frames(100), crl::kTicksPerSecond, kConstantPower}}}}},
    {"every targeted track: only the one with a cut takes it",
     [](auto& d) { return Add(d, 0, kDissolve); },
     Applies{[](const auto& d) {
               return std::pair{d.Placed(), d.Transitions(d.v2).size()};
             },
             std::pair{AddTransitionPlaced{{{956, Frames(100), Frames(10), kDissolve}},
                              {{957, Frames(100), Frames(10), kConstantPower}}},
                       std::size_t{0}}}},
    {"an audio track with a transition at the cut keeps it",
     [](auto& d) {
       d.AddTransition(d.audioTrackId, 100, kConstantGain, 4);
       return Add(d, d.videoTrackId, kDissolve);
     },
     Applies{kPlaced, AddTransitionPlaced{{{957, Frames(100), Frames(10), kDissolve}},
                             {{956, Frames(100), Frames(4), kConstantGain}}}}},
    {"a locked following audio track refuses all",
     [](auto& d) {
       d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
       return Add(d, d.videoTrackId, kDissolve);
     },
     Refuses{}},
    {"an audio crossfade brings no followers and takes no sound or freeze",
     [](auto& d) { return Add(d, d.audioTrackId, kConstantGain, "", "test_swish", true, 0.25); },
     Applies{[](const auto& d) {
               const Transition t = d.First(d.audioTrackId);
               return std::tuple{d.Placed(), t.soundId, t.freeze, t.freezePhase};
             },
             std::tuple{AddTransitionPlaced{{}, {{956, Frames(100), Frames(10), kConstantGain}}}, std::string(),
                        false, 0.5}}},
    {"a sound the program carries",
     [](auto& d) { return Add(d, d.videoTrackId, kDissolve, "", "test_swish"); },
     Applies{[](const auto& d) {
               const Transition t = d.First(d.videoTrackId);
               const MediaItem* media = d.project.FindMedia(t.soundMediaId);
               return std::pair{t.soundId, media ? media->path : u""};
             },
             std::pair{std::string("test_swish"), std::u16string(u"/sounds/swish.wav")}}},
    {"a sound the program does not carry",
     [](auto& d) { return Add(d, d.videoTrackId, kDissolve, "", "not_carried"); }, Refuses{}},
    {"a phase alone freezes",
     [](auto& d) { return Add(d, d.videoTrackId, kDissolve, "", "", std::nullopt, 0.25); },
     Applies{[](const auto& d) {
               const Transition t = d.First(d.videoTrackId);
               return std::pair{t.freeze, t.freezePhase};
             },
             std::pair{true, 0.25}}},
    {"a phase with freeze off is remembered unfrozen",
     [](auto& d) { return Add(d, d.videoTrackId, kDissolve, "", "", false, 0.25); },
     Applies{[](const auto& d) {
               const Transition t = d.First(d.videoTrackId);
               return std::pair{t.freeze, t.freezePhase};
             },
             std::pair{false, 0.25}}},
    {"a smart transition without a package", [](auto& d) { return Add(d, d.videoTrackId, 57); },
     Applies{[](const auto& d) { return d.Placed().first; },
             std::vector<PlacedTransition>{{956, Frames(100), Frames(10), 57}}}},
    {"a package that is not built in",
     [](auto& d) { return Add(d, d.videoTrackId, 57, "no_such_package"); }, Refuses{}},
    {"a track without a cut there", [](auto& d) { return Add(d, d.v2, kDissolve); }, Refuses{}},
};

TEST(AddTransitionTest, Edits) {
  ASSERT_TRUE(kRegistered);
  CheckEdits(kAddTransitionCases);
}

TEST(AddTransitionTest, PlansSayWhyNothingWouldBePlaced) {
  using R = TransitionRefusal;
  struct Case {
    const char* name;
    bool lockAudio;
    std::uint64_t CutProject::*track;  // null: every targeted track
    TransitionType type;
    bool fits;
    R refusal;
  };
  const Case kPlans[] = {
      {"fits with its follower", false, &CutProject::videoTrackId, kDissolve, true, R::None},
      {"a locked follower", true, &CutProject::videoTrackId, kDissolve, false, R::LockedTrack},
      {"a picture type on an audio track", false, &CutProject::audioTrackId, kDissolve, false,
       R::WrongTrackDomain},
      {"a track without the cut", false, &CutProject::v2, kDissolve, false, R::NoEditPoint},
      {"no track addressed", false, &CutProject::sequenceId, kDissolve, false, R::NoEditPoint},
      {"every targeted track", false, nullptr, kConstantPower, true, R::None},
  };
  for (const Case& c : kPlans) {
    SCOPED_TRACE(c.name);
    CutProject d;
    if (c.lockAudio) d.SetTrack(d.audioTrackId, [](Track::Data& t) { t.locked = true; });
    const std::uint64_t track = c.track == nullptr ? 0 : d.*c.track;
    const TransitionPlacement plan =
        PlanTransition(d.project, d.Seq(), track, Frames(100), c.type, Frames(10), kCentered);
    EXPECT_EQ(plan.fits, c.fits);
    EXPECT_EQ(plan.refusal, c.refusal);
    if (c.fits) {
      EXPECT_EQ(plan.handleLimit, kNoLimit);
      EXPECT_EQ(plan.lengthLimit, kNoLimit);
    }
  }
}

TEST(AddTransitionTest, LinkedAudioTracksFollowCutsOfLinkedClipsOnly) {
  CutProject d;
  const Track& v1 = d.TrackById(d.videoTrackId);
  EXPECT_EQ(LinkedAudioTracksAtCut(d.Seq(), v1, Frames(100)),
            std::vector<std::uint64_t>{d.audioTrackId});
  EXPECT_TRUE(LinkedAudioTracksAtCut(d.Seq(), v1, Frames(50)).empty());
  EXPECT_TRUE(LinkedAudioTracksAtCut(d.Seq(), d.TrackById(d.v2), Frames(50)).empty());
}

TEST(AddTransitionTest, Labels) {
  EXPECT_EQ(AddTransition(1, 2, 0, kDissolve, 0, kCentered, "", "", {}, {})->Label(),
            u"Add Dissolve");
  EXPECT_EQ(AddTransition(1, 2, 0, 57, 0, kCentered, "", "", {}, {})->Label(),
            u"Add Smart Transition");
}

}  // namespace
}  // namespace rhv::project::commands
