#include "graphics/svg/svg_parser.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "graphics/svg/svg_markup.h"
#include "graphics/svg/svg_parser_state.h"

namespace rhv::media {

namespace {

constexpr std::string_view kShapeElements[] = {"rect",     "circle",  "ellipse",
                                                "line",     "polyline", "polygon"};

bool IsShapeElement(std::string_view name) {
  return std::find(std::begin(kShapeElements), std::end(kShapeElements), name) !=
         std::end(kShapeElements);
}

// SVG writes the y keyword after the x one with a capital ("xMidYMid"); the lower-case
// spelling is read too.
struct AspectKeyword {
  std::string_view x;
  std::string_view y;
  std::string_view yAfterX;
  std::uint8_t alignment;
};

constexpr AspectKeyword kAspectKeywords[] = {
    {"xMin", "yMin", "YMin", 0},
    {"xMid", "yMid", "YMid", 1},
    {"xMax", "yMax", "YMax", 2},
};

float AverageScale(const SvgTransform& t) {
  const float sx = std::sqrt(t.a * t.a + t.c * t.c);
  const float sy = std::sqrt(t.b * t.b + t.d * t.d);
  return (sx + sy) * 0.5f;
}

std::uint32_t WithOpacity(std::uint32_t color, float opacity) {
  return color | (static_cast<std::uint32_t>(opacity * 255.0f) << 24);
}

float ViewAlign(float content, float container, std::uint8_t alignment) {
  if (alignment == 1) return (container - content) * 0.5f;
  if (alignment == 2) return container - content;
  return 0.0f;
}

SvgPaint ShapePaint(std::uint8_t kind, std::uint32_t color, float opacity) {
  SvgPaint paint;
  if (kind == 1) {
    paint.type = kSvgPaintColor;
    paint.color = WithOpacity(color, opacity);
  } else if (kind == 2) {
    paint.type = kSvgPaintUnresolved;
  }
  return paint;
}

void FitPoint(float& x, float& y, float tx, float ty, float sx, float sy) {
  x = (x + tx) * sx;
  y = (y + ty) * sy;
}

void FitBounds(SvgBounds& b, float tx, float ty, float sx, float sy) {
  FitPoint(b[0], b[1], tx, ty, sx, sy);
  FitPoint(b[2], b[3], tx, ty, sx, sy);
}

void FitGradient(SvgPaint& paint, float tx, float ty, float sx, float sy) {
  if (paint.gradient == nullptr) return;
  SvgTransform& t = paint.gradient->transform;
  t = MultiplySvgTransforms(t, SvgTransform{1.0f, 0.0f, 0.0f, 1.0f, tx, ty});
  t = MultiplySvgTransforms(t, SvgTransform{sx, 0.0f, 0.0f, sy, 0.0f, 0.0f});
  t = InvertSvgTransform(t);
}

}  // namespace

SvgParser::SvgParser(std::string_view outputUnit, float dpi)
    : picture_(std::make_unique<SvgPicture>()), dpi_(dpi), outputUnit_(outputUnit) {
  points_.reserve(16);
}

void SvgParser::Push() {
  if (top_ + 1 < kSvgAttributeStackDepth) {
    stack_[top_ + 1] = stack_[top_];
    ++top_;
  }
}

void SvgParser::Pop() {
  if (top_ > 0) --top_;
}

float SvgParser::ToPixels(SvgLength length, float origin, float reference) const {
  return SvgLengthToPixels(length, origin, reference, dpi_, stack_[top_].fontSize);
}

float SvgParser::ViewportDiagonal() const {
  return std::sqrt(viewWidth_ * viewWidth_ + viewHeight_ * viewHeight_) / std::sqrt(2.0f);
}

float SvgParser::LengthX(std::string_view text) const {
  return ToPixels(LeadingSvgLength(text), viewMinX_, viewWidth_);
}

float SvgParser::LengthY(std::string_view text) const {
  return ToPixels(LeadingSvgLength(text), viewMinY_, viewHeight_);
}

float SvgParser::LengthWidth(std::string_view text) const {
  return ToPixels(LeadingSvgLength(text), 0.0f, viewWidth_);
}

float SvgParser::LengthHeight(std::string_view text) const {
  return ToPixels(LeadingSvgLength(text), 0.0f, viewHeight_);
}

float SvgParser::LengthDiagonal(std::string_view text) const {
  return ToPixels(LeadingSvgLength(text), 0.0f, ViewportDiagonal());
}

void SvgParser::ApplyPresentationAttributes(const std::vector<SvgAttribute>& attributes) {
  for (const SvgAttribute& attribute : attributes) {
    ApplyPresentationAttribute(attribute.name, attribute.value);
  }
}

void SvgParser::StartElement(std::string_view name, const std::vector<SvgAttribute>& attributes) {
  if (name == "linearGradient") {
    AddGradientDefinition(kSvgPaintLinear, attributes);
  } else if (name == "radialGradient") {
    AddGradientDefinition(kSvgPaintRadial, attributes);
  } else if (name == "stop") {
    AddGradientStop(attributes);
  } else if (name == "style") {
    inStyle_ = true;
  } else if (inDefinitions_) {
    return;
  } else if (name == "g") {
    Push();
    ApplyPresentationAttributes(attributes);
  } else if (name == "path") {
    Push();
    ReadPathElement(attributes);
    Pop();
  } else if (IsShapeElement(name)) {
    Push();
    ApplyPresentationAttributes(attributes);
    ReadBasicShape(name, attributes);
    AddShape();
    Pop();
  } else if (name == "defs") {
    inDefinitions_ = true;
  } else if (name == "svg") {
    ReadViewport(attributes);
  }
}

void SvgParser::EndElement(std::string_view name) {
  if (name == "g") {
    if (!inDefinitions_) Pop();
  } else if (name == "defs") {
    inDefinitions_ = false;
  } else if (name == "style") {
    inStyle_ = false;
  }
}

void SvgParser::Content(std::string_view text) {
  if (inStyle_) ReadCssRules(text);
}

void SvgParser::ReadPathElement(const std::vector<SvgAttribute>& attributes) {
  std::string_view data;
  bool hasData = false;
  for (const SvgAttribute& attribute : attributes) {
    if (attribute.name == "d") {
      data = attribute.value;
      hasData = true;
    } else {
      ApplyPresentationAttribute(attribute.name, attribute.value);
    }
  }
  if (!hasData) return;
  ReadPathData(data);
  AddShape();
}

void SvgParser::ReadViewport(const std::vector<SvgAttribute>& attributes) {
  for (const SvgAttribute& attribute : attributes) {
    const std::string_view name = attribute.name;
    const std::string_view value = attribute.value;
    if (ApplyPresentationAttribute(name, value)) continue;
    if (name == "width") {
      picture_->width = ToPixels(LeadingSvgLength(value), 0.0f, 0.0f);
    } else if (name == "height") {
      picture_->height = ToPixels(LeadingSvgLength(value), 0.0f, 0.0f);
    } else if (name == "viewBox") {
      float* const targets[4] = {&viewMinX_, &viewMinY_, &viewWidth_, &viewHeight_};
      std::size_t at = 0;
      for (float* target : targets) {
        while (at < value.size() && (value[at] == ' ' || value[at] == '\t' || value[at] == '\n' ||
                                     value[at] == '\r' || value[at] == '\v' ||
                                     value[at] == '\f' || value[at] == ',' || value[at] == '%')) {
          ++at;
        }
        if (at >= value.size()) break;
        double number = 0.0;
        at += ReadSvgNumber(value.substr(at), number);
        *target = static_cast<float>(number);
      }
    } else if (name == "preserveAspectRatio") {
      if (value.find("none") != std::string_view::npos) {
        aspectMode_ = 0;
        continue;
      }
      for (const AspectKeyword& keyword : kAspectKeywords) {
        if (value.find(keyword.x) != std::string_view::npos) {
          alignX_ = keyword.alignment;
          break;
        }
      }
      for (const AspectKeyword& keyword : kAspectKeywords) {
        if (value.find(keyword.y) != std::string_view::npos ||
            value.find(keyword.yAfterX) != std::string_view::npos) {
          alignY_ = keyword.alignment;
          break;
        }
      }
      aspectMode_ = value.find("slice") != std::string_view::npos ? 2 : 1;
    }
  }
}

void SvgParser::AddShape() {
  if (pendingPaths_.empty()) return;
  const SvgAttributeState& state = Top();
  SvgShape shape;
  shape.id = state.id;
  shape.fillGradientId = state.fillGradientId;
  shape.strokeGradientId = state.strokeGradientId;
  shape.transform = state.transform;
  const float scale = AverageScale(state.transform);
  shape.strokeWidth = state.strokeWidth * scale;
  shape.strokeDashOffset = state.strokeDashOffset * scale;
  shape.strokeDashCount = static_cast<std::int8_t>(state.strokeDashCount);
  for (std::int32_t i = 0; i < state.strokeDashCount; ++i) {
    shape.strokeDashArray[static_cast<std::size_t>(i)] =
        state.strokeDashArray[static_cast<std::size_t>(i)] * scale;
  }
  shape.strokeLineJoin = state.lineJoin;
  shape.strokeLineCap = state.lineCap;
  shape.miterLimit = state.miterLimit;
  shape.fillRule = state.fillRule;
  shape.opacity = state.opacity;
  shape.paintOrder = state.paintOrder;
  shape.flags = state.visible != 0 ? 1 : 0;
  shape.fill = ShapePaint(state.fillKind, state.fillColor, state.fillOpacity);
  shape.stroke = ShapePaint(state.strokeKind, state.strokeColor, state.strokeOpacity);
  // Each committed subpath went to the front of the element's list.
  shape.paths.assign(std::make_move_iterator(pendingPaths_.rbegin()),
                     std::make_move_iterator(pendingPaths_.rend()));
  pendingPaths_.clear();
  shape.bounds = shape.paths.front().bounds;
  for (const SvgPath& path : shape.paths) UniteSvgBounds(shape.bounds, path.bounds);
  picture_->shapes.push_back(std::move(shape));
}

void SvgParser::FitToViewport() {
  SvgPicture& picture = *picture_;
  SvgBounds bounds{};
  for (std::size_t i = 0; i < picture.shapes.size(); ++i) {
    if (i == 0) {
      bounds = picture.shapes[i].bounds;
    } else {
      UniteSvgBounds(bounds, picture.shapes[i].bounds);
    }
  }
  if (viewWidth_ == 0.0f) {
    if (picture.width > 0.0f) {
      viewWidth_ = picture.width;
    } else {
      viewMinX_ = bounds[0];
      viewWidth_ = bounds[2] - bounds[0];
    }
  }
  if (viewHeight_ == 0.0f) {
    if (picture.height > 0.0f) {
      viewHeight_ = picture.height;
    } else {
      viewMinY_ = bounds[1];
      viewHeight_ = bounds[3] - bounds[1];
    }
  }
  if (picture.width == 0.0f) picture.width = viewWidth_;
  if (picture.height == 0.0f) picture.height = viewHeight_;

  float tx = -viewMinX_;
  float ty = -viewMinY_;
  float sx = viewWidth_ > 0.0f ? picture.width / viewWidth_ : 0.0f;
  float sy = viewHeight_ > 0.0f ? picture.height / viewHeight_ : 0.0f;
  const float unitPixels = ToPixels({1.0f, ParseSvgUnit(outputUnit_)}, 0.0f, 1.0f);
  const float unitScale = unitPixels > 0.0f ? 1.0f / unitPixels : 1.0f;

  if (aspectMode_ != 0) {
    sx = sy = aspectMode_ == 1 ? std::min(sx, sy) : std::max(sx, sy);
    // A zero scale (nothing to fit) takes no alignment, which would divide by it.
    if (sx > 0.0f) {
      tx += ViewAlign(viewWidth_ * sx, picture.width, alignX_) / sx;
      ty += ViewAlign(viewHeight_ * sy, picture.height, alignY_) / sy;
    }
  }
  sx *= unitScale;
  sy *= unitScale;
  const float averageScale = (sx + sy) / 2.0f;

  for (SvgShape& shape : picture.shapes) {
    FitBounds(shape.bounds, tx, ty, sx, sy);
    for (SvgPath& path : shape.paths) {
      FitBounds(path.bounds, tx, ty, sx, sy);
      for (std::size_t i = 0; i + 1 < path.points.size(); i += 2) {
        FitPoint(path.points[i], path.points[i + 1], tx, ty, sx, sy);
      }
    }
    FitGradient(shape.fill, tx, ty, sx, sy);
    FitGradient(shape.stroke, tx, ty, sx, sy);
    shape.strokeWidth *= averageScale;
    shape.strokeDashOffset *= averageScale;
    for (float& dash : shape.strokeDashArray) dash *= averageScale;
  }
}

std::unique_ptr<SvgPicture> SvgParser::Finish() {
  ResolveGradients();
  FitToViewport();
  return std::move(picture_);
}

std::unique_ptr<SvgPicture> ParseSvgPicture(char* text, std::string_view outputUnit, float dpi) {
  SvgParser parser(outputUnit, dpi);
  ReadSvgMarkup(text, parser);
  return parser.Finish();
}

void DeleteSvgPicture(std::unique_ptr<SvgPicture> picture) { picture.reset(); }

}  // namespace rhv::media
