#include "ui/text_editing/text_edit_history.h"

#include <algorithm>
#include <utility>

namespace crl::ui {
namespace {

size_t SnapshotBytes(const TextEditSnapshot& s) {
  return s.text.size() * sizeof(char16_t);
}

}  // namespace

void TextEditHistory::Record(const TextEditSnapshot& before, bool mergeable, int64_t now) {
  const bool merges =
      mergeable && !undo_.empty() && lastEditTime_ != 0 && now - lastEditTime_ < kGroupMilliseconds;
  if (!merges) {
    PushUndo(before);
    redo_.clear();
  }
  lastEditTime_ = now;
}

void TextEditHistory::PushUndo(TextEditSnapshot snapshot) {
  undoBytes_ += SnapshotBytes(snapshot);
  undo_.push_back(std::move(snapshot));
  TrimUndo();
}

void TextEditHistory::TrimUndo() {
  size_t drop = 0;
  size_t bytes = undoBytes_;
  while (undo_.size() - drop > 1 &&
         (undo_.size() - drop > kMaxSnapshots || bytes > kByteBudget)) {
    bytes -= SnapshotBytes(undo_[drop]);
    ++drop;
  }
  if (drop == 0) return;
  undo_.erase(undo_.begin(), undo_.begin() + static_cast<std::ptrdiff_t>(drop));
  undoBytes_ = bytes;
}

bool TextEditHistory::Undo(TextEditSnapshot& current) {
  if (undo_.empty()) return false;
  TextEditSnapshot restored = std::move(undo_.back());
  undoBytes_ -= SnapshotBytes(restored);
  undo_.pop_back();
  redo_.push_back(std::move(current));
  current = std::move(restored);
  current.caret = std::min(current.caret, current.text.size());
  current.anchor = std::min(current.anchor, current.text.size());
  lastEditTime_ = 0;
  return true;
}

bool TextEditHistory::Redo(TextEditSnapshot& current) {
  if (redo_.empty()) return false;
  TextEditSnapshot restored = std::move(redo_.back());
  redo_.pop_back();
  // Redo hands a step back without the count limit; the byte budget still holds.
  undoBytes_ += SnapshotBytes(current);
  undo_.push_back(std::move(current));
  if (undoBytes_ > kByteBudget) TrimUndo();
  current = std::move(restored);
  current.caret = std::min(current.caret, current.text.size());
  current.anchor = std::min(current.anchor, current.text.size());
  lastEditTime_ = 0;
  return true;
}

void TextEditHistory::Clear() {
  undo_.clear();
  redo_.clear();
  undoBytes_ = 0;
  lastEditTime_ = 0;
}

}  // namespace crl::ui
