#include <gtest/gtest.h>

#include "project/model/project.h"
#include "project/model/tests/project_fixture.h"

namespace rhv::project {
namespace {

using testing::AddMediaAt;
using testing::AddPlainSequence;
using testing::AppendClip;
using testing::ExpectConsistent;

// Root 1 holds bins a and b; a holds a1; a1 holds a2.
struct Tree {
  Project project;
  std::uint64_t a = project.AddBin(u"a", 0).id;
  std::uint64_t b = project.AddBin(u"b", 0).id;
  std::uint64_t a1 = project.AddBin(u"a1", a).id;
  std::uint64_t a2 = project.AddBin(u"a2", a1).id;
};

TEST(ProjectBinTreeTest, MoveBinRefusesLoopsAndNoOps) {
  struct Case {
    const char* what;
    std::uint64_t Tree::*bin;
    std::uint64_t Tree::*parent;
  };
  const Case refused[] = {
      {"into its own child", &Tree::a, &Tree::a1},
      {"into its grandchild", &Tree::a, &Tree::a2},
      {"into itself", &Tree::a, &Tree::a},
      {"into its current parent", &Tree::a1, &Tree::a},
  };
  for (const Case& c : refused) {
    Tree tree;
    const std::string before = testing::Describe(tree.project);
    EXPECT_FALSE(tree.project.MoveBin(tree.*c.bin, tree.*c.parent)) << c.what;
    EXPECT_EQ(testing::Describe(tree.project), before) << c.what;
  }
  Tree tree;
  EXPECT_FALSE(tree.project.MoveBin(1, tree.a));
  EXPECT_FALSE(tree.project.MoveBin(tree.a, 999));
  EXPECT_FALSE(tree.project.MoveBin(999, tree.a));
}

TEST(ProjectBinTreeTest, MoveBinIntoASibling) {
  Tree tree;
  ASSERT_TRUE(tree.project.MoveBin(tree.a, tree.b));
  EXPECT_EQ(tree.project.FindBin(tree.a)->parentId, tree.b);
  EXPECT_EQ(tree.project.bins()[0].childBinIds, std::vector<std::uint64_t>{tree.b});
  EXPECT_EQ(tree.project.FindBin(tree.b)->childBinIds, std::vector<std::uint64_t>{tree.a});
  ExpectConsistent(tree.project);
  // The subtree moves with it; moving a deep bin back to the root also works.
  ASSERT_TRUE(tree.project.MoveBin(tree.a2, 1));
  EXPECT_EQ(tree.project.FindBin(tree.a1)->childBinIds, std::vector<std::uint64_t>{});
  ExpectConsistent(tree.project);
}

TEST(ProjectBinTreeTest, MovingAChildTakesItsPlacesOutOfTheOldBin) {
  Tree tree;
  Project& project = tree.project;
  const std::uint64_t media = AddMediaAt(project, u"/m.mov", tree.a);
  ASSERT_TRUE(project.SaveFreeformLayout(tree.a, u"Saved"));
  ASSERT_TRUE(project.MoveMediaToBin(media, tree.b));
  const Bin& oldBin = *project.FindBin(tree.a);
  EXPECT_TRUE(oldBin.mediaIds.empty());
  for (const FreeformItem& item : oldBin.freeformItems)
    EXPECT_NE(item.itemId, media);
  ASSERT_EQ(oldBin.freeformLayouts.size(), 1u);
  for (const FreeformItem& item : oldBin.freeformLayouts[0].items)
    EXPECT_NE(item.itemId, media);
  EXPECT_EQ(project.FindBin(tree.b)->mediaIds, std::vector<std::uint64_t>{media});
  ExpectConsistent(project);
  EXPECT_FALSE(project.MoveMediaToBin(media, tree.b));
  EXPECT_FALSE(project.MoveMediaToBin(media, 999));
  EXPECT_FALSE(project.MoveMediaToBin(999, tree.b));
}

TEST(ProjectBinTreeTest, MoveSequenceToBin) {
  Tree tree;
  Project& project = tree.project;
  const std::uint64_t sequence = AddPlainSequence(project, u"S");
  ASSERT_TRUE(project.MoveSequenceToBin(sequence, tree.a2));
  EXPECT_EQ(project.FindBin(tree.a2)->sequenceIds, std::vector<std::uint64_t>{sequence});
  EXPECT_TRUE(project.bins()[0].sequenceIds.empty());
  EXPECT_FALSE(project.MoveSequenceToBin(sequence, tree.a2));
  EXPECT_FALSE(project.MoveSequenceToBin(12345, tree.a2));
  ExpectConsistent(project);
}

TEST(ProjectBinTreeTest, RenameBin) {
  Tree tree;
  EXPECT_FALSE(tree.project.RenameBin(tree.a, u""));
  EXPECT_FALSE(tree.project.RenameBin(tree.a, u"a"));
  EXPECT_FALSE(tree.project.RenameBin(999, u"x"));
  EXPECT_TRUE(tree.project.RenameBin(tree.a, u"A"));
  EXPECT_TRUE(tree.project.RenameBin(1, u"Everything"));
  EXPECT_EQ(tree.project.FindBin(tree.a)->name, u"A");
  EXPECT_EQ(tree.project.bins()[0].name, u"Everything");
}

TEST(ProjectBinTreeTest, ReorderProjectItems) {
  // Root order: bin 2, sequence 3, media 6, media 7.
  auto make = [] {
    Project project;
    project.AddBin(u"b", 0);
    AddPlainSequence(project, u"S");
    AddMediaAt(project, u"/x.mov");
    AddMediaAt(project, u"/y.mov");
    return project;
  };
  ASSERT_EQ(make().bins()[0].iconOrder, (std::vector<std::uint64_t>{2, 3, 6, 7}));
  struct Case {
    std::vector<std::uint64_t> ids;
    std::uint64_t anchor;
    bool applied;
    std::vector<std::uint64_t> order;
  };
  const Case cases[] = {
      {{7}, 2, true, {7, 2, 3, 6}},
      {{6, 2}, 0, true, {3, 7, 2, 6}},  // moved ids keep their order in the bin
      {{3, 6}, 7, false, {}},           // already there: nothing to change
      {{3, 3}, 0, false, {}},
      {{}, 0, false, {}},
      {{99}, 0, false, {}},
      {{3}, 99, false, {}},
      {{3}, 3, false, {}},
  };
  for (const Case& c : cases) {
    Project project = make();
    const std::string before = testing::Describe(project);
    const bool applied = project.ReorderProjectItems(1, c.ids, c.anchor);
    EXPECT_EQ(applied, c.applied);
    if (!c.applied) {
      EXPECT_EQ(testing::Describe(project), before);
      continue;
    }
    EXPECT_EQ(project.bins()[0].iconOrder, c.order);
    EXPECT_TRUE(project.bins()[0].manualIconOrder);
    ExpectConsistent(project);
  }
  Project project = make();
  EXPECT_FALSE(project.ReorderProjectItems(999, {3}, 0));
}

TEST(ProjectBinTreeTest, RemovingABinRemovesItsNestedSequenceFromOtherSequences) {
  Project project;
  const std::uint64_t main = AddPlainSequence(project, u"Main");
  const std::uint64_t folder = project.AddBin(u"Folder", 0).id;
  const std::uint64_t inner = project.AddBin(u"Inner", folder).id;
  const std::uint64_t nested = AddPlainSequence(project, u"Nested", inner);
  const std::uint64_t media = AddMediaAt(project, u"/m.mov", folder);
  const std::uint64_t kept = AddMediaAt(project, u"/kept.mov");
  const std::uint64_t video = testing::VideoTrackOf(project, main);
  AppendClip(project, main, video, ClipKind::Nested, nested);
  const std::uint64_t keptClip = AppendClip(project, main, video, ClipKind::Video, kept);
  AppendClip(project, main, video, ClipKind::Video, media);
  AppendClip(project, main, testing::AudioTrackOf(project, main), ClipKind::Audio, nested);

  ASSERT_TRUE(project.RemoveProjectItems({}, {}, {folder}));
  EXPECT_EQ(project.FindBin(folder), nullptr);
  EXPECT_EQ(project.FindBin(inner), nullptr);
  EXPECT_EQ(project.FindSequence(nested), nullptr);
  EXPECT_EQ(project.FindMedia(media), nullptr);
  EXPECT_NE(project.FindMedia(kept), nullptr);
  const Sequence& survivor = *project.FindSequence(main);
  ASSERT_EQ(survivor->videoTracks[0]->clips->size(), 1u);
  EXPECT_EQ(survivor->videoTracks[0]->clips->front()->id, keptClip);
  EXPECT_TRUE(survivor->audioTracks[0]->clips->empty());
  EXPECT_EQ(project.FindMediaByPath(u"/kept.mov")->id, kept);
  ExpectConsistent(project);
}

TEST(ProjectBinTreeTest, RemovingMediaClearsTransitionSounds) {
  Project project;
  const std::uint64_t main = AddPlainSequence(project, u"Main");
  const std::uint64_t other = AddPlainSequence(project, u"Other");
  const std::uint64_t sound = AddMediaAt(project, u"/whoosh.wav");
  Track* track = project.MutableSequence(main)->MutableTrack(testing::VideoTrackOf(project, main));
  Transition transition;
  transition.id = project.NextId();
  transition.soundId = "whoosh";
  transition.soundMediaId = sound;
  track->DetachTransitions().push_back(transition);
  const Project before = project;
  ASSERT_TRUE(project.RemoveProjectItems({sound}, {}, {}));
  const Transition& after = (*project.FindSequence(main))->videoTracks[0]->transitions->front();
  EXPECT_TRUE(after.soundId.empty());
  EXPECT_EQ(after.soundMediaId, 0u);
  EXPECT_EQ((*before.FindSequence(main))->videoTracks[0]->transitions->front().soundMediaId, sound);
  // A sequence that held no use is not copied.
  EXPECT_TRUE(project.FindSequence(other)->SharesDataWith(*before.FindSequence(other)));
  // The transition stands alone, without clips, so only the bin tree and index are checked.
  testing::ExpectBinTreeConsistent(project);
}

TEST(ProjectBinTreeTest, RemovingSequencesMovesTheActiveOneAndNeverRemovesTheLast) {
  Project project;
  const std::uint64_t first = AddPlainSequence(project, u"First");
  const std::uint64_t second = AddPlainSequence(project, u"Second");
  EXPECT_EQ(project->activeSequenceId, first);
  ASSERT_TRUE(project.RemoveProjectItems({}, {first}, {}));
  EXPECT_EQ(project->activeSequenceId, second);
  const std::string before = testing::Describe(project);
  EXPECT_FALSE(project.RemoveProjectItems({}, {second}, {}));
  EXPECT_FALSE(project.RemoveProjectItems({}, {}, {1}));
  EXPECT_FALSE(project.RemoveProjectItems({999}, {}, {}));
  EXPECT_EQ(testing::Describe(project), before);
  ExpectConsistent(project);
}

TEST(ProjectBinTreeTest, RemovalOnALockedTrackIsRefused) {
  Project project;
  const std::uint64_t main = AddPlainSequence(project, u"Main");
  const std::uint64_t media = AddMediaAt(project, u"/m.mov");
  const std::uint64_t video = testing::VideoTrackOf(project, main);
  AppendClip(project, main, video, ClipKind::Video, media);
  project.MutableSequence(main)->MutableTrack(video)->Detach().locked = true;
  const std::string before = testing::Describe(project);
  EXPECT_FALSE(project.RemoveProjectItems({media}, {}, {}));
  EXPECT_EQ(testing::Describe(project), before);
}

}  // namespace
}  // namespace rhv::project
