#include "project/commands/transitions/transition_placement.h"

#include <gtest/gtest.h>

#include "catalog/transitions/transition_catalog.h"
#include "project/clips/testing/clip_builders.h"
#include "project/commands/transitions/tests/transition_test_values.h"
#include "project/records/mixed_string_hash.h"
#include "project/tracks/track.h"

namespace rhv::project::commands {
namespace {

using testing::FrameClip;
using testing::kFrame;


// Two video clips meeting at frame 10.
Track TransitionPlacementTwoClips() {
  Track track(2, TrackKind::Video, u"V1");
  EXPECT_TRUE(track.InsertClip(FrameClip(1, ClipKind::Video, 0, 10, 100)));
  EXPECT_TRUE(track.InsertClip(FrameClip(2, ClipKind::Video, 10, 10, 100)));
  return track;
}

TEST(TransitionPlacementTest, PlacesTheCatalogueDefaultOfTheType) {
  Track track = TransitionPlacementTwoClips();
  ASSERT_TRUE(AddTransitionAtCut(track, 10 * kFrame, 4, 4 * kFrame, kCentered, 12));
  const Transition& t = *track.FindTransition(12);
  const Transition made = MakeTransition(4, 12);
  EXPECT_EQ(t.type, 4);
  EXPECT_EQ(t.cutPoint, 10 * kFrame);
  EXPECT_EQ(t.duration, 4 * kFrame);
  EXPECT_EQ(t.outgoingClipId, 1u);
  EXPECT_EQ(t.incomingClipId, 2u);
  EXPECT_EQ(t.freezePhase, made.freezePhase);
  ASSERT_EQ(t.params.size(), made.params.size());
  for (std::size_t i = 0; i < t.params.size(); ++i)
    EXPECT_EQ(t.params[i].name, made.params[i].name);
  // What the track refuses, the helper refuses: a crossfade is no picture transition.
  EXPECT_FALSE(AddTransitionAtCut(track, 20 * kFrame, kConstantPowerTransition, kFrame,
                                  TransitionAlignment::EndAtCut, 13));
}

TEST(TransitionPlacementTest, PackageTransitionCarriesThePackageAndItsSeed) {
  Track track = TransitionPlacementTwoClips();
  ASSERT_TRUE(AddPackageTransition(track, 10 * kFrame, "wipe", 4 * kFrame, kCentered, 12));
  const Transition& t = *track.FindTransition(12);
  EXPECT_EQ(t.type, kSmartTransition);
  EXPECT_EQ(t.package, "wipe");
  EXPECT_EQ(t.packageVersion, 1);
  EXPECT_EQ(t.packageSeed, MixedStringHash("wipe", 12, static_cast<std::uint64_t>(10 * kFrame)));
  EXPECT_EQ(t.outgoingClipId, 1u);
  EXPECT_EQ(t.incomingClipId, 2u);
  // A copy of the package's definitions, every value at its default.
  ASSERT_EQ(t.params.size(), 6u);
  EXPECT_EQ(t.params.front().name, u"Intensity");
  for (const EffectParam& param : t.params) {
    EXPECT_TRUE(param.value.keys.empty());
    EXPECT_EQ(param.value.constant, param.defaultValue);
  }
}

TEST(TransitionPlacementTest, UnknownPackageOrRefusedPlacementAddsNothing) {
  Track track = TransitionPlacementTwoClips();
  EXPECT_FALSE(AddPackageTransition(track, 10 * kFrame, "no.such.package", kFrame, kCentered, 1));
  EXPECT_FALSE(AddPackageTransition(track, 5 * kFrame, "wipe", kFrame, kCentered, 2));  // no cut
  EXPECT_TRUE(track->transitions->empty());
}

}  // namespace
}  // namespace rhv::project::commands
