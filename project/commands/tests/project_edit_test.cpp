#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "project/commands/edits.h"
#include "project/commands/testing/edit_check.h"
#include "project/commands/undo_stack.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

using command_detail::EditResult;
using command_detail::ProjectEdit;
using testing::Applies;
using testing::ChangesNothing;
using testing::CheckEdits;
using testing::EditCase;
using testing::ExpectConsistent;
using testing::Refuses;
using testing::SmallProject;
using testing::WithHistory;

std::unique_ptr<ProjectEdit> Edit(ProjectEdit::Mutator mutator) {
  return std::make_unique<ProjectEdit>(u"Edit", std::move(mutator), true);
}

std::unique_ptr<ProjectEdit> AddBinEdit(std::u16string name) {
  return std::make_unique<ProjectEdit>(
      u"New Bin",
      [name](Project& project) {
        project.AddBin(name, 0);
        return EditResult::Applied;
      },
      false);
}

// A mutator that adds a bin (taking an id) and still answers `result`.
ProjectEdit::Mutator ProjectEditChangesThenAnswers(EditResult result) {
  return [result](Project& project) {
    project.AddBin(u"x", 0);
    return result;
  };
}

const EditCase<SmallProject> kProjectEdits[] = {
    {"a new bin", [](auto&) { return AddBinEdit(u"Footage"); },
     Applies{[](const auto& d) { return d.project.bins().back().name; },
             std::u16string(u"Footage")}},
    {"a renamed project",
     [](auto&) {
       return Edit([](Project& project) {
         project.SetName(u"Renamed");
         return EditResult::Applied;
       });
     },
     Applies{[](const auto& d) { return d.project->name; }, std::u16string(u"Renamed")}},
    {"media state the edit changes",
     [](auto& d) {
       const std::uint64_t media = d.mediaId;
       return Edit([media](Project& project) {
         project.MutableMedia(media)->optimizedPath = u"/p.mov";
         return EditResult::Applied;
       });
     },
     Applies{[](const auto& d) { return d.project.FindMedia(d.mediaId)->optimizedPath; },
             std::u16string(u"/p.mov")}},
    {"refused, after a change the mutator made",
     [](auto&) { return Edit(ProjectEditChangesThenAnswers(EditResult::Refused)); }, Refuses{}},
    {"nothing to change, after a change the mutator made",
     [](auto&) { return Edit(ProjectEditChangesThenAnswers(EditResult::NothingToChange)); }, ChangesNothing{}},
    {"no mutator", [](auto&) { return Edit(nullptr); }, Refuses{}},
    {"a project left inconsistent",
     [](auto&) {
       return Edit([](Project& p) {
         p.SetActiveSequenceId(999999);
         return EditResult::Applied;
       });
     },
     Refuses{}},
};

TEST(ProjectEditTest, Edits) {
  CheckEdits(kProjectEdits);
}

TEST(ProjectEditTest, UndoAfterSaveAsKeepsTheLiveFile) {
  WithHistory<SmallProject> p;
  ASSERT_EQ(p.Execute(AddBinEdit(u"Footage")), crl::kCommandApplied);
  // Save As, outside the history.
  ProjectFileFingerprint fingerprint{u"/work/new.rhvproj", 10, 77, true};
  p.project.SetPath(u"/work/new.rhvproj");
  p.project.SetName(u"new");
  p.project.SetDiskFingerprint(fingerprint);
  const auto expectLiveFile = [&] {
    EXPECT_EQ(p.project->filePath, u"/work/new.rhvproj");
    EXPECT_EQ(p.project->name, u"new");
    EXPECT_EQ(p.project->diskFingerprint, fingerprint);
    ExpectConsistent(p.project);
  };
  ASSERT_TRUE(p.Undo());
  expectLiveFile();
  ASSERT_TRUE(p.Redo());
  expectLiveFile();
}

TEST(ProjectEditTest, UndoKeepsMediaStateThatChangedAfterTheEdit) {
  WithHistory<SmallProject> p;
  ASSERT_EQ(p.Execute(AddBinEdit(u"Footage")), crl::kCommandApplied);
  // The volume monitor takes the file offline and a probe learns its size.
  MediaItem& item = *p.project.MutableMedia(p.mediaId);
  item.offline = true;
  item.width = 3840;
  ASSERT_TRUE(p.Undo());
  EXPECT_TRUE(p.project.FindMedia(p.mediaId)->offline);
  EXPECT_EQ(p.project.FindMedia(p.mediaId)->width, 3840);
  ASSERT_TRUE(p.Redo());
  EXPECT_TRUE(p.project.FindMedia(p.mediaId)->offline);
  ExpectConsistent(p.project);
}

TEST(ProjectEditTest, UndoKeepsTrackTargetingChangedAfterTheEdit) {
  WithHistory<SmallProject> p;
  const std::uint64_t sequenceId = p.sequenceId;
  ASSERT_EQ(p.Execute(std::make_unique<ProjectEdit>(
                u"Clear work area",
                [sequenceId](Project& project) {
                  project.MutableSequence(sequenceId)->Detach().workAreaOut = 99;
                  return EditResult::Applied;
                },
                true)),
            crl::kCommandApplied);
  p.project.MutableSequence(sequenceId)->MutableTrack(p.videoTrackId)->Detach().targeted = false;
  p.project.MutableSequence(sequenceId)->Detach().activeTracks.video = 0;
  ASSERT_TRUE(p.Undo());
  EXPECT_EQ(p.Seq()->workAreaOut, 0);
  EXPECT_FALSE((*p.Seq().FindTrack(p.videoTrackId))->targeted);
  EXPECT_EQ(p.Seq()->activeTracks.video, 0u);
  ASSERT_TRUE(p.Redo());
  EXPECT_EQ(p.Seq()->workAreaOut, 99);
  EXPECT_FALSE((*p.Seq().FindTrack(p.videoTrackId))->targeted);
  ExpectConsistent(p.project);
}

TEST(ProjectEditTest, IdsIssuedByAnUndoneEditAreNotReused) {
  WithHistory<SmallProject> p;
  ASSERT_EQ(p.Execute(AddBinEdit(u"Footage")), crl::kCommandApplied);
  const std::uint64_t binId = p.project.bins().back().id;
  ASSERT_TRUE(p.Undo());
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
