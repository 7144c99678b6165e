#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/svg/svg_parser_state.h"

namespace rhv::media {

namespace {

constexpr int kMaxReferenceSteps = 32;

const SvgGradientDefinition* FindDefinition(const std::vector<SvgGradientDefinition>& list,
                                            const std::string& id) {
  if (id.empty()) return nullptr;
  // Newest first: the definition written last wins.
  for (auto it = list.rbegin(); it != list.rend(); ++it) {
    if (it->id == id) return &*it;
  }
  return nullptr;
}

// The stops of the first definition along the reference chain that has any.
const std::vector<SvgGradientStop>* InheritedStops(const std::vector<SvgGradientDefinition>& list,
                                                   const SvgGradientDefinition* definition) {
  for (int step = 0; definition != nullptr; ++step) {
    if (!definition->stops.empty()) return &definition->stops;
    if (step == kMaxReferenceSteps) break;
    const SvgGradientDefinition* next = FindDefinition(list, definition->referenceId);
    if (next == definition) break;
    definition = next;
  }
  return nullptr;
}

SvgBounds LocalBounds(const SvgShape& shape) {
  const SvgTransform inverse = InvertSvgTransform(shape.transform);
  SvgBounds bounds{};
  bool first = true;
  for (const SvgPath& path : shape.paths) {
    std::vector<float> local(path.points.size());
    for (std::size_t i = 0; i < local.size(); i += 2) {
      ApplySvgTransform(inverse, path.points[i], path.points[i + 1], local[i], local[i + 1]);
    }
    for (std::size_t i = 0; i + 8 <= local.size(); i += 6) {
      const SvgBounds curve = SvgCubicBounds(local.data() + i);
      if (first) {
        bounds = curve;
        first = false;
      } else {
        UniteSvgBounds(bounds, curve);
      }
    }
  }
  return bounds;
}

}  // namespace

void SvgParser::AddGradientDefinition(std::int8_t type,
                                      const std::vector<SvgAttribute>& attributes) {
  SvgGradientDefinition definition;
  definition.type = type;
  for (const SvgAttribute& attribute : attributes) {
    const std::string_view name = attribute.name;
    const std::string_view value = attribute.value;
    if (name == "id") {
      definition.id = std::string(value.substr(0, std::min(value.size(), kSvgIdLength)));
    } else if (ApplyPresentationAttribute(name, value)) {
      continue;
    } else if (name == "gradientUnits") {
      definition.boundingBoxUnits = value == "objectBoundingBox";
    } else if (name == "gradientTransform") {
      definition.gradientTransform = ParseSvgTransformList(value);
    } else if (name == "cx") {
      definition.cx = LeadingSvgLength(value);
    } else if (name == "cy") {
      definition.cy = LeadingSvgLength(value);
    } else if (name == "r") {
      definition.r = LeadingSvgLength(value);
    } else if (name == "fx") {
      definition.fx = LeadingSvgLength(value);
    } else if (name == "fy") {
      definition.fy = LeadingSvgLength(value);
    } else if (name == "x1") {
      definition.x1 = LeadingSvgLength(value);
    } else if (name == "y1") {
      definition.y1 = LeadingSvgLength(value);
    } else if (name == "x2") {
      definition.x2 = LeadingSvgLength(value);
    } else if (name == "y2") {
      definition.y2 = LeadingSvgLength(value);
    } else if (name == "spreadMethod") {
      if (value == "pad") definition.spread = 0;
      if (value == "reflect") definition.spread = 1;
      if (value == "repeat") definition.spread = 2;
    } else if (name == "xlink:href" && !value.empty()) {
      const std::string_view target = value.substr(1);
      definition.referenceId = std::string(target.substr(0, std::min<std::size_t>(target.size(), 62)));
    }
  }
  gradients_.push_back(std::move(definition));
}

void SvgParser::AddGradientStop(const std::vector<SvgAttribute>& attributes) {
  SvgAttributeState& state = Top();
  state.stopColor = 0;
  state.stopOpacity = 1.0f;
  state.stopOffset = 0.0f;
  for (const SvgAttribute& attribute : attributes) {
    ApplyPresentationAttribute(attribute.name, attribute.value);
  }
  if (gradients_.empty()) return;
  std::vector<SvgGradientStop>& stops = gradients_.back().stops;
  const SvgGradientStop stop{
      state.stopColor | (static_cast<std::uint32_t>(state.stopOpacity * 255.0f) << 24),
      state.stopOffset};
  const auto before = std::find_if(stops.begin(), stops.end(), [&](const SvgGradientStop& s) {
    return stop.offset < s.offset;
  });
  stops.insert(before, stop);
}

std::unique_ptr<SvgGradient> SvgParser::MakeGradient(const std::string& id,
                                                     const SvgBounds& localBounds,
                                                     const SvgTransform& shapeTransform,
                                                     std::int8_t& type) const {
  const SvgGradientDefinition* definition = FindDefinition(gradients_, id);
  if (definition == nullptr) return nullptr;
  const std::vector<SvgGradientStop>* stops = InheritedStops(gradients_, definition);
  if (stops == nullptr) return nullptr;

  float boxX = viewMinX_, boxY = viewMinY_, boxW = viewWidth_, boxH = viewHeight_;
  if (definition->boundingBoxUnits) {
    boxX = localBounds[0];
    boxY = localBounds[1];
    boxW = localBounds[2] - localBounds[0];
    boxH = localBounds[3] - localBounds[1];
  }
  const float boxDiagonal = std::sqrt(boxW * boxW + boxH * boxH) / std::sqrt(2.0f);

  auto gradient = std::make_unique<SvgGradient>();
  if (definition->type == kSvgPaintLinear) {
    const float x1 = ToPixels(definition->x1, boxX, boxW);
    const float y1 = ToPixels(definition->y1, boxY, boxH);
    const float x2 = ToPixels(definition->x2, boxX, boxW);
    const float y2 = ToPixels(definition->y2, boxY, boxH);
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    gradient->transform = {dy, -dx, dx, dy, x1, y1};
  } else {
    const float cx = ToPixels(definition->cx, boxX, boxW);
    const float cy = ToPixels(definition->cy, boxY, boxH);
    const float fx = ToPixels(definition->fx, boxX, boxW);
    const float fy = ToPixels(definition->fy, boxY, boxH);
    const float r = ToPixels(definition->r, 0.0f, boxDiagonal);
    gradient->transform = {r, 0.0f, 0.0f, r, cx, cy};
    // A zero radius draws nothing; its focal point must not become NaN on the way.
    gradient->focalX = r != 0.0f ? fx / r : 0.0f;
    gradient->focalY = r != 0.0f ? fy / r : 0.0f;
  }
  gradient->transform = MultiplySvgTransforms(gradient->transform, definition->gradientTransform);
  gradient->transform = MultiplySvgTransforms(gradient->transform, shapeTransform);
  gradient->spread = definition->spread;
  gradient->stops = *stops;
  type = definition->type;
  return gradient;
}

void SvgParser::ResolveGradients() {
  for (SvgShape& shape : picture_->shapes) {
    if (shape.fill.type != kSvgPaintUnresolved && shape.stroke.type != kSvgPaintUnresolved) {
      continue;
    }
    const SvgBounds local = LocalBounds(shape);
    const auto resolve = [&](SvgPaint& paint, const std::string& id) {
      if (paint.type != kSvgPaintUnresolved) return;
      std::int8_t type = kSvgPaintNone;
      paint.gradient = MakeGradient(id, local, shape.transform, type);
      paint.type = paint.gradient != nullptr ? type : kSvgPaintNone;
    };
    resolve(shape.fill, shape.fillGradientId);
    resolve(shape.stroke, shape.strokeGradientId);
  }
}

}  // namespace rhv::media
