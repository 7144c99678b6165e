#include "engine/previews/plan_hasher.h"

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <numeric>

#include "platform/text/text_conversion.h"

namespace rhv::media {

void PlanHasher::Mix(std::uint64_t v) {
  a = (a ^ (v + 0x9E3779B97F4A7C15ull + (a << 6) + (a >> 2))) * 0xBF58476D1CE4E5B9ull;
  b = b + (v ^ 0x94D049BB133111EBull);
  b = ((b ^ (b >> 30)) * 0xBF58476D1CE4E5B9ull) ^ (a >> 27);
}

void PlanHasher::Feed(double v) {
  Mix(std::bit_cast<std::uint64_t>(v));
}

RenderPlanKey PlanHasher::Finish() const {
  RenderPlanKey key{a, b};
  if (key.IsEmpty()) key.high = 1;
  return key;
}

std::string FormatRenderPlanKey(const RenderPlanKey& key) {
  char text[33];
  std::snprintf(text, sizeof text, "%016llx%016llx", static_cast<unsigned long long>(key.low),
                static_cast<unsigned long long>(key.high));
  return text;
}

void HashText(PlanHasher& state, std::u16string_view text) {
  state.Feed(static_cast<std::uint64_t>(text.size()));
  for (char16_t unit : text)
    state.Mix(static_cast<std::uint16_t>(unit));
}

void HashUtf8Text(PlanHasher& state, std::string_view text) {
  HashText(state, crl::platform::WidenText(text));
}

void HashPath(PlanHasher& state, std::u16string_view path) {
  HashText(state, path);
}

void HashRational(PlanHasher& state, crl::Rational value) {
  std::int64_t num = value.num;
  std::int64_t den = value.den;
  if (den != 0) {
    // std::gcd of the smallest value is undefined; reduce through unsigned magnitudes.
    const auto magnitude = [](std::int64_t x) {
      return x < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(x)
                   : static_cast<std::uint64_t>(x);
    };
    const std::uint64_t g = std::gcd(magnitude(num), magnitude(den));
    const bool negative = (num < 0) != (den < 0) && num != 0;
    const std::uint64_t n = g == 0 ? 0 : magnitude(num) / g;
    const std::uint64_t d = g == 0 ? 1 : magnitude(den) / g;
    num = static_cast<std::int64_t>(negative ? std::uint64_t{0} - n : n);
    den = static_cast<std::int64_t>(num == 0 ? 1 : d);
  }
  state.Feed(num);
  state.Feed(den);
}

void HashColor(PlanHasher& state, const crl::Color& color) {
  for (float component : {color.r, color.g, color.b, color.a}) {
    state.Mix(std::bit_cast<std::uint32_t>(component));
  }
}

void HashColorDescription(PlanHasher& state, const rhv::project::ColorInfo& color) {
  state.Feed(static_cast<std::uint8_t>(color.matrix));
  state.Feed(static_cast<std::uint8_t>(color.range));
  state.Feed(static_cast<std::uint8_t>(color.transfer));
  state.Feed(static_cast<std::uint8_t>(color.primaries));
  state.Feed(color.bitDepth);
}

namespace {

void HashCurveKey(PlanHasher& state, const rhv::project::CurveKey& key) {
  state.Feed(key.time);
  state.Feed(key.value);
  state.Feed(key.interpolation);
  state.Feed(key.outHandleX);
  state.Feed(key.outHandleY);
  state.Feed(key.inHandleX);
  state.Feed(key.inHandleY);
}

}  // namespace

void HashCurve(PlanHasher& state, const rhv::project::Curve& curve) {
  state.Feed(curve.constant);
  state.Feed(static_cast<std::uint64_t>(curve.keys.size()));
  for (const auto& key : curve.keys)
    HashCurveKey(state, key);
}

void HashCurveWindow(PlanHasher& state, const rhv::project::Curve& curve, TickWindow window) {
  if (window.Unbounded() || curve.keys.empty() || window.start >= window.end) {
    HashCurve(state, curve);
    return;
  }
  const KeyRange range = GoverningKeys(curve.keys, window);
  state.Feed(std::uint64_t{1});
  state.Feed(static_cast<std::uint64_t>(range.last - range.first));
  for (std::size_t i = range.first; i < range.last; ++i)
    HashCurveKey(state, curve.keys[i]);
}

}  // namespace rhv::media
