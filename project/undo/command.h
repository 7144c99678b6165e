#pragma once

#include <cstdint>
#include <string>

namespace crl {

// What CommandStack::Push and the editor's command execution answer.
inline constexpr std::int32_t kCommandApplied = 0;
inline constexpr std::int32_t kCommandNoChange = 1;
inline constexpr std::int32_t kCommandRefused = 2;

// One undoable change of a document. A command owns everything it needs to undo and redo; the
// history owns the command, and destroying it releases that (some commands act on destruction).
template <typename Document>
class Command {
 public:
  virtual ~Command() = default;

  Command(const Command&) = delete;
  Command& operator=(const Command&) = delete;

  // Shown in menus, the history panel and the undo and redo status texts.
  virtual const std::u16string& Label() const = 0;
  // Performs or re-performs the change. On false the document is as it was before the call.
  virtual bool Apply(Document& document) = 0;
  virtual bool Revert(Document& document) = 0;
  // Read after a failed Apply: true when there was nothing to change, false when refused.
  virtual bool NoChange() const = 0;
  // True when the last Apply or Revert changed what plays.
  virtual bool AffectsPlayback() const = 0;
  // Asked of the newest command in the history about a newly pushed, already applied one; true
  // when this command absorbed its effect, after which the other command is destroyed.
  virtual bool MergeWith(const Command& /*other*/) { return false; }
  // Estimate in bytes of the memory the command holds; the history counts at least 1.
  virtual std::uint64_t MemoryCost() const = 0;

  // Milliseconds of the history's clock when the command was pushed, moved forward by each
  // merge; 0 when the history has no clock.
  std::uint64_t Timestamp() const { return timestamp_; }
  void SetTimestamp(std::uint64_t timestamp) { timestamp_ = timestamp; }

 protected:
  Command() = default;

 private:
  std::uint64_t timestamp_ = 0;
};

}  // namespace crl
