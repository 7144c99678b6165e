#include "project/commands/testing/edit_check.h"

#include <gmock/gmock.h>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "project/commands/edits.h"
#include "project/testing/document_fixtures.h"

// The check must catch the faults it exists for; each broken command below is one of them.
namespace rhv::project::testing {
namespace {

using command_detail::EditResult;
using command_detail::SequenceEdit;
using ::testing::Contains;
using ::testing::HasSubstr;
using ::testing::IsEmpty;

CommandPointer Disable(std::uint64_t sequenceId, std::uint64_t clipId) {
  return std::make_unique<SequenceEdit>(
      u"Disable", sequenceId,
      [clipId](Project&, Sequence& s) {
        s.MutableClip(clipId)->enabled = false;
        return EditResult::Applied;
      },
      true);
}

// A command of two functions, to break the protocol one way at a time.
class Scripted : public crl::Command<Project> {
 public:
  using Step = std::function<bool(Project&)>;
  Scripted(Step apply, Step revert) : apply_(std::move(apply)), revert_(std::move(revert)) {}
  const std::u16string& Label() const override { return label_; }
  bool Apply(Project& project) override { return apply_(project); }
  bool Revert(Project& project) override { return revert_(project); }
  bool NoChange() const override { return false; }
  bool AffectsPlayback() const override { return false; }
  bool MergeWith(const crl::Command<Project>&) override { return false; }
  std::uint64_t MemoryCost() const override { return 0; }

 private:
  std::u16string label_ = u"Scripted";
  Step apply_;
  Step revert_;
};

const auto kEnabled = [](const auto& d) { return d.FindClip(d.clipId)->enabled; };
const auto kName = [](const auto& d) { return d.project->name; };

bool Rename(Project& project) {
  project.SetName(u"Changed");
  return true;
}

// What the check reports of a table, without failing this test.
std::vector<std::string> FailuresOf(const std::function<void()>& check) {
  ::testing::TestPartResultArray results;
  {
    ::testing::ScopedFakeTestPartResultReporter reporter(
        ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &results);
    check();
  }
  std::vector<std::string> messages;
  for (int i = 0; i < results.size(); ++i)
    messages.emplace_back(results.GetTestPartResult(i).message());
  return messages;
}

const EditCase<SmallProject> kSound[] = {
    {"a disabled clip", [](auto& d) { return Disable(d.sequenceId, d.clipId); },
     Applies{kEnabled, false}},
};

const EditCase<SmallProject> kStateReadWrongly[] = {
    {"a disabled clip read as enabled", [](auto& d) { return Disable(d.sequenceId, d.clipId); },
     Applies{kEnabled, true}},
};

const EditCase<SmallProject> kUndoDoesNothing[] = {
    {"a rename whose undo does nothing",
     [](auto&) { return std::make_unique<Scripted>(Rename, [](Project&) { return true; }); },
     Applies{kName, std::u16string(u"Changed")}},
};

// A sequence edit undoes its own sequence only: a mutator that also renames the project leaves
// the name behind.
const EditCase<SmallProject> kUndoLeavesAChangeBehind[] = {
    {"a disabled clip and a renamed project",
     [](auto& d) {
       const std::uint64_t clipId = d.clipId;
       return std::make_unique<SequenceEdit>(
           u"Disable", d.sequenceId,
           [clipId](Project& project, Sequence& s) {
             s.MutableClip(clipId)->enabled = false;
             project.SetName(u"Renamed");
             return EditResult::Applied;
           },
           true);
     },
     Applies{kEnabled, false}},
};

const EditCase<SmallProject> kApplyLeavesTheProjectInconsistent[] = {
    {"an active sequence that is not there",
     [](auto& d) {
       const std::uint64_t active = d.sequenceId;
       return std::make_unique<Scripted>(
           [](Project& project) {
             project.SetActiveSequenceId(999999);
             return true;
           },
           [active](Project& project) {
             project.SetActiveSequenceId(active);
             return true;
           });
     },
     Applies{[](const auto& d) { return d.project->activeSequenceId; }, std::uint64_t{999999}}},
};

const EditCase<SmallProject> kRefusalLeavesAChangeBehind[] = {
    {"a refusal after a rename",
     [](auto&) {
       return std::make_unique<Scripted>([](Project& project) { return !Rename(project); },
                                         [](Project&) { return true; });
     },
     Refuses{}},
};

const EditCase<SmallProject> kSentenceNeverGiven[] = {
    {"a refusal without words", [](auto&) { return CommandPointer(); },
     Refuses{u"That clip no longer exists"}},
};

const EditCase<SmallProject> kAppliesWhereNothingWasToChange[] = {
    {"an edit expected to change nothing", [](auto& d) { return Disable(d.sequenceId, d.clipId); },
     ChangesNothing{}},
};

TEST(EditCheckTest, ASoundEditPasses) {
  EXPECT_THAT(FailuresOf([] { CheckEdits(kSound); }), IsEmpty());
}

TEST(EditCheckTest, CatchesTheFaultsItIsFor) {
  const struct {
    const char* name;
    std::function<void()> check;
    const char* reported;
  } cases[] = {
      {"a state read wrongly", [] { CheckEdits(kStateReadWrongly); }, "after the edit"},
      {"an undo that does nothing", [] { CheckEdits(kUndoDoesNothing); }, "after undo"},
      {"an undo that leaves a change behind", [] { CheckEdits(kUndoLeavesAChangeBehind); },
       "the project's name differs"},
      {"an edit that leaves the project inconsistent",
       [] { CheckEdits(kApplyLeavesTheProjectInconsistent); }, "IsValid"},
      {"a refusal that leaves a change behind", [] { CheckEdits(kRefusalLeavesAChangeBehind); },
       "the project's name differs"},
      {"a sentence never given", [] { CheckEdits(kSentenceNeverGiven); },
       "That clip no longer exists"},
      {"an edit where nothing was to change", [] { CheckEdits(kAppliesWhereNothingWasToChange); },
       "Execute"},
  };
  for (const auto& c : cases) {
    EXPECT_THAT(FailuresOf(c.check), Contains(HasSubstr(c.reported))) << c.name;
  }
}

}  // namespace
}  // namespace rhv::project::testing
