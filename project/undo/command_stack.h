#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/undo/command.h"

namespace crl {

// Milliseconds of the monotonic clock: the history's clock unless another is installed.
std::uint64_t SteadyClockMilliseconds();

namespace command_stack_detail {

inline std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  return b > largest - a ? largest : a + b;
}

// The history counts every command as holding at least one byte.
template <typename Document>
std::uint64_t CostOf(const Command<Document>& command) {
  return std::max<std::uint64_t>(command.MemoryCost(), 1);
}

}  // namespace command_stack_detail

// One linear undo history over a document, with a merge window for continuous gestures, a count
// limit and a memory budget that drop the oldest commands, the position of the saved state, hooks
// that keep the document's modified flag in step, and groups that fold into one command.
// Single-threaded: it belongs to the thread that owns the document.
template <typename Document>
class CommandStack {
 public:
  using CommandType = Command<Document>;
  using CommandPtr = std::unique_ptr<CommandType>;
  using CommandList = std::vector<CommandPtr>;
  using GetModifiedHook = std::function<bool(const Document&)>;
  using SetModifiedHook = std::function<void(Document&, bool)>;
  using Clock = std::function<std::uint64_t()>;

  // Consecutive pushes at most this far apart may merge.
  static constexpr std::uint64_t kMergeWindowMilliseconds = 400;

  // Several commands undone and redone as one, in order.
  class CompositeCommand;

  // A maxCount or memoryBudget of 0 means no limit. Either hook may be empty.
  CommandStack(std::uint64_t maxCount, std::uint64_t memoryBudget, GetModifiedHook getModified,
               SetModifiedHook setModified)
      : maxCount_(maxCount),
        memoryBudget_(memoryBudget),
        getModified_(std::move(getModified)),
        setModified_(std::move(setModified)),
        clock_(&SteadyClockMilliseconds) {}

  CommandStack(const CommandStack&) = delete;
  CommandStack& operator=(const CommandStack&) = delete;

  // Applies the command and records it. Answers kCommandApplied, kCommandNoChange or
  // kCommandRefused; the command is consumed either way.
  std::int32_t Push(Document& document, CommandPtr command);
  bool Undo(Document& document);
  bool Redo(Document& document);
  // Undoes or redoes step by step until `target` commands are applied. On a failed step the
  // document stays at the last state reached and the answer is false.
  bool MoveTo(Document& document, std::uint64_t target);
  // Moves to `index` and destroys the commands from there on. Refused while a group is open.
  bool DiscardFrom(Document& document, std::uint64_t index);
  // Empties the history; the document and its modified flag are left alone.
  void Clear();
  void MarkSaved();
  // Drops the oldest commands while over the count limit or the memory budget; answers how many.
  std::uint64_t Trim();
  void RecomputeMemory();

  // Groups nest; only the outermost one's label and start count. Pushes inside a group neither
  // merge nor trim, and closing the outermost group folds its commands into one.
  void BeginGroup(std::u16string_view label);
  void EndGroup();

  // An empty clock stamps every command 0, which lets any two pushes merge.
  void SetClock(Clock clock) { clock_ = std::move(clock); }

  const CommandList& Commands() const { return commands_; }
  std::uint64_t Count() const { return commands_.size(); }
  std::uint64_t Position() const { return position_; }
  std::uint64_t SavedPosition() const { return savedPosition_; }
  bool SavedValid() const { return savedValid_; }
  std::uint64_t MemoryTotal() const { return memoryTotal_; }
  std::uint64_t MaxCount() const { return maxCount_; }
  std::uint64_t MemoryBudget() const { return memoryBudget_; }
  bool LastMerged() const { return lastMerged_; }
  std::uint64_t LastTrimmed() const { return lastTrimmed_; }
  bool LastAffectsPlayback() const { return lastAffectsPlayback_; }
  std::int32_t GroupDepth() const { return groupDepth_; }
  const std::u16string& GroupLabel() const { return groupLabel_; }
  std::uint64_t GroupStart() const { return groupStart_; }

 private:
  std::uint64_t Now() const { return clock_ ? clock_() : 0; }
  bool AtSavedState() const { return savedValid_ && position_ == savedPosition_; }
  void WriteModified(Document& document) const {
    if (setModified_) setModified_(document, !AtSavedState());
  }
  // Takes the commands from `index` on out of the history. The caller destroys them once the
  // history is consistent again, since a command's destructor may act.
  CommandList TakeFrom(std::uint64_t index);
  bool StepBack(Document& document, bool& affectsPlayback);
  bool StepForward(Document& document, bool& affectsPlayback);

  CommandList commands_;
  std::uint64_t position_ = 0;
  std::uint64_t savedPosition_ = 0;
  bool savedValid_ = true;
  std::uint64_t memoryTotal_ = 0;
  std::uint64_t maxCount_ = 0;
  std::uint64_t memoryBudget_ = 0;
  bool lastMerged_ = false;
  std::uint64_t lastTrimmed_ = 0;
  bool lastAffectsPlayback_ = false;
  std::int32_t groupDepth_ = 0;
  std::u16string groupLabel_;
  std::uint64_t groupStart_ = 0;
  GetModifiedHook getModified_;
  SetModifiedHook setModified_;
  Clock clock_;
};

template <typename Document>
class CommandStack<Document>::CompositeCommand final : public Command<Document> {
 public:
  // Empty entries of `children` are left out.
  CompositeCommand(std::u16string label, CommandList children) : label_(std::move(label)) {
    children_.reserve(children.size());
    for (CommandPtr& child : children) {
      if (child) children_.push_back(std::move(child));
    }
  }

  const std::u16string& Label() const override { return label_; }

  // A child that fails takes back the children before it, newest first, so the document is as
  // it was before the call.
  bool Apply(Document& document) override {
    for (std::size_t i = 0; i < children_.size(); ++i) {
      if (!children_[i]->Apply(document)) {
        while (i > 0) {
          --i;
          children_[i]->Revert(document);
        }
        return false;
      }
    }
    return true;
  }

  // Stops at the first failure; the children already reverted stay reverted.
  bool Revert(Document& document) override {
    for (auto child = children_.rbegin(); child != children_.rend(); ++child) {
      if (!(*child)->Revert(document)) return false;
    }
    return true;
  }

  bool NoChange() const override { return false; }

  bool AffectsPlayback() const override {
    return std::any_of(children_.begin(), children_.end(),
                       [](const CommandPtr& child) { return child->AffectsPlayback(); });
  }

  std::uint64_t MemoryCost() const override {
    std::uint64_t cost = command_stack_detail::SaturatingAdd(
        sizeof(CompositeCommand), std::uint64_t{label_.capacity()} * sizeof(char16_t));
    for (const CommandPtr& child : children_) {
      cost = command_stack_detail::SaturatingAdd(cost, command_stack_detail::CostOf(*child));
    }
    return cost;
  }

  const CommandList& Children() const { return children_; }

 private:
  std::u16string label_;
  CommandList children_;
};

template <typename Document>
std::int32_t CommandStack<Document>::Push(Document& document, CommandPtr command) {
  lastMerged_ = false;
  lastTrimmed_ = 0;
  lastAffectsPlayback_ = false;
  const bool wasModified = getModified_ ? getModified_(document) : false;
  if (!command) return kCommandRefused;
  if (!command->Apply(document)) return command->NoChange() ? kCommandNoChange : kCommandRefused;

  if (memoryBudget_ != 0 && command_stack_detail::CostOf(*command) > memoryBudget_) {
    if (command->Revert(document)) {
      if (getModified_ && setModified_) setModified_(document, wasModified);
    } else {
      // The document keeps a change that no entry of the history can take back, so it must not
      // pass for its saved state.
      if (setModified_) setModified_(document, true);
      Clear();
    }
    lastAffectsPlayback_ = false;
    return kCommandRefused;
  }
  lastAffectsPlayback_ = command->AffectsPlayback();
  if (setModified_) setModified_(document, true);
  command->SetTimestamp(Now());

  // The redo tail is destroyed here; a saved state inside it can no longer be reached.
  if (savedPosition_ > position_) savedValid_ = false;
  TakeFrom(position_);

  if (groupDepth_ > 0) {
    commands_.push_back(std::move(command));
    position_ = commands_.size();
    RecomputeMemory();
    return kCommandApplied;
  }

  if (!commands_.empty()) {
    CommandType& newest = *commands_.back();
    const std::uint64_t stamp = command->Timestamp();
    if (stamp >= newest.Timestamp() && stamp - newest.Timestamp() <= kMergeWindowMilliseconds &&
        newest.MergeWith(*command)) {
      lastMerged_ = true;
      // The newest entry now leads somewhere else than the saved state it used to lead to.
      if (savedPosition_ == commands_.size()) savedValid_ = false;
      newest.SetTimestamp(stamp);
      command.reset();
    }
  }
  if (command) {
    commands_.push_back(std::move(command));
    position_ = commands_.size();
  }
  RecomputeMemory();
  lastTrimmed_ = Trim();
  return kCommandApplied;
}

template <typename Document>
bool CommandStack<Document>::StepBack(Document& document, bool& affectsPlayback) {
  CommandType& command = *commands_[position_ - 1];
  if (!command.Revert(document)) return false;
  affectsPlayback = command.AffectsPlayback();
  --position_;
  WriteModified(document);
  return true;
}

template <typename Document>
bool CommandStack<Document>::StepForward(Document& document, bool& affectsPlayback) {
  CommandType& command = *commands_[position_];
  if (!command.Apply(document)) return false;
  affectsPlayback = command.AffectsPlayback();
  ++position_;
  WriteModified(document);
  return true;
}

template <typename Document>
bool CommandStack<Document>::Undo(Document& document) {
  if (position_ == 0) return false;
  bool affectsPlayback = false;
  if (!StepBack(document, affectsPlayback)) return false;
  lastAffectsPlayback_ = affectsPlayback;
  return true;
}

template <typename Document>
bool CommandStack<Document>::Redo(Document& document) {
  if (position_ == commands_.size()) return false;
  bool affectsPlayback = false;
  if (!StepForward(document, affectsPlayback)) return false;
  lastAffectsPlayback_ = affectsPlayback;
  return true;
}

template <typename Document>
bool CommandStack<Document>::MoveTo(Document& document, std::uint64_t target) {
  lastAffectsPlayback_ = false;
  if (target > commands_.size()) return false;
  bool reached = true;
  bool anyAffectsPlayback = false;
  while (reached && position_ > target) {
    bool affectsPlayback = false;
    reached = StepBack(document, affectsPlayback);
    anyAffectsPlayback = anyAffectsPlayback || affectsPlayback;
  }
  while (reached && position_ < target) {
    bool affectsPlayback = false;
    reached = StepForward(document, affectsPlayback);
    anyAffectsPlayback = anyAffectsPlayback || affectsPlayback;
  }
  lastAffectsPlayback_ = anyAffectsPlayback;
  return reached;
}

template <typename Document>
bool CommandStack<Document>::DiscardFrom(Document& document, std::uint64_t index) {
  if (groupDepth_ > 0 || index >= commands_.size()) return false;
  if (!MoveTo(document, index)) return false;
  if (savedValid_ && index < savedPosition_) savedValid_ = false;
  CommandList discarded = TakeFrom(index);
  position_ = commands_.size();
  RecomputeMemory();
  return true;
}

template <typename Document>
void CommandStack<Document>::Clear() {
  CommandList cleared = std::move(commands_);
  commands_.clear();
  position_ = 0;
  memoryTotal_ = 0;
  groupDepth_ = 0;
  groupStart_ = 0;
  savedPosition_ = 0;
  groupLabel_.clear();
  savedValid_ = false;
  lastAffectsPlayback_ = false;
}

template <typename Document>
void CommandStack<Document>::MarkSaved() {
  savedPosition_ = position_;
  savedValid_ = true;
}

template <typename Document>
std::uint64_t CommandStack<Document>::Trim() {
  std::uint64_t dropped = 0;
  std::uint64_t remaining = commands_.size();
  std::uint64_t total = memoryTotal_;
  // Only applied commands go: without an undone command the redo steps after it would start from
  // a state the document never reaches.
  while (dropped < position_ && ((maxCount_ != 0 && remaining > maxCount_) ||
                                 (memoryBudget_ != 0 && total > memoryBudget_))) {
    const std::uint64_t cost = command_stack_detail::CostOf(*commands_[dropped]);
    total = total > cost ? total - cost : 0;
    ++dropped;
    --remaining;
  }
  if (dropped == 0) return 0;

  const auto cut = commands_.begin() + static_cast<std::ptrdiff_t>(dropped);
  CommandList gone(std::make_move_iterator(commands_.begin()), std::make_move_iterator(cut));
  commands_.erase(commands_.begin(), cut);
  position_ -= dropped;
  if (savedValid_) {
    if (savedPosition_ < dropped) {
      savedValid_ = false;
    } else {
      savedPosition_ -= dropped;
    }
  }
  // An open group keeps pointing at its own commands; those of them dropped stay done for good.
  if (groupDepth_ > 0) groupStart_ = groupStart_ > dropped ? groupStart_ - dropped : 0;
  RecomputeMemory();
  return dropped;
}

template <typename Document>
void CommandStack<Document>::RecomputeMemory() {
  const std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
  memoryTotal_ = 0;
  for (const CommandPtr& command : commands_) {
    memoryTotal_ =
        command_stack_detail::SaturatingAdd(memoryTotal_, command_stack_detail::CostOf(*command));
    if (memoryTotal_ == largest) break;
  }
}

template <typename Document>
void CommandStack<Document>::BeginGroup(std::u16string_view label) {
  if (groupDepth_ <= 0) {
    groupDepth_ = 0;
    groupLabel_ = label;
    groupStart_ = position_;
  }
  ++groupDepth_;
}

template <typename Document>
void CommandStack<Document>::EndGroup() {
  if (groupDepth_ <= 0) return;
  if (--groupDepth_ > 0) return;
  const std::uint64_t start = groupStart_;
  const std::uint64_t end = position_;
  if (end <= start) {
    groupLabel_.clear();
    return;
  }

  // The group's steps become one: a saved state between them no longer exists, nor one in the
  // redo tail that goes with them; the states before and after the group keep their places.
  if (savedValid_) {
    if (savedPosition_ == end) {
      savedPosition_ = start + 1;
    } else if (savedPosition_ > start) {
      savedValid_ = false;
    }
  }
  CommandList tail = TakeFrom(end);
  CommandList members = TakeFrom(start);
  if (members.size() == 1) {
    commands_.push_back(std::move(members.front()));
  } else {
    auto composite = std::make_unique<CompositeCommand>(std::move(groupLabel_), std::move(members));
    composite->SetTimestamp(Now());
    commands_.push_back(std::move(composite));
  }
  position_ = commands_.size();
  groupLabel_.clear();
  RecomputeMemory();
  Trim();
}

template <typename Document>
typename CommandStack<Document>::CommandList CommandStack<Document>::TakeFrom(std::uint64_t index) {
  CommandList taken;
  if (index >= commands_.size()) return taken;
  const auto cut = commands_.begin() + static_cast<std::ptrdiff_t>(index);
  taken.assign(std::make_move_iterator(cut), std::make_move_iterator(commands_.end()));
  commands_.erase(cut, commands_.end());
  return taken;
}

}  // namespace crl
