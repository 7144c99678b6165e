#include <array>
#include <string_view>
#include <utility>
#include <vector>

#include "project/file/graphics/graphic_encoding.h"
#include "project/file/name_tables.h"
#include "project/file/values/curve_encoding.h"
#include "project/file/values/read_failure.h"

namespace rhv::project {
namespace {

using crl::platform::Json;
using crl::platform::JsonKind;

constexpr std::array<std::string_view, 4> kPaintKindNames{"none", "solid", "linearGradient",
                                                          "radialGradient"};

Json StopArray(const std::vector<GraphicPaintStop>& stops, bool opacity) {
  Json array = Json::MakeArray();
  for (const GraphicPaintStop& stop : stops) {
    Json item = Json::MakeObject();
    item.Set("offset", WriteCurve(stop.offset));
    if (opacity) {
      item.Set("alpha", WriteCurve(stop.color.alpha));
    } else {
      item.Set("color", WriteGraphicColor(stop.color));
    }
    array.Append(std::move(item));
  }
  return array;
}

}  // namespace

std::string_view GraphicPaintKindName(GraphicPaintKind kind) {
  return NameOfValue(kPaintKindNames, kind, 0);
}

Json WriteGraphicColor(const GraphicColor& color) {
  Json object = Json::MakeObject();
  object.Set("red", WriteCurve(color.red));
  object.Set("green", WriteCurve(color.green));
  object.Set("blue", WriteCurve(color.blue));
  object.Set("alpha", WriteCurve(color.alpha));
  return object;
}

bool ReadGraphicColor(const Json& value, GraphicColor* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a Graphic color object.");
  GraphicColor color;
  if (!ReadCurveMembers(value,
                        {{"red", &color.red},
                         {"green", &color.green},
                         {"blue", &color.blue},
                         {"alpha", &color.alpha}},
                        message))
    return false;
  *out = std::move(color);
  return true;
}

Json WriteGraphicPaint(const GraphicPaint& paint) {
  Json object = Json::MakeObject();
  object.Set("kind", std::string(GraphicPaintKindName(paint.kind)));
  object.Set("color", WriteGraphicColor(paint.color));
  object.Set("startX", WriteCurve(paint.startX));
  object.Set("startY", WriteCurve(paint.startY));
  object.Set("endX", WriteCurve(paint.endX));
  object.Set("endY", WriteCurve(paint.endY));
  object.Set("stops", StopArray(paint.stops, false));
  object.Set("opacityStops", StopArray(paint.opacityStops, true));
  object.Set("opacity", WriteCurve(paint.opacity));
  return object;
}

bool ReadGraphicPaint(const Json& value, GraphicPaint* out, std::string* message) {
  if (out == nullptr || value.Kind() != JsonKind::kObject)
    return FailWith(message, "Expected a Graphic paint object.");
  GraphicPaint paint;
  if (value.Contains("opacity") && !ReadCurve(value.Member("opacity"), &paint.opacity, message))
    return false;
  if (value.Contains("opacityStops")) {
    const Json& stops = value.Member("opacityStops");
    if (stops.Kind() != JsonKind::kArray)
      return FailWith(message, "Graphic opacity stops must be an array.");
    for (const Json& item : stops.ArrayItems()) {
      if (item.Kind() != JsonKind::kObject)
        return FailWith(message, "A Graphic paint opacity stop is invalid.");
      GraphicPaintStop stop;
      if (!ReadCurveMembers(item, {{"offset", &stop.offset}, {"alpha", &stop.color.alpha}},
                            message))
        return false;
      paint.opacityStops.push_back(std::move(stop));
    }
  }
  if (!ParseName(value.Member("kind").StringOr(std::string()), kPaintKindNames, &paint.kind))
    return FailWith(message, "A Graphic paint is invalid.");
  if (!ReadGraphicColor(value.Member("color"), &paint.color) ||
      !ReadCurveMembers(value,
                        {{"startX", &paint.startX},
                         {"startY", &paint.startY},
                         {"endX", &paint.endX},
                         {"endY", &paint.endY}},
                        nullptr))
    return FailWith(message, "A Graphic paint is invalid.");
  const Json& stops = value.Member("stops");
  if (stops.Kind() != JsonKind::kArray)
    return FailWith(message, "Graphic paint stops must be an array.");
  for (const Json& item : stops.ArrayItems()) {
    if (item.Kind() != JsonKind::kObject)
      return FailWith(message, "A Graphic paint stop is invalid.");
    GraphicPaintStop stop;
    if (!ReadCurve(item.Member("offset"), &stop.offset, message) ||
        !ReadGraphicColor(item.Member("color"), &stop.color, message))
      return false;
    paint.stops.push_back(std::move(stop));
  }
  *out = std::move(paint);
  return true;
}

}  // namespace rhv::project
