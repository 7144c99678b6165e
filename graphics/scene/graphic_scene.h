#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "graphics/model/graphic_instance_values.h"
#include "project/records/graphic_definition.h"

namespace rhv::gfx {

// x' = a x + c y + e, y' = b x + d y + f.
struct GraphicAffine {
  double a = 1.0, b = 0.0, c = 0.0, d = 1.0, e = 0.0, f = 0.0;

  std::pair<double, double> Apply(double x, double y) const {
    return {a * x + c * y + e, b * x + d * y + f};
  }
  friend bool operator==(const GraphicAffine&, const GraphicAffine&) = default;
};

// `parent` after `local`: a point goes through local first.
GraphicAffine ComposeAffine(const GraphicAffine& parent, const GraphicAffine& local);
// The canvas fit after the world transform: from a node's own units to output pixels.
GraphicAffine PixelTransform(const GraphicAffine& world, const rhv::project::GraphicCanvasFit& fit);

using GraphicTransformMap = std::unordered_map<std::string, GraphicAffine>;

// A node's own transform at the time: scaled, skewed (about the skew axis), rotated clockwise
// on screen, so that its anchor lands on its position.
GraphicAffine GraphicLocalTransform(const rhv::project::GraphicTransform& transform,
                                    std::int64_t time);

// Every node's world transform: its local transform after its transform parent's (the node
// named by transformParentId, else its parent), each computed once. A missing parent or a cycle
// does not stop the work (the chain so far resolves over identity); the error, when it was
// empty, receives the first problem and callers treat that as failure.
GraphicTransformMap BuildGraphicTransforms(const std::vector<rhv::project::GraphicNode>& nodes,
                                           std::int64_t time, std::string* error);

// A path node's outline in its own units: the start point, then 16 points of each cubic, and
// the start point again when the path is closed and has two points or more.
std::vector<std::pair<double, double>> FlattenGraphicPath(const rhv::project::GraphicNode& node,
                                                          std::int64_t time);

// What each node of a placed graphic is at a time and output size, for automation.
struct GraphicNodeDescription {
  std::string id;
  std::string parentId;
  std::string transformParentId;
  std::string kind;
  std::u16string name;
  std::u16string text;
  std::string slotParameterId;
  bool visible = true;
  bool drawn = false;
  double opacity = 0.0;
  double left = 0.0, top = 0.0, right = 0.0, bottom = 0.0;
  std::array<double, 4> quadX{};
  std::array<double, 4> quadY{};
};

// One row per resolved node, in order; empty with the reason on failure.
std::vector<GraphicNodeDescription> DescribeGraphicNodes(
    const rhv::project::GraphicDefinition& definition,
    const rhv::project::GraphicInstance& instance, std::int64_t time, std::int32_t outputWidth,
    std::int32_t outputHeight, std::string* error);

}  // namespace rhv::gfx
