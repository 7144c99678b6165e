#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/time/saturating_ticks.h"
#include "platform/time/tick_math.h"

namespace rhv::project {

// Tick arithmetic shared by curve keys and spatial keys. Key times may lie anywhere in the
// 64-bit range (files hand in any value), so nothing here may overflow.

// to − from as a double, exact up to the double's own rounding even across the whole range.
double TicksBetween(std::int64_t from, std::int64_t to);

// time + offset, held at the ends of the 64-bit range.
using crl::ticks::SaturatingAdd;

// Stable sort by time, then keys whose time repeats the one before keep only the first.
template <typename Key>
void SortKeysKeepingFirst(std::vector<Key>& keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const Key& a, const Key& b) { return a.time < b.time; });
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [](const Key& a, const Key& b) { return a.time == b.time; }),
             keys.end());
}

// Order is kept; only keys saturated onto the same end of the range meet, and the first of
// them stays.
template <typename Key>
void ShiftKeyTimes(std::vector<Key>& keys, std::int64_t offset) {
  for (Key& key : keys)
    key.time = SaturatingAdd(key.time, offset);
  SortKeysKeepingFirst(keys);
}

// time × numerator ÷ denominator, rounded half away from zero and saturated. Order is
// reversed by a negative ratio; callers sort afterwards.
template <typename Key>
void ScaleKeyTimes(std::vector<Key>& keys, std::int64_t numerator, std::int64_t denominator) {
  for (Key& key : keys)
    key.time = crl::MulDiv128(key.time, numerator, denominator);
}

// The index of the first key whose time is not less than the time.
template <typename Key>
std::size_t LowerBoundIndex(const Key* begin, const Key* end, std::int64_t time) {
  return static_cast<std::size_t>(
      std::lower_bound(begin, end, time,
                       [](const Key& key, std::int64_t t) { return key.time < t; }) -
      begin);
}

// The index of the first key whose time is greater than the time.
template <typename Key>
std::size_t UpperBoundIndex(const Key* begin, const Key* end, std::int64_t time) {
  return static_cast<std::size_t>(
      std::upper_bound(begin, end, time,
                       [](std::int64_t t, const Key& key) { return t < key.time; }) -
      begin);
}

}  // namespace rhv::project
