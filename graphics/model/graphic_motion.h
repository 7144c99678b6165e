#pragma once

#include <cstdint>
#include <optional>

#include "project/records/graphic_definition.h"

namespace rhv::project {

// Up to which tick a placed graphic can change. The scan looks at key times, not at whether
// the values really differ.
struct GraphicMotionExtent {
  bool bounded = true;       // false when a text node's unit program animates on its own
  std::int64_t lastTick = 0;  // never below 0

  // Raises lastTick to the latest key of the curve.
  void AddCurve(const Curve& curve);
  void AddColor(const GraphicColor& color);
  void AddPaint(const GraphicPaint& paint);
  // Every curve of the node whatever its kind, its visibility window, its unit program and the
  // end of its typewriter in this instance.
  void AddNode(const GraphicDefinition& definition, const GraphicInstance& instance,
               const GraphicNode& node);
  // The number, colour and point curves of a parameter value.
  void AddValue(const GraphicParameterValue& value);
};

GraphicMotionExtent MeasureGraphicMotion(const GraphicDefinition& definition,
                                         const GraphicInstance& instance);
// False exactly when the extent is bounded and ends before tick 1.
bool GraphicHasMotion(const GraphicDefinition& definition, const GraphicInstance& instance);
// The tick after which every frame looks the same; empty while a unit program animates.
std::optional<std::int64_t> GraphicSettleTime(const GraphicDefinition& definition,
                                              const GraphicInstance& instance);

// Whether a text node types itself on in the instance: its own flag, replaced by the last
// "text.typewriter" binding of the node whose value is a toggle.
bool GraphicTypewriterEnabled(const GraphicDefinition& definition, const GraphicInstance& instance,
                              const GraphicNode& node);
// The node's typing time at tick 0, replaced by the last "text.typewriter-duration" binding of
// the node whose value is a number; limited to 0.05 .. 60 seconds.
double GraphicTypewriterSeconds(const GraphicDefinition& definition,
                                const GraphicInstance& instance, const GraphicNode& node);

}  // namespace rhv::project
