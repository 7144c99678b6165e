#include "catalog/gradients/gradient_json.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

namespace rhv::project {
namespace {

using crl::color::GradientStopInterpolation;
using crl::platform::Json;
using crl::platform::JsonKind;

bool Fail(std::string* message, std::string_view text) {
  if (message != nullptr) *message = std::string(text);
  return false;
}

// The index of `name` among `names`, or `fallback` when it is none of them.
template <std::size_t N>
std::int32_t NameIndex(const Json& value, const std::array<std::string_view, N>& names,
                       std::int32_t fallback) {
  const std::string name = value.StringOr(std::string());
  for (std::size_t i = 0; i < N; ++i) {
    if (names[i] == name) return static_cast<std::int32_t>(i);
  }
  return fallback;
}

constexpr std::array<std::string_view, 5> kShapeNames{"linear", "radial", "angular", "reflected",
                                                      "diamond"};
constexpr std::array<std::string_view, 3> kRepeatNames{"clamp", "repeat", "mirror"};
constexpr std::array<std::string_view, 3> kSpaceNames{"srgb", "linear", "oklab"};
constexpr std::array<std::string_view, 3> kInterpolationNames{"linear", "smooth", "hold"};
constexpr std::array<std::string_view, 3> kKeyInterpolationNames{"hold", "linear", "bezier"};

// A curve object: "constant" and optional "keys". The gradient reader puts its own sentence in
// place of any curve failure, so this answers only whether the curve is valid.
bool ReadCurveValue(const Json& value, Curve& out) {
  if (value.Kind() != JsonKind::kObject) return false;
  const double constant = value.Member("constant").DoubleOr(0.0);
  if (!std::isfinite(constant)) return false;
  const Json& keys = value.Member("keys");
  if (keys.Kind() != JsonKind::kNull && keys.Kind() != JsonKind::kArray) return false;
  std::vector<CurveKey> read;
  read.reserve(keys.Size());
  for (const Json& item : keys.ArrayItems()) {
    if (item.Kind() != JsonKind::kObject) return false;
    CurveKey key;
    key.time = item.Member("time").IntOr(0);
    key.value = item.Member("value").DoubleOr(0.0);
    const Json& interpolation = item.Member("interpolation");
    if (interpolation.Kind() == JsonKind::kString) {
      const std::int32_t index = NameIndex(interpolation, kKeyInterpolationNames, -1);
      if (index < 0) return false;
      key.interpolation = static_cast<Interpolation>(index);
    }
    key.outHandleX = item.Member("outHandleX").DoubleOr(kDefaultHandleX);
    key.outHandleY = item.Member("outHandleY").DoubleOr(kDefaultHandleY);
    key.inHandleX = item.Member("inHandleX").DoubleOr(kDefaultHandleX);
    key.inHandleY = item.Member("inHandleY").DoubleOr(kDefaultHandleY);
    if (!std::isfinite(key.value) || !std::isfinite(key.outHandleX) ||
        !std::isfinite(key.outHandleY) || !std::isfinite(key.inHandleX) ||
        !std::isfinite(key.inHandleY))
      return false;
    read.push_back(key);
  }
  // The same keys as inserting one by one, where a later key at a repeated time replaces the
  // earlier one whole, without the quadratic cost of sorted insertion over a long array.
  std::stable_sort(read.begin(), read.end(),
                   [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
  std::vector<CurveKey> unique;
  unique.reserve(read.size());
  for (const CurveKey& key : read) {
    if (!unique.empty() && unique.back().time == key.time) {
      unique.back() = key;
    } else {
      unique.push_back(key);
    }
  }
  out = Curve(constant, CowArray<CurveKey>(std::move(unique)));
  return true;
}

bool ReadCurves(const Json& value, std::initializer_list<std::pair<const char*, Curve*>> curves) {
  for (const auto& [key, curve] : curves) {
    if (!ReadCurveValue(value.Member(key), *curve)) return false;
  }
  return true;
}

GradientStopInterpolation StopInterpolation(const Json& stop) {
  return static_cast<GradientStopInterpolation>(
      NameIndex(stop.Member("interpolation"), kInterpolationNames, 0));
}

// An id read as a signed integer and kept as its unsigned bits, as the file's writer stores it.
bool ReadStopId(const Json& stop, std::uint64_t& id) {
  id = static_cast<std::uint64_t>(stop.Member("id").IntOr(0));
  return id != 0;
}

bool ReadColorStop(const Json& value, GradientColorStop& stop) {
  if (value.Kind() != JsonKind::kObject || !ReadStopId(value, stop.id)) return false;
  if (!ReadCurves(value, {{"offset", &stop.offset},
                          {"red", &stop.red},
                          {"green", &stop.green},
                          {"blue", &stop.blue},
                          {"midpoint", &stop.midpoint}}))
    return false;
  stop.interpolation = StopInterpolation(value);
  return true;
}

bool ReadOpacityStop(const Json& value, GradientOpacityStop& stop) {
  if (value.Kind() != JsonKind::kObject || !ReadStopId(value, stop.id)) return false;
  if (!ReadCurves(value,
                  {{"offset", &stop.offset}, {"alpha", &stop.alpha}, {"midpoint", &stop.midpoint}}))
    return false;
  stop.interpolation = StopInterpolation(value);
  return true;
}

bool HasRepeatedId(std::vector<std::uint64_t> ids) {
  std::sort(ids.begin(), ids.end());
  return std::adjacent_find(ids.begin(), ids.end()) != ids.end();
}

}  // namespace

bool ReadGradient(const Json& value, Gradient* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return Fail(message, "Expected a gradient object.");
  Gradient gradient;
  gradient.shape = static_cast<GradientShape>(NameIndex(value.Member("shape"), kShapeNames, 0));
  gradient.repeat = static_cast<GradientRepeat>(NameIndex(value.Member("repeat"), kRepeatNames, 0));
  gradient.space =
      static_cast<GradientColorSpace>(NameIndex(value.Member("space"), kSpaceNames, 2));
  gradient.reverse = value.Member("reverse").BoolOr(false);
  gradient.dither = value.Member("dither").BoolOr(true);
  if (!ReadCurves(value, {{"angle", &gradient.angle},
                          {"centerX", &gradient.centerX},
                          {"centerY", &gradient.centerY},
                          {"scale", &gradient.scale},
                          {"aspect", &gradient.aspect}}))
    return Fail(message, "A gradient has an invalid geometry curve.");
  const Json& colorStops = value.Member("colorStops");
  const Json& opacityStops = value.Member("opacityStops");
  if (colorStops.Kind() != JsonKind::kArray || opacityStops.Kind() != JsonKind::kArray)
    return Fail(message, "Gradient stops must be arrays.");
  // Every stop is checked, and every id compared, before the count, so a damaged stop or a
  // repeated id is reported as such however long the list; only the ids of stops past the limit
  // are kept, since such a list fails anyway.
  std::vector<std::uint64_t> ids;
  ids.reserve(colorStops.Size() + opacityStops.Size());
  for (const Json& item : colorStops.ArrayItems()) {
    GradientColorStop stop;
    if (!ReadColorStop(item, stop)) return Fail(message, "A gradient color stop is invalid.");
    ids.push_back(stop.id);
    if (gradient.colorStops.size() < kMaxGradientStops)
      gradient.colorStops.push_back(std::move(stop));
  }
  for (const Json& item : opacityStops.ArrayItems()) {
    GradientOpacityStop stop;
    if (!ReadOpacityStop(item, stop)) return Fail(message, "A gradient opacity stop is invalid.");
    ids.push_back(stop.id);
    if (gradient.opacityStops.size() < kMaxGradientStops)
      gradient.opacityStops.push_back(std::move(stop));
  }
  if (HasRepeatedId(std::move(ids))) return Fail(message, "A gradient repeats a stop id.");
  if (colorStops.Size() > kMaxGradientStops || opacityStops.Size() > kMaxGradientStops)
    return Fail(message, "A gradient carries too many stops.");
  *out = std::move(gradient);
  return true;
}

}  // namespace rhv::project
