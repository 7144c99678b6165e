#include "project/model/project.h"

#include <gtest/gtest.h>

#include <type_traits>

#include "project/model/tests/project_fixture.h"

namespace rhv::project {
namespace {

using testing::AddMediaAt;
using testing::ExpectConsistent;

TEST(ProjectTest, NewProjectHasOnlyTheRootBin) {
  const Project project;
  ASSERT_EQ(project.bins().size(), 1u);
  EXPECT_EQ(project.bins()[0].id, 1u);
  EXPECT_EQ(project.bins()[0].name, u"Project");
  EXPECT_EQ(project.bins()[0].parentId, 0u);
  EXPECT_TRUE(project.sequences().empty());
  EXPECT_TRUE(project.media().empty());
  EXPECT_EQ(project->name, u"Untitled Project");
  EXPECT_EQ(project->activeSequenceId, 0u);
  EXPECT_EQ(project->lastIssuedId, 1u);
  EXPECT_FALSE(project->modified);
  EXPECT_FALSE(project->diskFingerprint.valid);
  ExpectConsistent(project);
}

// The record that Detach hands out shares its collections with copies, so it offers them, and
// the media items in them, read-only; each collection is written through its own detaching
// accessor, which copies it first when it is shared.
template <typename List>
concept AppendableThrough = requires(List& list, typename List::element_type::value_type item) {
  list->push_back(item);
};
static_assert(!AppendableThrough<decltype(Project::Data::media)>);
static_assert(!AppendableThrough<decltype(Project::Data::sequences)>);
static_assert(!AppendableThrough<decltype(Project::Data::bins)>);
static_assert(!AppendableThrough<decltype(Project::Data::captionStyles)>);
static_assert(!AppendableThrough<decltype(Project::Data::graphicDefinitions)>);
static_assert(std::is_const_v<Project::MediaList::value_type::element_type>);

TEST(ProjectTest, ChangingABinOfACopyLeavesTheOriginalAndSharesTheRest) {
  Project original;
  AddMediaAt(original, u"/m/a.mov");
  testing::AddPlainSequence(original, u"S");
  Project copy = original;
  EXPECT_TRUE(copy.SharesDataWith(original));
  ASSERT_TRUE(copy.RenameBin(1, u"Renamed"));
  EXPECT_EQ(original.bins()[0].name, u"Project");
  EXPECT_EQ(copy.bins()[0].name, u"Renamed");
  EXPECT_EQ(original->media, copy->media);
  EXPECT_EQ(original->sequences, copy->sequences);
  EXPECT_NE(original->bins, copy->bins);
}

TEST(ProjectTest, MutableMediaCopiesOnlyTheChangedItem) {
  Project original;
  const std::uint64_t a = AddMediaAt(original, u"/m/a.mov");
  const std::uint64_t b = AddMediaAt(original, u"/m/b.mov");
  Project copy = original;
  copy.MutableMedia(a)->name = u"changed";
  EXPECT_EQ(original.FindMedia(a)->name, u"a.mov");
  EXPECT_EQ(copy.FindMedia(a)->name, u"changed");
  EXPECT_EQ(original.FindMedia(b), copy.FindMedia(b));
  EXPECT_EQ(copy.MutableMedia(12345), nullptr);
}

TEST(ProjectTest, IdsAreIssuedAndAdoptedWithinTheLimit) {
  struct Case {
    std::uint64_t counter;
    std::uint64_t adopted;
    std::uint64_t expected;
  };
  const Case cases[] = {
      {10, 7, 10},
      {10, 11, 11},
      {10, kMaxProjectId + 5, kMaxProjectId},
      {kMaxProjectId + 9, kMaxProjectId + 20, kMaxProjectId + 9},
      {10, ~std::uint64_t{0}, kMaxProjectId},
  };
  for (const Case& c : cases) {
    Project project;
    project.AdoptId(c.counter);
    while (project->lastIssuedId < c.counter)
      project.NextId();
    Project snapshot = project;
    project.AdoptId(c.adopted);
    EXPECT_EQ(project->lastIssuedId, c.expected) << c.adopted;
    EXPECT_EQ(snapshot->lastIssuedId, c.counter);
  }
  Project project;
  EXPECT_EQ(project.NextId(), 2u);
  EXPECT_EQ(project.NextId(), 3u);
  EXPECT_EQ(project->lastIssuedId, 3u);
}

TEST(ProjectTest, FindsMediaByPathInItsLexicalNormalForm) {
  Project project;
  const std::uint64_t id = AddMediaAt(project, u"/media/shoot/clip.mov");
  struct Case {
    std::u16string query;
    bool found;
  };
  const Case cases[] = {
      {u"/media/shoot/clip.mov", true},
      {u"/media/./shoot//clip.mov", true},
      {u"/media/other/../shoot/clip.mov", true},
      // Linux paths are case-sensitive and '\' is an ordinary character.
      {u"/Media/Shoot/Clip.mov", false},
      {u"\\media\\shoot\\clip.mov", false},
      {u"/media/shoot/missing.mov", false},
  };
  for (const Case& c : cases) {
    const MediaItem* item = project.FindMediaByPath(c.query);
    EXPECT_EQ(item != nullptr, c.found) << crl::platform::NarrowText(c.query);
    if (item) {
      EXPECT_EQ(item->id, id);
    }
  }
  EXPECT_EQ(project.MediaIndexByPath(u"/nowhere"), kNoMediaIndex);
}

TEST(ProjectTest, AStalePathIndexStillGivesTheRightItem) {
  Project project;
  AddMediaAt(project, u"/m/a.mov");
  const std::uint64_t b = AddMediaAt(project, u"/m/b.mov");
  // Relinking through the item leaves the path index pointing at the old path.
  project.MutableMedia(b)->path = u"/m/c.mov";
  EXPECT_EQ(project.FindMediaByPath(u"/m/b.mov"), nullptr);
  ASSERT_NE(project.FindMediaByPath(u"/m/c.mov"), nullptr);
  EXPECT_EQ(project.FindMediaByPath(u"/m/c.mov")->id, b);
  EXPECT_EQ(project.MediaIndexByPath(u"/m/c.mov"), 1u);
  project.MutableMediaByPath(u"/m/c.mov")->name = u"c";
  EXPECT_EQ(project.FindMedia(b)->name, u"c");
}

TEST(ProjectTest, FontFilesAreComputedOnceAndRebuiltAfterMediaChanges) {
  Project project;
  MediaItem font;
  font.path = u"/fonts/a.ttf";
  font.fontFamilies = {u"A"};
  project.AddMedia(font, 0);
  MediaItem offline = font;
  offline.path = u"/fonts/b.ttf";
  offline.offline = true;
  project.AddMedia(offline, 0);
  AddMediaAt(project, u"/m/plain.mov");

  const auto first = project.FontFiles();
  EXPECT_EQ(*first, std::vector<std::u16string>{u"/fonts/a.ttf"});
  EXPECT_EQ(project.FontFiles(), first);

  const Project snapshot = project;
  font.path = u"/fonts/c.otf";
  project.AddMedia(font, 0);
  const auto second = project.FontFiles();
  EXPECT_NE(second, first);
  EXPECT_EQ(*second, (std::vector<std::u16string>{u"/fonts/a.ttf", u"/fonts/c.otf"}));
  EXPECT_EQ(snapshot.FontFiles(), first);
}

TEST(ProjectTest, LookupsWithIdZeroFindNothing) {
  Project project;
  AddMediaAt(project, u"/m/a.mov");
  testing::AddPlainSequence(project, u"S");
  EXPECT_EQ(project.FindBin(0), nullptr);
  EXPECT_EQ(project.FindMedia(0), nullptr);
  EXPECT_EQ(project.FindSequence(0), nullptr);
  EXPECT_EQ(project.FindCaptionStyle(0), nullptr);
  EXPECT_EQ(project.FindGraphicDefinition(0), nullptr);
  EXPECT_EQ(project.MutableBin(0), nullptr);
  EXPECT_EQ(project.MutableSequence(0), nullptr);
}

TEST(ProjectTest, ReaderAppendsKeepRecordsAsRead) {
  Project project;
  MediaItem item;
  item.id = 40;
  item.path = u"/m/a.mov";
  project.AppendMediaAsRead(item);
  CaptionStyle style;
  style.id = 41;
  style.builtIn = true;
  project.AppendCaptionStyleAsRead(style);
  GraphicDefinition definition;
  definition.id = 42;
  project.AppendGraphicDefinitionAsRead(definition);
  EXPECT_EQ(project.FindMedia(40)->path, u"/m/a.mov");
  EXPECT_EQ(project.FindMediaByPath(u"/m/a.mov")->id, 40u);
  EXPECT_TRUE(project.FindCaptionStyle(41)->builtIn);
  EXPECT_NE(project.FindGraphicDefinition(42), nullptr);
  EXPECT_TRUE(project.bins()[0].mediaIds.empty());
  EXPECT_EQ(project->lastIssuedId, 1u);
  EXPECT_FALSE(project->modified);
}

TEST(ProjectTest, FileBookkeepingIsStoredOnTheCopyOnly) {
  Project project;
  const Project snapshot = project;
  project.SetName(u"Film");
  project.SetPath(u"/work/film.rhvproj");
  project.SetDiskFingerprint({u"/work/film.rhvproj", 120, 0xabc, true});
  project.SetModified(true);
  EXPECT_EQ(project->name, u"Film");
  EXPECT_EQ(project->filePath, u"/work/film.rhvproj");
  EXPECT_EQ(project->diskFingerprint,
            (ProjectFileFingerprint{u"/work/film.rhvproj", 120, 0xabc, true}));
  EXPECT_TRUE(project->modified);
  EXPECT_EQ(snapshot->name, u"Untitled Project");
  EXPECT_FALSE(snapshot->diskFingerprint.valid);
  EXPECT_FALSE(snapshot->modified);
}

}  // namespace
}  // namespace rhv::project
