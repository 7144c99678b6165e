#include "project/animation/curve.h"

#include "project/animation/key_times.h"

namespace rhv::project {

std::size_t Curve::SetKey(const CurveKey& key) {
  std::vector<CurveKey>& list = keys.Edit();
  const std::size_t index = LowerBoundIndex(list.data(), list.data() + list.size(), key.time);
  if (index < list.size() && list[index].time == key.time) {
    list[index] = key;
  } else {
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(index), key);
  }
  return index;
}

std::size_t Curve::SetKeyValue(std::int64_t time, double value, Interpolation interpolation) {
  return SetKey(CurveKey{.time = time, .value = value, .interpolation = interpolation});
}

void Curve::SetValueAt(std::int64_t time, double value) {
  const std::size_t index = LowerBoundIndex(keys.begin(), keys.end(), time);
  if (index < keys.size() && keys[index].time == time) {
    // The key keeps its interpolation and handles; only what it holds changes.
    keys.Edit()[index].value = value;
    return;
  }
  SetKeyValue(time, value, Interpolation::Linear);
}

void Curve::EnsureKeyed(std::int64_t time) {
  if (keys.empty()) SetKeyValue(time, constant, Interpolation::Linear);
}

void Curve::MakeConstantAt(std::int64_t time) {
  if (keys.empty()) return;
  constant = ValueAt(time);
  keys.clear();
}

void Curve::SetConstant(double value) {
  constant = value;
  if (!keys.empty()) keys.clear();
}

bool Curve::EraseKey(std::int64_t time) {
  const std::size_t index = LowerBoundIndex(keys.begin(), keys.end(), time);
  if (index >= keys.size() || keys[index].time != time) return false;
  if (keys.size() == 1) {
    keys.clear();
  } else {
    std::vector<CurveKey>& list = keys.Edit();
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
  }
  return true;
}

bool Curve::RemoveKey(std::int64_t time) {
  const double shown = ValueAt(time);
  if (!EraseKey(time)) return false;
  if (keys.empty()) constant = shown;
  return true;
}

void Curve::ScaleValues(double factor) {
  constant *= factor;
  if (keys.empty()) return;
  for (CurveKey& key : keys.Edit())
    key.value *= factor;
}

}  // namespace rhv::project
