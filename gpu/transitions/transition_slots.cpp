#include "gpu/transitions/transition_slots.h"

namespace rhv::gfx {
namespace {

// The least recently used entry with a stamp (ties to the lower index), or kSlots.
std::size_t Oldest(
    const std::array<TransitionSlotCache::Entry, TransitionSlotCache::kSlots>& entries) {
  std::size_t oldest = TransitionSlotCache::kSlots;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].stamp == 0) continue;
    if (oldest == TransitionSlotCache::kSlots || entries[i].stamp < entries[oldest].stamp)
      oldest = i;
  }
  return oldest;
}

}  // namespace

TransitionSlotCache::Claim TransitionSlotCache::ClaimFrameSlot(const Key& key,
                                                               std::uint64_t estimate) {
  if (cycle_ == 0) cycle_ = 1;
  Claim claim;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].stamp != 0 && entries_[i].key == key) {
      entries_[i].stamp = cycle_;
      entries_[i].bytes = estimate;
      claim.index = i;
      return claim;
    }
  }
  std::size_t chosen = kSlots;
  for (std::size_t i = 0; i < entries_.size() && chosen == kSlots; ++i) {
    if (entries_[i].stamp == 0) chosen = i;
  }
  if (chosen == kSlots) {
    chosen = Oldest(entries_);
    claim.evicted.push_back(chosen);
    entries_[chosen] = {};
  }
  std::uint64_t total = estimate;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (i != chosen) total += entries_[i].bytes;
  }
  while (total > kBudget) {
    const std::size_t oldest = Oldest(entries_);
    if (oldest == kSlots) break;
    claim.evicted.push_back(oldest);
    total -= entries_[oldest].bytes;
    entries_[oldest] = {};
  }
  entries_[chosen] = {key, estimate, cycle_};
  claim.index = chosen;
  return claim;
}

void TransitionSlotCache::ClearSlotEntry(std::size_t index) {
  if (index < entries_.size()) entries_[index] = {};
}

std::vector<std::size_t> TransitionSlotCache::Retire() {
  cycle_ = cycle_ == 0 ? 2 : cycle_ + 1;
  std::vector<std::size_t> retired;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].stamp != 0 && cycle_ - entries_[i].stamp > kIdleCycles) {
      retired.push_back(i);
      entries_[i] = {};
    }
  }
  return retired;
}

}  // namespace rhv::gfx
