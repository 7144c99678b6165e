#include "project/commands/prepared_project_edit.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "project/commands/testing/edit_check.h"
#include "project/testing/document_fixtures.h"

namespace rhv::project {
namespace {

using command_detail::MakeCheckedPreparedProjectEdit;
using command_detail::MakePreparedProjectEdit;
using testing::Applies;
using testing::CheckEdits;
using testing::EditCase;
using testing::SmallProject;
using testing::WithHistory;

// The open document with a sequence more, worked out on a copy as an import would.
Project WithSequence(const Project& live, std::u16string name) {
  Project prepared = live;
  prepared.AddSequence(name, {25, 1}, 1920, 1080, 48000, SequenceKind::Timeline, 0);
  return prepared;
}

std::size_t SequenceCount(const SmallProject& d) {
  return d.project->sequences->size();
}

const EditCase<SmallProject> kCases[] = {
    {"the prepared document is installed as one step",
     [](auto& d) {
       return MakeCheckedPreparedProjectEdit(u"Import Project",
                                             WithSequence(d.project, u"Imported"));
     },
     Applies{[](const auto& d) { return SequenceCount(d); }, std::size_t{2}}},
};

TEST(PreparedProjectEditTest, Installs) {
  CheckEdits(kCases);
}

TEST(PreparedProjectEditTest, IdsIssuedBetweenNeverRepeat) {
  WithHistory<SmallProject> d;
  Project prepared = WithSequence(d.project, u"Imported");
  ASSERT_EQ(d.Execute(MakePreparedProjectEdit(u"Import Project", std::move(prepared))),
            crl::kCommandApplied);
  const std::uint64_t afterApply = d.project.NextId();
  ASSERT_TRUE(d.Undo());
  EXPECT_GT(d.project.NextId(), afterApply) << "undo keeps the counter past every issued id";
  ASSERT_TRUE(d.Redo());
  EXPECT_EQ(SequenceCount(d), 2u);
  EXPECT_GT(d.project.NextId(), afterApply + 1);
}

TEST(PreparedProjectEditTest, RevertBeforeApplyAndTheCheckedMaker) {
  SmallProject d;
  auto edit = MakePreparedProjectEdit(u"Import Project", d.project);
  EXPECT_FALSE(edit->Revert(d.project));
  EXPECT_FALSE(edit->NoChange());
  EXPECT_FALSE(edit->MergeWith(*MakePreparedProjectEdit(u"Import Project", d.project)));
  EXPECT_EQ(MakeCheckedPreparedProjectEdit(u"", d.project), nullptr);
  Project broken = d.project;
  // A clip whose source is gone: the document is not consistent.
  Clip orphan = *d.FindClip(d.clipId);
  orphan.id = broken.NextId();
  orphan.sourceId = 987654;
  orphan.timelineStart += testing::Frames(500);
  ASSERT_TRUE(
      broken.MutableSequence(d.sequenceId)->MutableTrack(d.videoTrackId)->InsertClip(orphan));
  EXPECT_EQ(MakeCheckedPreparedProjectEdit(u"Import Project", std::move(broken)), nullptr);
}

}  // namespace
}  // namespace rhv::project
