#pragma once

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>

#include "platform/colors/color.h"
#include "platform/time/rational.h"
#include "project/animation/curve.h"
#include "project/clips/color_info.h"

namespace rhv::media {

// What a preview segment shows, as a 128-bit digest. (0, 0) is never a finished key: it stands
// for "no key", the answer of a canceled computation.
struct RenderPlanKey {
  std::uint64_t low = 0;
  std::uint64_t high = 0;

  bool IsEmpty() const { return low == 0 && high == 0; }
  friend bool operator==(const RenderPlanKey&, const RenderPlanKey&) = default;
};

// The low word then the high word, 16 lower-case hexadecimal digits each.
std::string FormatRenderPlanKey(const RenderPlanKey& key);

// A tick window [start, end). An end or start at the smallest tick means unbounded, and then
// hashers take whole curves and every clip and transition.
inline constexpr std::int64_t kUnboundedTick = std::numeric_limits<std::int64_t>::min();

struct TickWindow {
  std::int64_t start = kUnboundedTick;
  std::int64_t end = kUnboundedTick;

  bool Unbounded() const { return start == kUnboundedTick || end == kUnboundedTick; }
};

// Two 64-bit lanes into which the values a picture depends on are mixed in a fixed order. The
// mixing is frozen: preview files on disk are named after its output.
class PlanHasher {
 public:
  static constexpr std::uint64_t kInitialA = 0xEE2D8B4583309823ull;
  static constexpr std::uint64_t kInitialB = 0xCC68EF7CFD05939Cull;

  void Mix(std::uint64_t v);
  void Feed(std::int64_t v) { Mix(static_cast<std::uint64_t>(v)); }
  void Feed(std::int32_t v) { Mix(static_cast<std::uint64_t>(static_cast<std::int64_t>(v))); }
  void Feed(std::uint64_t v) { Mix(v); }
  void Feed(std::uint32_t v) { Mix(v); }
  void Feed(std::uint8_t v) { Mix(v); }
  void Feed(bool v) { Mix(v ? 1u : 0u); }
  void Feed(double v);
  // Enumerations go in as their underlying integers: 32-bit ones sign-extended, byte-sized ones
  // zero-extended.
  template <typename E>
  requires std::is_enum_v<E>
  void Feed(E v) { Feed(static_cast<std::underlying_type_t<E>>(v)); }
  void Feed(float) = delete;  // a float is fed only as part of a colour or noise profile

  // The state as a key, with (0, 0) turned into (0, 1).
  RenderPlanKey Finish() const;

  std::uint64_t a = kInitialA;
  std::uint64_t b = kInitialB;
};

void HashText(PlanHasher& state, std::u16string_view text);
void HashUtf8Text(PlanHasher& state, std::string_view text);
// Only '/' separates on this system, so a path is fed as its text: "a\b" and "a/b" are
// different files and must give different keys.
void HashPath(PlanHasher& state, std::u16string_view path);
void HashRational(PlanHasher& state, crl::Rational value);
void HashColor(PlanHasher& state, const crl::Color& color);
void HashColorDescription(PlanHasher& state, const rhv::project::ColorInfo& color);
void HashCurve(PlanHasher& state, const rhv::project::Curve& curve);
// Only the keys that govern the window: an edit far outside it leaves the digest alone.
void HashCurveWindow(PlanHasher& state, const rhv::project::Curve& curve, TickWindow window);

// The range [first, last) of keys (by time, sorted ascending) that govern the window.
struct KeyRange {
  std::size_t first = 0;
  std::size_t last = 0;
};
template <typename Keys>
KeyRange GoverningKeys(const Keys& keys, TickWindow window) {
  const std::size_t count = keys.size();
  std::size_t lo = 0;
  while (lo < count && keys[lo].time < window.start)
    ++lo;
  if (lo > 0 && (lo == count || keys[lo].time != window.start)) --lo;
  std::size_t hi = 0;
  while (hi < count && keys[hi].time < window.end)
    ++hi;
  if (hi < count) ++hi;
  if (hi < lo) hi = lo;
  return {lo, hi};
}

}  // namespace rhv::media
