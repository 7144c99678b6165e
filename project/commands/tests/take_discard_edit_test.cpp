#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/commands/edits.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/undo_stack.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

using crl::platform::WidenText;
using crl::platform::testing::TempFolder;
using crl::platform::testing::WriteText;
using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::SmallProject;

// A take recorded into the project: one media item whose file and sidecar exist on disk.
struct TakeDocument : SmallProject {
  TempFolder folder{"rhv-take"};
  std::filesystem::path file = folder / "take-1.wav";
  std::filesystem::path extra = folder / "take-1.peaks";
  std::uint64_t takeMedia = 0;

  TakeDocument() {
    WriteText(file, "RIFF");
    WriteText(extra, "peaks");
    MediaItem item;
    item.path = WidenText(file.string());
    item.audioStreams = 1;
    takeMedia = project.AddMedia(item, 0).id;
    project.SetModified(false);
  }

  std::unique_ptr<crl::Command<Project>> Discard(
      std::shared_ptr<const SavedDocumentState> savedDocument) const {
    return std::make_unique<TakeDiscardEdit>(u"Narration", std::vector<std::uint64_t>{takeMedia},
                                             std::vector<std::u16string>{WidenText(file.string())},
                                             WidenText(extra.string()), std::move(savedDocument));
  }

  bool FilesExist() const {
    return std::filesystem::exists(file) && std::filesystem::exists(extra);
  }
};

const EditCase<TakeDocument> kDiscards[] = {
    {"a discarded take", [](auto& d) { return d.Discard(d.history.SavedDocument()); },
     Applies{[](const auto& d) { return d.project.FindMedia(d.takeMedia) != nullptr; }, false},
     [](const auto& d) {
       EXPECT_EQ(d.history.Commands().back()->Label(), u"Discard Narration Take");
       EXPECT_TRUE(d.FilesExist()) << "the discard can still be undone";
     }},
};

TEST(TakeDiscardEditTest, Discards) {
  CheckEdits(kDiscards);
}

// The take with a short history, to see what happens to its files as the discard leaves it.
struct TakeFixture {
  TakeDocument p;
  UndoStack stack{3};

  std::unique_ptr<crl::Command<Project>> Discard() { return p.Discard(stack.SavedDocument()); }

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

  bool FilesExist() const { return p.FilesExist(); }
};

TEST(TakeDiscardEditTest, TrimmedWhileDiscardedDeletesFilesTheSavedFileNeverHeld) {
  TakeFixture t;
  t.stack.RecordSavedDocument(Project());  // saved before the take was recorded
  ASSERT_EQ(t.stack.Push(t.p.project, t.Discard()), crl::kCommandApplied);
  t.TrimHistory();
  EXPECT_FALSE(std::filesystem::exists(t.p.file));
  EXPECT_FALSE(std::filesystem::exists(t.p.extra));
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
  item.path = WidenText(t.p.file.string());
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
  EXPECT_NE(t.p.project.FindMedia(t.p.takeMedia), nullptr);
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
  EXPECT_FALSE(std::filesystem::exists(t.p.file));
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
