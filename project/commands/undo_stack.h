#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "project/model/project.h"
#include "project/commands/changed_ranges.h"
#include "project/undo/command_stack.h"
#include "project/commands/edits.h"

namespace rhv::project {

// The project's undo history, plus the changed ranges that the commands run since the last
// reset reported, and what the project file on disk holds.
class UndoStack : public crl::CommandStack<Project> {
 public:
  using Base = crl::CommandStack<Project>;

  // Wraps a command so that every apply and revert reports the stretches it changed to the
  // stack's pending ranges.
  class TrackedCommand final : public crl::Command<Project> {
   public:
    TrackedCommand(std::unique_ptr<crl::Command<Project>> command, UndoStack& stack);

    const std::u16string& Label() const override;
    bool Apply(Project& project) override;
    bool Revert(Project& project) override;
    bool NoChange() const override;
    bool AffectsPlayback() const override;
    bool MergeWith(const crl::Command<Project>& other) override;
    std::uint64_t MemoryCost() const override;

    const crl::Command<Project>* Inner() const { return inner_.get(); }
    const ChangedRanges& Accumulated() const { return accumulated_; }

   private:
    void NoteChange();

    std::unique_ptr<crl::Command<Project>> inner_;
    UndoStack& stack_;
    ChangedRanges accumulated_;
  };

  // No memory budget; the hooks keep the project's modified flag.
  explicit UndoStack(std::uint64_t maxCount);

  ChangedRanges& PendingRanges() { return pending_; }
  const ChangedRanges& PendingRanges() const { return pending_; }
  void ResetPendingRanges() { pending_ = ChangedRanges(); }

  // The history's present position is what the project file now holds.
  void MarkSaved(const Project& saved);
  // A project was installed whose file content is `saved`, or unknown when it is empty.
  void RecordSavedDocument(const std::optional<Project>& saved);
  // Empties the history of a project that is closed or replaced with unsaved changes: commands
  // that would delete files on leaving the history keep them.
  void ClearKeepingFiles();

  std::shared_ptr<const SavedDocumentState> SavedDocument() const { return savedDocument_; }

 private:
  ChangedRanges pending_;
  std::shared_ptr<SavedDocumentState> savedDocument_ = std::make_shared<SavedDocumentState>();
};

}  // namespace rhv::project
