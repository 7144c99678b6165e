#include <gtest/gtest.h>

#include <memory>

#include "project/commands/edits.h"
#include "project/commands/tests/edit_fixture.h"
#include "project/commands/undo_stack.h"

namespace rhv::project {
namespace {

using command_detail::EditResult;
using command_detail::ProjectEdit;
using testing::ExpectSound;
using testing::SmallProject;

std::unique_ptr<ProjectEdit> AddBinEdit(std::u16string name) {
  return std::make_unique<ProjectEdit>(
      u"New Bin",
      [name](Project& project) {
        project.AddBin(name, 0);
        return EditResult::Applied;
      },
      false);
}

TEST(ProjectEditTest, AddBinIsUndoneAndRedone) {
  SmallProject p;
  UndoStack stack(200);
  const std::size_t bins = p.project.bins().size();
  ASSERT_EQ(stack.Push(p.project, AddBinEdit(u"Footage")), crl::kCommandApplied);
  EXPECT_EQ(p.project.bins().size(), bins + 1);
  ExpectSound(p.project);
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_EQ(p.project.bins().size(), bins);
  EXPECT_FALSE(p.project->modified);
  ExpectSound(p.project);
  ASSERT_TRUE(stack.Redo(p.project));
  EXPECT_EQ(p.project.bins().back().name, u"Footage");
  ExpectSound(p.project);
}

TEST(ProjectEditTest, FailuresRestoreTheProject) {
  struct Case {
    const char* name;
    ProjectEdit::Mutator mutator;
    std::int32_t outcome;
  };
  const Case cases[] = {
      {"refused",
       [](Project& p) {
         p.AddBin(u"x", 0);
         return EditResult::Refused;
       },
       crl::kCommandRefused},
      {"nothing",
       [](Project& p) {
         p.AddBin(u"x", 0);
         return EditResult::NothingToChange;
       },
       crl::kCommandNoChange},
      {"empty", nullptr, crl::kCommandRefused},
      {"invariants broken",
       [](Project& p) {
         p.SetActiveSequenceId(999999);
         return EditResult::Applied;
       },
       crl::kCommandRefused},
  };
  for (const Case& c : cases) {
    SmallProject p;
    UndoStack stack(200);
    const Project before = p.project;
    EXPECT_EQ(stack.Push(p.project, std::make_unique<ProjectEdit>(u"E", c.mutator, true)),
              c.outcome)
        << c.name;
    EXPECT_EQ(p.project.bins().size(), before.bins().size()) << c.name;
    EXPECT_EQ(p.project->activeSequenceId, before->activeSequenceId) << c.name;
    EXPECT_EQ(stack.Count(), 0u) << c.name;
    ExpectSound(p.project);
  }
}

TEST(ProjectEditTest, UndoAfterSaveAsKeepsTheLiveFile) {
  SmallProject p;
  UndoStack stack(200);
  ASSERT_EQ(stack.Push(p.project, AddBinEdit(u"Footage")), crl::kCommandApplied);
  // Save As, outside the history.
  ProjectFileFingerprint fingerprint{u"/work/new.rhvproj", 10, 77, true};
  p.project.SetPath(u"/work/new.rhvproj");
  p.project.SetName(u"new");
  p.project.SetDiskFingerprint(fingerprint);
  const auto expectLiveFile = [&] {
    EXPECT_EQ(p.project->filePath, u"/work/new.rhvproj");
    EXPECT_EQ(p.project->name, u"new");
    EXPECT_EQ(p.project->diskFingerprint, fingerprint);
    ExpectSound(p.project);
  };
  ASSERT_TRUE(stack.Undo(p.project));
  expectLiveFile();
  ASSERT_TRUE(stack.Redo(p.project));
  expectLiveFile();
}

TEST(ProjectEditTest, UndoOfARenameRestoresTheName) {
  SmallProject p;
  UndoStack stack(200);
  ASSERT_EQ(stack.Push(p.project, std::make_unique<ProjectEdit>(
                                      u"Rename",
                                      [](Project& project) {
                                        project.SetName(u"Renamed");
                                        return EditResult::Applied;
                                      },
                                      false)),
            crl::kCommandApplied);
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_EQ(p.project->name, u"Untitled Project");
  ASSERT_TRUE(stack.Redo(p.project));
  EXPECT_EQ(p.project->name, u"Renamed");
}

TEST(ProjectEditTest, UndoKeepsMediaStateThatChangedAfterTheEdit) {
  SmallProject p;
  UndoStack stack(200);
  ASSERT_EQ(stack.Push(p.project, AddBinEdit(u"Footage")), crl::kCommandApplied);
  // The volume monitor takes the file offline and a probe learns its size.
  MediaItem& item = *p.project.MutableMedia(p.mediaId);
  item.offline = true;
  item.width = 3840;
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_TRUE(p.project.FindMedia(p.mediaId)->offline);
  EXPECT_EQ(p.project.FindMedia(p.mediaId)->width, 3840);
  ASSERT_TRUE(stack.Redo(p.project));
  EXPECT_TRUE(p.project.FindMedia(p.mediaId)->offline);
  ExpectSound(p.project);
}

TEST(ProjectEditTest, UndoRestoresMediaStateTheEditChanged) {
  SmallProject p;
  UndoStack stack(200);
  const std::uint64_t media = p.mediaId;
  ASSERT_EQ(stack.Push(p.project, std::make_unique<ProjectEdit>(
                                      u"Relink",
                                      [media](Project& project) {
                                        project.MutableMedia(media)->optimizedPath = u"/p.mov";
                                        return EditResult::Applied;
                                      },
                                      true)),
            crl::kCommandApplied);
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_EQ(p.project.FindMedia(media)->optimizedPath, u"");
  ASSERT_TRUE(stack.Redo(p.project));
  EXPECT_EQ(p.project.FindMedia(media)->optimizedPath, u"/p.mov");
}

TEST(ProjectEditTest, UndoKeepsTrackTargetingChangedAfterTheEdit) {
  SmallProject p;
  UndoStack stack(200);
  const std::uint64_t sequenceId = p.sequenceId;
  ASSERT_EQ(stack.Push(p.project, std::make_unique<ProjectEdit>(
                                      u"Clear work area",
                                      [sequenceId](Project& project) {
                                        project.MutableSequence(sequenceId)->Detach().workAreaOut =
                                            99;
                                        return EditResult::Applied;
                                      },
                                      true)),
            crl::kCommandApplied);
  p.project.MutableSequence(sequenceId)->MutableTrack(p.videoTrackId)->Detach().targeted = false;
  p.project.MutableSequence(sequenceId)->Detach().activeTracks.video = 0;
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_EQ(p.Seq()->workAreaOut, 0);
  EXPECT_FALSE((*p.Seq().FindTrack(p.videoTrackId))->targeted);
  EXPECT_EQ(p.Seq()->activeTracks.video, 0u);
  ASSERT_TRUE(stack.Redo(p.project));
  EXPECT_EQ(p.Seq()->workAreaOut, 99);
  EXPECT_FALSE((*p.Seq().FindTrack(p.videoTrackId))->targeted);
  ExpectSound(p.project);
}

TEST(ProjectEditTest, IdsIssuedByAnUndoneEditAreNotReused) {
  SmallProject p;
  UndoStack stack(200);
  ASSERT_EQ(stack.Push(p.project, AddBinEdit(u"Footage")), crl::kCommandApplied);
  const std::uint64_t binId = p.project.bins().back().id;
  ASSERT_TRUE(stack.Undo(p.project));
  EXPECT_GT(p.project.NextId(), binId);
}

TEST(ProjectEditTest, RevertBeforeApplyIsRefused) {
  SmallProject p;
  ProjectEdit edit(u"E", nullptr, false);
  const Project before = p.project;
  EXPECT_FALSE(edit.Revert(p.project));
  EXPECT_TRUE(p.project.SharesDataWith(before));
}

}  // namespace
}  // namespace rhv::project
