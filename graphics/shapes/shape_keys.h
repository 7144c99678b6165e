#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/scene/graphic_scene.h"
#include "graphics/shapes/shape_key.h"
#include "project/records/graphic_node.h"

namespace rhv::gfx {

// An integer rectangle of the output.
struct GraphicPixelRect {
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const GraphicPixelRect&, const GraphicPixelRect&) = default;
};

// A raster that holds the shape scaled but neither rotated nor moved, for the compositor to turn
// and place.
struct GraphicShapePlacement {
  double scaleX = 1.0, scaleY = 1.0;  // output pixels per shape unit along the node's axes
  double translateX = 0.0, translateY = 0.0;  // of the raster transform
  std::int32_t rasterWidth = 0, rasterHeight = 0;
  float centerX = 0.0f, centerY = 0.0f;  // where the middle of the outline lands in the output
  float rotation = 0.0f;                 // degrees
  float layerScaleX = 1.0f, layerScaleY = 1.0f;
  float pivotX = 0.0f, pivotY = 0.0f;  // the same middle in raster pixels
};

struct GraphicVideoPlacement {
  double centerX = 0.0, centerY = 0.0, width = 0.0, height = 0.0, rotation = 0.0, axisScale = 0.0;
};

inline constexpr std::int64_t kMostDashWork = 65536;

// The output rectangle a shape node can touch through the pixel transform, strokes and filters
// included; empty when the node has no outline or lies outside the output.
GraphicPixelRect GraphicShapeBounds(const rhv::project::GraphicNode& node, std::int64_t time,
                                    const GraphicAffine& pixel, std::int32_t outputWidth,
                                    std::int32_t outputHeight);
// False for boxes without size, skewed or mirrored transforms and unusable outlines.
bool PlaceGraphicShape(const rhv::project::GraphicNode& node, std::int64_t time,
                       const GraphicAffine& pixel, std::int32_t outputWidth,
                       std::int32_t outputHeight, GraphicShapePlacement& placement);
bool PlaceGraphicVideo(const rhv::project::GraphicNode& node, std::int64_t time,
                       const GraphicAffine& pixel, GraphicVideoPlacement& placement);

// The key of a shape node through the raster transform, at the raster's place and size.
GraphicShapeKey MakeGraphicShapeKey(const rhv::project::GraphicNode& node, std::int64_t time,
                                    const GraphicAffine& rasterTransform, std::int32_t rasterX,
                                    std::int32_t rasterY, std::int32_t rasterWidth,
                                    std::int32_t rasterHeight);
ShapePaint EvaluateShapePaint(const rhv::project::GraphicPaint& paint, std::int64_t time);
// Fills the key's dashed, dash failed and dash pieces from the stroke's pattern.
void BuildShapeDashes(GraphicShapeKey& key, const rhv::project::GraphicStroke& stroke,
                      std::int64_t time);
// The memory the key holds, for the caches' byte budgets.
std::uint64_t ShapeKeyCost(const GraphicShapeKey& key);

// The point at a length along a polyline (clamped to the segment that holds it) and that
// segment's unit direction.
std::pair<ShapePoint, ShapePoint> PointAtLength(const std::vector<ShapePoint>& points,
                                                const std::vector<double>& cumulative,
                                                double length);

}  // namespace rhv::gfx
