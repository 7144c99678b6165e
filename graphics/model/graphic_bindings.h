#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "project/records/graphic_definition.h"

namespace rhv::project {

// What one applied binding wrote, for the automation's description of a placed package.
struct GraphicBindingTrace {
  std::string parameterId;
  std::string nodeId;
  std::string property;
  // The resolved value as it was written: a numeric write as a number without keys, a colour
  // write as its clamped channels, a point write as its two constants.
  GraphicParameterValue value;
  std::string source;  // "override" or "default"
  std::string note;    // "emphasis matched" or "emphasis did not match" for emphasis bindings
};

// The concrete nodes of a placed graphic at a tick of its own clock: the definition's nodes
// with every bound value written, then per node the visibility window and, for text, the
// typewriter, the suffix, the layout box and the auto-fit of a bound text size. The definition
// and instance are checked first. `error` and `trace` may be null. On false the nodes (and the
// trace) hold whatever was written before the failure and are not to be used.
bool ResolveGraphicNodes(const GraphicDefinition& definition, const GraphicInstance& instance,
                         std::int64_t time, std::vector<GraphicNode>* nodes, std::string* error,
                         std::vector<GraphicBindingTrace>* trace);

// One binding's step of ResolveGraphicNodes: finds its target among `nodes` and its value in
// the instance or the definition, and writes it.
bool ApplyGraphicBinding(const GraphicDefinition& definition, const GraphicInstance& instance,
                         const GraphicBinding& binding, std::int64_t time,
                         std::vector<GraphicNode>& nodes, std::string* error,
                         std::vector<GraphicBindingTrace>* trace);

// Gives every content-matching group of the node's unit program the trimmed text as its match;
// an empty text also resets those groups to a neutral treatment without segments.
void SetEmphasisMatch(GraphicNode& node, std::u16string_view text);

// The layout box of a text node on a canvas of W x H at the time: places the node at the box's
// centre inside the margin and gives it the inner box (less the padding). Nothing unless the
// node's layout box is on and the canvas has a positive size.
void ApplyLayoutBox(GraphicNode& node, double canvasWidth, double canvasHeight, std::int64_t time);

// channel(time) x scale + offset, clamped to 0..1; a NaN passes through.
double EvaluateBoundChannel(const Curve& channel, std::int64_t time, double scale, double offset);

// The typewriter's typing time in seconds, limited to 0.05 .. 60 (a value that is not finite
// counts as 0.05).
double ClampTypewriterSeconds(double seconds);

}  // namespace rhv::project
