#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace crl::ui {

// One entry of an undo or redo history: the whole text with its caret and selection anchor.
struct TextEditSnapshot {
  std::u16string text;
  size_t caret = 0;
  size_t anchor = 0;
  friend bool operator==(const TextEditSnapshot&, const TextEditSnapshot&) = default;
};

// The undo and redo histories of one text editor, with the grouping of typing bursts.
//
// A burst of mergeable edits less than 700 ms apart is one step whose snapshot is the state before
// the burst; caret moves end a burst (BreakGroup). At most 200 snapshots are kept, and at most
// 16 MiB of snapshot text: every snapshot holds the whole text, so a large paste followed by
// a few hundred edits would otherwise hold gigabytes. The oldest snapshots go first; the newest
// one is always kept, whatever its size.
class TextEditHistory {
 public:
  static constexpr size_t kMaxSnapshots = 200;
  static constexpr int64_t kGroupMilliseconds = 700;
  static constexpr size_t kByteBudget = size_t{16} << 20;

  // Called before every change of the text with the state before it. Pushes `before` unless the
  // edit is mergeable, the undo history is not empty and the last edit was less than 700 ms ago;
  // a push empties the redo history. Always remembers `now` as the time of the last edit.
  void Record(const TextEditSnapshot& before, bool mergeable, int64_t now);
  // Ends the running group: the next edit starts a new step.
  void BreakGroup() { lastEditTime_ = 0; }

  // Takes the newest undo snapshot, keeping `current` for redo; false with nothing to undo.
  bool Undo(TextEditSnapshot& current);
  // The mirror image; false with nothing to redo.
  bool Redo(TextEditSnapshot& current);
  void Clear();

  bool CanUndo() const { return !undo_.empty(); }
  bool CanRedo() const { return !redo_.empty(); }
  size_t UndoCount() const { return undo_.size(); }
  size_t RedoCount() const { return redo_.size(); }
  int64_t LastEditTime() const { return lastEditTime_; }
  // Bytes of snapshot text held by the undo history.
  size_t UndoBytes() const { return undoBytes_; }

 private:
  void PushUndo(TextEditSnapshot snapshot);
  void TrimUndo();

  std::vector<TextEditSnapshot> undo_;
  std::vector<TextEditSnapshot> redo_;
  size_t undoBytes_ = 0;
  int64_t lastEditTime_ = 0;
};

}  // namespace crl::ui
