#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "graphics/lottie/lottie_import.h"
#include "graphics/lottie/lottie_json.h"

namespace rhv::media {

using crl::platform::Json;
using crl::platform::JsonKind;
using rhv::project::Curve;
using rhv::project::CurveKey;
using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;
using rhv::project::GraphicPaint;
using rhv::project::GraphicPaintKind;
using rhv::project::GraphicPaintStop;
using rhv::project::GraphicPathSegment;
using rhv::project::GraphicStroke;

namespace {

constexpr std::uint64_t kShapeSegmentUnits = 192;
constexpr std::uint64_t kShapeKeyframeUnits = 112;
constexpr std::uint64_t kShapeKeyframeSegmentUnits = 336;
constexpr std::size_t kShapeMaxDashEntries = 256;

bool ShapeIsType(const Json& item, std::string_view type) {
  return item.Member("ty").StringOr({}) == type;
}

// A solid paint at full opacity with its colour (and alpha from "o") from the item.
void ShapeSolidPaint(GraphicPaint& paint, const Json& item, double rate, double inPoint,
                     std::vector<std::string>* report) {
  paint.kind = GraphicPaintKind::Solid;
  paint.opacity = Curve(1.0);
  paint.opacityStops.clear();
  ConvertLottieColor(paint.color, item.Member("c"), rate, inPoint, report);
  if (item.Contains("o")) {
    ConvertLottieProperty(&paint.color.alpha, item.Member("o"), 0, rate, inPoint, 0.01, 0.0,
                          report);
  }
}

// Finds the first number through nested arrays.
std::optional<double> ShapeFirstNumber(const Json& value) {
  if (lottie_json::IsNumber(value)) return value.DoubleOr(0.0);
  if (lottie_json::IsArray(value) && value.Size() > 0) return ShapeFirstNumber(value.Item(0));
  return std::nullopt;
}

bool ShapeStopValuesValid(const Json& values, std::size_t count) {
  if (!lottie_json::IsArray(values)) return false;
  if (values.Size() < 4 * count || values.Size() % 2 != 0) return false;
  for (const Json& element : values.ArrayItems()) {
    if (!lottie_json::IsFiniteNumber(element)) return false;
  }
  return true;
}

// One dash entry's "v": a property with "k" holding a finite number (or a one-number array),
// keyframed with "s" on the first keyframe.
bool ShapeDashValueValid(const Json& value) {
  auto single = [](const Json& number) {
    if (lottie_json::IsArray(number)) {
      return number.Size() == 1 && lottie_json::IsFiniteNumber(number.Item(0));
    }
    return lottie_json::IsFiniteNumber(number);
  };
  if (!lottie_json::IsObject(value) || !value.Contains("k")) return false;
  if (!IsLottieAnimated(value)) return single(value.Member("k"));
  const Json& keys = value.Member("k");
  if (!lottie_json::IsNonEmptyArray(keys)) return false;
  for (std::size_t k = 0; k < keys.Size(); ++k) {
    const Json& keyframe = keys.Item(k);
    if (!lottie_json::IsObject(keyframe)) return false;
    if (k == 0 && !keyframe.Contains("s")) return false;
    if (keyframe.Contains("s") && !single(keyframe.Member("s"))) return false;
    if (keyframe.Contains("e") && !single(keyframe.Member("e"))) return false;
  }
  return true;
}

bool ShapePairValid(const Json& pair) {
  return lottie_json::IsArray(pair) && pair.Size() == 2 &&
         lottie_json::IsFiniteNumber(pair.Item(0)) && lottie_json::IsFiniteNumber(pair.Item(1));
}

// A path shape whose arrays all hold n pairs of finite numbers and whose "c", when present, is
// a boolean.
bool ShapeValid(const Json& shape) {
  if (!lottie_json::IsObject(shape)) return false;
  if (shape.Contains("c") && shape.Member("c").Kind() != JsonKind::kBool) return false;
  const Json& v = shape.Member("v");
  const Json& i = shape.Member("i");
  const Json& o = shape.Member("o");
  if (!lottie_json::IsArray(v) || !lottie_json::IsArray(i) || !lottie_json::IsArray(o)) return false;
  if (i.Size() != v.Size() || o.Size() != v.Size()) return false;
  for (const Json* list : {&v, &i, &o}) {
    for (const Json& pair : list->ArrayItems()) {
      if (!ShapePairValid(pair)) return false;
    }
  }
  return true;
}

std::size_t ShapeSegmentCount(const Json& shape, bool closed) {
  const std::size_t n = shape.Member("v").Size();
  if (n == 0) return 0;
  return closed ? n : n - 1;
}

double ShapeCoordinate(const Json& list, std::size_t index, std::size_t axis) {
  return list.Item(index).Item(axis).DoubleOr(0.0);
}

// The six values of segment k and the start point of a shape.
struct ShapeSegmentValues {
  double values[6];
};

ShapeSegmentValues ShapeSegment(const Json& shape, std::size_t k) {
  const Json& v = shape.Member("v");
  const Json& in = shape.Member("i");
  const Json& out = shape.Member("o");
  const std::size_t next = (k + 1) % v.Size();
  ShapeSegmentValues s{};
  s.values[0] = ShapeCoordinate(v, k, 0) + ShapeCoordinate(out, k, 0);
  s.values[1] = ShapeCoordinate(v, k, 1) + ShapeCoordinate(out, k, 1);
  s.values[2] = ShapeCoordinate(v, next, 0) + ShapeCoordinate(in, next, 0);
  s.values[3] = ShapeCoordinate(v, next, 1) + ShapeCoordinate(in, next, 1);
  s.values[4] = ShapeCoordinate(v, next, 0);
  s.values[5] = ShapeCoordinate(v, next, 1);
  return s;
}

Curve* ShapeSegmentCurve(GraphicPathSegment& segment, int index) {
  Curve* curves[6] = {&segment.control1X, &segment.control1Y, &segment.control2X,
                      &segment.control2Y, &segment.endX,      &segment.endY};
  return curves[index];
}

void ShapeSetStatic(GraphicNode& node, const Json& shape, bool closed) {
  node.closed = closed;
  const Json& v = shape.Member("v");
  node.startX = Curve(v.Size() > 0 ? ShapeCoordinate(v, 0, 0) : 0.0);
  node.startY = Curve(v.Size() > 0 ? ShapeCoordinate(v, 0, 1) : 0.0);
  node.segments.clear();
  const std::size_t count = ShapeSegmentCount(shape, closed);
  node.segments.resize(count);
  for (std::size_t k = 0; k < count; ++k) {
    const ShapeSegmentValues values = ShapeSegment(shape, k);
    for (int c = 0; c < 6; ++c) *ShapeSegmentCurve(node.segments[k], c) = Curve(values.values[c]);
  }
}

void ShapeAddKeys(GraphicNode& node, const Json& shape, const Json& keyframe, const Json* previous,
                  std::int64_t tick) {
  CurveKey key;
  key.time = tick;
  ApplyLottieEasing(key, keyframe, previous, 0);
  auto add = [&](Curve& curve, double value) {
    CurveKey copy = key;
    copy.value = value;
    curve.SetKey(copy);
  };
  const Json& v = shape.Member("v");
  add(node.startX, v.Size() > 0 ? ShapeCoordinate(v, 0, 0) : 0.0);
  add(node.startY, v.Size() > 0 ? ShapeCoordinate(v, 0, 1) : 0.0);
  for (std::size_t k = 0; k < node.segments.size(); ++k) {
    const ShapeSegmentValues values = ShapeSegment(shape, k);
    for (int c = 0; c < 6; ++c) add(*ShapeSegmentCurve(node.segments[k], c), values.values[c]);
  }
}

}  // namespace

bool ReserveLottiePathStorage(std::uint64_t* budget, bool backwards, const Json& shape,
                              std::uint64_t keyframes, std::string* error) {
  auto fail = [&] {
    if (error != nullptr && error->empty()) {
      *error = "The Lottie exceeds the expanded path storage limit.";
    }
    return false;
  };
  if (budget == nullptr) return true;
  const bool closed = shape.Member("c").BoolOr(true);
  const std::uint64_t segments = ShapeSegmentCount(shape, closed);
  if (backwards) {
    if (keyframes > *budget / kShapeKeyframeUnits) return fail();
    keyframes *= 2;
  }
  auto take = [&](std::uint64_t count, std::uint64_t unit) {
    if (count != 0 && unit > *budget / count) return false;
    *budget -= count * unit;
    return true;
  };
  if (!take(segments, kShapeSegmentUnits)) return fail();
  if (!take(keyframes, kShapeKeyframeUnits)) return fail();
  if (segments > 0) {
    if (keyframes != 0 && segments > std::numeric_limits<std::uint64_t>::max() / keyframes) {
      return fail();
    }
    if (!take(keyframes * segments, kShapeKeyframeSegmentUnits)) return fail();
  }
  return true;
}

void ConvertLottiePath(GraphicNode& node, const Json& item, double rate, double inPoint,
                       std::vector<std::string>* report, std::string* error,
                       std::uint64_t* budget) {
  auto fail = [&](std::string_view sentence) {
    if (error != nullptr && error->empty()) *error = std::string(sentence);
  };
  const Json& property =
      lottie_json::IsObject(item) && item.Contains("ks") ? item.Member("ks") : item;
  const Json& value = lottie_json::ValuePart(property);
  auto firstShape = [](const Json& shape) -> const Json& {
    return lottie_json::IsArray(shape) ? shape.Item(0) : shape;
  };
  if (!IsLottieAnimated(property)) {
    const Json& shape = firstShape(value);
    if (!ShapeValid(shape)) return fail("A Lottie path has malformed vertices or tangents.");
    if (!ReserveLottiePathStorage(budget, rate < 0.0, shape, 0, error)) return;
    ShapeSetStatic(node, shape, shape.Member("c").BoolOr(true));
    return;
  }
  if (!lottie_json::IsNonEmptyArray(value)) return fail("A Lottie animated path has no keyframes.");
  const Json::Array& keyframes = value.ArrayItems();
  std::vector<const Json*> shapes;
  shapes.reserve(keyframes.size());
  bool firstClosed = true;
  bool topologyChanges = false;
  for (std::size_t k = 0; k < keyframes.size(); ++k) {
    const Json& keyframe = keyframes[k];
    if (!lottie_json::IsObject(keyframe) || !lottie_json::IsNumber(keyframe.Member("t"))) {
      return fail("A Lottie path keyframe has no numeric time.");
    }
    const Json* shape = nullptr;
    if (keyframe.Contains("s")) {
      shape = &firstShape(keyframe.Member("s"));
    } else if (k > 0 && keyframes[k - 1].Contains("e")) {
      shape = &firstShape(keyframes[k - 1].Member("e"));
    } else if (k > 0) {
      shape = shapes.back();
    } else {
      shape = &Json::NullValue();
    }
    if (!ShapeValid(*shape)) return fail("A Lottie path keyframe has malformed vertices or tangents.");
    const bool closed = shape->Member("c").BoolOr(firstClosed);
    if (k == 0) {
      firstClosed = closed;
    } else if (closed != firstClosed ||
               shape->Member("v").Size() != shapes.front()->Member("v").Size()) {
      topologyChanges = true;
    }
    shapes.push_back(shape);
  }
  const Json& first = *shapes.front();
  if (!ReserveLottiePathStorage(budget, rate < 0.0, first,
                                topologyChanges ? 0 : keyframes.size(), error)) {
    return;
  }
  ShapeSetStatic(node, first, firstClosed);
  if (topologyChanges) {
    ReportLottieFeature(report, "path morph topology changes");
    return;
  }
  const double forward = std::fabs(rate);
  for (std::size_t k = 0; k < keyframes.size(); ++k) {
    const std::int64_t tick =
        FramesToTicks(keyframes[k].Member("t").DoubleOr(0.0) - inPoint, forward);
    ShapeAddKeys(node, *shapes[k], keyframes[k], k > 0 ? &keyframes[k - 1] : nullptr, tick);
  }
  if (rate < 0.0) {
    node.startX.RetimeKeys(-1, 1);
    node.startY.RetimeKeys(-1, 1);
    for (GraphicPathSegment& segment : node.segments) {
      for (int c = 0; c < 6; ++c) ShapeSegmentCurve(segment, c)->RetimeKeys(-1, 1);
    }
  }
}

bool ConvertLottieGradient(GraphicPaint& paint, const Json& item, double rate, double inPoint,
                           double width, double height, std::vector<std::string>* report) {
  paint.kind = item.Member("t").IntOr(1) == 2 ? GraphicPaintKind::RadialGradient
                                              : GraphicPaintKind::LinearGradient;
  if (paint.kind == GraphicPaintKind::RadialGradient) {
    for (std::string_view key : {"h", "a"}) {
      const Json& highlight = item.Member(key);
      const std::optional<double> first = ShapeFirstNumber(lottie_json::ValuePart(highlight));
      if (IsLottieAnimated(highlight) || (first && std::fabs(*first) > 0.0001)) {
        ReportLottieFeature(report, "radial gradient highlight controls");
      }
    }
  }
  const double scaleX = width > 0.0 ? 1.0 / width : 1.0;
  const double scaleY = height > 0.0 ? 1.0 / height : 1.0;
  ConvertLottiePoint(&paint.startX, &paint.startY, item.Member("s"), rate, inPoint, scaleX, scaleY,
                     report);
  ConvertLottiePoint(&paint.endX, &paint.endY, item.Member("e"), rate, inPoint, scaleX, scaleY,
                     report);

  auto malformed = [&] {
    ReportLottieFeature(report, "malformed gradient stops");
    return false;
  };
  const Json& g = item.Member("g");
  const Json& property = lottie_json::IsObject(g) && g.Contains("k") ? g.Member("k") : g;
  bool animated = IsLottieAnimated(property);
  const Json* values = &lottie_json::ValuePart(property);
  if (animated && lottie_json::IsObject(values->Item(0)) && values->Item(0).Contains("s")) {
    values = &values->Item(0).Member("s");
  }
  if (!lottie_json::IsArray(*values) || values->Size() <= 3) return malformed();
  std::size_t count = values->Size() / 4;
  if (g.Contains("p")) {
    const Json& p = g.Member("p");
    const double given = p.DoubleOr(0.0);
    if (!lottie_json::IsFiniteNumber(p) || std::floor(given) != given || given < 1.0 ||
        given > static_cast<double>(count)) {
      return malformed();
    }
    count = static_cast<std::size_t>(given);
  }
  if (!ShapeStopValuesValid(*values, count)) return malformed();
  if (animated) {
    for (const Json& keyframe : lottie_json::ValuePart(property).ArrayItems()) {
      if (!lottie_json::IsObject(keyframe) || !lottie_json::IsNumber(keyframe.Member("t"))) {
        return malformed();
      }
      for (std::string_view key : {"s", "e"}) {
        if (!keyframe.Contains(key)) continue;
        const Json& stops = keyframe.Member(key);
        if (!ShapeStopValuesValid(stops, count)) return malformed();
        if (stops.Size() != values->Size()) {
          ReportLottieFeature(report, "gradient stop topology changes");
          animated = false;
        }
      }
    }
  }
  // The stop curves come from the property when animated, else from the values themselves.
  const Json& source = animated ? property : *values;
  auto stopCurve = [&](Curve& curve, std::size_t index, double fallback) {
    if (index >= values->Size()) {
      curve = Curve(fallback);
      return;
    }
    ConvertLottieProperty(&curve, source, index, rate, inPoint, 1.0, 0.0, report);
  };
  paint.stops.clear();
  for (std::size_t i = 0; i < count; ++i) {
    GraphicPaintStop stop;
    stopCurve(stop.offset, 4 * i, 0.0);
    stopCurve(stop.color.red, 4 * i + 1, 0.0);
    stopCurve(stop.color.green, 4 * i + 2, 0.0);
    stopCurve(stop.color.blue, 4 * i + 3, 0.0);
    stop.color.alpha = Curve(1.0);
    paint.stops.push_back(std::move(stop));
  }
  paint.opacityStops.clear();
  for (std::size_t j = 4 * count; j + 1 < values->Size(); j += 2) {
    GraphicPaintStop stop;
    stopCurve(stop.offset, j, 0.0);
    stopCurve(stop.color.alpha, j + 1, 1.0);
    paint.opacityStops.push_back(std::move(stop));
  }
  paint.opacity = Curve(1.0);
  if (item.Contains("o")) {
    ConvertLottieProperty(&paint.opacity, item.Member("o"), 0, rate, inPoint, 0.01, 0.0, report);
  }
  return paint.stops.size() > 1;
}

void ApplyLottieStrokeStyle(GraphicStroke& stroke, const Json& item, double rate, double inPoint,
                            std::vector<std::string>* report) {
  using rhv::project::GraphicLineCap;
  using rhv::project::GraphicLineJoin;
  const std::int64_t join = item.Member("lj").IntOr(1);
  stroke.join = join == 2 ? GraphicLineJoin::Round
                          : (join == 3 ? GraphicLineJoin::Bevel : GraphicLineJoin::Miter);
  const std::int64_t cap = item.Member("lc").IntOr(1);
  stroke.cap = cap == 2 ? GraphicLineCap::Round
                        : (cap == 3 ? GraphicLineCap::Square : GraphicLineCap::Butt);
  if (item.Contains("ml2")) {
    ConvertLottieProperty(&stroke.miterLimit, item.Member("ml2"), 0, rate, inPoint, 1.0, 0.0,
                          report);
  } else {
    stroke.miterLimit = Curve(item.Member("ml").DoubleOr(4.0));
  }
  stroke.dashPattern.clear();
  stroke.dashOffset = Curve(0.0);
  if (!item.Contains("d")) return;
  const Json& dashes = item.Member("d");
  auto refuse = [&] {
    stroke.dashPattern.clear();
    stroke.dashOffset = Curve(0.0);
    ReportLottieFeature(report, "invalid or oversized stroke dash array");
  };
  if (!lottie_json::IsArray(dashes)) return refuse();
  if (dashes.Size() == 0) return;
  ReportLottieFeature(report, "stroke dashes and dash offset");
  if (dashes.Size() > kShapeMaxDashEntries) return refuse();
  for (std::size_t p = 0; p < dashes.Size(); ++p) {
    const Json& entry = dashes.Item(p);
    if (!lottie_json::IsObject(entry)) return refuse();
    const std::string n = entry.Member("n").StringOr({});
    const bool last = p + 1 == dashes.Size();
    const bool expected = n == (p % 2 == 0 ? "d" : "g") || (last && n == "o");
    if (!expected || !ShapeDashValueValid(entry.Member("v"))) return refuse();
    Curve curve;
    ConvertLottieProperty(&curve, entry.Member("v"), 0, rate, inPoint, 1.0, 0.0, report);
    if (n == "o") {
      stroke.dashOffset = curve;
    } else {
      stroke.dashPattern.push_back(curve);
    }
  }
}

void LottieConverter::ConvertShapes(const Json& items, const std::string& parentId,
                                    LottieShapeStyle style) {
  if (!lottie_json::IsArray(items)) return;
  const Json::Array& list = items.ArrayItems();
  int fills = 0;
  int strokes = 0;
  for (std::size_t index = list.size(); index-- > 0;) {
    if (Failed()) return;
    const Json& item = list[index];
    if (!lottie_json::IsObject(item) || !item.Contains("ty")) continue;
    const std::string type = item.Member("ty").StringOr({});
    if (type == "tr") continue;
    const bool paint = type == "fl" || type == "st" || type == "gf" || type == "gs";
    if (paint && lottie_json::Flag(item.Member("hd"))) continue;
    if (type == "fl" || type == "gf") {
      if (++fills > 1) Report("multiple fill paints");
    }
    if (type == "st" || type == "gs") {
      if (++strokes > 1) Report("multiple stroke paints");
    }
    if (type == "fl") {
      style.nonzero = item.Member("r").IntOr(1) != 2;
      ShapeSolidPaint(style.fill, item, frameRate, inPoint, unsupportedFeatures);
    } else if (type == "st") {
      style.stroke.enabled = true;
      ShapeSolidPaint(style.stroke.paint, item, frameRate, inPoint, unsupportedFeatures);
      ConvertLottieProperty(&style.stroke.width, item.Member("w"), 0, frameRate, inPoint, 1.0, 0.0,
                            unsupportedFeatures);
      ApplyLottieStrokeStyle(style.stroke, item, frameRate, inPoint, unsupportedFeatures);
    } else if (type == "gf") {
      style.nonzero = item.Member("r").IntOr(1) != 2;
      if (!ConvertLottieGradient(style.fill, item, frameRate, inPoint, canvasWidth, canvasHeight,
                                 unsupportedFeatures)) {
        Report("gradient fills");
        style.fill.kind = GraphicPaintKind::None;
      }
    } else if (type == "gs") {
      style.stroke.enabled = true;
      if (item.Contains("w")) {
        ConvertLottieProperty(&style.stroke.width, item.Member("w"), 0, frameRate, inPoint, 1.0,
                              0.0, unsupportedFeatures);
      }
      ApplyLottieStrokeStyle(style.stroke, item, frameRate, inPoint, unsupportedFeatures);
      if (!ConvertLottieGradient(style.stroke.paint, item, frameRate, inPoint, canvasWidth,
                                 canvasHeight, unsupportedFeatures)) {
        Report("gradient strokes");
        style.stroke.paint.kind = GraphicPaintKind::Solid;
      }
    } else if (type == "gr") {
      ConvertShapeGroup(item, parentId, style);
    } else {
      GraphicNode node;
      node.id = MakeNodeId("shape");
      node.parentId = parentId;
      node.name = LottieNameOr(item, u"Shape");
      node.visible = !lottie_json::Flag(item.Member("hd"));
      node.fill = style.fill;
      node.stroke = style.stroke;
      if (type == "rc" || type == "el") {
        node.kind = type == "rc" ? GraphicNodeKind::Rectangle : GraphicNodeKind::Ellipse;
        ConvertLottiePoint(&node.width, &node.height, item.Member("s"), frameRate, inPoint, 1.0,
                           1.0, unsupportedFeatures);
        ConvertLottiePoint(&node.transform.positionX, &node.transform.positionY, item.Member("p"),
                           frameRate, inPoint, 1.0, 1.0, unsupportedFeatures);
        if (type == "rc") {
          ConvertLottieProperty(&node.cornerRadius, item.Member("r"), 0, frameRate, inPoint, 1.0,
                                0.0, unsupportedFeatures);
        }
        AppendNode(std::move(node));
      } else if (type == "sh") {
        node.kind = GraphicNodeKind::Path;
        ConvertLottiePath(node, item, frameRate, inPoint, unsupportedFeatures, error, pathBudget);
        node.nonzeroFill = style.nonzero;
        if (Failed()) return;
        if (!node.segments.empty()) AppendNode(std::move(node));
      }
    }
  }
}

void LottieConverter::ConvertShapeGroup(const Json& item, const std::string& parentId,
                                        LottieShapeStyle style) {
  GraphicNode group;
  group.id = MakeNodeId("group");
  group.parentId = parentId;
  group.kind = GraphicNodeKind::Group;
  group.name = LottieNameOr(item, u"Group");
  group.visible = !lottie_json::Flag(item.Member("hd"));
  const Json& items =
      lottie_json::IsObject(item) && item.Contains("it") ? item.Member("it") : Json::NullValue();
  if (lottie_json::IsArray(items)) {
    for (std::size_t index = items.Size(); index-- > 0;) {
      if (ShapeIsType(items.Item(index), "tr")) {
        ConvertLottieTransform(group.transform, &group.opacity, items.Item(index), frameRate,
                               inPoint, unsupportedFeatures);
        break;
      }
    }
  }
  const std::string id = group.id;
  AppendNode(std::move(group));
  ConvertShapes(items, id, std::move(style));
}

}  // namespace rhv::media
