#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/commands/edits.h"
#include "project/commands/tests/edit_fixture.h"
#include "project/commands/undo_stack.h"

namespace rhv::project {
namespace {

using crl::platform::WidenText;
using crl::platform::testing::TempFolder;
using crl::platform::testing::WriteText;
using testing::ExpectSound;
using testing::SmallProject;

// A take recorded into the project: one media item whose file and sidecar exist on disk.
struct TakeFixture {
  TempFolder folder{"rhv-take"};
  SmallProject p;
  std::filesystem::path file = folder / "take-1.wav";
  std::filesystem::path extra = folder / "take-1.peaks";
  std::uint64_t takeMedia = 0;
  UndoStack stack{3};

  TakeFixture() {
    WriteText(file, "RIFF");
    WriteText(extra, "peaks");
    MediaItem item;
    item.path = WidenText(file.string());
    item.audioStreams = 1;
    takeMedia = p.project.AddMedia(item, 0).id;
  }

  std::unique_ptr<crl::Command<Project>> Discard() {
    return std::make_unique<TakeDiscardEdit>(u"Narration", std::vector<std::uint64_t>{takeMedia},
                                             std::vector<std::u16string>{WidenText(file.string())},
                                             WidenText(extra.string()), stack.SavedDocument());
  }

  // Pushes edits that change nothing of the take until the discard is trimmed away.
  void TrimHistory() {
    for (int i = 0; i < 4; ++i) {
      ASSERT_EQ(stack.Push(p.project, std::make_unique<command_detail::ProjectEdit>(
                                          u"Bin",
                                          [](Project& project) {
                                            project.AddBin(u"b", 0);
                                            return command_detail::EditResult::Applied;
                                          },
                                          false)),
                crl::kCommandApplied);
    }
  }

  bool FilesExist() const {
    return std::filesystem::exists(file) && std::filesystem::exists(extra);
  }
};

TEST(TakeDiscardEditTest, DiscardIsUndoneAndRedone) {
  TakeFixture t;
  ASSERT_FALSE(t.folder.path().empty());
  ASSERT_EQ(t.stack.Push(t.p.project, t.Discard()), crl::kCommandApplied);
  EXPECT_EQ(t.stack.Commands().back()->Label(), u"Discard Narration Take");
  EXPECT_EQ(t.p.project.FindMedia(t.takeMedia), nullptr);
  ExpectSound(t.p.project);
  ASSERT_TRUE(t.stack.Undo(t.p.project));
  EXPECT_NE(t.p.project.FindMedia(t.takeMedia), nullptr);
  ExpectSound(t.p.project);
  ASSERT_TRUE(t.stack.Redo(t.p.project));
  EXPECT_EQ(t.p.project.FindMedia(t.takeMedia), nullptr);
  ExpectSound(t.p.project);
  EXPECT_TRUE(t.FilesExist());
}

TEST(TakeDiscardEditTest, TrimmedWhileDiscardedDeletesFilesTheSavedFileNeverHeld) {
  TakeFixture t;
  t.stack.RecordSavedDocument(Project());  // saved before the take was recorded
  ASSERT_EQ(t.stack.Push(t.p.project, t.Discard()), crl::kCommandApplied);
  t.TrimHistory();
  EXPECT_FALSE(std::filesystem::exists(t.file));
  EXPECT_FALSE(std::filesystem::exists(t.extra));
}

TEST(TakeDiscardEditTest, TrimmedWhileDiscardedKeepsFilesTheSavedFileUses) {
  TakeFixture t;
  t.stack.MarkSaved(t.p.project);  // the saved file holds the take
  ASSERT_EQ(t.stack.Push(t.p.project, t.Discard()), crl::kCommandApplied);
  t.TrimHistory();
  EXPECT_TRUE(t.FilesExist());
}

TEST(TakeDiscardEditTest, SavedFileReferringByPathKeepsFiles) {
  TakeFixture t;
  Project saved;
  MediaItem item;
  item.path = WidenText(t.file.string());
  saved.AddMedia(item, 0);
  t.stack.RecordSavedDocument(saved);
  ASSERT_EQ(t.stack.Push(t.p.project, t.Discard()), crl::kCommandApplied);
  t.TrimHistory();
  EXPECT_TRUE(t.FilesExist());
}

TEST(TakeDiscardEditTest, UndoneDiscardDroppedFromTheRedoTailKeepsFiles) {
  TakeFixture t;
  t.stack.RecordSavedDocument(Project());
  ASSERT_EQ(t.stack.Push(t.p.project, t.Discard()), crl::kCommandApplied);
  ASSERT_TRUE(t.stack.Undo(t.p.project));
  t.TrimHistory();
  EXPECT_TRUE(t.FilesExist());
  EXPECT_NE(t.p.project.FindMedia(t.takeMedia), nullptr);
}

TEST(TakeDiscardEditTest, CloseWithoutSavingKeepsFiles) {
  TakeFixture t;
  t.stack.RecordSavedDocument(Project());
  ASSERT_EQ(t.stack.Push(t.p.project, t.Discard()), crl::kCommandApplied);
  t.stack.ClearKeepingFiles();
  EXPECT_TRUE(t.FilesExist());
}

TEST(TakeDiscardEditTest, UnknownFileContentKeepsFiles) {
  TakeFixture t;
  t.stack.RecordSavedDocument(std::nullopt);
  ASSERT_EQ(t.stack.Push(t.p.project, t.Discard()), crl::kCommandApplied);
  t.stack.Clear();
  EXPECT_TRUE(t.FilesExist());
}

TEST(TakeDiscardEditTest, SavedAfterTheDiscardThenClearedDeletesFiles) {
  TakeFixture t;
  t.stack.MarkSaved(t.p.project);
  ASSERT_EQ(t.stack.Push(t.p.project, t.Discard()), crl::kCommandApplied);
  t.stack.MarkSaved(t.p.project);
  t.stack.Clear();
  EXPECT_FALSE(std::filesystem::exists(t.file));
}

TEST(TakeDiscardEditTest, TakeWhoseMediaIsGoneStillApplies) {
  TakeFixture t;
  TakeDiscardEdit edit(u"X", {424242}, {}, u"", nullptr);
  const Project before = t.p.project;
  EXPECT_TRUE(edit.Apply(t.p.project));
  EXPECT_EQ(t.p.project.media().size(), before.media().size());
  EXPECT_TRUE(edit.Revert(t.p.project));
}

}  // namespace
}  // namespace rhv::project
