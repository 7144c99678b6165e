#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/context/editor_context.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "project/commands/edits.h"
#include "project/testing/document_fixtures.h"

namespace rhv::app {
namespace {

using crl::platform::testing::TempFolder;
using project::Project;
using project::command_detail::EditResult;
using project::command_detail::ProjectEdit;
using project::testing::Frames;

// A context on the small document, and a recorded take: a folder with two files that one
// "Capture" command imports as media items and places on the video track.
struct TakeFixture {
  TempFolder root{"rhv-takes"};
  std::filesystem::path folder = root / "take";
  std::vector<std::u16string> files;
  EditorContext context{nullptr};
  project::testing::SmallProject document;
  std::vector<std::uint64_t> mediaIds;
  std::uint64_t historyIndex = 0;
  std::uint64_t historySize = 0;

  TakeFixture() {
    std::filesystem::create_directories(folder);
    for (const char* name : {"1 Screen.mp4", "2 Microphone.wav"}) {
      crl::platform::testing::WriteText(folder / name, "recorded");
      files.push_back(crl::platform::WidenText((folder / name).string()));
    }
    context.ReplaceProject(document.project);
  }

  std::u16string Folder() const { return crl::platform::WidenText(folder.string()); }

  void PlaceTake() {
    const std::uint64_t sequenceId = document.sequenceId;
    const std::uint64_t trackId = document.videoTrackId;
    std::vector<std::u16string> paths = files;
    auto place = std::make_unique<ProjectEdit>(
        u"Capture",
        [this, paths, sequenceId, trackId](Project& project) {
          for (const std::u16string& path : paths) {
            project::MediaItem item;
            item.path = path;
            item.duration = Frames(50);
            item.videoStreams = 1;
            mediaIds.push_back(project.AddMedia(item, 0).id);
          }
          project::Clip clip = project::testing::FrameClip(
              project.NextId(), project::ClipKind::Video, 200, 50, mediaIds.front());
          project.MutableSequence(sequenceId)->MutableTrack(trackId)->InsertClip(clip);
          return EditResult::Applied;
        },
        true);
    ASSERT_EQ(context.ExecuteCommand(std::move(place)), crl::kCommandApplied);
    historyIndex = context.History().Position();
    historySize = context.History().Count();
  }
  // An unrelated edit: a new bin.
  void OtherEdit() {
    ASSERT_EQ(context.ExecuteCommand(std::make_unique<ProjectEdit>(
                  u"New Bin",
                  [](Project& project) {
                    project.AddBin(u"Bin", 0);
                    return EditResult::Applied;
                  },
                  false)),
              crl::kCommandApplied);
  }
  bool Discard(std::u16string* reason = nullptr) {
    return context.DiscardTake(u"Capture", context.ProjectGeneration(), historyIndex, historySize,
                               mediaIds, files, Folder(), reason);
  }
  bool FilesExist() const {
    return std::filesystem::exists(folder / "1 Screen.mp4") &&
           std::filesystem::exists(folder / "2 Microphone.wav");
  }
  bool MediaPresent() const {
    return context.Project().FindMedia(mediaIds.front()) != nullptr;
  }
};

TEST(EditorTakesTest, DiscardRightAfterPlacingTakesTheHistoryEntryBack) {
  TakeFixture f;
  f.PlaceTake();
  ASSERT_TRUE(f.Discard());
  EXPECT_EQ(f.context.History().Count(), 0u);
  EXPECT_FALSE(f.context.History().Redo(f.context.MutableProject()));
  EXPECT_FALSE(f.MediaPresent());
  EXPECT_EQ(f.context.Status(), u"Discarded take");
  EXPECT_FALSE(std::filesystem::exists(f.folder));
  EXPECT_FALSE(f.context.Project()->modified);
  // The ids the take used are never handed out again.
  EXPECT_GT(f.context.MutableProject().NextId(), f.mediaIds.back());
}

TEST(EditorTakesTest, DiscardAfterUndoDropsTheRedoStep) {
  TakeFixture f;
  f.PlaceTake();
  ASSERT_TRUE(f.context.History().Undo(f.context.MutableProject()));
  ASSERT_TRUE(f.Discard());
  EXPECT_EQ(f.context.History().Count(), 0u);
  EXPECT_EQ(f.context.Status(), u"Discarded take");
  EXPECT_FALSE(std::filesystem::exists(f.folder));
}

TEST(EditorTakesTest, DiscardAfterAnotherEditIsAnUndoableEditThatKeepsTheFilesWhileUndoable) {
  TakeFixture f;
  f.PlaceTake();
  f.OtherEdit();
  const std::uint64_t screenId = f.mediaIds.front();
  ASSERT_TRUE(f.Discard());
  EXPECT_EQ(f.context.History().Count(), 3u);
  EXPECT_EQ(f.context.History().Commands().back()->Label(), u"Discard Capture Take");
  EXPECT_FALSE(f.MediaPresent());
  EXPECT_TRUE(f.FilesExist());
  ASSERT_TRUE(f.context.History().Undo(f.context.MutableProject()));
  ASSERT_NE(f.context.Project().FindMedia(screenId), nullptr);
  const project::Sequence& sequence = *f.context.Project().FindSequence(f.document.sequenceId);
  EXPECT_EQ((*sequence.FindTrack(f.document.videoTrackId))->clips->size(), 2u);
  ASSERT_TRUE(f.context.History().Redo(f.context.MutableProject()));
  f.context.History().Clear();  // the discard leaves the history while applied
  EXPECT_FALSE(f.FilesExist());
}

TEST(EditorTakesTest, ATakeWhoseMediaAndCommandAreGoneOnlyLosesItsFiles) {
  TakeFixture f;
  f.mediaIds = {9001, 9002};
  ASSERT_TRUE(f.Discard());
  EXPECT_EQ(f.context.Status(), u"Discarded take");
  EXPECT_EQ(f.context.History().Count(), 0u);
  EXPECT_FALSE(std::filesystem::exists(f.folder));
}

TEST(EditorTakesTest, FilesTheSavedProjectUsesAreKept) {
  TakeFixture f;
  f.PlaceTake();
  // Saved with the take: closing without saving after the discard would leave the file on disk
  // pointing at the take's media.
  f.context.History().MarkSaved(f.context.Project());
  ASSERT_TRUE(f.Discard());
  EXPECT_FALSE(f.MediaPresent());
  EXPECT_TRUE(f.FilesExist());
}

TEST(EditorTakesTest, DiscardChecksRefuseWithTheirReasons) {
  struct Case {
    const char* name;
    std::function<void(TakeFixture&)> arrange;
    std::uint64_t generationOffset;
    std::u16string reason;
  };
  const Case cases[] = {
      {"another project's take", [](TakeFixture&) {}, 1,
       u"This take belongs to a project that is no longer open. Its files are kept."},
      {"undone, then another edit",
       [](TakeFixture& f) {
         ASSERT_TRUE(f.context.History().Undo(f.context.MutableProject()));
         f.OtherEdit();
         f.historySize = 1;
       },
       0, u""},
      {"undone below another undone edit",
       [](TakeFixture& f) {
         f.OtherEdit();
         ASSERT_TRUE(f.context.History().Undo(f.context.MutableProject()));
         ASSERT_TRUE(f.context.History().Undo(f.context.MutableProject()));
       },
       0, u"Redo to the take, then Discard it."},
      {"on a locked track",
       [](TakeFixture& f) {
         f.OtherEdit();
         f.context.MutableProject()
             .MutableSequence(f.document.sequenceId)
             ->MutableTrack(f.document.videoTrackId)
             ->Detach()
             .locked = true;
       },
       0, u"Unlock the take's track to discard it."},
      {"undone last", [](TakeFixture& f) {
         ASSERT_TRUE(f.context.History().Undo(f.context.MutableProject()));
       },
       0, u""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TakeFixture f;
    f.PlaceTake();
    c.arrange(f);
    std::u16string reason = u"stale";
    const bool can =
        f.context.CanDiscardTake(u"Capture", f.context.ProjectGeneration() + c.generationOffset,
                                 f.historyIndex, f.historySize, f.mediaIds, &reason);
    EXPECT_EQ(can, c.reason.empty());
    EXPECT_EQ(reason, c.reason);
    if (!can) {
      const std::uint64_t count = f.context.History().Count();
      EXPECT_FALSE(f.context.DiscardTake(u"Capture",
                                         f.context.ProjectGeneration() + c.generationOffset,
                                         f.historyIndex, f.historySize, f.mediaIds, f.files,
                                         f.Folder(), &reason));
      EXPECT_EQ(reason, c.reason);
      EXPECT_EQ(f.context.History().Count(), count);
      EXPECT_TRUE(f.FilesExist());
    }
  }
}

TEST(EditorTakesTest, DropLastTakeCommandNeedsTheNewestLabelAtTheEnd) {
  TakeFixture f;
  EXPECT_FALSE(f.context.DropLastTakeCommand(u"Capture"));
  f.PlaceTake();
  EXPECT_FALSE(f.context.DropLastTakeCommand(u"Narration"));
  ASSERT_TRUE(f.context.History().Undo(f.context.MutableProject()));
  EXPECT_FALSE(f.context.DropLastTakeCommand(u"Capture"));
  ASSERT_TRUE(f.context.History().Redo(f.context.MutableProject()));
  const std::uint64_t edits = f.context.Counters().historyEdit;
  ASSERT_TRUE(f.context.DropLastTakeCommand(u"Capture"));
  EXPECT_EQ(f.context.Counters().historyEdit, edits + 1);
  EXPECT_EQ(f.context.SelectionHistory().size(), 1u);
}

// The request of a transactional import, run through the plain import the application offers.
struct ImportFixture {
  EditorContext context{nullptr};
  project::testing::SmallProject document;
  int builds = 0;
  std::vector<std::vector<std::uint64_t>> completions;

  ImportFixture() {
    context.ReplaceProject(document.project);
    context.SetStatus(u"before");
    context.SetMediaImportService(
        [this](std::vector<std::u16string>, std::uint64_t,
               EditorContext::ImportCompletion done) { done({document.mediaId}); });
  }
  bool Request(std::function<std::unique_ptr<crl::Command<Project>>(std::u16string&)> make,
               bool withDone = true) {
    EditorContext::ImportCompletion done;
    if (withDone) done = [this](std::vector<std::uint64_t> ids) { completions.push_back(ids); };
    return context.RequestTransactionalMediaImport(
        {u"/footage/a.mov"}, 0, u"Paste Media",
        [this, make](const Project&, const std::vector<std::uint64_t>&, std::u16string& error) {
          ++builds;
          return make(error);
        },
        done, u"");
  }
};

std::unique_ptr<crl::Command<Project>> Outcome(EditResult result) {
  return std::make_unique<ProjectEdit>(
      u"Place",
      [result](Project& project) {
        if (result == EditResult::Applied) project.AddBin(u"Placed", 0);
        return result;
      },
      true);
}

TEST(EditorImportTest, PlainImportRunsTheBuiltCommand) {
  struct Case {
    const char* name;
    std::function<std::unique_ptr<crl::Command<Project>>(std::u16string&)> make;
    bool withDone;
    std::uint64_t history;
    std::size_t completions;
    std::u16string status;
  };
  const Case cases[] = {
      {"nothing to place", [](std::u16string& error) {
         error = u"ignored";
         return std::unique_ptr<crl::Command<Project>>();
       },
       true, 0, 0, u"before"},
      {"refused with the builder's words",
       [](std::u16string& error) {
         error = u"Enable an unlocked target track before pasting media";
         return Outcome(EditResult::Refused);
       },
       true, 0, 0, u"Enable an unlocked target track before pasting media"},
      {"refused without words", [](std::u16string&) { return Outcome(EditResult::Refused); },
       true, 0, 0, u"The imported media could not be placed"},
      {"nothing changed", [](std::u16string&) { return Outcome(EditResult::NothingToChange); },
       true, 0, 0, u"before"},
      {"applied", [](std::u16string&) { return Outcome(EditResult::Applied); }, true, 1, 1,
       u"before"},
      {"applied without a completion",
       [](std::u16string&) { return Outcome(EditResult::Applied); }, false, 1, 0, u"before"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ImportFixture f;
    ASSERT_TRUE(f.Request(c.make, c.withDone));
    EXPECT_EQ(f.builds, 1);
    EXPECT_EQ(f.context.History().Count(), c.history);
    EXPECT_EQ(f.completions.size(), c.completions);
    EXPECT_EQ(f.context.Status(), c.status);
  }
}

TEST(EditorImportTest, WithoutAnImporterNothingIsBuilt) {
  ImportFixture f;
  f.context.SetMediaImportService(nullptr);
  EXPECT_FALSE(f.Request([](std::u16string&) { return Outcome(EditResult::Applied); }));
  EXPECT_EQ(f.builds, 0);
}

TEST(EditorImportTest, TheTransactionalImportTakesTheWholeRequest) {
  ImportFixture f;
  std::u16string label;
  std::u16string trailing;
  f.context.SetTransactionalImportService(
      [&](std::vector<std::u16string> files, std::uint64_t binId, std::u16string l,
          EditorContext::ImportCommandBuilder, EditorContext::ImportCompletion,
          std::u16string t) {
        EXPECT_EQ(files.size(), 1u);
        EXPECT_EQ(binId, 0u);
        label = l;
        trailing = t;
      });
  ASSERT_TRUE(f.context.RequestTransactionalMediaImport({u"/a.wav"}, 0, u"Capture", nullptr,
                                                        nullptr, u"Capture"));
  EXPECT_EQ(label, u"Capture");
  EXPECT_EQ(trailing, u"Capture");
  EXPECT_EQ(f.builds, 0);
}

}  // namespace
}  // namespace rhv::app
