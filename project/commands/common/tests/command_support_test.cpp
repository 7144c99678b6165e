#include "project/commands/common/command_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "project/commands/testing/timeline_fixtures.h"
#include "platform/testing/int64_range.h"

namespace rhv::project::commands {
namespace {

using testing::Frames;
using testing::FrameSpan;
using testing::kFrame;
using testing::Span;
using testing::TimelineProject;

using crl::platform::testing::kMax;
using crl::platform::testing::kMin;

TEST(FrameFloorTest, TakesTheStartOfTheFrameThatHoldsTheTick) {
  struct Case {
    std::int64_t tick;
    crl::Rational rate;
    std::int64_t floor;
  };
  const Case cases[] = {
      {Frames(3), {25, 1}, Frames(3)},
      {Frames(3) + 1, {25, 1}, Frames(3)},
      {Frames(4) - 1, {25, 1}, Frames(3)},
      {-1, {25, 1}, -kFrame},
      {Frames(3) + 7, {0, 1}, 0},
      {Frames(3) + 7, {25, 0}, 0},
      // 1.5 frames at 24 fps lands on frame 1.
      {crl::kTicksPerSecond / 16, {24, 1}, crl::kTicksPerSecond / 24},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FrameFloor(c.tick, c.rate), c.floor) << c.tick << " at " << c.rate.num;
  }
  EXPECT_EQ(FrameTolerance({25, 1}), kFrame);
  EXPECT_EQ(FrameTolerance({0, 1}), 1);
}

TEST(CheckedTicksTest, RefusesWhatLeavesTheRange) {
  EXPECT_EQ(CheckedAdd(kMax - 1, 1), kMax);
  EXPECT_EQ(CheckedAdd(kMax, 1), std::nullopt);
  EXPECT_EQ(CheckedAdd(kMin, -1), std::nullopt);
  EXPECT_EQ(CheckedSub(kMin + 1, 1), kMin);
  EXPECT_EQ(CheckedSub(0, kMin), std::nullopt);
  EXPECT_EQ(CheckedSub(-1, kMax), kMin);
}

TEST(TrackAcceptsClipKindTest, EachKindHasItsTracks) {
  for (std::int32_t kind = 0; kind <= 12; ++kind) {
    const auto clip = static_cast<ClipKind>(kind);
    SCOPED_TRACE(kind);
    EXPECT_EQ(TrackAcceptsClipKind(TrackKind::Audio, clip), kind == 1);
    EXPECT_EQ(TrackAcceptsClipKind(TrackKind::Transcript, clip), kind == 5);
    EXPECT_EQ(TrackAcceptsClipKind(TrackKind::Video, clip), kind != 1 && kind != 5 && kind <= 11);
  }
  EXPECT_FALSE(TrackAcceptsClipKind(TrackKind::Video, static_cast<ClipKind>(-1)));
}

TEST(FindEditableClipTest, LockedTracksAndMissingClipsGiveNothing) {
  TimelineProject p;
  const std::uint64_t audio = p.Place(p.audioTrackId, ClipKind::Audio, 0, 10);
  p.SetTrack(p.audioTrackId, [](Track::Data& t) { t.locked = true; });
  Sequence& sequence = *p.project.MutableSequence(p.sequenceId);
  EXPECT_FALSE(FindEditableClip(sequence, audio));
  EXPECT_EQ(FindUnlockedClip(sequence, audio), nullptr);
  EXPECT_FALSE(FindEditableClip(sequence, 987654));
  const EditableClip found = FindEditableClip(sequence, p.clipId);
  ASSERT_TRUE(found);
  EXPECT_EQ((*found.track)->id, p.videoTrackId);
  EXPECT_EQ(found.clip->id, p.clipId);
  EXPECT_EQ(FindUnlockedClip(sequence, p.clipId), found.clip);
}

// Copies that keep their clips' places are put where the clips stand; any other change of
// order goes through taking the clips out and putting them back. Both end in the same sorted,
// indexed track.
TEST(ReplaceClipsTest, PutsEachCopyInItsPlaceOrRefuses) {
  struct Move {
    int clip;  // 0: the fixture's clip 0-100, 1: `a` 100-150, 2: `b` 250-300
    std::int64_t startFrame;
    bool onAudio = false;
  };
  const struct {
    const char* name;
    std::vector<Move> moves;
    bool replaced;
    std::vector<Span> spans;
  } cases[] = {
      {"a copy between its neighbours",
       {{1, 110}},
       true,
       {FrameSpan(0, 100), FrameSpan(110, 50), FrameSpan(250, 50)}},
      {"two neighbours moved together",
       {{1, 140}, {2, 190}},
       true,
       {FrameSpan(0, 100), FrameSpan(140, 50), FrameSpan(190, 50)}},
      {"a copy that passes the next clip",
       {{1, 300}},
       true,
       {FrameSpan(0, 100), FrameSpan(250, 50), FrameSpan(300, 50)}},
      {"two clips that swap places",
       {{0, 150}, {1, 0}},
       true,
       {FrameSpan(0, 50), FrameSpan(150, 100), FrameSpan(250, 50)}},
      {"a copy over the next clip", {{1, 270}}, false, {}},
      {"a copy over a neighbour that moves too", {{1, 180}, {2, 200}}, false, {}},
      {"a clip named twice", {{1, 110}, {1, 120}}, false, {}},
      {"a track that does not hold the clip", {{1, 110, true}}, false, {}},
  };
  for (const auto& c : cases) {
    TimelineProject p;
    const std::uint64_t ids[] = {p.clipId, p.Place(p.videoTrackId, ClipKind::Video, 100, 50),
                                 p.Place(p.videoTrackId, ClipKind::Video, 250, 50)};
    std::vector<std::pair<std::uint64_t, Clip>> copies;
    for (const Move& move : c.moves) {
      Clip copy = *p.FindClip(ids[move.clip]);
      copy.timelineStart = Frames(move.startFrame);
      copies.emplace_back(move.onAudio ? p.audioTrackId : p.videoTrackId, std::move(copy));
    }
    Sequence& sequence = *p.project.MutableSequence(p.sequenceId);
    EXPECT_EQ(ReplaceClips(sequence, std::move(copies)), c.replaced) << c.name;
    if (!c.replaced) continue;
    EXPECT_EQ(p.Spans(p.videoTrackId), c.spans) << c.name;
    const Track& track = *sequence.FindTrack(p.videoTrackId);
    EXPECT_TRUE(track.ClipsAreValid(testing::kFps25, 0, track->clips->size())) << c.name;
  }
}

TEST(ReissueEffectIdsTest, EveryEffectTakesAFreshId) {
  TimelineProject p;
  p.Modify(p.clipId, [](Clip& clip) {
    clip.effects.resize(2);
    clip.effects[0].id = 5;
    clip.effects[1].id = 6;
  });
  Sequence& sequence = *p.project.MutableSequence(p.sequenceId);
  const std::uint64_t last = p.project->lastIssuedId;
  ReissueEffectIds(p.project, *sequence.MutableTrack(p.videoTrackId), p.clipId);
  const Clip* clip = p.FindClip(p.clipId);
  EXPECT_EQ(clip->effects[0].id, last + 1);
  EXPECT_EQ(clip->effects[1].id, last + 2);
}

}  // namespace
}  // namespace rhv::project::commands
