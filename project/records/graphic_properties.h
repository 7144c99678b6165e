#pragma once

#include <string_view>

#include "project/animation/curve.h"
#include "project/records/graphic_node.h"

namespace rhv::project {

// The 23 property names a number or choice binding writes into a node curve ("opacity",
// "position.x", "text.size", "stroke.miter-limit", ...), compared byte for byte.
bool IsNumericGraphicProperty(std::string_view property);

// The node curve a numeric property writes, whatever the node's kind (the value only shows
// where the kind uses the field); null for any other name.
Curve* FindNumericGraphicProperty(GraphicNode& node, std::string_view property);
const Curve* FindNumericGraphicProperty(const GraphicNode& node, std::string_view property);

}  // namespace rhv::project
