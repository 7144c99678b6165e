#include "automation/choreography/channel_track.h"

#include <gtest/gtest.h>

#include "platform/time/rational.h"

namespace crl::ui::choreo {
namespace {


TEST(ChannelTrack, EmptyTrackRestsEverywhere) {
  ChannelTrack track;
  track.Reset(0.5, 0);
  EXPECT_EQ(track.threshold, 0.0001);
  for (const std::int64_t tick : {std::int64_t{-5}, std::int64_t{0}, kTicksPerSecond * 100}) {
    EXPECT_EQ(track.ValueAt(tick), 0.5);
    EXPECT_EQ(track.VelocityAt(tick), 0);
  }
  EXPECT_EQ(track.EndTime(), 0);
}

TEST(ChannelTrack, SetAtHoldsTheEarlierCourseThenJumpsAndRecordsTheCut) {
  ChannelTrack track;
  track.Reset(0, 0.05);
  track.AddCurve(0, kTicksPerSecond, 100, platform::Easing::Linear);
  track.SetAt(kTicksPerSecond / 2, 7);
  EXPECT_NEAR(track.ValueAt(kTicksPerSecond / 4), 25, 1e-9);
  EXPECT_EQ(track.ValueAt(kTicksPerSecond / 2), 7);
  EXPECT_EQ(track.ValueAt(kTicksPerSecond), 7);
  ASSERT_EQ(track.segments.size(), 2u);
  EXPECT_EQ(track.segments[0].cut, kTicksPerSecond / 2);
}

TEST(ChannelTrack, ZeroLengthCurveJumpsAndAMoveOnAMovingTrackBecomesASpring) {
  ChannelTrack track;
  track.Reset(0, 0.05);
  track.AddCurve(kTicksPerSecond, 0, 3, platform::Easing::Smooth);
  EXPECT_EQ(track.ValueAt(kTicksPerSecond - 1), 0);
  EXPECT_EQ(track.ValueAt(kTicksPerSecond), 3);

  const struct {
    platform::Easing curve;
    float damping;
  } cases[] = {{platform::Easing::Linear, 1.0f},
               {platform::Easing::Overshoot, 0.62f},
               {platform::Easing::Anticipate, 0.62f}};
  for (const auto& test : cases) {
    ChannelTrack moving;
    moving.Reset(0, 0.05);
    moving.AddCurve(0, kTicksPerSecond, 100, platform::Easing::Linear);
    const double before = moving.ValueAt(kTicksPerSecond / 2);
    moving.AddCurve(kTicksPerSecond / 2, kTicksPerSecond / 4, 0, test.curve);
    const Segment& spring = moving.segments.back();
    EXPECT_EQ(spring.kind, EaseKind::Spring);
    EXPECT_FLOAT_EQ(spring.response, 0.25f);
    EXPECT_FLOAT_EQ(spring.damping, test.damping);
    EXPECT_NEAR(spring.velocity, 100, 1e-6);
    // The value does not jump where the new move starts.
    EXPECT_EQ(moving.ValueAt(kTicksPerSecond / 2), before);
    EXPECT_GT(spring.end, spring.start);
  }
}

TEST(ChannelTrack, ASpringAlreadyAtRestEndsWhereItStarts) {
  ChannelTrack track;
  track.Reset(1, 0.0005);
  EXPECT_EQ(track.AddSpring(kTicksPerSecond, 1, 0.45f, 0.82f), kTicksPerSecond);
  EXPECT_GT(track.AddSpring(2 * kTicksPerSecond, 2, 0.45f, 0.82f), 2 * kTicksPerSecond);
  EXPECT_NEAR(track.ValueAt(track.EndTime()), 2, 1e-12);
}

TEST(ChannelTrack, EasedSegmentsFollowTheirKind) {
  ChannelTrack track;
  track.Reset(0, 0.05);
  EaseSpec spring;
  spring.kind = EaseKind::Spring;
  AddEased(track, 0, kTicksPerSecond / 2, 10, spring);
  EXPECT_FLOAT_EQ(track.segments.back().response, 0.5f);
  EaseSpec bezier;
  bezier.kind = EaseKind::Bezier;
  bezier.x1 = 0.25f;
  bezier.x2 = 0.75f;
  bezier.y2 = 1;
  const std::int64_t end = AddEased(track, 10 * kTicksPerSecond, kTicksPerSecond, 20, bezier);
  EXPECT_EQ(end, 11 * kTicksPerSecond);
  EXPECT_EQ(track.segments.back().kind, EaseKind::Bezier);
  EXPECT_EQ(track.ValueAt(11 * kTicksPerSecond), 20);
}

TEST(ChannelTrack, NamesParseExactly) {
  bool found = false;
  EXPECT_EQ(ParseRevealEdge("center", &found), RevealEdge::Center);
  EXPECT_TRUE(found);
  EXPECT_EQ(ParseRevealEdge("Center", &found), RevealEdge::Left);
  EXPECT_FALSE(found);
  EXPECT_EQ(ChannelName(static_cast<Channel>(14)), "");
  EXPECT_EQ(ChannelRest(Channel::Opacity, true), 0);
  EXPECT_EQ(ChannelThreshold(Channel::AnchorY), 0.001);
}

}  // namespace
}  // namespace crl::ui::choreo
