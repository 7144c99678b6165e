#include <gtest/gtest.h>

#include "project/model/project.h"
#include "project/model/tests/project_fixture.h"

namespace rhv::project {
namespace {

using testing::AddMediaAt;
using testing::AddPlainSequence;
using testing::ExpectConsistent;

TEST(ProjectBuildingTest, AddBinFilesInTheParentOrTheRoot) {
  Project project;
  Bin& child = project.AddBin(u"Footage", 0);
  const std::uint64_t footage = child.id;
  EXPECT_EQ(child.parentId, 1u);
  const std::uint64_t inner = project.AddBin(u"Day 1", footage).id;
  EXPECT_EQ(project.FindBin(inner)->parentId, footage);
  const std::uint64_t stray = project.AddBin(u"", 999).id;
  EXPECT_EQ(project.FindBin(stray)->parentId, 1u);
  EXPECT_EQ(project.bins()[0].childBinIds, (std::vector<std::uint64_t>{footage, stray}));
  EXPECT_EQ(project.FindBin(footage)->childBinIds, std::vector<std::uint64_t>{inner});
  EXPECT_TRUE(project->modified);
  ExpectConsistent(project);
}

TEST(ProjectBuildingTest, AddMediaNamesTheItemFromItsPath) {
  struct Case {
    std::u16string path, fileName, name;
    std::u16string expectedFileName, expectedName;
  };
  const Case cases[] = {
      {u"/shoot/clip.mov", u"", u"", u"clip.mov", u"clip.mov"},
      {u"/shoot/clip.mov", u"", u"Interview", u"clip.mov", u"Interview"},
      {u"/shoot/clip.mov", u"given.mov", u"", u"given.mov", u"given.mov"},
      {u"", u"", u"", u"", u""},
  };
  for (const Case& c : cases) {
    Project project;
    MediaItem item;
    item.path = c.path;
    item.fileName = c.fileName;
    item.name = c.name;
    const MediaItem& added = project.AddMedia(item, 0);
    EXPECT_EQ(added.fileName, c.expectedFileName);
    EXPECT_EQ(added.name, c.expectedName);
    EXPECT_EQ(added.id, 2u);
    EXPECT_EQ(project.FindMedia(2), &added);
    ExpectConsistent(project);
  }
}

TEST(ProjectBuildingTest, AddMediaKeepsAnIdItCarries) {
  Project project;
  MediaItem item;
  item.id = 500;
  project.AddMedia(item, 0);
  EXPECT_EQ(project->lastIssuedId, 500u);
  EXPECT_EQ(AddMediaAt(project, u"/a"), 501u);
  ExpectConsistent(project);
}

TEST(ProjectBuildingTest, IconOrderFollowsTheDefaultUntilMadeManual) {
  Project project;
  const std::uint64_t media = AddMediaAt(project, u"/a.mov");
  const std::uint64_t sequence = AddPlainSequence(project, u"S");
  const std::uint64_t bin = project.AddBin(u"B", 0).id;
  EXPECT_EQ(project.bins()[0].iconOrder, (std::vector<std::uint64_t>{bin, sequence, media}));
  ASSERT_TRUE(project.ReorderProjectItems(1, {bin}, 0));
  const std::uint64_t later = AddMediaAt(project, u"/b.mov");
  EXPECT_EQ(project.bins()[0].iconOrder, (std::vector<std::uint64_t>{sequence, media, bin, later}));
  ExpectConsistent(project);
}

TEST(ProjectBuildingTest, AddSequenceNumbersItsRecordsAndFirstTracks) {
  Project project;
  Sequence& sequence = project.AddSequence(u"Sequence 01", {30000, 1001}, 3840, 2160, 44100,
                                           SequenceKind::TranscriptCut, 0);
  EXPECT_EQ(sequence->id, 2u);
  EXPECT_EQ(sequence->settings.name, u"Sequence 01");
  EXPECT_EQ(sequence->kind, SequenceKind::TranscriptCut);
  ASSERT_EQ(sequence->videoTracks.size(), 1u);
  ASSERT_EQ(sequence->audioTracks.size(), 1u);
  EXPECT_EQ(sequence->videoTracks[0]->id, 3u);
  EXPECT_EQ(sequence->videoTracks[0]->name, u"V1");
  EXPECT_EQ(sequence->audioTracks[0]->id, 4u);
  EXPECT_EQ(sequence->audioTracks[0]->name, u"A1");
  EXPECT_TRUE(sequence->videoTracks[0]->targeted);
  EXPECT_TRUE(sequence->audioTracks[0]->targeted);
  EXPECT_EQ(sequence->activeTracks, (SequenceActiveTracks{3, 0, 4}));
  EXPECT_EQ(project->activeSequenceId, 2u);
  EXPECT_TRUE(sequence.Validate());
  const std::uint64_t second = AddPlainSequence(project, u"Second");
  EXPECT_EQ(second, 5u);
  EXPECT_EQ(project->activeSequenceId, 2u);
  ExpectConsistent(project);
}

TEST(ProjectBuildingTest, AddSequenceMakesItsSettingsUsable) {
  struct Case {
    crl::Rational rate;
    std::int32_t width, height, sampleRate;
    crl::Rational expectedRate;
    std::int32_t expectedWidth, expectedHeight, expectedSampleRate;
  };
  const Case cases[] = {
      {{0, 0}, 0, -5, 4000, {25, 1}, 1, 1, 8000},
      {{24, 1}, 1280, 720, 0, {24, 1}, 1280, 720, 48000},
      {{0, 1}, 1, 1, -1, {25, 1}, 1, 1, 48000},
      {{60, 0}, 7, 9, 96000, {25, 1}, 7, 9, 96000},
  };
  for (const Case& c : cases) {
    Project project;
    const Sequence& sequence = project.AddSequence(u"S", c.rate, c.width, c.height, c.sampleRate,
                                                   SequenceKind::Timeline, 0);
    EXPECT_EQ(sequence->settings.frameRate, c.expectedRate);
    EXPECT_EQ(sequence->settings.width, c.expectedWidth);
    EXPECT_EQ(sequence->settings.height, c.expectedHeight);
    EXPECT_EQ(sequence->settings.sampleRate, c.expectedSampleRate);
  }
}

TEST(ProjectBuildingTest, CaptionStylesJoinTheProject) {
  Project project;
  CaptionStyle preset;
  preset.builtIn = true;
  const CaptionStyle& added = project.AddCaptionStyle(preset);
  EXPECT_EQ(added.id, 2u);
  EXPECT_FALSE(added.builtIn);
  CaptionStyle pasted;
  pasted.id = 90;
  EXPECT_EQ(project.AddCaptionStyle(pasted).id, 90u);
  EXPECT_EQ(project->lastIssuedId, 90u);
  EXPECT_EQ(project.captionStyles().size(), 2u);
  project.MutableCaptionStyle(90)->name = u"Pasted";
  EXPECT_EQ(project.FindCaptionStyle(90)->name, u"Pasted");
}

TEST(ProjectBuildingTest, AGraphicPackagePlacedTwiceSharesOneDefinition) {
  Project project;
  GraphicDefinition definition;
  definition.presetId = "lower-third";
  definition.presetVersion = 2;
  definition.sourceHash = "abc";
  const std::uint64_t first = project.AddGraphicDefinition(definition).id;
  project.SetModified(false);
  definition.id = 77;
  EXPECT_EQ(project.AddGraphicDefinition(definition).id, first);
  EXPECT_EQ(project.graphicDefinitions().size(), 1u);
  EXPECT_FALSE(project->modified);
  EXPECT_EQ(project->lastIssuedId, first);
  definition.presetVersion = 3;
  EXPECT_EQ(project.AddGraphicDefinition(definition).id, 77u);
  EXPECT_EQ(project.graphicDefinitions().size(), 2u);
  project.MutableGraphicDefinition(77)->name = u"New";
  EXPECT_EQ(project.FindGraphicDefinition(77)->name, u"New");
}

}  // namespace
}  // namespace rhv::project
