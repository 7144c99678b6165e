#include <algorithm>
#include <iterator>

#include "project/animation/key_times.h"
#include "project/animation/motion.h"

namespace rhv::project {
namespace {

// Puts the key at its sorted place, replacing a key already at its time.
void PlaceKey(std::vector<SpatialPositionKey>& list, const SpatialPositionKey& key) {
  const std::size_t index = LowerBoundIndex(list.data(), list.data() + list.size(), key.time);
  if (index < list.size() && list[index].time == key.time) {
    list[index] = key;
  } else {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), key);
  }
}

}  // namespace

std::vector<std::int64_t> Motion::KeyTimes() const {
  const CowArray<CurveKey>& xs = positionX.keys;
  const CowArray<CurveKey>& ys = positionY.keys;
  std::vector<std::int64_t> times;
  times.reserve(xs.size() + ys.size());
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < xs.size() || j < ys.size()) {
    std::int64_t next = 0;
    if (j >= ys.size() || (i < xs.size() && xs[i].time < ys[j].time)) {
      next = xs[i++].time;
    } else if (i >= xs.size() || ys[j].time < xs[i].time) {
      next = ys[j++].time;
    } else {
      next = xs[i++].time;
      ++j;
    }
    if (times.empty() || times.back() != next) times.push_back(next);
  }
  return times;
}

void Motion::SyncSpatialKeys(std::span<const std::int64_t> oldKeyTimes) {
  if (positionSpatial.empty()) return;
  std::vector<std::int64_t> before(oldKeyTimes.begin(), oldKeyTimes.end());
  std::sort(before.begin(), before.end());
  before.erase(std::unique(before.begin(), before.end()), before.end());
  const std::vector<std::int64_t> after = KeyTimes();

  std::vector<std::int64_t> removed;
  std::vector<std::int64_t> added;
  std::set_difference(before.begin(), before.end(), after.begin(), after.end(),
                      std::back_inserter(removed));
  std::set_difference(after.begin(), after.end(), before.begin(), before.end(),
                      std::back_inserter(added));
  if (removed.empty()) return;

  std::vector<SpatialPositionKey> list(positionSpatial.begin(), positionSpatial.end());
  bool changed = false;
  if (removed.size() == added.size()) {
    // The position keys moved: the i-th time that went pairs with the i-th time that came.
    for (std::size_t i = 0; i < removed.size(); ++i) {
      const std::size_t index = LowerBoundIndex(list.data(), list.data() + list.size(), removed[i]);
      if (index >= list.size() || list[index].time != removed[i]) continue;
      SpatialPositionKey moved = list[index];
      list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
      moved.time = added[i];
      PlaceKey(list, moved);
      changed = true;
    }
  }
  // The path shape goes with the position keys it belonged to.
  changed |= std::erase_if(list, [&](const SpatialPositionKey& key) {
               return std::binary_search(removed.begin(), removed.end(), key.time);
             }) > 0;
  if (changed) positionSpatial = std::move(list);
}

const SpatialPositionKey* Motion::FindSpatialKey(std::int64_t time) const {
  const std::size_t index = LowerBoundIndex(positionSpatial.begin(), positionSpatial.end(), time);
  if (index < positionSpatial.size() && positionSpatial[index].time == time) {
    return &positionSpatial[index];
  }
  return nullptr;
}

SpatialPositionKey& Motion::EnsureSpatialKey(std::int64_t time) {
  std::vector<SpatialPositionKey>& list = positionSpatial.Edit();
  const std::size_t index = LowerBoundIndex(list.data(), list.data() + list.size(), time);
  if (index < list.size() && list[index].time == time) return list[index];
  return *list.insert(list.begin() + static_cast<std::ptrdiff_t>(index),
                      SpatialPositionKey{.time = time});
}

void Motion::ShiftSpatialKeys(std::int64_t offset) {
  if (positionSpatial.empty() || offset == 0) return;
  ShiftKeyTimes(positionSpatial.Edit(), offset);
}

void Motion::RetimeSpatialKeys(std::int64_t numerator, std::int64_t denominator) {
  if (numerator == 0 || denominator == 0 || positionSpatial.empty()) return;
  std::vector<SpatialPositionKey>& list = positionSpatial.Edit();
  ScaleKeyTimes(list, numerator, denominator);
  SortKeysKeepingFirst(list);
}

}  // namespace rhv::project
