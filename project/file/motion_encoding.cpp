#include "project/file/motion_encoding.h"

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "project/file/name_tables.h"
#include "project/file/values/curve_encoding.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 4> kSpatialInterpolationNames{
    "linear", "bezier", "autoBezier", "continuousBezier"};
constexpr std::array<std::string_view, 4> kWrapNames{"repeat", "mirror", "edge", "transparent"};

bool ReadSpatialKeys(const Json& value, CowArray<SpatialPositionKey>& out, std::string* message) {
  if (value.Kind() != JsonKind::kArray)
    return FailWith(message, "Motion positionSpatial must be an array.");
  std::vector<SpatialPositionKey> keys;
  keys.reserve(value.Size());
  for (const Json& item : value.ArrayItems()) {
    if (item.Kind() != JsonKind::kObject)
      return FailWith(message, "A spatial Position key is not an object.");
    SpatialPositionKey key;
    key.time = item.Member("time").IntOr(0);
    const int interpolation =
        NameIndex(kSpatialInterpolationNames, item.Member("interpolation").StringOr("linear"));
    if (interpolation < 0)
      return FailWith(message, "A spatial Position key has an unknown interpolation.");
    key.interpolation = static_cast<SpatialInterpolation>(interpolation);
    key.outTangentX = item.Member("outTangentX").DoubleOr(0.0);
    key.outTangentY = item.Member("outTangentY").DoubleOr(0.0);
    key.inTangentX = item.Member("inTangentX").DoubleOr(0.0);
    key.inTangentY = item.Member("inTangentY").DoubleOr(0.0);
    if (!std::isfinite(key.outTangentX) || !std::isfinite(key.outTangentY) ||
        !std::isfinite(key.inTangentX) || !std::isfinite(key.inTangentY))
      return FailWith(message, "A spatial Position tangent is not finite.");
    if (!keys.empty() && key.time <= keys.back().time)
      return FailWith(message, "Spatial Position keys must have unique increasing times.");
    keys.push_back(key);
  }
  out = std::move(keys);
  return true;
}

}  // namespace

std::string_view ScaleModeName(ScaleMode mode) {
  switch (mode) {
    case ScaleMode::Stretch:
      return "stretch";
    case ScaleMode::AspectFit:
      return "aspectFit";
    case ScaleMode::AspectFill:
      return "aspectFill";
    default:
      return "none";
  }
}

std::string_view ScaleFilterName(ScaleFilter filter) {
  switch (filter) {
    case ScaleFilter::Smooth:
      return "smooth";
    case ScaleFilter::Sharp:
      return "sharp";
    default:
      return "auto";
  }
}

Json WriteUvTransform(const UvTransform& uv) {
  Json object = Json::MakeObject();
  object.Set("enabled", uv.enabled);
  const int wrap = static_cast<int>(uv.wrap);
  object.Set("wrap", std::string(kWrapNames[wrap >= 1 && wrap <= 3 ? wrap : 0]));
  object.Set("offsetU", WriteCurve(uv.offsetU));
  object.Set("offsetV", WriteCurve(uv.offsetV));
  object.Set("velocityU", WriteCurve(uv.velocityU));
  object.Set("velocityV", WriteCurve(uv.velocityV));
  object.Set("tileU", WriteCurve(uv.tileU));
  object.Set("tileV", WriteCurve(uv.tileV));
  object.Set("rotation", WriteCurve(uv.rotation));
  return object;
}

bool ReadUvTransform(const Json& value, UvTransform* out, std::string* message) {
  if (out == nullptr) return false;
  if (value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a UV transform object.");
  UvTransform uv;
  uv.enabled = value.Member("enabled").BoolOr(false);
  const int wrap = NameIndex(kWrapNames, value.Member("wrap").StringOr(std::string()));
  uv.wrap = static_cast<EdgeMode>(wrap > 0 ? wrap : 0);
  if (!ReadPresentCurveMembers(value,
                               {{"offsetU", &uv.offsetU},
                                {"offsetV", &uv.offsetV},
                                {"velocityU", &uv.velocityU},
                                {"velocityV", &uv.velocityV},
                                {"tileU", &uv.tileU},
                                {"tileV", &uv.tileV},
                                {"rotation", &uv.rotation}},
                               message))
    return false;
  *out = std::move(uv);
  return true;
}

Json WriteMotion(const Motion& motion) {
  Json object = Json::MakeObject();
  object.Set("positionX", WriteCurve(motion.positionX));
  object.Set("positionY", WriteCurve(motion.positionY));
  if (motion.positionSpatialAspect != 1.0)
    object.Set("positionSpatialAspect", motion.positionSpatialAspect);
  if (!motion.positionSpatial.empty()) {
    Json keys = Json::MakeArray();
    for (const SpatialPositionKey& key : motion.positionSpatial) {
      Json item = Json::MakeObject();
      item.Set("time", key.time);
      const int interpolation = static_cast<int>(key.interpolation);
      item.Set(
          "interpolation",
          std::string(
              kSpatialInterpolationNames[interpolation >= 0 && interpolation <= 3 ? interpolation
                                                                                  : 0]));
      item.Set("outTangentX", key.outTangentX);
      item.Set("outTangentY", key.outTangentY);
      item.Set("inTangentX", key.inTangentX);
      item.Set("inTangentY", key.inTangentY);
      keys.Append(std::move(item));
    }
    object.Set("positionSpatial", std::move(keys));
  }
  object.Set("scale", WriteCurve(motion.scale));
  object.Set("scaleWidth", WriteCurve(motion.scaleWidth));
  object.Set("uniformScale", motion.uniformScale);
  if (motion.scaleMode != ScaleMode::None)
    object.Set("scaleMode", std::string(ScaleModeName(motion.scaleMode)));
  if (motion.scaleFilter != ScaleFilter::Auto)
    object.Set("scaleFilter", std::string(ScaleFilterName(motion.scaleFilter)));
  if (motion.background.a > 0) object.Set("background", WriteColor(motion.background));
  object.Set("rotation", WriteCurve(motion.rotation));
  object.Set("anchorX", WriteCurve(motion.anchorX));
  object.Set("anchorY", WriteCurve(motion.anchorY));
  if (!motion.uv.IsIdentity()) object.Set("uv", WriteUvTransform(motion.uv));
  return object;
}

bool ReadMotion(const Json& value, Motion* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a motion object.");
  Motion motion;
  motion.positionSpatialAspect = value.Member("positionSpatialAspect").DoubleOr(1.0);
  if (!std::isfinite(motion.positionSpatialAspect) || !(motion.positionSpatialAspect > 0))
    return FailWith(message, "Motion spatial coordinate aspect must be positive and finite.");
  if (!ReadCurveMembers(value,
                        {{"positionX", &motion.positionX},
                         {"positionY", &motion.positionY},
                         {"scale", &motion.scale},
                         {"scaleWidth", &motion.scaleWidth},
                         {"rotation", &motion.rotation},
                         {"anchorX", &motion.anchorX},
                         {"anchorY", &motion.anchorY}},
                        message))
    return false;
  if (value.Contains("positionSpatial") &&
      !ReadSpatialKeys(value.Member("positionSpatial"), motion.positionSpatial, message))
    return false;
  motion.uniformScale = value.Member("uniformScale").BoolOr(true);
  const std::string mode = value.Member("scaleMode").StringOr(std::string());
  motion.scaleMode = mode == "stretch"      ? ScaleMode::Stretch
                     : mode == "aspectFit"  ? ScaleMode::AspectFit
                     : mode == "aspectFill" ? ScaleMode::AspectFill
                                            : ScaleMode::None;
  const std::string filter = value.Member("scaleFilter").StringOr(std::string());
  motion.scaleFilter = filter == "smooth"  ? ScaleFilter::Smooth
                       : filter == "sharp" ? ScaleFilter::Sharp
                                           : ScaleFilter::Auto;
  motion.background = crl::Color{0, 0, 0, 0};
  if (value.Contains("background")) ReadColor(value.Member("background"), &motion.background);
  if (value.Contains("uv") && !ReadUvTransform(value.Member("uv"), &motion.uv, message))
    return false;
  *out = std::move(motion);
  return true;
}

}  // namespace rhv::project
