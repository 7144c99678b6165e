#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rhv::project {

// Why a deletion may not go ahead.
enum class DeletionBlock : std::int32_t {
  kNone = 0,
  kEverySequence = 1,  // it would remove every sequence of the project
  kLockedTrack = 2,    // one of the uses it removes lies on a locked track
};

// What deleting a set of media items, sequences and bins takes with it.
struct DeletionImpact {
  std::vector<std::uint64_t> mediaIds;     // requested ones first, then those in deleted bins
  std::vector<std::uint64_t> sequenceIds;  // gathered the same way
  std::vector<std::uint64_t> binIds;       // requested bins and all below them; never the root
  std::uint64_t requestedBinCount = 0;     // distinct requested bins that exist, root excluded
  bool requestedBinsNotEmpty = false;
  // Clips and transition sounds of the surviving sequences that use a deleted record.
  std::uint64_t affectedUseCount = 0;
  DeletionBlock blockReason = DeletionBlock::kNone;
  std::uint64_t blockingSequenceId = 0;  // for kLockedTrack: the first such use
  std::uint64_t blockingTrackId = 0;

  friend bool operator==(const DeletionImpact&, const DeletionImpact&) = default;
};

// One sequence that uses another, and how many of its clips do.
struct SequenceUse {
  std::uint64_t sequenceId = 0;
  std::u16string name;
  std::int32_t count = 0;

  friend bool operator==(const SequenceUse&, const SequenceUse&) = default;
};

// How a clip's source sequence compares with what the clip expects of it.
enum class NestedSourceState : std::int32_t {
  kNotNested = 0,  // the clip does not use another sequence
  kMatches = 1,
  kChanged = 2,  // shorter than the clip needs, or of another length than recorded
  kMissing = 3,
};

}  // namespace rhv::project
