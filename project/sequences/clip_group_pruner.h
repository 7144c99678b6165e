#pragma once

#include <array>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "project/sequences/sequence.h"

namespace rhv::project {

// Does what Sequence::PruneClipGroups does, but remembers the tracks of the last sequence it
// pruned and how many clips of it carry each group id and each link id. A later sequence with
// as many tracks of each kind is then pruned by reading only the clips that are no longer the
// very records of that state: after a prune no id has a single carrier, and an id carried only
// by records that stayed still has all its carriers, so only ids on the changed clips can have
// become lone. A single-clip edit therefore costs the same however long the sequence is; only
// an edit that does leave an id with one carrier looks for that carrier across the sequence.
//
// Holds references to the remembered track records, which also keeps them from being changed
// in place. Not thread-safe; use one per thread.
class ClipGroupPruner {
 public:
  void Prune(Sequence& sequence);
  void Forget();

 private:
  using Counts = std::unordered_map<std::uint64_t, std::uint32_t>;

  void PruneInFull(Sequence& sequence);
  // Adds (one) or takes away (minus one) the clip's ids from the counts, noting each id.
  void Count(const Clip& clip, int step);
  void Remember(const Sequence::Data& data);

  bool known_ = false;
  std::array<std::vector<Track>, 3> tracks_;
  Counts groups_;
  Counts links_;
  // Scratch space: the ids whose count an edit changed.
  std::vector<std::uint64_t> touchedGroups_;
  std::vector<std::uint64_t> touchedLinks_;
};

}  // namespace rhv::project
