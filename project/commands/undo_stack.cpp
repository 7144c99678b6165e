#include "project/commands/undo_stack.h"

#include <utility>

#include "project/undo/command_stack.h"

namespace rhv::project {

UndoStack::TrackedCommand::TrackedCommand(std::unique_ptr<crl::Command<Project>> command,
                                          UndoStack& stack)
    : inner_(std::move(command)), stack_(stack) {}

const std::u16string& UndoStack::TrackedCommand::Label() const {
  static const std::u16string kEmpty;
  return inner_ ? inner_->Label() : kEmpty;
}

bool UndoStack::TrackedCommand::NoChange() const {
  return inner_ && inner_->NoChange();
}

bool UndoStack::TrackedCommand::AffectsPlayback() const {
  return inner_ && inner_->AffectsPlayback();
}

void UndoStack::TrackedCommand::NoteChange() {
  if (!inner_->AffectsPlayback()) return;
  const auto* scoped = dynamic_cast<const PlaybackScopedCommand*>(inner_.get());
  accumulated_.Merge(scoped != nullptr ? scoped->PlaybackScope() : ChangedRanges::Everything());
  stack_.PendingRanges().Merge(accumulated_);
}

bool UndoStack::TrackedCommand::Apply(Project& project) {
  if (!inner_ || !inner_->Apply(project)) return false;
  NoteChange();
  return true;
}

bool UndoStack::TrackedCommand::Revert(Project& project) {
  if (!inner_ || !inner_->Revert(project)) return false;
  NoteChange();
  return true;
}

bool UndoStack::TrackedCommand::MergeWith(const crl::Command<Project>& other) {
  const auto* tracked = dynamic_cast<const TrackedCommand*>(&other);
  if (tracked == nullptr || !inner_ || !tracked->inner_) return false;
  if (!inner_->MergeWith(*tracked->inner_)) return false;
  accumulated_.Merge(tracked->accumulated_);
  return true;
}

std::uint64_t UndoStack::TrackedCommand::MemoryCost() const {
  const std::uint64_t own =
      sizeof(TrackedCommand) + 24 * std::uint64_t{accumulated_.ranges.capacity()};
  return crl::command_stack_detail::SaturatingAdd(inner_ ? inner_->MemoryCost() : 0, own);
}

UndoStack::UndoStack(std::uint64_t maxCount)
    : Base(
          maxCount, 0, [](const Project& project) { return project->modified; },
          [](Project& project, bool modified) { project.SetModified(modified); }) {}

void UndoStack::MarkSaved(const Project& saved) {
  Base::MarkSaved();
  savedDocument_->Record(saved);
}

void UndoStack::RecordSavedDocument(const std::optional<Project>& saved) {
  if (saved) {
    savedDocument_->Record(*saved);
  } else {
    savedDocument_->Forget();
  }
}

void UndoStack::ClearKeepingFiles() {
  savedDocument_->SetKeepFiles(true);
  Clear();
  savedDocument_->SetKeepFiles(false);
}

}  // namespace rhv::project
