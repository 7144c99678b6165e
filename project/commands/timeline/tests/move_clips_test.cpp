#include "project/commands/timeline/move_clips.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "project/commands/testing/edit_check.h"
#include "project/commands/testing/timeline_fixtures.h"
#include "platform/testing/int64_range.h"

namespace rhv::project::commands {
namespace {

using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::Frames;
using testing::FrameSpan;
using testing::PlacedTransition;
using testing::Refuses;
using testing::Span;
using testing::TimelineProject;

using Spans = std::vector<Span>;
using Transitions = std::vector<PlacedTransition>;

using crl::platform::testing::kMax;

// V1: the fixture's clip (0-100), then `b` 100-200 with a 10-frame dissolve between them, and
// `c` 300-350. A1: the picture's sound `sound` 0-100, linked to the fixture's clip. V2 is empty
// and sync-locked; A2 is locked and sync-locked with a clip 150-250.
struct MoveProject : TimelineProject {
  std::uint64_t b = 0;
  std::uint64_t c = 0;
  std::uint64_t sound = 0;
  std::uint64_t dissolve = 0;
  std::uint64_t v2 = 0;
  std::uint64_t a2 = 0;

  MoveProject() {
    b = Place(videoTrackId, ClipKind::Video, 100, 100, avMediaId, 200);
    c = Place(videoTrackId, ClipKind::Video, 300, 50);
    dissolve = AddTransition(videoTrackId, 100, 0, 10);
    sound = Place(audioTrackId, ClipKind::Audio, 0, 100);
    Modify(clipId, [](Clip& clip) { clip.linkGroupId = 900; });
    Modify(sound, [](Clip& clip) { clip.linkGroupId = 900; });
    project.AdoptId(900);
    v2 = AddTrack(TrackKind::Video);
    a2 = AddTrack(TrackKind::Audio);
    Place(a2, ClipKind::Audio, 150, 100);
    SetTrack(a2, [](Track::Data& t) { t.locked = true; });
  }
};

ClipMove To(std::uint64_t clipId, std::uint64_t trackId = 0) {
  return {clipId, trackId, false};
}

std::unique_ptr<crl::Command<Project>> Move(const MoveProject& d, std::vector<ClipMove> moves,
                                            std::int64_t delta, MoveMode mode,
                                            bool autoCrossfade = false) {
  return MoveClipsTo(d.sequenceId, std::move(moves), delta, mode, std::nullopt, autoCrossfade, u"");
}

const auto kTracks = [](const auto& d) {
  return std::tuple{d.Spans(d.videoTrackId), d.Spans(d.v2), d.Spans(d.audioTrackId), d.Spans(d.a2)};
};

const EditCase<MoveProject> kMoves[] = {
    {"a clip moved later into free space",
     [](auto& d) { return Move(d, {To(d.c)}, Frames(100), MoveMode::Refuse); },
     Applies{[](const auto& d) { return d.SpanOf(d.c); }, FrameSpan(400, 50)}},
    {"a clip that would start before the timeline refuses every move",
     [](auto& d) { return Move(d, {To(d.c), To(d.b)}, -Frames(150), MoveMode::Refuse); },
     Refuses{}},
    {"a move whose start leaves the tick range",
     [](auto& d) { return Move(d, {To(d.c)}, kMax, MoveMode::Refuse); }, Refuses{}},
    {"a move whose end leaves the tick range",
     [](auto& d) { return Move(d, {To(d.c)}, kMax - Frames(320), MoveMode::Refuse); },
     Refuses{}},
    {"two clips moved to another track",
     [](auto& d) { return Move(d, {To(d.c, d.v2), To(d.b, d.v2)}, 0, MoveMode::Refuse); },
     Applies{[](const auto& d) { return d.Spans(d.v2); },
             Spans{FrameSpan(100, 100), FrameSpan(300, 50)}}},
    {"two clips moved onto each other without overwriting",
     [](auto& d) {
       const std::uint64_t x = d.Place(d.v2, ClipKind::Video, 20, 50);
       return Move(d, {To(x), To(d.clipId, d.v2)}, 0, MoveMode::Refuse);
     },
     Refuses{}},
    {"in an overwrite the later move of the list wins",
     [](auto& d) {
       const std::uint64_t x = d.Place(d.v2, ClipKind::Video, 20, 50);
       return Move(d, {To(x), To(d.clipId, d.v2)}, 0, MoveMode::Overwrite);
     },
     Applies{[](const auto& d) { return d.Spans(d.v2); }, Spans{FrameSpan(0, 100)}}},
    {"a move onto another clip without overwriting",
     [](auto& d) { return Move(d, {To(d.c)}, -Frames(120), MoveMode::Refuse); }, Refuses{}},
    {"an overwrite trims what the clip lands on",
     [](auto& d) { return Move(d, {To(d.c)}, -Frames(120), MoveMode::Overwrite); },
     Applies{[](const auto& d) { return d.Spans(d.videoTrackId); },
             Spans{FrameSpan(0, 100), FrameSpan(100, 80), FrameSpan(180, 50)}}},
    {"an insert on the picture track splits sync-locked tracks at the point",
     [](auto& d) {
       d.Place(d.v2, ClipKind::Video, 20, 100);
       return Move(d, {To(d.c)}, -Frames(250), MoveMode::Insert);
     },
     Applies{kTracks,
             std::tuple{Spans{FrameSpan(0, 50), FrameSpan(50, 50), FrameSpan(100, 50),
                              FrameSpan(150, 100)},
                        Spans{FrameSpan(20, 30), FrameSpan(100, 70)},
                        Spans{FrameSpan(0, 50), FrameSpan(100, 50)},
                        Spans{FrameSpan(150, 100)}}}},
    {"a clip moved to where it is",
     [](auto& d) { return Move(d, {To(d.c, d.videoTrackId)}, 0, MoveMode::Refuse); },
     ChangesNothing{}},
    {"a clip on a locked track",
     [](auto& d) {
       return Move(d, {To((*d.TrackById(d.a2)->clips)[0]->id)}, Frames(10), MoveMode::Refuse);
     },
     Refuses{}},
    {"a sound clip onto a picture track",
     [](auto& d) { return Move(d, {To(d.sound, d.v2)}, 0, MoveMode::Refuse); }, Refuses{}},
    {"onto a locked track", [](auto& d) { return Move(d, {To(d.sound, d.a2)}, Frames(500), MoveMode::Refuse); },
     Refuses{}},
};

TEST(MoveClipsToTest, Moves) {
  CheckEdits(kMoves);
}

const EditCase<MoveProject> kTransitions[] = {
    {"a transition whose clips travel together arrives with them at the new cut",
     [](auto& d) {
       d.Modify(d.b, [](Clip& clip) { clip.linkGroupId = 0; });
       return Move(d, {To(d.clipId, d.v2), To(d.b, d.v2)}, Frames(400), MoveMode::Refuse);
     },
     Applies{[](const auto& d) {
               const Transitions moved = d.Transitions(d.v2);
               return std::tuple{d.Transitions(d.videoTrackId).size(), moved.size(),
                                 !moved.empty() && moved[0].id == d.dissolve,
                                 moved.empty() ? 0 : moved[0].cut};
             },
             std::tuple{std::size_t{0}, std::size_t{1}, true, Frames(500)}}},
    {"a transition whose clips part stays and goes",
     [](auto& d) { return Move(d, {To(d.b, d.v2)}, 0, MoveMode::Refuse); },
     Applies{[](const auto& d) {
               return std::tuple{d.Transitions(d.videoTrackId).size(), d.Transitions(d.v2).size()};
             },
             std::tuple{std::size_t{0}, std::size_t{0}}}},
};

TEST(MoveClipsToTest, Transitions) {
  CheckEdits(kTransitions);
}

const EditCase<MoveProject> kCrossfades[] = {
    {"an overwrite over the tail of one picture clip makes a dissolve from the moved clip's start",
     [](auto& d) { return Move(d, {To(d.c)}, -Frames(112), MoveMode::Overwrite, true); },
     Applies{[](const auto& d) {
               const auto transitions = d.Transitions(d.videoTrackId);
               return transitions.empty()
                          ? PlacedTransition{}
                          : PlacedTransition{0, transitions.back().cut, transitions.back().duration,
                                             transitions.back().type};
             },
             PlacedTransition{0, Frames(188), Frames(12), 0}}},
    {"on a sound track the crossfade is an equal power one",
     [](auto& d) {
       const std::uint64_t next = d.Place(d.audioTrackId, ClipKind::Audio, 200, 50);
       return Move(d, {To(next)}, -Frames(112), MoveMode::Overwrite, true);
     },
     Applies{[](const auto& d) {
               return d.Transitions(d.audioTrackId).size() == 1 &&
                      d.Transitions(d.audioTrackId)[0].type == 55 &&
                      d.Transitions(d.audioTrackId)[0].duration == Frames(12);
             },
             true}},
    {"an overwrite across two clips makes none, and the cut it covers loses its dissolve",
     [](auto& d) { return Move(d, {To(d.c)}, -Frames(220), MoveMode::Overwrite, true); },
     Applies{[](const auto& d) { return d.Transitions(d.videoTrackId).size(); }, std::size_t{0}}},
};

TEST(MoveClipsToTest, AutomaticCrossfades) {
  CheckEdits(kCrossfades);
}

const EditCase<MoveProject> kDuplicates[] = {
    {"one clip of a linked pair: the copy is not linked",
     [](auto& d) {
       return DuplicateClipsTo(d.sequenceId, std::vector<std::uint64_t>{d.clipId}, Frames(500), 0,
                               MoveMode::Refuse, std::nullopt);
     },
     Applies{[](const auto& d) {
               return std::tuple{d.Spans(d.videoTrackId).size(),
                                 d.LastClipOf(d.videoTrackId).linkGroupId};
             },
             std::tuple{std::size_t{4}, std::uint64_t{0}}}},
    {"both clips of a linked pair: the copies share a new link",
     [](auto& d) {
       return DuplicateClipsTo(d.sequenceId, std::vector<std::uint64_t>{d.clipId, d.sound},
                               Frames(500), 0, MoveMode::Refuse, std::nullopt);
     },
     Applies{[](const auto& d) {
               const std::uint64_t picture = d.LastClipOf(d.videoTrackId).linkGroupId;
               const std::uint64_t sound = d.LastClipOf(d.audioTrackId).linkGroupId;
               return picture == sound && picture != 0 && picture != 900;
             },
             true}},
    {"in place without overwriting",
     [](auto& d) {
       return DuplicateClipsTo(d.sequenceId, std::vector<std::uint64_t>{d.c}, 0, 0,
                               MoveMode::Refuse, std::nullopt);
     },
     Refuses{}},
    {"in place by overwriting",
     [](auto& d) {
       return DuplicateClipsTo(d.sequenceId, std::vector<std::uint64_t>{d.c}, 0, 0,
                               MoveMode::Overwrite, std::nullopt);
     },
     Refuses{}},
    {"in place by inserting: the source moves on and the copy takes its place",
     [](auto& d) {
       return DuplicateClipsTo(d.sequenceId, std::vector<std::uint64_t>{d.c}, 0, 0,
                               MoveMode::Insert, std::nullopt);
     },
     Applies{[](const auto& d) {
               return std::tuple{d.SpanOf(d.c), d.Spans(d.videoTrackId).size(),
                                 d.ClipAt(d.videoTrackId, 2).id != d.c};
             },
             std::tuple{FrameSpan(350, 50), std::size_t{4}, true}}},
    {"a copy from a locked track onto a free one",
     [](auto& d) {
       return DuplicateClipsTo(d.sequenceId,
                               std::vector<std::uint64_t>{(*d.TrackById(d.a2)->clips)[0]->id},
                               Frames(300), d.audioTrackId, MoveMode::Refuse, std::nullopt);
     },
     Applies{[](const auto& d) { return d.LastClipOf(d.audioTrackId).timelineStart; },
             Frames(450)}},
    {"a copy whose start leaves the tick range",
     [](auto& d) {
       return DuplicateClipsTo(d.sequenceId, std::vector<std::uint64_t>{d.c}, kMax, 0,
                               MoveMode::Insert, std::nullopt);
     },
     Refuses{}},
};

TEST(DuplicateClipsToTest, Copies) {
  CheckEdits(kDuplicates);
}

TEST(MoveClipsToTest, NoCommandWhenNothingCanMove) {
  MoveProject d;
  NewTrackRequest twice;
  twice.wantsSecond = true;
  twice.kind = twice.secondKind = TrackKind::Video;
  const ClipMove toNew{d.c, 0, true};
  EXPECT_EQ(Move(d, {}, Frames(1), MoveMode::Refuse), nullptr);
  EXPECT_EQ(Move(d, {To(d.c)}, 0, MoveMode::Refuse), nullptr);
  EXPECT_EQ(Move(d, {toNew}, 0, MoveMode::Refuse), nullptr);
  EXPECT_EQ(MoveClipsTo(d.sequenceId, {toNew}, 0, MoveMode::Refuse, twice, false, u""), nullptr);
  EXPECT_EQ(DuplicateClipsTo(d.sequenceId, std::vector<ClipMove>{toNew}, 0, MoveMode::Refuse,
                             std::nullopt),
            nullptr);
  EXPECT_EQ(Move(d, {To(d.c)}, 1, MoveMode::Insert)->Label(), u"Move (Insert)");
  EXPECT_EQ(Move(d, {To(d.c)}, 1, MoveMode::Overwrite)->Label(), u"Move");
  EXPECT_EQ(MoveClipsTo(d.sequenceId, {To(d.c)}, 1, MoveMode::Refuse, std::nullopt, false, u"Nudge")
                ->Label(),
            u"Nudge");
  EXPECT_EQ(DuplicateClipsTo(d.sequenceId, std::vector<std::uint64_t>{d.c}, 0, 0, MoveMode::Insert,
                             std::nullopt)
                ->Label(),
            u"Duplicate (Insert)");
}

TEST(MoveClipsToTest, ToANewTrack) {
  testing::WithHistory<MoveProject> d;
  NewTrackRequest request;
  request.kind = TrackKind::Video;
  request.index = 0;
  ASSERT_EQ(d.Execute(MoveClipsTo(d.sequenceId, {{d.c, 0, true}}, 0, MoveMode::Refuse, request,
                                  false, u"")),
            crl::kCommandApplied);
  EXPECT_EQ(d.NameAt(TrackKind::Video, 0), u"V3");
  EXPECT_EQ(d.SpansAt(TrackKind::Video, 0), (Spans{FrameSpan(300, 50)}));
  testing::ExpectConsistent(d.project);
}

}  // namespace
}  // namespace rhv::project::commands
