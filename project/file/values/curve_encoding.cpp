#include "project/file/values/curve_encoding.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/text_conversion.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 3> kInterpolationNames{"hold", "linear", "bezier"};

std::string_view InterpolationName(Interpolation interpolation) {
  switch (interpolation) {
    case Interpolation::Hold:
      return "hold";
    case Interpolation::Bezier:
      return "bezier";
    default:
      return "linear";
  }
}

bool IsGiven(const Json& value) {
  return value.Kind() != JsonKind::kNull;
}

// Sorting once and keeping the last key of each time gives the keys that inserting them one by
// one would give, without that insertion's quadratic cost on a long key list.
std::vector<CurveKey> SortedUniqueKeys(std::vector<CurveKey> keys) {
  std::stable_sort(keys.begin(), keys.end(),
                   [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
  std::vector<CurveKey> unique;
  unique.reserve(keys.size());
  for (const CurveKey& key : keys) {
    if (!unique.empty() && unique.back().time == key.time) {
      unique.back() = key;
    } else {
      unique.push_back(key);
    }
  }
  return unique;
}

float ClampedComponent(double value) {
  return static_cast<float>(std::clamp(value, 0.0, 1.0));
}

}  // namespace

Json WriteCurve(const Curve& curve) {
  Json object = Json::MakeObject();
  object.Set("constant", curve.constant);
  Json keys = Json::MakeArray();
  for (const CurveKey& key : curve.keys) {
    Json item = Json::MakeObject();
    item.Set("time", key.time);
    item.Set("value", key.value);
    item.Set("interpolation", std::string(InterpolationName(key.interpolation)));
    item.Set("outHandleX", key.outHandleX);
    item.Set("outHandleY", key.outHandleY);
    item.Set("inHandleX", key.inHandleX);
    item.Set("inHandleY", key.inHandleY);
    keys.Append(std::move(item));
  }
  object.Set("keys", std::move(keys));
  return object;
}

bool ReadCurve(const Json& value, Curve* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a curve object.");
  const double constant = value.Member("constant").DoubleOr(0.0);
  if (!std::isfinite(constant)) return FailWith(message, "A curve constant is not finite.");
  const Json& keys = value.Member("keys");
  if (IsGiven(keys) && keys.Kind() != JsonKind::kArray)
    return FailWith(message, "Curve keys must be an array.");
  std::vector<CurveKey> read;
  read.reserve(keys.Size());
  for (const Json& item : keys.ArrayItems()) {
    if (item.Kind() != JsonKind::kObject) return FailWith(message, "A curve key is not an object.");
    CurveKey key;
    key.time = item.Member("time").IntOr(0);
    key.value = item.Member("value").DoubleOr(0.0);
    const std::string name = item.Member("interpolation").StringOr("linear");
    const auto found = std::find(kInterpolationNames.begin(), kInterpolationNames.end(), name);
    if (found == kInterpolationNames.end())
      return FailWith(message, "A curve key has an unknown interpolation.");
    key.interpolation = static_cast<Interpolation>(found - kInterpolationNames.begin());
    key.outHandleX = item.Member("outHandleX").DoubleOr(kDefaultHandleX);
    key.outHandleY = item.Member("outHandleY").DoubleOr(kDefaultHandleY);
    key.inHandleX = item.Member("inHandleX").DoubleOr(kDefaultHandleX);
    key.inHandleY = item.Member("inHandleY").DoubleOr(kDefaultHandleY);
    if (!std::isfinite(key.value) || !std::isfinite(key.outHandleX) ||
        !std::isfinite(key.outHandleY) || !std::isfinite(key.inHandleX) ||
        !std::isfinite(key.inHandleY))
      return FailWith(message, "A curve key contains a non-finite value.");
    read.push_back(key);
  }
  *out = Curve(constant, CowArray<CurveKey>(SortedUniqueKeys(std::move(read))));
  return true;
}

Json WriteCurveMap(const std::map<std::u16string, Curve>& curves) {
  Json object = Json::MakeObject();
  for (const auto& [name, curve] : curves)
    object.Set(crl::platform::NarrowText(name), WriteCurve(curve));
  return object;
}

Json WriteColor(const crl::Color& color) {
  Json object = Json::MakeObject();
  object.Set("r", static_cast<double>(color.r));
  object.Set("g", static_cast<double>(color.g));
  object.Set("b", static_cast<double>(color.b));
  object.Set("a", static_cast<double>(color.a));
  return object;
}

bool ReadColor(const Json& value, crl::Color* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a color object.");
  const double r = value.Member("r").DoubleOr(0.0);
  const double g = value.Member("g").DoubleOr(0.0);
  const double b = value.Member("b").DoubleOr(0.0);
  const double a = value.Member("a").DoubleOr(1.0);
  if (!std::isfinite(r) || !std::isfinite(g) || !std::isfinite(b) || !std::isfinite(a))
    return FailWith(message, "A color contains a non-finite component.");
  *out = crl::Color{ClampedComponent(r), ClampedComponent(g), ClampedComponent(b),
                    ClampedComponent(a)};
  return true;
}

}  // namespace rhv::project
