#include "project/commands/common/command_support.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>

#include "project/commands/testing/timeline_fixtures.h"

namespace rhv::project::commands {
namespace {

using testing::Frames;
using testing::kFrame;
using testing::TimelineProject;

constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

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

TEST(CommandSupportTest, CaptionsShowOnPictureClipsButNotOnAdjustmentOrCaptionClips) {
  const std::pair<ClipKind, bool> kKinds[] = {
      {ClipKind::Video, true},       {ClipKind::Title, true},       {ClipKind::Audio, false},
      {ClipKind::Adjustment, false}, {ClipKind::Transcript, false}, {ClipKind::Caption, false},
  };
  for (const auto& [kind, shows] : kKinds) {
    Clip clip;
    clip.kind = kind;
    EXPECT_EQ(ClipCanShowCaptions(clip), shows) << static_cast<int>(kind);
  }
}

}  // namespace
}  // namespace rhv::project::commands
