#include <gtest/gtest.h>

#include "project/sequences/sequence.h"
#include "project/sequences/tests/sequence_fixture.h"

namespace rhv::project {
namespace {

using testing::Describe;
using testing::FrameClip;
using testing::MakeSequence;

using Ids = std::vector<std::uint64_t>;

TEST(ClipGroupsTest, ClipsGroupedWith) {
  Sequence sequence = MakeSequence();
  // 31 on A1 is linked to 11, which is grouped with 12: one step from 12 does not reach it.
  Clip c31 = FrameClip(31, ClipKind::Audio, 6, 1);
  c31.linkGroupId = 300;
  sequence.MutableTrack(4)->InsertClip(c31);
  sequence.MutableClip(11)->linkGroupId = 300;
  const struct {
    std::uint64_t clipId;
    Ids expected;
  } cases[] = {
      {10, {10, 30}}, {30, {30, 10}}, {11, {11, 12, 31}},
      {12, {12, 11}}, {31, {31, 11}}, {20, {20}},  // neither grouped nor linked
      {99, {}},                                    // not in the sequence
  };
  for (const auto& c : cases)
    EXPECT_EQ(sequence.ClipsGroupedWith(c.clipId), c.expected) << c.clipId;
  EXPECT_TRUE(sequence.Validate());
}

TEST(ClipGroupsTest, PruneClearsIdsThatOnlyOneClipCarries) {
  Sequence sequence = MakeSequence();
  // Take 12 out: 11 is alone in group 200. 30 keeps its link with 10.
  sequence.MutableTrack(2)->RemoveClip(12);
  // 20 carries a link and a group nobody else has; 10 also gets a lone group.
  sequence.MutableClip(20)->linkGroupId = 400;
  sequence.MutableClip(20)->groupId = 500;
  sequence.MutableClip(10)->groupId = 600;
  const Sequence snapshot = sequence;

  sequence.PruneClipGroups();

  const struct {
    std::uint64_t clipId;
    std::uint64_t groupId;
    std::uint64_t linkGroupId;
  } expected[] = {{10, 0, 100}, {11, 0, 0}, {20, 0, 0}, {30, 0, 100}};
  for (const auto& e : expected) {
    const Clip* clip = sequence.FindClip(e.clipId);
    ASSERT_NE(clip, nullptr) << e.clipId;
    EXPECT_EQ(clip->groupId, e.groupId) << e.clipId;
    EXPECT_EQ(clip->linkGroupId, e.linkGroupId) << e.clipId;
  }
  EXPECT_TRUE(sequence.Validate());
  // Only the clips that changed were copied: A1's clip is still the snapshot's record.
  EXPECT_EQ(sequence.FindClip(30), snapshot.FindClip(30));
  EXPECT_TRUE(sequence.FindTrack(4)->SharesDataWith(*snapshot.FindTrack(4)));
  EXPECT_NE(sequence.FindClip(10), snapshot.FindClip(10));
  EXPECT_EQ(snapshot.FindClip(11)->groupId, 200u);
}

TEST(ClipGroupsTest, PruneLeavesCompleteGroupsAlone) {
  Sequence sequence = MakeSequence();
  const Sequence snapshot = sequence;
  sequence.PruneClipGroups();
  EXPECT_EQ(Describe(sequence), Describe(snapshot));
  for (const Track* track : sequence.Tracks()) {
    EXPECT_TRUE(track->SharesDataWith(*snapshot.FindTrack((*track)->id)));
  }
}

}  // namespace
}  // namespace rhv::project
