#pragma once

// The state of one SVG parse, shared by the files that read markup, attributes, geometry and
// gradients. Nothing here outlives the parse but the picture.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/svg/svg_numbers.h"
#include "graphics/svg/svg_picture.h"
#include "graphics/svg/svg_transform.h"

namespace rhv::media {

struct SvgAttributeState {
  std::string id;
  SvgTransform transform;
  std::uint32_t fillColor = 0;
  std::uint32_t strokeColor = 0;
  float opacity = 1.0f;
  float fillOpacity = 1.0f;
  float strokeOpacity = 1.0f;
  std::string fillGradientId;
  std::string strokeGradientId;
  float strokeWidth = 1.0f;
  float strokeDashOffset = 0.0f;
  std::array<float, kSvgMaxDashes> strokeDashArray{};
  std::int32_t strokeDashCount = 0;
  std::uint8_t lineJoin = 0;
  std::uint8_t lineCap = 0;
  float miterLimit = 4.0f;
  std::uint8_t fillRule = 0;
  float fontSize = 0.0f;
  std::uint32_t stopColor = 0;
  float stopOpacity = 1.0f;
  float stopOffset = 0.0f;
  std::uint8_t fillKind = 1;    // 0 none, 1 colour, 2 gradient
  std::uint8_t strokeKind = 0;  // 0 none, 1 colour, 2 gradient
  std::uint8_t visible = 1;
  std::uint8_t paintOrder = 24;
};

struct SvgGradientDefinition {
  std::string id;
  std::string referenceId;
  std::int8_t type = kSvgPaintLinear;
  SvgLength x1{0.0f, kSvgUnitPercent};
  SvgLength y1{0.0f, kSvgUnitPercent};
  SvgLength x2{100.0f, kSvgUnitPercent};
  SvgLength y2{0.0f, kSvgUnitPercent};
  SvgLength cx{50.0f, kSvgUnitPercent};
  SvgLength cy{50.0f, kSvgUnitPercent};
  SvgLength r{50.0f, kSvgUnitPercent};
  SvgLength fx{0.0f, kSvgUnitUser};
  SvgLength fy{0.0f, kSvgUnitUser};
  std::uint8_t spread = 0;
  bool boundingBoxUnits = true;
  SvgTransform gradientTransform;
  std::vector<SvgGradientStop> stops;
};

struct SvgCssRule {
  std::string className;
  std::string declarations;
};

struct SvgAttribute {
  std::string_view name;
  std::string_view value;
};

inline constexpr std::size_t kSvgAttributeStackDepth = 128;

class SvgParser {
 public:
  SvgParser(std::string_view outputUnit, float dpi);

  // Markup events.
  void StartElement(std::string_view name, const std::vector<SvgAttribute>& attributes);
  void EndElement(std::string_view name);
  void Content(std::string_view text);

  // Resolves gradients, fits the picture to the viewport and hands it over.
  std::unique_ptr<SvgPicture> Finish();

  // Presentation attributes (svg_attributes.cpp). False for a name that is not one.
  bool ApplyPresentationAttribute(std::string_view name, std::string_view value,
                                  bool fromCssRule = false);
  void ApplyStyleDeclarations(std::string_view text, bool fromCssRule);
  void ApplyClassRules(std::string_view classes);
  void ReadCssRules(std::string_view text);
  void ReadDashList(std::string_view value);

  // The subpath under construction (svg_path_builder.cpp).
  void MoveTo(float x, float y);
  void LineTo(float x, float y);
  void CubicTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
  void CommitPath(bool closed);
  void ResetPath() { points_.clear(); }
  bool HasPathPoints() const { return !points_.empty(); }
  float FirstPathX() const { return points_[0]; }
  float FirstPathY() const { return points_[1]; }

  // Element readers (svg_path_data.cpp, svg_basic_shapes.cpp, svg_gradients.cpp).
  void ReadPathData(std::string_view data);
  void ReadBasicShape(std::string_view element, const std::vector<SvgAttribute>& attributes);
  void AddGradientDefinition(std::int8_t type, const std::vector<SvgAttribute>& attributes);
  void AddGradientStop(const std::vector<SvgAttribute>& attributes);
  void ResolveGradients();

  SvgAttributeState& Top() { return stack_[top_]; }
  void Push();
  void Pop();

  // Lengths against the viewport read so far.
  float ToPixels(SvgLength length, float origin, float reference) const;
  float LengthX(std::string_view text) const;
  float LengthY(std::string_view text) const;
  float LengthWidth(std::string_view text) const;
  float LengthHeight(std::string_view text) const;
  float LengthDiagonal(std::string_view text) const;
  float ViewportDiagonal() const;

 private:
  void ApplyPresentationAttributes(const std::vector<SvgAttribute>& attributes);
  void ReadPathElement(const std::vector<SvgAttribute>& attributes);
  void ReadViewport(const std::vector<SvgAttribute>& attributes);
  void AddShape();
  void FitToViewport();
  std::unique_ptr<SvgGradient> MakeGradient(const std::string& id, const SvgBounds& localBounds,
                                            const SvgTransform& shapeTransform,
                                            std::int8_t& type) const;

  std::array<SvgAttributeState, kSvgAttributeStackDepth> stack_{};
  std::size_t top_ = 0;
  std::vector<float> points_;
  std::vector<SvgPath> pendingPaths_;
  std::unique_ptr<SvgPicture> picture_;
  std::vector<SvgCssRule> rules_;                      // newest last
  std::vector<SvgGradientDefinition> gradients_;       // newest last
  float viewMinX_ = 0.0f;
  float viewMinY_ = 0.0f;
  float viewWidth_ = 0.0f;
  float viewHeight_ = 0.0f;
  std::uint8_t alignX_ = 0;  // 0 min, 1 mid, 2 max
  std::uint8_t alignY_ = 0;
  std::uint8_t aspectMode_ = 0;  // 0 none, 1 meet, 2 slice
  float dpi_ = 96.0f;
  std::string outputUnit_;
  bool inDefinitions_ = false;
  bool inStyle_ = false;
};

// Tight bounds of one cubic segment given by eight coordinates.
SvgBounds SvgCubicBounds(const float* curve);
void UniteSvgBounds(SvgBounds& into, const SvgBounds& other);

}  // namespace rhv::media
