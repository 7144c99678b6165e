#pragma once

#include <cstdint>
#include <string>

#include "project/commands/edits.h"

namespace rhv::project::command_detail {

// A sequence edit that a following edit of the same target may fold into, so a slider dragged
// over one value leaves one undo step. On a merge this edit keeps its label and its state from
// before, takes the later edit's state from after, and reports both edits' changed ranges.
class MergeableSequenceEdit : public SequenceEdit {
 public:
  using SequenceEdit::SequenceEdit;

  bool MergeWith(const crl::Command<Project>& other) override;

 protected:
  // Whether `next`, an edit of this subclass or another, writes the same target as this one.
  virtual bool SameTarget(const MergeableSequenceEdit& next) const = 0;
};

// An edit that scopes its changed range to one clip and merges with the next edit of the same
// clip and target key (a parameter name, say) at the same time.
class ClipValueEdit : public MergeableSequenceEdit {
 public:
  ClipValueEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t clipId,
                std::uint64_t objectId, std::u16string key, std::int64_t time, Mutator mutator);

  std::uint64_t ScopedClipId() const override { return clipId_; }
  std::uint64_t ClipId() const { return clipId_; }

 protected:
  bool SameTarget(const MergeableSequenceEdit& next) const override;

 private:
  std::uint64_t clipId_;
  std::uint64_t objectId_;
  std::u16string key_;
  std::int64_t time_;
};

}  // namespace rhv::project::command_detail
