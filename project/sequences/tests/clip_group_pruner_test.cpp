#include "project/sequences/clip_group_pruner.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "project/sequences/sequence.h"
#include "project/sequences/tests/sequence_fixture.h"
#include "project/sequences/tests/sequence_test_edits.h"

namespace rhv::project {
namespace {

using testing::Describe;
using testing::FrameClip;
using testing::MakeSequence;

Clip Linked(Clip clip, std::uint64_t link) {
  clip.linkGroupId = link;
  return clip;
}

struct ClipGroupPrunerCase {
  const char* name;
  std::function<void(Sequence&)> change;
  bool prunes;  // whether a group or link id is left with one carrier
};

// The fixture links 10 (V1) with 30 (A1) by 100 and groups 11 (V1) with 12 (V2) by 200.
const ClipGroupPrunerCase kClipGroupPrunerCases[] = {
    {"an ungrouped clip changes",
     [](Sequence& s) { Touch(s, 20, [](Clip& c) { c.enabled = false; }); }, false},
    {"a grouped clip changes and keeps its group",
     [](Sequence& s) { Touch(s, 11, [](Clip& c) { c.enabled = false; }); }, false},
    {"the partner on another track is removed", [](Sequence& s) { Remove(s, 4, 30); }, true},
    {"a clip leaves its group", [](Sequence& s) { Touch(s, 12, [](Clip& c) { c.groupId = 0; }); },
     true},
    {"a clip moves to a group of its own",
     [](Sequence& s) { Touch(s, 11, [](Clip& c) { c.groupId = 300; }); }, true},
    {"a third clip joins a group",
     [](Sequence& s) { Touch(s, 20, [](Clip& c) { c.groupId = 200; }); }, false},
    {"a pair is linked anew",
     [](Sequence& s) {
       Touch(s, 10, [](Clip& c) { c.linkGroupId = 101; });
       Touch(s, 30, [](Clip& c) { c.linkGroupId = 101; });
     },
     false},
    {"a clip is added with a link of its own",
     [](Sequence& s) {
       s.MutableTrack(2)->InsertClip(Linked(FrameClip(50, ClipKind::Video, 6, 1), 102));
     },
     true},
    {"a clip is added to a linked pair",
     [](Sequence& s) {
       s.MutableTrack(2)->InsertClip(Linked(FrameClip(50, ClipKind::Video, 6, 1), 100));
     },
     false},
    {"a whole track goes with a partner",
     [](Sequence& s) { s.MutableTracksOfKind(TrackKind::Audio).clear(); }, true},
    {"the group's clips are removed together",
     [](Sequence& s) {
       Remove(s, 1, 11);
       Remove(s, 2, 12);
     },
     false},
};

// The pruner starts from a pruned state, as after an edit, and each case then edits a copy of
// it, as the next edit would; what it leaves must be what pruning the whole sequence leaves.
TEST(ClipGroupPrunerTest, PrunesAsTheWholeSequenceAfterOneEdit) {
  for (const ClipGroupPrunerCase& c : kClipGroupPrunerCases) {
    ClipGroupPruner pruner;
    Sequence base = MakeSequence();
    pruner.Prune(base);
    Sequence edited = base;
    c.change(edited);
    const std::string unpruned = Describe(edited);
    Sequence expected = edited;
    expected.PruneClipGroups();
    pruner.Prune(edited);
    EXPECT_EQ(Describe(edited), Describe(expected)) << c.name;
    EXPECT_EQ(Describe(edited) != unpruned, c.prunes) << c.name;
    EXPECT_EQ(Describe(base), Describe(MakeSequence())) << c.name << ": the earlier state changed";
  }
}

// Every case applied to the state the previous one left, so the remembered counts are updated
// many times over, and between rounds a state the pruner never saw, as after an undo.
TEST(ClipGroupPrunerTest, PrunesAsTheWholeSequenceAcrossEdits) {
  ClipGroupPruner pruner;
  Sequence current = MakeSequence();
  pruner.Prune(current);
  for (int round = 0; round < 2; ++round) {
    for (const ClipGroupPrunerCase& c : kClipGroupPrunerCases) {
      Sequence edited = current;
      c.change(edited);
      Sequence expected = edited;
      expected.PruneClipGroups();
      pruner.Prune(edited);
      EXPECT_EQ(Describe(edited), Describe(expected)) << c.name << " round " << round;
      current = edited;
    }
    current = MakeSequence();
  }
}

// A sequence of the same shape that the pruner never saw, holding a lone link: nothing about it
// is taken from the remembered one.
TEST(ClipGroupPrunerTest, AnotherSequenceOfTheSameShapeIsPrunedWhole) {
  ClipGroupPruner pruner;
  Sequence first = MakeSequence();
  pruner.Prune(first);
  Sequence other = MakeSequence();
  Remove(other, 4, 30);
  ASSERT_EQ(other.FindClip(10)->linkGroupId, 100u);
  pruner.Prune(other);
  EXPECT_EQ(other.FindClip(10)->linkGroupId, 0u);
  EXPECT_EQ(other.FindClip(11)->groupId, 200u);

  pruner.Forget();
  Sequence again = MakeSequence();
  Remove(again, 2, 12);
  pruner.Prune(again);
  EXPECT_EQ(again.FindClip(11)->groupId, 0u);
}

}  // namespace
}  // namespace rhv::project
