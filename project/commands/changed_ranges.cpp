#include "project/commands/changed_ranges.h"

#include <algorithm>

namespace rhv::project {

void ChangedRanges::Merge(const ChangedRanges& other) {
  if (all) return;
  if (other.all || other.ranges.size() > kMaxRanges) {
    all = true;
    ranges.clear();
    return;
  }
  for (const ChangedRange& incoming : other.ranges) {
    ChangedRange joined = incoming;
    // Joining can make the entry reach one it did not touch before, so the scan starts over
    // after every absorption.
    bool absorbed = true;
    while (absorbed) {
      absorbed = false;
      for (auto it = ranges.begin(); it != ranges.end(); ++it) {
        if (it->objectId != joined.objectId) continue;
        if (it->end >= joined.start && joined.end >= it->start) {
          joined.start = std::min(joined.start, it->start);
          joined.end = std::max(joined.end, it->end);
          ranges.erase(it);
          absorbed = true;
          break;
        }
      }
    }
    if (ranges.size() >= kMaxRanges) {
      all = true;
      ranges.clear();
      return;
    }
    ranges.push_back(joined);
  }
}

}  // namespace rhv::project
