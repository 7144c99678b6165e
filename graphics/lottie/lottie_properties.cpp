#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/lottie/lottie_import.h"
#include "graphics/lottie/lottie_json.h"

namespace rhv::media {

using crl::platform::Json;
using crl::platform::JsonKind;
using rhv::project::Curve;
using rhv::project::CurveKey;
using rhv::project::Interpolation;

namespace {

// An easing member read for one component: a number as is, a one-element array its element, a
// longer array element c; anything else the fallback.
double PropertyEasingValue(const Json& value, std::size_t component, double fallback) {
  if (lottie_json::IsNumber(value)) return value.DoubleOr(fallback);
  if (!lottie_json::IsArray(value) || value.Size() == 0) return fallback;
  const Json& element = value.Size() == 1 ? value.Item(0) : value.Item(component);
  return lottie_json::IsNumber(element) ? element.DoubleOr(fallback) : fallback;
}

// offset + source[component] × scale, offset + source × scale for a number at component 0, or
// nothing.
std::optional<double> PropertyComponent(const Json& source, std::size_t component, double scale,
                                        double offset) {
  if (lottie_json::IsArray(source) && source.Size() > component &&
      lottie_json::IsNumber(source.Item(component))) {
    return offset + source.Item(component).DoubleOr(0.0) * scale;
  }
  if (lottie_json::IsNumber(source) && component == 0) return offset + source.DoubleOr(0.0) * scale;
  return std::nullopt;
}

}  // namespace

bool IsLottieAnimated(const Json& property) {
  if (lottie_json::IsObject(property) && property.Contains("a")) {
    const Json& a = property.Member("a");
    if (a.Kind() == JsonKind::kBool) return a.BoolOr(false);
    return a.IntOr(0) != 0;
  }
  const Json& keys = lottie_json::ValuePart(property);
  return lottie_json::IsNonEmptyArray(keys) && lottie_json::IsObject(keys.Item(0)) &&
         keys.Item(0).Contains("t");
}

void ApplyLottieEasing(CurveKey& key, const Json& keyframe, const Json* previous,
                       std::size_t component) {
  const Json& hold = keyframe.Member("h");
  const bool holds = hold.Kind() == JsonKind::kBool ? hold.BoolOr(false) : hold.IntOr(0) != 0;
  if (holds) {
    key.interpolation = Interpolation::Hold;
  } else if (keyframe.Contains("i") || keyframe.Contains("o")) {
    key.interpolation = Interpolation::Bezier;
  } else {
    key.interpolation = Interpolation::Linear;
  }
  const Json& out = keyframe.Member("o");
  key.outHandleX = std::clamp(PropertyEasingValue(out.Member("x"), component, 0.0), 0.0, 1.0);
  key.outHandleY = PropertyEasingValue(out.Member("y"), component, 0.0);
  const Json& in = Json::Member(previous, "i");
  key.inHandleX = 1.0 - std::clamp(PropertyEasingValue(in.Member("x"), component, 1.0), 0.0, 1.0);
  key.inHandleY = 1.0 - PropertyEasingValue(in.Member("y"), component, 1.0);
}

void ConvertLottieProperty(Curve* curve, const Json& property, std::size_t component, double rate,
                           double origin, double scale, double offset,
                           std::vector<std::string>* report) {
  if (curve == nullptr) return;
  if (rate < 0.0) {
    ConvertLottieProperty(curve, property, component, -rate, origin, scale, offset, report);
    curve->RetimeKeys(-1, 1);
    return;
  }
  if (lottie_json::IsObject(property) && (lottie_json::IsNonEmptyString(property.Member("x")) ||
                                          lottie_json::IsNonEmptyString(property.Member("ex")))) {
    ReportLottieFeature(report, "expressions");
  }
  const Json& value = lottie_json::ValuePart(property);
  if (!IsLottieAnimated(property)) {
    curve->SetConstant(PropertyComponent(value, component, scale, offset).value_or(offset));
    return;
  }
  curve->SetConstant(offset);
  if (!lottie_json::IsArray(value)) return;
  const Json* previous = nullptr;
  for (const Json& keyframe : value.ArrayItems()) {
    if (!lottie_json::IsObject(keyframe)) continue;
    CurveKey key;
    key.time = FramesToTicks(keyframe.Member("t").DoubleOr(0.0) - origin, rate);
    const Json* source = nullptr;
    if (keyframe.Contains("s")) {
      source = &keyframe.Member("s");
    } else if (previous != nullptr && previous->Contains("e")) {
      source = &previous->Member("e");
    }
    std::optional<double> read;
    if (source != nullptr) read = PropertyComponent(*source, component, scale, offset);
    if (read) {
      key.value = *read;
    } else if (!curve->keys.empty()) {
      key.value = curve->keys[curve->keys.size() - 1].value;
    } else {
      key.value = offset;
    }
    ApplyLottieEasing(key, keyframe, previous, component);
    if (keyframe.Contains("to") || keyframe.Contains("ti")) {
      ReportLottieFeature(report, "spatial bezier position paths");
    }
    curve->SetKey(key);
    previous = &keyframe;
  }
}

void ConvertLottiePoint(Curve* x, Curve* y, const Json& property, double rate, double origin,
                        double scaleX, double scaleY, std::vector<std::string>* report) {
  if (lottie_json::IsObject(property) && property.Member("s").BoolOr(false) &&
      property.Contains("x") && property.Contains("y")) {
    ConvertLottieProperty(x, property.Member("x"), 0, rate, origin, scaleX, 0.0, report);
    ConvertLottieProperty(y, property.Member("y"), 0, rate, origin, scaleY, 0.0, report);
    return;
  }
  ConvertLottieProperty(x, property, 0, rate, origin, scaleX, 0.0, report);
  ConvertLottieProperty(y, property, 1, rate, origin, scaleY, 0.0, report);
}

void ConvertLottieTransform(rhv::project::GraphicTransform& transform, Curve* opacity,
                            const Json& transformJson, double rate, double origin,
                            std::vector<std::string>* report) {
  if (!lottie_json::IsObject(transformJson)) return;
  const Json& t = transformJson;
  if (t.Contains("a")) {
    ConvertLottiePoint(&transform.anchorX, &transform.anchorY, t.Member("a"), rate, origin, 1.0,
                       1.0, report);
  }
  if (t.Contains("p")) {
    ConvertLottiePoint(&transform.positionX, &transform.positionY, t.Member("p"), rate, origin,
                       1.0, 1.0, report);
  }
  if (t.Contains("s")) {
    ConvertLottiePoint(&transform.scaleX, &transform.scaleY, t.Member("s"), rate, origin, 1.0, 1.0,
                       report);
  }
  if (t.Contains("r")) {
    ConvertLottieProperty(&transform.rotation, t.Member("r"), 0, rate, origin, 1.0, 0.0, report);
  }
  if (t.Contains("sk")) {
    ConvertLottieProperty(&transform.skewX, t.Member("sk"), 0, rate, origin, -1.0, 0.0, report);
  }
  if (t.Contains("sa")) {
    ConvertLottieProperty(&transform.skewAxis, t.Member("sa"), 0, rate, origin, -1.0, 0.0, report);
  }
  if (opacity != nullptr && t.Contains("o")) {
    ConvertLottieProperty(opacity, t.Member("o"), 0, rate, origin, 1.0, 0.0, report);
  }
}

}  // namespace rhv::media
