#include <algorithm>
#include <limits>
#include <utility>

#include "project/animation/curve.h"
#include "project/animation/key_times.h"

namespace rhv::project {

bool Curve::CanShiftKeys(std::span<const std::int64_t> times, std::int64_t offset,
                         bool copying) const {
  if (times.empty()) return false;
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
  for (const std::int64_t time : times) {
    if (FindKey(time) == nullptr) return false;
    if (offset > 0 && time > kMax - offset) return false;
    if (offset < 0 && time < kMin - offset) return false;
    const std::int64_t destination = time + offset;
    if (FindKey(destination) == nullptr) continue;
    // A copy lands beside the originals, so any key there is in the way; a move may land where
    // another moving key leaves.
    if (copying) return false;
    if (std::find(times.begin(), times.end(), destination) == times.end()) return false;
  }
  return true;
}

void Curve::ShiftKeys(std::int64_t offset) {
  if (keys.empty() || offset == 0) return;
  ShiftKeyTimes(keys.Edit(), offset);
}

void Curve::RetimeKeys(std::int64_t numerator, std::int64_t denominator) {
  if (numerator == 0 || denominator == 0 || keys.empty()) return;
  std::vector<CurveKey>& list = keys.Edit();
  ScaleKeyTimes(list, numerator, denominator);

  if ((numerator < 0) != (denominator < 0)) {
    // Reversed in time: the segment that used to end at a key now starts at it, so each key
    // takes its predecessor's interpolation and trades its in and out handles.
    const std::vector<CurveKey> before = list;
    for (std::size_t i = 0; i < before.size(); ++i) {
      CurveKey& key = list[i];
      std::swap(key.outHandleX, key.inHandleX);
      std::swap(key.outHandleY, key.inHandleY);
      if (i == 0) {
        key.interpolation = Interpolation::Linear;
        continue;
      }
      const CurveKey& previous = before[i - 1];
      key.interpolation = previous.interpolation;
      // A held step played backwards shows this key's value for one tick, then the earlier
      // key's value up to where that key now sits.
      if (IsHoldInterpolation(previous.interpolation) && key.time < previous.time &&
          key.time + 1 < previous.time) {
        CurveKey step = key;
        step.time = key.time + 1;
        step.value = previous.value;
        step.interpolation = Interpolation::Hold;
        list.push_back(step);
      }
    }
  }
  SortKeysKeepingFirst(list);
}

}  // namespace rhv::project
