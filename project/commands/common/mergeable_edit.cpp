#include "project/commands/common/mergeable_edit.h"

#include <typeinfo>
#include <utility>

namespace rhv::project::command_detail {

bool MergeableSequenceEdit::MergeWith(const crl::Command<Project>& other) {
  const auto* next = dynamic_cast<const MergeableSequenceEdit*>(&other);
  if (next == nullptr || !appliedOnce_ || !next->appliedOnce_) return false;
  if (next->sequenceId_ != sequenceId_ || !SameTarget(*next)) return false;
  after_ = next->after_;
  scope.Merge(next->scope);
  return true;
}

ClipValueEdit::ClipValueEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t clipId,
                             std::uint64_t objectId, std::u16string key, std::int64_t time,
                             Mutator mutator)
    : MergeableSequenceEdit(std::move(label), sequenceId, std::move(mutator), true),
      clipId_(clipId),
      objectId_(objectId),
      key_(std::move(key)),
      time_(time) {}

bool ClipValueEdit::SameTarget(const MergeableSequenceEdit& next) const {
  // Edits of different families may share a key text; only the same family merges.
  if (typeid(next) != typeid(*this)) return false;
  const auto& same = static_cast<const ClipValueEdit&>(next);
  return same.clipId_ == clipId_ && same.objectId_ == objectId_ && same.key_ == key_ &&
         same.time_ == time_;
}

}  // namespace rhv::project::command_detail
