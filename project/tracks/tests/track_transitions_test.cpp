#include <gtest/gtest.h>

#include <limits>

#include "project/tracks/tests/track_test_support.h"
#include "project/tracks/track.h"
#include "platform/testing/int64_range.h"

namespace rhv::project {
namespace {

using testing::AtCut;
using testing::AudioClip;
using testing::Frames;
using testing::kFps25;
using testing::VideoClip;

using crl::platform::testing::kMax;
constexpr std::int32_t kCrossDissolve = 1;
constexpr auto kCentered = TransitionAlignment::Centered;
constexpr auto kStartAtCut = TransitionAlignment::StartAtCut;
constexpr auto kEndAtCut = TransitionAlignment::EndAtCut;

// Audio clips in ticks: outgoing [0, out) id 1, incoming [out, out + in) id 2.
Track AudioPair(std::int64_t out, std::int64_t in) {
  Track track(1, TrackKind::Audio, u"A1");
  EXPECT_TRUE(track.InsertClip(AudioClip(1, 0, out)));
  EXPECT_TRUE(track.InsertClip(AudioClip(2, out, in)));
  return track;
}

TEST(TrackTransitionsTest, CenteredTransitionNeedsHalfOnEachSide) {
  const struct {
    std::int64_t out;
    std::int64_t in;
    bool accepted;
  } cases[] = {{5, 5, true}, {4, 20, false}, {20, 4, false}};
  for (const auto& c : cases) {
    Track track = AudioPair(c.out, c.in);
    EXPECT_EQ(track.PlaceTransition(AtCut(c.out, kConstantPowerTransition, 11, kCentered, 9)), c.accepted);
    EXPECT_EQ(track->transitions->size(), c.accepted ? 1u : 0u);
  }
}

TEST(TrackTransitionsTest, PlaceTransitionRefusals) {
  Track track = AudioPair(10, 10);
  ASSERT_TRUE(track.PlaceTransition(AtCut(10, kConstantGainTransition, 4, kCentered, 9)));
  const testing::TrackState before = testing::Capture(track);
  EXPECT_FALSE(track.PlaceTransition(AtCut(10, kConstantPowerTransition, 2, kCentered, 10)));  // same cut
  EXPECT_FALSE(track.PlaceTransition(AtCut(20, kCrossDissolve, 2, kEndAtCut, 10)));  // not an audio type
  EXPECT_FALSE(track.PlaceTransition(AtCut(20, kConstantPowerTransition, 0, kEndAtCut, 10)));
  EXPECT_FALSE(track.PlaceTransition(AtCut(15, kConstantPowerTransition, 2, kEndAtCut, 10)));  // no cut
  EXPECT_FALSE(track.PlaceTransition(AtCut(20, kConstantPowerTransition, 11, kEndAtCut, 10)));
  EXPECT_FALSE(track.PlaceTransition(AtCut(20, kConstantPowerTransition, 2,
                                   static_cast<TransitionAlignment>(7), 10)));
  EXPECT_EQ(testing::Capture(track), before);

  Track video(2, TrackKind::Video, u"V1");
  ASSERT_TRUE(video.InsertClip(VideoClip(1, 0, 10)));
  EXPECT_FALSE(
      video.PlaceTransition(AtCut(Frames(10), kConstantPowerTransition, Frames(2), kEndAtCut, 10)));
  EXPECT_TRUE(video.PlaceTransition(AtCut(Frames(10), kCrossDissolve, Frames(2), kEndAtCut, 10)));

  Track transcript(3, TrackKind::Transcript, u"T1");
  ASSERT_TRUE(transcript.InsertClip(testing::MakeClip(1, 0, 10, ClipKind::Transcript)));
  EXPECT_FALSE(transcript.PlaceTransition(AtCut(10, kCrossDissolve, 2, kEndAtCut, 10)));
  EXPECT_FALSE(Track(4, TrackKind::Video, u"V2").PlaceTransition(AtCut(0, kCrossDissolve, 2, kCentered, 1)));
}

TEST(TrackTransitionsTest, PlacedTransitionRecord) {
  Track track = AudioPair(10, 10);
  ASSERT_TRUE(track.PlaceTransition(AtCut(20, kConstantPowerTransition, 6, kEndAtCut, 9)));
  ASSERT_TRUE(track.PlaceTransition(AtCut(10, kConstantPowerTransition, 4, kStartAtCut, 8)));
  ASSERT_EQ(track->transitions->size(), 2u);
  // Kept in start order: 10 before 14.
  EXPECT_EQ((*track->transitions)[0].id, 8u);
  const Transition& end = *track.FindTransition(9);
  EXPECT_EQ(end.type, kConstantPowerTransition);
  EXPECT_EQ(end.cutPoint, 20);
  EXPECT_EQ(end.duration, 6);
  EXPECT_EQ(end.alignment, kEndAtCut);
  EXPECT_EQ(end.outgoingClipId, 2u);
  EXPECT_EQ(end.incomingClipId, 0u);
  EXPECT_EQ(track.FindTransition(8)->outgoingClipId, 1u);
  EXPECT_EQ(track.FindTransition(8)->incomingClipId, 2u);
}

TEST(TrackTransitionsTest, LookupsByTime) {
  Track track = AudioPair(10, 10);
  ASSERT_TRUE(track.PlaceTransition(AtCut(10, kConstantPowerTransition, 4, kCentered, 8)));  // [8, 12)
  ASSERT_TRUE(track.PlaceTransition(AtCut(20, kConstantPowerTransition, 2, kEndAtCut, 9)));  // [18, 20)
  const struct {
    std::int64_t tick;
    std::uint64_t id;  // 0 = none
  } cases[] = {{7, 0}, {8, 8}, {11, 8}, {12, 0}, {18, 9}, {19, 9}, {20, 0}, {kMax, 0}};
  for (const auto& c : cases) {
    const Transition* t = track.TransitionAt(c.tick);
    EXPECT_EQ(t == nullptr ? 0u : t->id, c.id) << c.tick;
  }
  using Range = std::pair<std::int32_t, std::int32_t>;
  EXPECT_EQ(track.TransitionRangeBetween(9, 19), (Range{0, 2}));
  EXPECT_EQ(track.TransitionRangeBetween(12, 18), (Range{1, 1}));
  EXPECT_EQ(track.TransitionRangeBetween(18, 18), (Range{0, 0}));
  EXPECT_EQ(track.FindTransition(3), nullptr);
}

TEST(TrackTransitionsTest, CutPointResolution) {
  Track track = AudioPair(10, 10);
  const struct {
    std::uint64_t outgoing;
    std::uint64_t incoming;
    std::optional<std::int64_t> cut;
  } cases[] = {
      {1, 2, 10},           {2, 0, 20},           {0, 2, 10},           {0, 1, 0},
      {2, 1, std::nullopt}, {0, 0, std::nullopt}, {7, 2, std::nullopt}, {1, 7, std::nullopt}};
  for (const auto& c : cases) {
    Transition t;
    t.outgoingClipId = c.outgoing;
    t.incomingClipId = c.incoming;
    EXPECT_EQ(track.TransitionCutPoint(t), c.cut) << c.outgoing << " " << c.incoming;
  }
}

TEST(TrackTransitionsTest, ClampDuration) {
  const std::int64_t big = (std::int64_t{1} << 62) + 5;
  const struct {
    std::int64_t out;
    std::int64_t in;
    TransitionAlignment alignment;
    std::uint64_t outgoingId;
    std::uint64_t incomingId;
    std::int64_t duration;
    std::int64_t expected;
  } cases[] = {
      {30, 12, kStartAtCut, 1, 2, 20, 12},
      {5, 30, kCentered, 1, 2, 20, 10},
      {5, 30, kEndAtCut, 1, 2, 20, 5},
      {5, 30, kEndAtCut, 0, 2, 20, 20},  // the needed clip is not there
      {5, 30, kCentered, 0, 2, 80, 60},
      {5, 30, static_cast<TransitionAlignment>(4), 1, 2, 20, 0},
      {big, 10, kCentered, 1, 0, kMax - 1, kMax - 1},  // doubling saturates
      {(std::int64_t{1} << 62) - 1, 10, kCentered, 1, 0, kMax, kMax - 1},
  };
  for (const auto& c : cases) {
    Track track = AudioPair(c.out, c.in);
    Transition t;
    t.alignment = c.alignment;
    t.outgoingClipId = c.outgoingId;
    t.incomingClipId = c.incomingId;
    t.duration = c.duration;
    track.ClampTransitionDuration(t);
    EXPECT_EQ(t.duration, c.expected) << c.out << " " << c.in;
  }
}

TEST(TrackTransitionsTest, RepairFollowsTheOutgoingClip) {
  Track track = AudioPair(10, 10);
  ASSERT_TRUE(track.PlaceTransition(AtCut(20, kConstantPowerTransition, 4, kEndAtCut, 9)));
  ASSERT_TRUE(track.TrimClipEnd(2, 25, kFps25));
  track.RepairTransitions();
  ASSERT_NE(track.FindTransition(9), nullptr);
  EXPECT_EQ(track.FindTransition(9)->cutPoint, 25);
}

TEST(TrackTransitionsTest, RepairDropsTransitionsWhoseClipsPartedOrVanished) {
  Track parted = AudioPair(10, 10);
  ASSERT_TRUE(parted.PlaceTransition(AtCut(10, kConstantPowerTransition, 4, kCentered, 9)));
  parted.ShiftClipsFrom(10, 5, 0, true);
  parted.RepairTransitions();
  EXPECT_TRUE(parted->transitions->empty());

  Track vanished = AudioPair(10, 10);
  ASSERT_TRUE(vanished.PlaceTransition(AtCut(10, kConstantPowerTransition, 4, kCentered, 9)));
  ASSERT_TRUE(vanished.RemoveClip(2));
  vanished.RepairTransitions();
  EXPECT_TRUE(vanished->transitions->empty());
}

TEST(TrackTransitionsTest, RepairClampsAndReorders) {
  Track track = AudioPair(30, 20);
  ASSERT_TRUE(track.PlaceTransition(AtCut(30, kConstantPowerTransition, 20, kStartAtCut, 9)));
  ASSERT_TRUE(track.TrimClipEnd(2, 42, kFps25));
  track.RepairTransitions();
  EXPECT_EQ(track.FindTransition(9)->duration, 12);
  EXPECT_TRUE(track.IsValid(kFps25));
}

TEST(TrackTransitionsTest, RepairWithNothingToMendCopiesNothing) {
  Track track = AudioPair(10, 10);
  ASSERT_TRUE(track.PlaceTransition(AtCut(10, kConstantPowerTransition, 4, kCentered, 9)));
  const Track snapshot = track;
  track.RepairTransitions();
  EXPECT_TRUE(track.SharesDataWith(snapshot));
}

TEST(TrackTransitionsTest, RemoveAndMutate) {
  Track track = AudioPair(10, 10);
  ASSERT_TRUE(track.PlaceTransition(AtCut(10, kConstantPowerTransition, 4, kCentered, 9)));
  ASSERT_TRUE(track.PlaceTransition(AtCut(20, kConstantPowerTransition, 4, kEndAtCut, 8)));
  const Track snapshot = track;
  Transition* t = track.MutableTransition(9);
  ASSERT_NE(t, nullptr);
  t->freeze = true;
  EXPECT_FALSE(snapshot.FindTransition(9)->freeze);
  EXPECT_EQ(track.MutableTransition(1), nullptr);
  EXPECT_FALSE(track.RemoveTransition(1));
  EXPECT_TRUE(track.RemoveTransition(9));
  ASSERT_EQ(track->transitions->size(), 1u);
  EXPECT_EQ((*track->transitions)[0].id, 8u);
  EXPECT_EQ(snapshot->transitions->size(), 2u);
}

TEST(TrackTransitionsTest, TransitionsAtTheEndOfTheTickRange) {
  Track track(1, TrackKind::Audio, u"A1");
  ASSERT_TRUE(track.InsertClip(AudioClip(1, kMax - 10, 10)));
  ASSERT_TRUE(track.PlaceTransition(AtCut(kMax, kConstantPowerTransition, 6, kCentered, 9)));
  EXPECT_EQ(track.TransitionAt(kMax - 3)->id, 9u);
  EXPECT_EQ(track.TransitionAt(kMax), nullptr);
  track.RepairTransitions();
  EXPECT_EQ(track.FindTransition(9)->cutPoint, kMax);
}

}  // namespace
}  // namespace rhv::project
