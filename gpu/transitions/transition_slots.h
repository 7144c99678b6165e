#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace rhv::gfx {

// Which of a runtime's four frame slots a render uses: one slot per key (package, output size,
// flags), the least recently used one evicted for a new key, all within 256 MiB of estimated
// memory, and slots unused for more than 30 worker cycles retired.
class TransitionSlotCache {
 public:
  struct Key {
    std::string packageId;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::uint32_t flags = 0;
    friend bool operator==(const Key&, const Key&) = default;
  };
  struct Entry {
    Key key;
    std::uint64_t bytes = 0;
    std::uint64_t stamp = 0;  // 0: empty
  };
  struct Claim {
    std::size_t index = 0;
    std::vector<std::size_t> evicted;
  };

  static constexpr std::size_t kSlots = 4;
  static constexpr std::uint64_t kBudget = 268435456;  // 256 MiB
  static constexpr std::uint64_t kIdleCycles = 30;

  Claim ClaimFrameSlot(const Key& key, std::uint64_t estimate);
  // Empties an entry; indices past the last are ignored.
  void ClearSlotEntry(std::size_t index);
  // Advances the cycle and answers the entries to retire (their slots must be released; their
  // entries are already cleared).
  std::vector<std::size_t> Retire();

  const std::array<Entry, kSlots>& Entries() const { return entries_; }
  std::uint64_t Cycle() const { return cycle_; }

 private:
  std::array<Entry, kSlots> entries_;
  std::uint64_t cycle_ = 0;
};

}  // namespace rhv::gfx
