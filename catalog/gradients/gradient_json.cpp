#include "catalog/gradients/gradient_json.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/text/fail_with.h"
#include "project/file/values/curve_encoding.h"

namespace rhv::project {

using crl::platform::FailWith;

namespace {

using crl::color::GradientStopInterpolation;
using crl::platform::Json;
using crl::platform::JsonKind;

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

constexpr std::array<std::string_view, 5> kShapeKeys{"linear", "radial", "angular", "reflected",
                                                      "diamond"};
constexpr std::array<std::string_view, 3> kRepeatKeys{"clamp", "repeat", "mirror"};
constexpr std::array<std::string_view, 3> kSpaceKeys{"srgb", "linear", "oklab"};
constexpr std::array<std::string_view, 3> kInterpolationKeys{"linear", "smooth", "hold"};
// The gradient reader puts its own sentence in place of any curve failure, so this answers only
// whether every curve is valid.
bool ReadCurves(const Json& value, std::initializer_list<std::pair<const char*, Curve*>> curves) {
  for (const auto& [key, curve] : curves) {
    if (!ReadCurve(value.Member(key), curve)) return false;
  }
  return true;
}

GradientStopInterpolation StopInterpolation(const Json& stop) {
  return static_cast<GradientStopInterpolation>(
      NameIndex(stop.Member("interpolation"), kInterpolationKeys, 0));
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

// The name of a value of a table, or the table's first name for a value outside it.
template <std::size_t N>
std::string NameOf(const std::array<std::string_view, N>& names, std::int32_t value) {
  return std::string(names[value >= 0 && static_cast<std::size_t>(value) < N ? value : 0]);
}

Json StopObject(std::uint64_t id,
                std::initializer_list<std::pair<const char*, const Curve*>> curves,
                GradientStopInterpolation interpolation) {
  Json object = Json::MakeObject();
  object.Set("id", id);
  for (const auto& [key, curve] : curves)
    object.Set(key, WriteCurve(*curve));
  object.Set("interpolation",
             NameOf(kInterpolationKeys, static_cast<std::int32_t>(interpolation)));
  return object;
}

}  // namespace

Json WriteGradient(const Gradient& gradient) {
  Json object = Json::MakeObject();
  object.Set("shape", NameOf(kShapeKeys, static_cast<std::int32_t>(gradient.shape)));
  // An unknown repeat or space is written as the value a default gradient has, as names are.
  object.Set("repeat", NameOf(kRepeatKeys, static_cast<std::int32_t>(gradient.repeat)));
  const auto space = static_cast<std::int32_t>(gradient.space);
  object.Set("space", std::string(kSpaceKeys[space >= 0 && space < 3 ? space : 2]));
  object.Set("reverse", gradient.reverse);
  object.Set("dither", gradient.dither);
  object.Set("angle", WriteCurve(gradient.angle));
  object.Set("centerX", WriteCurve(gradient.centerX));
  object.Set("centerY", WriteCurve(gradient.centerY));
  object.Set("scale", WriteCurve(gradient.scale));
  object.Set("aspect", WriteCurve(gradient.aspect));
  Json colorStops = Json::MakeArray();
  for (const GradientColorStop& stop : gradient.colorStops) {
    colorStops.Append(StopObject(stop.id,
                                 {{"offset", &stop.offset},
                                  {"red", &stop.red},
                                  {"green", &stop.green},
                                  {"blue", &stop.blue},
                                  {"midpoint", &stop.midpoint}},
                                 stop.interpolation));
  }
  object.Set("colorStops", std::move(colorStops));
  Json opacityStops = Json::MakeArray();
  for (const GradientOpacityStop& stop : gradient.opacityStops) {
    opacityStops.Append(StopObject(
        stop.id, {{"offset", &stop.offset}, {"alpha", &stop.alpha}, {"midpoint", &stop.midpoint}},
        stop.interpolation));
  }
  object.Set("opacityStops", std::move(opacityStops));
  return object;
}

bool ReadGradient(const Json& value, Gradient* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a gradient object.");
  Gradient gradient;
  gradient.shape = static_cast<GradientShape>(NameIndex(value.Member("shape"), kShapeKeys, 0));
  gradient.repeat = static_cast<GradientRepeat>(NameIndex(value.Member("repeat"), kRepeatKeys, 0));
  gradient.space =
      static_cast<GradientColorSpace>(NameIndex(value.Member("space"), kSpaceKeys, 2));
  gradient.reverse = value.Member("reverse").BoolOr(false);
  gradient.dither = value.Member("dither").BoolOr(true);
  if (!ReadCurves(value, {{"angle", &gradient.angle},
                          {"centerX", &gradient.centerX},
                          {"centerY", &gradient.centerY},
                          {"scale", &gradient.scale},
                          {"aspect", &gradient.aspect}}))
    return FailWith(message, "A gradient has an invalid geometry curve.");
  const Json& colorStops = value.Member("colorStops");
  const Json& opacityStops = value.Member("opacityStops");
  if (colorStops.Kind() != JsonKind::kArray || opacityStops.Kind() != JsonKind::kArray)
    return FailWith(message, "Gradient stops must be arrays.");
  // Every stop is checked, and every id compared, before the count, so a damaged stop or a
  // repeated id is reported as such however long the list; only the ids of stops past the limit
  // are kept, since such a list fails anyway.
  std::vector<std::uint64_t> ids;
  ids.reserve(colorStops.Size() + opacityStops.Size());
  for (const Json& item : colorStops.ArrayItems()) {
    GradientColorStop stop;
    if (!ReadColorStop(item, stop)) return FailWith(message, "A gradient color stop is invalid.");
    ids.push_back(stop.id);
    if (gradient.colorStops.size() < kMaxGradientStops)
      gradient.colorStops.push_back(std::move(stop));
  }
  for (const Json& item : opacityStops.ArrayItems()) {
    GradientOpacityStop stop;
    if (!ReadOpacityStop(item, stop))
      return FailWith(message, "A gradient opacity stop is invalid.");
    ids.push_back(stop.id);
    if (gradient.opacityStops.size() < kMaxGradientStops)
      gradient.opacityStops.push_back(std::move(stop));
  }
  if (HasRepeatedId(std::move(ids))) return FailWith(message, "A gradient repeats a stop id.");
  if (colorStops.Size() > kMaxGradientStops || opacityStops.Size() > kMaxGradientStops)
    return FailWith(message, "A gradient carries too many stops.");
  *out = std::move(gradient);
  return true;
}

}  // namespace rhv::project
