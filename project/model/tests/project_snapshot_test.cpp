#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "project/model/project.h"
#include "project/model/tests/project_fixture.h"
#include "project/testing/threads/dropping_reader.h"

namespace rhv::project {
namespace {

using testing::AddMediaAt;
using testing::AddPlainSequence;
using testing::AppendClip;
using testing::CheckEditsAfterWorkersLetGo;
using testing::Describe;
using testing::HandOff;

// Two sequences, one nesting the other, media in a sub-bin, a caption style, a graphic
// definition and a saved freeform layout: something for every mutator to change.
struct ProjectSnapshotDocument {
  ProjectSnapshotDocument() {
    main = AddPlainSequence(project, u"Main");
    other = AddPlainSequence(project, u"Other");
    bin = project.AddBin(u"Footage", 0).id;
    media = AddMediaAt(project, u"/m/a.mov", bin);
    spare = AddMediaAt(project, u"/m/b.mov", bin);
    clip = AppendClip(project, main, testing::VideoTrackOf(project, main), ClipKind::Video, media);
    nested =
        AppendClip(project, main, testing::VideoTrackOf(project, main), ClipKind::Nested, other);
    style = project.AddCaptionStyle({}).id;
    GraphicDefinition definition;
    definition.presetId = "p";
    definition.sourceHash = std::string(64, 'a');
    definition.name = u"Graphic";
    definition.defaultDuration = testing::kSecond;
    definition.nodes.resize(1);
    definition.nodes[0].id = "root";
    definition.nodes[0].kind = GraphicNodeKind::Group;
    definition.nodes[0].name = u"Root";
    graphic = project.AddGraphicDefinition(definition).id;
    project.SaveFreeformLayout(bin, u"Saved");
    project.SetModified(false);
  }
  Project project;
  std::uint64_t main, other, bin, media, spare, clip, nested, style, graphic;
};

TEST(ProjectSnapshotTest, TakingASnapshotSharesEverything) {
  ProjectSnapshotDocument document;
  const Project snapshot = document.project;
  EXPECT_TRUE(snapshot.SharesDataWith(document.project));
  EXPECT_EQ(&*snapshot, &*document.project);
  EXPECT_EQ(&snapshot.bins(), &document.project.bins());
}

TEST(ProjectSnapshotTest, EveryMutatorLeavesAnEarlierSnapshotAsItWas) {
  using Mutator = std::function<void(ProjectSnapshotDocument&)>;
  const std::pair<const char*, Mutator> mutators[] = {
      {"NextId", [](ProjectSnapshotDocument& d) { d.project.NextId(); }},
      {"AdoptId", [](ProjectSnapshotDocument& d) { d.project.AdoptId(1000); }},
      {"SetDiskFingerprint",
       [](ProjectSnapshotDocument& d) {
         d.project.SetDiskFingerprint({u"/p.rhvproj", 3, 4, true});
       }},
      {"SetPath", [](ProjectSnapshotDocument& d) { d.project.SetPath(u"/p.rhvproj"); }},
      {"SetName", [](ProjectSnapshotDocument& d) { d.project.SetName(u"Renamed"); }},
      {"SetModified", [](ProjectSnapshotDocument& d) { d.project.SetModified(true); }},
      {"SetActiveSequenceId", [](ProjectSnapshotDocument& d) { d.project.SetActiveSequenceId(d.other); }},
      {"MutableBin", [](ProjectSnapshotDocument& d) { d.project.MutableBin(d.bin)->name = u"x"; }},
      {"MutableCaptionStyle",
       [](ProjectSnapshotDocument& d) { d.project.MutableCaptionStyle(d.style)->name = u"x"; }},
      {"MutableGraphicDefinition",
       [](ProjectSnapshotDocument& d) { d.project.MutableGraphicDefinition(d.graphic)->presetId = "x"; }},
      {"MutableMedia", [](ProjectSnapshotDocument& d) { d.project.MutableMedia(d.media)->name = u"x"; }},
      {"MutableMediaByPath",
       [](ProjectSnapshotDocument& d) { d.project.MutableMediaByPath(u"/m/a.mov")->offline = true; }},
      {"MutableSequence clip",
       [](ProjectSnapshotDocument& d) {
         d.project.MutableSequence(d.main)->MutableClip(d.clip)->timelineStart = 9;
       }},
      {"AppendCaptionStyleAsRead", [](ProjectSnapshotDocument& d) { d.project.AppendCaptionStyleAsRead({}); }},
      {"AppendGraphicDefinitionAsRead",
       [](ProjectSnapshotDocument& d) { d.project.AppendGraphicDefinitionAsRead({}); }},
      {"AppendMediaAsRead", [](ProjectSnapshotDocument& d) { d.project.AppendMediaAsRead({}); }},
      {"AddBin", [](ProjectSnapshotDocument& d) { d.project.AddBin(u"New", d.bin); }},
      {"AddMedia", [](ProjectSnapshotDocument& d) { AddMediaAt(d.project, u"/m/new.mov", d.bin); }},
      {"AddSequence", [](ProjectSnapshotDocument& d) { AddPlainSequence(d.project, u"New", d.bin); }},
      {"AddCaptionStyle", [](ProjectSnapshotDocument& d) { d.project.AddCaptionStyle({}); }},
      {"AddGraphicDefinition", [](ProjectSnapshotDocument& d) { d.project.AddGraphicDefinition({}); }},
      {"MoveBin", [](ProjectSnapshotDocument& d) { d.project.MoveBin(d.bin, d.project.AddBin(u"", 0).id); }},
      {"MoveMediaToBin", [](ProjectSnapshotDocument& d) { d.project.MoveMediaToBin(d.media, 1); }},
      {"MoveSequenceToBin", [](ProjectSnapshotDocument& d) { d.project.MoveSequenceToBin(d.main, d.bin); }},
      {"RenameBin", [](ProjectSnapshotDocument& d) { d.project.RenameBin(d.bin, u"Renamed"); }},
      {"ReorderProjectItems",
       [](ProjectSnapshotDocument& d) { d.project.ReorderProjectItems(d.bin, {d.spare}, d.media); }},
      {"RemoveProjectItems media",
       [](ProjectSnapshotDocument& d) { d.project.RemoveProjectItems({d.media}, {}, {}); }},
      {"RemoveProjectItems sequence",
       [](ProjectSnapshotDocument& d) { d.project.RemoveProjectItems({}, {d.other}, {}); }},
      {"RemoveProjectItems bin",
       [](ProjectSnapshotDocument& d) { d.project.RemoveProjectItems({}, {}, {d.bin}); }},
      {"MoveFreeformItems",
       [](ProjectSnapshotDocument& d) { d.project.MoveFreeformItems(d.bin, {d.media}, 3, 3); }},
      {"ResetFreeformItemsToGrid",
       [](ProjectSnapshotDocument& d) { d.project.ResetFreeformItemsToGrid(d.bin, {d.spare}); }},
      {"SetFreeformItemSize",
       [](ProjectSnapshotDocument& d) {
         d.project.SetFreeformItemSize(d.bin, {d.media}, FreeformItemSize::kLarge);
       }},
      {"SaveFreeformLayout", [](ProjectSnapshotDocument& d) { d.project.SaveFreeformLayout(d.bin, u"New"); }},
      {"RestoreFreeformLayout",
       [](ProjectSnapshotDocument& d) {
         d.project.ResetFreeformItemsToGrid(d.bin, {d.spare});
         d.project.RestoreFreeformLayout(d.bin, u"Saved");
       }},
      {"DeleteFreeformLayout",
       [](ProjectSnapshotDocument& d) { d.project.DeleteFreeformLayout(d.bin, u"Saved"); }},
  };
  for (const auto& [name, mutate] : mutators) {
    ProjectSnapshotDocument document;
    const Project snapshot = document.project;
    const std::string before = Describe(snapshot);
    mutate(document);
    EXPECT_EQ(Describe(snapshot), before) << name;
    EXPECT_NE(Describe(document.project), before) << name << " changed nothing";
    testing::ExpectConsistent(snapshot);
  }
}

TEST(ProjectSnapshotTest, AlignFreeformItemsToGridLeavesTheSnapshot) {
  ProjectSnapshotDocument document;
  document.project.MutableBin(document.bin)->freeformItems[0].x = 7;
  const Project snapshot = document.project;
  const std::string before = Describe(snapshot);
  ASSERT_TRUE(document.project.AlignFreeformItemsToGrid(document.bin, {}));
  EXPECT_EQ(Describe(snapshot), before);
}

TEST(ProjectSnapshotTest, ASingleClipEditCopiesOnlyThePathToTheClip) {
  ProjectSnapshotDocument document;
  Project& project = document.project;
  const Project snapshot = project;
  const Sequence& oldMain = *snapshot.FindSequence(document.main);
  const Track& oldTrack = oldMain->videoTracks[0];
  project.MutableSequence(document.main)->MutableClip(document.clip)->name = u"edited";

  const Sequence& newMain = *project.FindSequence(document.main);
  EXPECT_FALSE(newMain.SharesDataWith(oldMain));
  EXPECT_TRUE(
      project.FindSequence(document.other)->SharesDataWith(*snapshot.FindSequence(document.other)));
  EXPECT_EQ(project->media, snapshot->media);
  EXPECT_EQ(project->bins, snapshot->bins);
  EXPECT_EQ(project->mediaIndexById, snapshot->mediaIndexById);
  EXPECT_EQ(project->captionStyles, snapshot->captionStyles);
  EXPECT_TRUE(newMain->audioTracks[0].SharesDataWith(oldMain->audioTracks[0]));
  const Track& newTrack = newMain->videoTracks[0];
  EXPECT_NE(newTrack->clips, oldTrack->clips);
  EXPECT_NE((*newTrack->clips)[0], (*oldTrack->clips)[0]);
  EXPECT_EQ((*newTrack->clips)[1], (*oldTrack->clips)[1]);
  EXPECT_EQ(newTrack->transitions, oldTrack->transitions);
  EXPECT_EQ((*oldTrack->clips)[0]->name, u"");
}

TEST(ProjectSnapshotTest, WorkersReadASnapshotWhileTheOwnerEdits) {
  ProjectSnapshotDocument document;
  Project& project = document.project;
  MediaItem font;
  font.path = u"/fonts/a.ttf";
  font.fontFamilies = {u"A"};
  project.AddMedia(font, 0);
  const Project snapshot = project;
  const std::string expected = Describe(snapshot);
  std::vector<std::thread> workers;
  std::vector<int> agreed(4, 0);
  for (int w = 0; w < 4; ++w) {
    workers.emplace_back([&snapshot, &expected, &agreed, w] {
      for (int round = 0; round < 20; ++round) {
        const bool same = Describe(snapshot) == expected && snapshot.FontFiles()->size() == 1 &&
                          snapshot.NestingIsValid(0, 0) &&
                          snapshot.FindMediaByPath(u"/m/a.mov") != nullptr;
        agreed[w] += same ? 1 : 0;
      }
    });
  }
  for (int round = 0; round < 20; ++round) {
    AddMediaAt(project, u"/m/extra.mov", document.bin);
    project.MutableMedia(document.media)->name = u"edited";
    project.MutableSequence(document.main)->MutableClip(document.clip)->timelineStart += 1;
    project.MoveFreeformItems(document.bin, {document.media}, 1, 1);
    project.FontFiles();
  }
  for (std::thread& worker : workers)
    worker.join();
  for (int w = 0; w < 4; ++w)
    EXPECT_EQ(agreed[w], 20);
  EXPECT_EQ(Describe(snapshot), expected);
}

// A worker reads its snapshot and lets go of it while the owner goes on editing. The owner's
// next edit may then find itself the only holder of records the worker read and write them in
// place; that must come after the worker's reads, whichever level of the document the worker
// held last.
TEST(ProjectSnapshotTest, EditsAfterAWorkerLetGoOfItsSnapshotComeAfterItsReads) {
  const HandOff<ProjectSnapshotDocument> handOffs[] = {
      {"the project record", [](ProjectSnapshotDocument&) {},
       [](ProjectSnapshotDocument& d) { d.project.RenameMedia(d.media, u"renamed"); }},
      {"a media item shared with an older media list",
       [](ProjectSnapshotDocument& d) { d.project.RenameMedia(d.spare, u"spare"); },
       [](ProjectSnapshotDocument& d) { d.project.RenameMedia(d.media, u"renamed"); }},
      {"a clip shared with an older clip list",
       [](ProjectSnapshotDocument& d) {
         d.project.MutableSequence(d.main)->MutableClip(d.nested)->timelineStart += 1;
       },
       [](ProjectSnapshotDocument& d) {
         d.project.MutableSequence(d.main)->MutableClip(d.clip)->timelineStart += 1;
       }},
  };
  CheckEditsAfterWorkersLetGo(
      handOffs, [] { return ProjectSnapshotDocument(); }, [](const ProjectSnapshotDocument& d) { return d.project; },
      [](const Project& p) { return Describe(p); });
}

}  // namespace
}  // namespace rhv::project
