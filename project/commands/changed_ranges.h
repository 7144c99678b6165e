#pragma once

#include <cstdint>
#include <limits>
#include <vector>

namespace rhv::project {

// Which stretches of which sequences an edit may have changed, so playback refreshes only
// those. Ticks are half-open; a whole sequence is (id, smallest tick, largest tick).
struct ChangedRange {
  std::uint64_t objectId = 0;  // sequence id
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend bool operator==(const ChangedRange&, const ChangedRange&) = default;
};

struct ChangedRanges {
  static constexpr std::size_t kMaxRanges = 64;
  static constexpr std::int64_t kWholeStart = std::numeric_limits<std::int64_t>::min();
  static constexpr std::int64_t kWholeEnd = std::numeric_limits<std::int64_t>::max();

  bool all = false;  // everything may have changed; ranges are then irrelevant
  std::vector<ChangedRange> ranges;

  static ChangedRanges Everything() {
    ChangedRanges value;
    value.all = true;
    return value;
  }
  static ChangedRanges WholeSequence(std::uint64_t sequenceId) {
    ChangedRanges value;
    value.ranges.push_back({sequenceId, kWholeStart, kWholeEnd});
    return value;
  }

  // Joins touching or overlapping entries of one sequence; more than 64 entries degrade to all.
  void Merge(const ChangedRanges& other);

  friend bool operator==(const ChangedRanges&, const ChangedRanges&) = default;
};

// A command that can tell which part of the timeline it changed. Commands without this base
// count as changing everything.
class PlaybackScopedCommand {
 public:
  virtual ~PlaybackScopedCommand() = default;
  virtual ChangedRanges PlaybackScope() const { return scope; }

 protected:
  ChangedRanges scope = ChangedRanges::Everything();
};

}  // namespace rhv::project
