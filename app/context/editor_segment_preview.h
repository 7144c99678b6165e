#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace rhv::app {

// A stretch the skip preview plays over as if it were already cut; ticks, end excluded.
struct SkipSegment {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::u16string label;
};

// The skip preview: the segments, sorted and apart, and where to return when it ends.
struct SegmentPreviewState {
  std::vector<SkipSegment> segments;
  std::int64_t savedPlayhead = 0;
  std::uint64_t savedSequenceId = 0;
  std::uint64_t savedRevision = 0;
};

}  // namespace rhv::app
