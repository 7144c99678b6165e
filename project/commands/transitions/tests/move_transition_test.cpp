#include "project/commands/transitions/move_transition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <tuple>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"
#include "project/commands/transitions/tests/transition_test_values.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::kFrame;
using testing::PlacedTransition;
using testing::Refuses;
using testing::TimelineProject;

using MoveTransitionPlaced = std::vector<PlacedTransition>;


// V1: the fixture's clip 0-100, `b` 100-200 (interview frames 500-600), `c` 200-300 (frames
// 3-103: three frames of source before it) and a 4-frame title 300-304; a frozen 10-frame
// dissolve with a sound at the cut 100. V2: `e` 0-100 (frames 500-600) and `f` 100-200 (frames
// 0-100: no source before it).
struct MoveProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t c = 0;
  std::uint64_t title = 0;
  std::uint64_t v2 = 0;
  std::uint64_t e = 0;
  std::uint64_t f = 0;
  std::uint64_t dissolve = 0;

  MoveProject() {
    b = Place(videoTrackId, ClipKind::Video, 100, 100, avMediaId, 500);
    c = Place(videoTrackId, ClipKind::Video, 200, 100, avMediaId, 3);
    title = Place(videoTrackId, ClipKind::Title, 300, 4, 0);
    v2 = AddTrack(TrackKind::Video);
    e = Place(v2, ClipKind::Video, 0, 100, avMediaId, 500);
    f = Place(v2, ClipKind::Video, 100, 100, avMediaId, 0);
    dissolve = AddTransition(videoTrackId, 100, kDissolve, 10);
    Transition& t = *project.MutableSequence(sequenceId)
                         ->MutableTrack(videoTrackId)
                         ->MutableTransition(dissolve);
    t.freeze = true;
    t.freezePhase = 0.25;
    t.soundId = "whoosh";
    project.SetModified(false);
  }

  // Where the dissolve is, with the settings it carries and the clips it joins.
  std::tuple<MoveTransitionPlaced, MoveTransitionPlaced, bool, double, std::string, std::uint64_t, std::uint64_t> State()
      const {
    const Transition* t = TrackById(videoTrackId).FindTransition(dissolve);
    if (t == nullptr) t = TrackById(v2).FindTransition(dissolve);
    return {Transitions(videoTrackId), Transitions(v2),  t->freeze, t->freezePhase, t->soundId,
            t->outgoingClipId,         t->incomingClipId};
  }
};

const auto kState = [](const auto& d) { return d.State(); };

std::unique_ptr<crl::Command<Project>> MoveTo(const MoveProject& d, std::uint64_t target,
                                              std::int64_t cut) {
  return MoveTransitionToCut(d.sequenceId, d.videoTrackId, d.dissolve, target, cut);
}

const EditCase<MoveProject> kMoveTransitionCases[] = {
    {"three frames of source before the incoming clip: it arrives six frames long",
     [](auto& d) { return MoveTo(d, 0, Frames(200)); },
     Applies{kState,
             [] {
               MoveProject d;
               return std::tuple{MoveTransitionPlaced{{d.dissolve, Frames(200), Frames(6), kDissolve}},
                                 MoveTransitionPlaced{},
                                 true,
                                 0.25,
                                 std::string("whoosh"),
                                 d.b,
                                 d.c};
             }()}},
    {"an incoming clip four frames long: it arrives eight frames long",
     [](auto& d) { return MoveTo(d, 0, Frames(300) + kFrame / 2); },
     Applies{kState,
             [] {
               MoveProject d;
               return std::tuple{MoveTransitionPlaced{{d.dissolve, Frames(300), Frames(8), kDissolve}},
                                 MoveTransitionPlaced{},
                                 true,
                                 0.25,
                                 std::string("whoosh"),
                                 d.c,
                                 d.title};
             }()}},
    {"no source before the incoming clip at all: the length stays for the clips to bound",
     [](auto& d) { return MoveTo(d, d.v2, Frames(100)); },
     Applies{kState,
             [] {
               MoveProject d;
               return std::tuple{MoveTransitionPlaced{},
                                 MoveTransitionPlaced{{d.dissolve, Frames(100), Frames(10), kDissolve}},
                                 true,
                                 0.25,
                                 std::string("whoosh"),
                                 d.e,
                                 d.f};
             }()}},
    {"dropped back on its own cut", [](auto& d) { return MoveTo(d, 0, Frames(100)); },
     ChangesNothing{}},
    {"dropped a few ticks into its own frame",
     [](auto& d) { return MoveTo(d, d.videoTrackId, Frames(100) + 3); }, ChangesNothing{}},
    {"onto a cut that has a transition",
     [](auto& d) {
       d.AddTransition(d.v2, 100, kDissolve, 4);
       return MoveTo(d, d.v2, Frames(100));
     },
     Refuses{}},
    {"onto a sound track", [](auto& d) { return MoveTo(d, d.audioTrackId, Frames(100)); },
     Refuses{}},
    {"onto a time with no cut", [](auto& d) { return MoveTo(d, 0, Frames(150)); }, Refuses{}},
    {"onto a locked track",
     [](auto& d) {
       d.SetTrack(d.v2, [](Track::Data& t) { t.locked = true; });
       return MoveTo(d, d.v2, Frames(100));
     },
     Refuses{}},
    {"before the start of the sequence", [](auto& d) { return MoveTo(d, 0, -Frames(1)); },
     Refuses{}},
    {"a transition the track does not hold",
     [](auto& d) { return MoveTransitionToCut(d.sequenceId, d.v2, d.dissolve, 0, Frames(100)); },
     Refuses{}},
};

TEST(MoveTransitionTest, Moves) {
  CheckEdits(kMoveTransitionCases);
}

TEST(MoveTransitionTest, Label) {
  EXPECT_EQ(MoveTransitionToCut(1, 2, 3, 0, 0)->Label(), u"Move Transition");
}

}  // namespace
}  // namespace rhv::project::commands
