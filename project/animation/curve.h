#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <utility>

#include "project/animation/cow_array.h"

namespace rhv::project {

// The segment that starts at a key. Any other stored number evaluates as Hold.
enum class Interpolation : std::int32_t {
  Hold = 0,
  Linear = 1,
  Bezier = 2,
};

// Hold, or a number that is none of the three: both keep the left key's value to the end of
// the segment.
inline constexpr bool IsHoldInterpolation(Interpolation interpolation) {
  return interpolation != Interpolation::Linear && interpolation != Interpolation::Bezier;
}

// The handles that every key made by the curve operations starts with: a symmetric
// ease-in-ease-out when both ends of a bezier segment keep them.
inline constexpr double kDefaultHandleX = 0.33;
inline constexpr double kDefaultHandleY = 0.0;

// One key of a curve. Handles are fractions of their segment, X of its duration and Y of its
// value change: the out handle leaves this key towards the next one, the in handle arrives at
// this key from the previous one.
struct CurveKey {
  std::int64_t time = 0;  // ticks
  double value = 0.0;
  Interpolation interpolation = Interpolation::Linear;
  double outHandleX = kDefaultHandleX;
  double outHandleY = kDefaultHandleY;
  double inHandleX = kDefaultHandleX;
  double inHandleY = kDefaultHandleY;

  // Every field, floats compared as floats.
  friend bool operator==(const CurveKey&, const CurveKey&) = default;
};

// An animatable number: a constant, or keys sorted by time with no two at one tick. A plain
// value: copies share their keys until one of them changes (see CowArray).
struct Curve {
  using Key = CurveKey;

  Curve() = default;
  explicit Curve(double constantValue) : constant(constantValue) {}
  Curve(double constantValue, CowArray<CurveKey> keyList)
      : constant(constantValue), keys(std::move(keyList)) {}

  // The value while there are no keys; kept but ignored while keys exist.
  double constant = 0.0;
  CowArray<CurveKey> keys;

  // True for a plain constant of exactly that value, with no keys.
  bool IsUnkeyedAt(double value) const { return keys.empty() && constant == value; }

  // Evaluation: one binary search, no allocation, never changes the curve.
  double ValueAt(std::int64_t time) const;
  // Value change per second; 0 outside the keyed range and on hold segments.
  double SlopeAt(std::int64_t time) const;
  // The key at exactly the time, or null. Valid until the curve changes.
  const CurveKey* FindKey(std::int64_t time) const;

  // Inserts at the sorted place; a key at the same time is replaced whole. Returns its index.
  std::size_t SetKey(const CurveKey& key);
  // SetKey with the default handles.
  std::size_t SetKeyValue(std::int64_t time, double value, Interpolation interpolation);
  // Changes only the value of a key at the time (its interpolation and handles stay), or adds
  // a linear key there.
  void SetValueAt(std::int64_t time, double value);
  // Gives an unkeyed curve one linear key holding its constant; a keyed curve is left alone.
  void EnsureKeyed(std::int64_t time);
  // Turns a keyed curve into the constant it shows at the time.
  void MakeConstantAt(std::int64_t time);
  // Drops every key and holds the value.
  void SetConstant(double value);
  // Removes the key at exactly the time; the constant stays as it was.
  bool EraseKey(std::int64_t time);
  // Removes the key at exactly the time; when it was the last key, the constant takes the value
  // the curve showed there, so the curve keeps looking the same.
  bool RemoveKey(std::int64_t time);

  // Whether the keys at the listed times can move by the offset (copying: they also stay
  // where they are) without leaving the tick range or landing on a key that stays.
  bool CanShiftKeys(std::span<const std::int64_t> times, std::int64_t offset, bool copying) const;
  // Moves every key; the value shape moves with them. Times saturate at the ends of the tick
  // range, where keys that meet keep the first of them.
  void ShiftKeys(std::int64_t offset);
  // Multiplies the constant and every key value; handles are relative and stay.
  void ScaleValues(double factor);
  // Maps every key time through numerator ÷ denominator (rounded, saturated). A negative ratio
  // reverses the curve in time, handles and steps included. Nothing for a zero part.
  void RetimeKeys(std::int64_t numerator, std::int64_t denominator);

  // Unkeyed curves compare their constants; keyed curves compare their keys only.
  friend bool operator==(const Curve& a, const Curve& b);
};

}  // namespace rhv::project
