#include "project/model/project_validity.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "project/model/tests/project_fixture.h"

namespace rhv::project {
namespace {

using testing::AddMediaAt;
using testing::AddPlainSequence;
using testing::AppendClip;
using testing::AudioTrackOf;
using testing::Describe;
using testing::kSecond;
using testing::VideoTrackOf;

GraphicDefinition PlainDefinition(std::string presetId) {
  GraphicDefinition definition;
  definition.presetId = std::move(presetId);
  definition.sourceHash = std::string(64, 'a');
  definition.name = u"Lower third";
  definition.defaultDuration = kSecond;
  GraphicNode root;
  root.id = "root";
  root.kind = GraphicNodeKind::Group;
  root.name = u"Root";
  definition.nodes = {root};
  return definition;
}

// A small document that uses every kind of record the check looks at: a child bin with a
// media item and a grandchild bin, media in the root with a poster frame, two sequences (the
// first nests the second, by picture and by sound), a graphic definition with its clip, and a
// saved freeform layout.
struct ProjectValidityDocument {
  Project project;
  std::uint64_t root = 0;
  std::uint64_t footage = 0;
  std::uint64_t inner = 0;
  std::uint64_t clipMedia = 0;
  std::uint64_t stillMedia = 0;
  std::uint64_t main = 0;
  std::uint64_t nested = 0;
  std::uint64_t definition = 0;
  std::uint64_t videoClip = 0;
  std::uint64_t audioClip = 0;
  std::uint64_t nestedClip = 0;
  std::uint64_t graphicClip = 0;

  ProjectValidityDocument() {
    root = project.bins().front().id;
    footage = project.AddBin(u"Footage", root).id;
    inner = project.AddBin(u"Inner", footage).id;
    clipMedia = AddMediaAt(project, u"/media/a.mp4", footage);
    stillMedia = AddMediaAt(project, u"/media/b.mp4");
    project.MutableMedia(stillMedia)->posterFrame = kSecond;
    nested = AddPlainSequence(project, u"Nested");
    main = AddPlainSequence(project, u"Main");
    AppendClip(project, nested, VideoTrackOf(project, nested), ClipKind::Video, clipMedia);
    videoClip = AppendClip(project, main, VideoTrackOf(project, main), ClipKind::Video, clipMedia);
    nestedClip = AppendClip(project, main, VideoTrackOf(project, main), ClipKind::Nested, nested);
    audioClip = AppendClip(project, main, AudioTrackOf(project, main), ClipKind::Audio, nested);
    definition = project.AddGraphicDefinition(PlainDefinition("lower-third.basic")).id;
    graphicClip = AppendClip(project, main, VideoTrackOf(project, main), ClipKind::Graphic, 0);
    project.MutableSequence(main)->MutableClip(graphicClip)->graphic.definitionId = definition;
    project.SaveFreeformLayout(root, u"Start");
    project.SetActiveSequenceId(main);
  }

  Bin& MutableBin(std::uint64_t id) { return *project.MutableBin(id); }
  Clip& MutableClip(std::uint64_t sequenceId, std::uint64_t clipId) {
    return *project.MutableSequence(sequenceId)->MutableClip(clipId);
  }
  // The lists themselves, for breaks no operation would make.
  std::vector<Bin>& Bins() { return project.DetachBins(); }
  Project::MediaIdIndex& MediaIndex() {
    project.DetachMediaIndexes();
    // Private to this project now, and made as a mutable map.
    return const_cast<Project::MediaIdIndex&>(*project->mediaIndexById);
  }
  std::vector<Sequence>& Sequences() { return project.DetachSequences(); }
  std::vector<GraphicDefinition>& Definitions() { return project.DetachGraphicDefinitions(); }
};

void Remove(std::vector<std::uint64_t>& ids, std::uint64_t id) {
  ids.erase(std::remove(ids.begin(), ids.end(), id), ids.end());
}

TEST(ProjectValidityTest, NewProjectIsValid) {
  EXPECT_TRUE(Project().IsValid());
}

TEST(ProjectValidityTest, BuildingKeepsTheProjectValid) {
  Project project;
  const std::uint64_t bin = project.AddBin(u"Bin", 0).id;
  EXPECT_TRUE(project.IsValid());
  AddPlainSequence(project, u"Sequence", bin);
  EXPECT_TRUE(project.IsValid());
  AddMediaAt(project, u"/media/a.mp4", bin);
  EXPECT_TRUE(project.IsValid());
}

TEST(ProjectValidityTest, SmallDocumentIsValid) {
  ProjectValidityDocument document;
  GraphicDefinition definition = PlainDefinition("lower-third.basic");
  definition.id = 1;
  std::string message;
  ASSERT_TRUE(definition.Validate(&message)) << message;
  EXPECT_TRUE(document.project.IsValid());
}

TEST(ProjectValidityTest, TheCheckChangesNothing) {
  ProjectValidityDocument document;
  const Project snapshot = document.project;
  const std::string before = Describe(document.project);
  EXPECT_TRUE(document.project.IsValid());
  EXPECT_EQ(Describe(document.project), before);
  EXPECT_TRUE(document.project.SharesDataWith(snapshot));
}

struct BrokenCase {
  const char* name;
  std::function<void(ProjectValidityDocument&)> breakIt;
};

const std::vector<BrokenCase>& BrokenCases() {
  static const std::vector<BrokenCase> cases = {
      {"no bins", [](ProjectValidityDocument& d) { d.Bins().clear(); }},
      {"media id 0",
       [](ProjectValidityDocument& d) {
         d.project.MutableMedia(d.stillMedia)->id = 0;
         d.project.RebuildMediaIndexes();
       }},
      {"media id shared with a bin",
       [](ProjectValidityDocument& d) {
         d.project.MutableMedia(d.stillMedia)->id = d.footage;
         d.project.RebuildMediaIndexes();
       }},
      {"media id above the counter",
       [](ProjectValidityDocument& d) {
         const std::uint64_t above = d.project->lastIssuedId + 1;
         d.project.MutableMedia(d.stillMedia)->id = above;
         d.project.RebuildMediaIndexes();
         std::replace(d.MutableBin(d.root).mediaIds.begin(), d.MutableBin(d.root).mediaIds.end(),
                      d.stillMedia, above);
       }},
      {"index maps to the wrong position",
       [](ProjectValidityDocument& d) { std::swap(d.MediaIndex()[d.clipMedia], d.MediaIndex()[d.stillMedia]); }},
      {"index lacks an item", [](ProjectValidityDocument& d) { d.MediaIndex().erase(d.stillMedia); }},
      {"index holds a stale entry", [](ProjectValidityDocument& d) { d.MediaIndex()[d.main + 100] = 0; }},
      {"poster frame at the duration",
       [](ProjectValidityDocument& d) {
         MediaItem& item = *d.project.MutableMedia(d.stillMedia);
         item.posterFrame = item.duration;
       }},
      {"poster frame without a video stream",
       [](ProjectValidityDocument& d) {
         MediaItem& item = *d.project.MutableMedia(d.stillMedia);
         item.posterFrame = 0;
         item.videoStreams = 0;
       }},
      {"negative poster frame",
       [](ProjectValidityDocument& d) { d.project.MutableMedia(d.stillMedia)->posterFrame = -1; }},
      {"poster frame of an item without duration",
       [](ProjectValidityDocument& d) {
         MediaItem& item = *d.project.MutableMedia(d.stillMedia);
         item.posterFrame = 0;
         item.duration = 0;
       }},
      {"bin id 0", [](ProjectValidityDocument& d) { d.MutableBin(d.inner).id = 0; }},
      {"two bins share an id", [](ProjectValidityDocument& d) { d.MutableBin(d.inner).id = d.footage; }},
      {"bin id above the counter",
       [](ProjectValidityDocument& d) { d.Bins().back().id = d.project->lastIssuedId + 1; }},
      {"graphic definition fails its own check",
       [](ProjectValidityDocument& d) { d.Definitions().front().name.clear(); }},
      {"graphic definition id shared with media",
       [](ProjectValidityDocument& d) { d.Definitions().front().id = d.clipMedia; }},
      {"two equal graphic definitions",
       [](ProjectValidityDocument& d) {
         GraphicDefinition copy = d.Definitions().front();
         copy.id = d.project.NextId();
         d.Definitions().push_back(copy);
       }},
      {"sequence id shared with a bin",
       [](ProjectValidityDocument& d) { d.Sequences().front().Detach().id = d.inner; }},
      {"sequence id 0", [](ProjectValidityDocument& d) { d.Sequences().front().Detach().id = 0; }},
      {"sequence fails its own check",
       [](ProjectValidityDocument& d) { d.MutableClip(d.main, d.videoClip).kind = static_cast<ClipKind>(12); }},
      {"graphic clip names no definition",
       [](ProjectValidityDocument& d) { d.MutableClip(d.main, d.graphicClip).graphic.definitionId = d.main; }},
      {"graphic clip instance does not fit its definition",
       [](ProjectValidityDocument& d) {
         d.MutableClip(d.main, d.graphicClip).graphic.overrides.push_back({"missing", {}});
       }},
      {"root has a parent", [](ProjectValidityDocument& d) { d.MutableBin(d.root).parentId = d.footage; }},
      {"bin without a parent",
       [](ProjectValidityDocument& d) {
         d.MutableBin(d.inner).parentId = 0;
         d.MutableBin(d.footage).childBinIds.clear();
         d.MutableBin(d.footage).RebuildIconOrder();
         d.MutableBin(d.footage).freeformItems.clear();
         d.MutableBin(d.footage).freeformLayouts.clear();
       }},
      {"bin whose parent is missing",
       [](ProjectValidityDocument& d) { d.MutableBin(d.inner).parentId = d.main + 100; }},
      {"bin files a missing media item",
       [](ProjectValidityDocument& d) { d.MutableBin(d.footage).mediaIds.push_back(d.main + 100); }},
      {"bin files a media item twice",
       [](ProjectValidityDocument& d) { d.MutableBin(d.footage).mediaIds.push_back(d.clipMedia); }},
      {"bin files a missing sequence",
       [](ProjectValidityDocument& d) { d.MutableBin(d.footage).sequenceIds.push_back(d.main + 100); }},
      {"bin files a sequence twice",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).sequenceIds.push_back(d.main); }},
      {"bin holds the root as a child",
       [](ProjectValidityDocument& d) { d.MutableBin(d.inner).childBinIds.push_back(d.root); }},
      {"child whose parent is another bin",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).childBinIds.push_back(d.inner); }},
      {"child listed twice",
       [](ProjectValidityDocument& d) { d.MutableBin(d.footage).childBinIds.push_back(d.inner); }},
      {"manual icon order omits an item",
       [](ProjectValidityDocument& d) {
         Bin& bin = d.MutableBin(d.root);
         bin.manualIconOrder = true;
         bin.iconOrder.pop_back();
       }},
      {"icon order names a stranger",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).iconOrder.back() = d.inner; }},
      {"icon order repeats an item",
       [](ProjectValidityDocument& d) {
         Bin& bin = d.MutableBin(d.root);
         bin.iconOrder.back() = bin.iconOrder.front();
       }},
      {"freeform x beyond the limit",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).freeformItems.front().x = 100001; }},
      {"freeform y beyond the limit",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).freeformItems.front().y = -100001; }},
      {"freeform size 3",
       [](ProjectValidityDocument& d) {
         d.MutableBin(d.root).freeformItems.front().size = static_cast<FreeformItemSize>(3);
       }},
      {"freeform size negative",
       [](ProjectValidityDocument& d) {
         d.MutableBin(d.root).freeformItems.front().size = static_cast<FreeformItemSize>(-1);
       }},
      {"freeform item id 0", [](ProjectValidityDocument& d) { d.MutableBin(d.root).freeformItems[0].itemId = 0; }},
      {"freeform item twice",
       [](ProjectValidityDocument& d) {
         Bin& bin = d.MutableBin(d.root);
         bin.freeformItems[1].itemId = bin.freeformItems[0].itemId;
       }},
      {"freeform item of a stranger",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).freeformItems[0].itemId = d.inner; }},
      {"freeform canvas misses an item",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).freeformItems.pop_back(); }},
      {"layout without a name",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).freeformLayouts[0].name.clear(); }},
      {"two layouts of one name",
       [](ProjectValidityDocument& d) {
         Bin& bin = d.MutableBin(d.root);
         bin.freeformLayouts.push_back(bin.freeformLayouts[0]);
       }},
      {"layout item id 0",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).freeformLayouts[0].items[0].itemId = 0; }},
      {"layout item twice",
       [](ProjectValidityDocument& d) {
         std::vector<FreeformItem>& items = d.MutableBin(d.root).freeformLayouts[0].items;
         items[1].itemId = items[0].itemId;
       }},
      {"layout item of a stranger",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).freeformLayouts[0].items[0].itemId = d.inner; }},
      {"layout x beyond the limit",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).freeformLayouts[0].items[0].x = -100001; }},
      {"layout y beyond the limit",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).freeformLayouts[0].items[0].y = 100001; }},
      {"active layout is missing",
       [](ProjectValidityDocument& d) { d.MutableBin(d.root).activeFreeformLayout = u"Gone"; }},
      {"media filed in two bins",
       [](ProjectValidityDocument& d) {
         Bin& bin = d.MutableBin(d.inner);
         bin.mediaIds.push_back(d.clipMedia);
         bin.RebuildIconOrder();
       }},
      {"media filed nowhere",
       [](ProjectValidityDocument& d) {
         Bin& bin = d.MutableBin(d.footage);
         Remove(bin.mediaIds, d.clipMedia);
         bin.RebuildIconOrder();
         bin.RemoveFromFreeform(d.clipMedia);
       }},
      {"sequence filed in two bins",
       [](ProjectValidityDocument& d) {
         Bin& bin = d.MutableBin(d.inner);
         bin.sequenceIds.push_back(d.main);
         bin.RebuildIconOrder();
       }},
      {"sequence filed nowhere",
       [](ProjectValidityDocument& d) {
         Bin& bin = d.MutableBin(d.root);
         Remove(bin.sequenceIds, d.nested);
         bin.RebuildIconOrder();
         bin.RemoveFromFreeform(d.nested);
       }},
      {"bin that is nobody's child",
       [](ProjectValidityDocument& d) {
         Bin& bin = d.MutableBin(d.footage);
         Remove(bin.childBinIds, d.inner);
         bin.RebuildIconOrder();
         bin.RemoveFromFreeform(d.inner);
       }},
      {"two bins that are each other's parent",
       [](ProjectValidityDocument& d) {
         Bin& root = d.MutableBin(d.root);
         Remove(root.childBinIds, d.footage);
         root.RebuildIconOrder();
         root.RemoveFromFreeform(d.footage);
         Bin& footage = d.MutableBin(d.footage);
         footage.parentId = d.inner;
         Bin& inner = d.MutableBin(d.inner);
         inner.childBinIds.push_back(d.footage);
         inner.RebuildIconOrder();
         inner.ReconcileFreeformItems();
       }},
      {"video clip of a missing media item",
       [](ProjectValidityDocument& d) { d.MutableClip(d.main, d.videoClip).sourceId = d.inner; }},
      {"video clip of a sequence",
       [](ProjectValidityDocument& d) { d.MutableClip(d.main, d.videoClip).sourceId = d.nested; }},
      {"audio clip of its own sequence",
       [](ProjectValidityDocument& d) { d.MutableClip(d.main, d.audioClip).sourceId = d.main; }},
      {"audio clip of nothing",
       [](ProjectValidityDocument& d) { d.MutableClip(d.main, d.audioClip).sourceId = d.footage; }},
      {"nested clip of its own sequence",
       [](ProjectValidityDocument& d) { d.MutableClip(d.main, d.nestedClip).sourceId = d.main; }},
      {"nested clip of a media item",
       [](ProjectValidityDocument& d) { d.MutableClip(d.main, d.nestedClip).sourceId = d.clipMedia; }},
      {"nesting cycle",
       [](ProjectValidityDocument& d) {
         AppendClip(d.project, d.nested, VideoTrackOf(d.project, d.nested), ClipKind::Nested,
                    d.main);
       }},
      {"active sequence deleted",
       [](ProjectValidityDocument& d) {
         d.project.RemoveProjectItems({}, {d.main}, {});
         d.project.SetActiveSequenceId(d.main);
       }},
  };
  return cases;
}

TEST(ProjectValidityTest, EachBrokenInvariantFails) {
  for (const BrokenCase& broken : BrokenCases()) {
    ProjectValidityDocument document;
    ASSERT_TRUE(document.project.IsValid()) << broken.name;
    broken.breakIt(document);
    EXPECT_FALSE(document.project.IsValid()) << broken.name;
  }
}

TEST(ProjectValidityTest, NestingDeeperThanEightLevelsFails) {
  Project project;
  std::vector<std::uint64_t> chain;
  for (int i = 0; i < 10; ++i)
    chain.push_back(AddPlainSequence(project, u"Level"));
  for (std::size_t i = 0; i + 2 < chain.size(); ++i) {
    AppendClip(project, chain[i], VideoTrackOf(project, chain[i]), ClipKind::Nested, chain[i + 1]);
  }
  EXPECT_TRUE(project.IsValid());
  AppendClip(project, chain[8], VideoTrackOf(project, chain[8]), ClipKind::Nested, chain[9]);
  EXPECT_FALSE(project.IsValid());
}

TEST(ProjectValidityTest, MediaWithoutPosterOrVideoPasses) {
  ProjectValidityDocument document;
  MediaItem& item = *document.project.MutableMedia(document.clipMedia);
  item.videoStreams = 0;
  item.posterFrame = kNoPosterFrame;
  EXPECT_TRUE(document.project.IsValid());
}

TEST(ProjectValidityTest, PosterFrameOnTheLastTickPasses) {
  ProjectValidityDocument document;
  MediaItem& item = *document.project.MutableMedia(document.stillMedia);
  item.posterFrame = item.duration - 1;
  EXPECT_TRUE(document.project.IsValid());
}

TEST(ProjectValidityTest, AutomaticEmptyIconOrderPasses) {
  ProjectValidityDocument document;
  Bin& bin = *document.project.MutableBin(document.root);
  bin.iconOrder.clear();
  bin.manualIconOrder = false;
  EXPECT_TRUE(document.project.IsValid());
}

TEST(ProjectValidityTest, ManualIconOrderInAnotherOrderPasses) {
  ProjectValidityDocument document;
  Bin& bin = *document.project.MutableBin(document.root);
  std::reverse(bin.iconOrder.begin(), bin.iconOrder.end());
  bin.manualIconOrder = true;
  EXPECT_TRUE(document.project.IsValid());
}

TEST(ProjectValidityTest, FreeformCoordinatesOnTheLimitPass) {
  ProjectValidityDocument document;
  Bin& bin = *document.project.MutableBin(document.root);
  bin.freeformItems.front().x = 100000;
  bin.freeformItems.front().y = -100000;
  EXPECT_TRUE(document.project.IsValid());
}

TEST(ProjectValidityTest, LayoutItemOfSizeThreePasses) {
  ProjectValidityDocument document;
  Bin& bin = *document.project.MutableBin(document.root);
  bin.freeformLayouts[0].items[0].size = static_cast<FreeformItemSize>(3);
  EXPECT_TRUE(document.project.IsValid());
}

TEST(ProjectValidityTest, PartialLayoutPasses) {
  ProjectValidityDocument document;
  Bin& bin = *document.project.MutableBin(document.root);
  bin.freeformLayouts[0].items.pop_back();
  bin.activeFreeformLayout.clear();
  EXPECT_TRUE(document.project.IsValid());
}

TEST(ProjectValidityTest, AudioClipOfMediaPasses) {
  ProjectValidityDocument document;
  Clip& clip = *document.project.MutableSequence(document.main)->MutableClip(document.audioClip);
  clip.sourceId = document.clipMedia;
  EXPECT_TRUE(document.project.IsValid());
}

TEST(ProjectValidityTest, ClipsOfOtherKindsAreNotTestedForTheirSource) {
  ProjectValidityDocument document;
  Clip& clip = *document.project.MutableSequence(document.main)->MutableClip(document.graphicClip);
  clip.sourceId = document.main + 100;
  EXPECT_TRUE(document.project.IsValid());
}

}  // namespace
}  // namespace rhv::project
