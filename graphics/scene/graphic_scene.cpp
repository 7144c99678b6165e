#include "graphics/scene/graphic_scene.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <unordered_set>

#include "graphics/model/graphic_bindings.h"

namespace rhv::gfx {
namespace {

using rhv::project::GraphicNode;
using rhv::project::GraphicNodeKind;

constexpr double kDegrees = std::numbers::pi / 180.0;

GraphicAffine Rotation(double radians) {
  const double c = std::cos(radians), s = std::sin(radians);
  return {c, s, -s, c, 0.0, 0.0};
}

void SetSceneError(std::string* error, const char* text) {
  if (error != nullptr && error->empty()) *error = text;
}

const std::string& TransformParentOf(const GraphicNode& node) {
  return node.transformParentId.empty() ? node.parentId : node.transformParentId;
}

// The four corners of a box of half sizes w and h, clockwise from the top left.
std::vector<std::pair<double, double>> BoxCorners(double w, double h) {
  return {{-w, -h}, {w, -h}, {w, h}, {-w, h}};
}

std::string_view KindWord(GraphicNodeKind kind) {
  switch (kind) {
    case GraphicNodeKind::Text:
      return "text";
    case GraphicNodeKind::Rectangle:
      return "rectangle";
    case GraphicNodeKind::Ellipse:
      return "ellipse";
    case GraphicNodeKind::Path:
      return "path";
    case GraphicNodeKind::Video:
      return "video";
    default:
      return "group";
  }
}

void QuadOfBounds(GraphicNodeDescription& row) {
  row.quadX = {row.left, row.right, row.right, row.left};
  row.quadY = {row.top, row.top, row.bottom, row.bottom};
}

struct DescribedGroup {
  double opacity = 1.0;
  bool visible = true;
};

}  // namespace

GraphicAffine ComposeAffine(const GraphicAffine& p, const GraphicAffine& l) {
  return {p.a * l.a + p.c * l.b, p.b * l.a + p.d * l.b, p.a * l.c + p.c * l.d,
          p.b * l.c + p.d * l.d, p.a * l.e + p.c * l.f + p.e, p.b * l.e + p.d * l.f + p.f};
}

GraphicAffine PixelTransform(const GraphicAffine& w, const rhv::project::GraphicCanvasFit& fit) {
  return {fit.scaleX * w.a, fit.scaleY * w.b, fit.scaleX * w.c, fit.scaleY * w.d,
          fit.scaleX * w.e + fit.offsetX, fit.scaleY * w.f + fit.offsetY};
}

GraphicAffine GraphicLocalTransform(const rhv::project::GraphicTransform& t, std::int64_t time) {
  const GraphicAffine scale{t.scaleX.ValueAt(time) / 100.0, 0.0, 0.0, t.scaleY.ValueAt(time) / 100.0,
                            0.0, 0.0};
  const double tanX = std::tan(t.skewX.ValueAt(time) * kDegrees);
  const double tanY = std::tan(t.skewY.ValueAt(time) * kDegrees);
  GraphicAffine skew{1.0, tanY, tanX, 1.0, 0.0, 0.0};
  const double axis = t.skewAxis.ValueAt(time);
  // A NaN tangent counts as a skew.
  if (axis != 0.0 && (tanX != 0.0 || tanY != 0.0)) {
    skew = ComposeAffine(ComposeAffine(Rotation(axis * kDegrees), skew), Rotation(-axis * kDegrees));
  }
  GraphicAffine linear =
      ComposeAffine(ComposeAffine(Rotation(t.rotation.ValueAt(time) * kDegrees), skew), scale);
  const auto [ax, ay] = linear.Apply(-t.anchorX.ValueAt(time), -t.anchorY.ValueAt(time));
  linear.e = ax + t.positionX.ValueAt(time);
  linear.f = ay + t.positionY.ValueAt(time);
  return linear;
}

GraphicTransformMap BuildGraphicTransforms(const std::vector<GraphicNode>& nodes,
                                           std::int64_t time, std::string* error) {
  std::unordered_map<std::string_view, const GraphicNode*> byId;
  for (const GraphicNode& node : nodes)
    byId.emplace(node.id, &node);
  GraphicTransformMap world;
  std::unordered_set<const GraphicNode*> visited;
  std::vector<const GraphicNode*> chain;
  for (const GraphicNode& start : nodes) {
    if (world.count(start.id) != 0) continue;
    visited.clear();
    chain.clear();
    const GraphicNode* at = &start;
    while (at != nullptr && world.count(at->id) == 0) {
      if (!visited.insert(at).second || chain.size() >= nodes.size()) {
        SetSceneError(error, "A Graphic transform hierarchy contains a cycle.");
        break;
      }
      chain.push_back(at);
      const std::string& parent = TransformParentOf(*at);
      if (parent.empty()) break;
      auto found = byId.find(parent);
      if (found == byId.end()) {
        SetSceneError(error, "A Graphic transform parent is missing.");
        break;
      }
      at = found->second;
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      const GraphicNode& node = **it;
      if (world.count(node.id) != 0) continue;
      GraphicAffine parent;
      auto found = world.find(TransformParentOf(node));
      if (found != world.end()) parent = found->second;
      world.emplace(node.id, ComposeAffine(parent, GraphicLocalTransform(node.transform, time)));
    }
  }
  return world;
}

std::vector<std::pair<double, double>> FlattenGraphicPath(const GraphicNode& node,
                                                          std::int64_t time) {
  std::vector<std::pair<double, double>> points;
  std::pair<double, double> p0{node.startX.ValueAt(time), node.startY.ValueAt(time)};
  points.push_back(p0);
  for (const rhv::project::GraphicPathSegment& s : node.segments) {
    const std::pair<double, double> p1{s.control1X.ValueAt(time), s.control1Y.ValueAt(time)};
    const std::pair<double, double> p2{s.control2X.ValueAt(time), s.control2Y.ValueAt(time)};
    const std::pair<double, double> p3{s.endX.ValueAt(time), s.endY.ValueAt(time)};
    for (int i = 1; i <= 16; ++i) {
      const double t = i / 16.0, u = 1.0 - t;
      const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
      points.emplace_back(w0 * p0.first + w1 * p1.first + w2 * p2.first + w3 * p3.first,
                          w0 * p0.second + w1 * p1.second + w2 * p2.second + w3 * p3.second);
    }
    points.back() = p3;
    p0 = p3;
  }
  if (node.closed && points.size() >= 2) points.push_back(points.front());
  return points;
}

std::vector<GraphicNodeDescription> DescribeGraphicNodes(
    const rhv::project::GraphicDefinition& definition,
    const rhv::project::GraphicInstance& instance, std::int64_t time, std::int32_t outputWidth,
    std::int32_t outputHeight, std::string* error) {
  std::vector<GraphicNode> nodes;
  if (!rhv::project::ResolveGraphicNodes(definition, instance, time, &nodes, error, nullptr)) {
    return {};
  }
  if (outputWidth < 1 || outputHeight < 1) {
    if (error != nullptr) *error = "The output size must be positive.";
    return {};
  }
  const rhv::project::GraphicCanvasFit fit =
      rhv::project::ComputeGraphicCanvasFit(definition, outputWidth, outputHeight);
  std::string problem;
  const GraphicTransformMap world = BuildGraphicTransforms(nodes, time, &problem);
  if (!problem.empty()) {
    if (error != nullptr) *error = problem;
    return {};
  }
  std::vector<GraphicNodeDescription> rows;
  std::unordered_map<std::string_view, DescribedGroup> groups;
  std::unordered_map<std::string_view, std::size_t> groupRows;
  for (const GraphicNode& node : nodes) {
    GraphicNodeDescription row;
    row.id = node.id;
    row.parentId = node.parentId;
    row.transformParentId = node.transformParentId;
    row.kind = std::string(KindWord(node.kind));
    row.name = node.name;
    if (node.kind == GraphicNodeKind::Text) row.text = node.text;
    if (node.kind == GraphicNodeKind::Video) row.slotParameterId = node.parameterId;
    row.visible = node.visible;
    DescribedGroup parent;
    if (auto found = groups.find(node.parentId); found != groups.end()) parent = found->second;
    row.opacity = std::clamp(node.opacity.ValueAt(time) / 100.0, 0.0, 1.0) * parent.opacity;
    row.drawn = parent.visible && node.visible && row.opacity > 0.0;
    if (node.kind == GraphicNodeKind::Group) {
      groups[node.id] = {row.opacity, parent.visible && node.visible};
      groupRows[node.id] = rows.size();
      rows.push_back(std::move(row));
      continue;
    }
    std::vector<std::pair<double, double>> outline;
    if (node.kind == GraphicNodeKind::Path) {
      outline = FlattenGraphicPath(node, time);
    } else if (node.kind == GraphicNodeKind::Text) {
      const double boxHeight = node.boxHeight.ValueAt(time);
      const double h = boxHeight > 0.0 ? boxHeight
                                       : node.size.ValueAt(time) *
                                             std::max(node.lineHeight.ValueAt(time), 1.0);
      outline = BoxCorners(std::max(node.boxWidth.ValueAt(time) / 2.0, 0.0), std::max(h / 2.0, 0.0));
    } else {
      outline = BoxCorners(std::max(node.width.ValueAt(time) / 2.0, 0.0),
                           std::max(node.height.ValueAt(time) / 2.0, 0.0));
    }
    GraphicAffine transform;
    if (auto found = world.find(node.id); found != world.end()) transform = found->second;
    const GraphicAffine pixel = PixelTransform(transform, fit);
    row.left = row.top = std::numeric_limits<double>::infinity();
    row.right = row.bottom = -std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < outline.size(); ++i) {
      const auto [x, y] = pixel.Apply(outline[i].first, outline[i].second);
      row.left = std::min(row.left, x);
      row.right = std::max(row.right, x);
      row.top = std::min(row.top, y);
      row.bottom = std::max(row.bottom, y);
      if (node.kind != GraphicNodeKind::Path && i < 4) {
        row.quadX[i] = x;
        row.quadY[i] = y;
      }
    }
    if (node.kind == GraphicNodeKind::Path) QuadOfBounds(row);
    // Groups grow to hold what they contain, up every level of the chain.
    std::string_view up = node.parentId;
    while (!up.empty()) {
      auto found = groupRows.find(up);
      if (found == groupRows.end()) break;
      GraphicNodeDescription& group = rows[found->second];
      if (group.right <= group.left && group.top >= group.bottom) {
        group.left = row.left;
        group.top = row.top;
        group.right = row.right;
        group.bottom = row.bottom;
      } else {
        group.left = std::min(group.left, row.left);
        group.top = std::min(group.top, row.top);
        group.right = std::max(group.right, row.right);
        group.bottom = std::max(group.bottom, row.bottom);
      }
      QuadOfBounds(group);
      up = group.parentId;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace rhv::gfx
