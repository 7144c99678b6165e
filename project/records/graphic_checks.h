#pragma once

#include "project/animation/curve.h"
#include "project/records/curve_checks.h"
#include "project/records/graphic_definition.h"

namespace rhv::project {

// The rules a graphic definition's checks share, usable on their own. Each answers only yes or
// no; the definition and instance checks give the sentences.

// A finite constant, finite key values and handles, key times strictly increasing.
inline bool IsValidCurve(const Curve& curve) {
  return IsWellFormedCurve(curve);
}
// A valid curve whose every possible value lies in [minimum, maximum]: its keys' values when
// it has keys (the constant is then not looked at), else its constant.
bool CurveWithinRange(const Curve& curve, double minimum, double maximum);
bool IsValidGraphicColor(const GraphicColor& color);
// Valid curves and colours; a gradient needs two colour stops at least.
bool IsValidGraphicPaint(const GraphicPaint& paint);
// Every curve, colour and paint of the node, whatever its kind; a miter limit never below 1.
bool IsValidGraphicNodeProperties(const GraphicNode& node);
// Looks at every member whatever the value's kind: source bounds unset or not negative and in
// order, both unset without media, valid curves and colour, a sound id from the id alphabet.
bool IsValidGraphicParameterValue(const GraphicParameterValue& value);
// Finite, non-negative treatments and motions, spans and segments in order.
bool IsValidTitleUnitProgram(const TitleUnitProgram& program);

// Not empty, and only ASCII letters, digits, '-', '.' and '_'.
bool IsGraphicId(std::string_view id);

}  // namespace rhv::project
