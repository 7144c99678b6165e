#pragma once

#include <map>
#include <string>

#include "platform/colors/color.h"
#include "platform/json/json.h"
#include "project/animation/curve.h"

namespace rhv::project {

// The project file's forms of the values nearly every record holds. The readers fill their
// output only when the whole value is valid; on failure the output is left as it was and the
// message (when given) receives one sentence.

// {"constant", "keys": [{"time", "value", "interpolation", "outHandleX", "outHandleY",
// "inHandleX", "inHandleY"}]}, keys in time order.
crl::platform::Json WriteCurve(const Curve& curve);
// Keys may come in any order and repeat a time: the later element at a time replaces the
// earlier one whole. Any 64-bit key time is accepted; values and handles must be finite.
bool ReadCurve(const crl::platform::Json& value, Curve* out, std::string* message = nullptr);

// One member per entry, the name as its key.
crl::platform::Json WriteCurveMap(const std::map<std::u16string, Curve>& curves);

// {"r", "g", "b", "a"}, the floats widened to doubles.
crl::platform::Json WriteColor(const crl::Color& color);
// Absent components read as 0 (alpha as 1); each is clamped to 0..1.
bool ReadColor(const crl::platform::Json& value, crl::Color* out, std::string* message = nullptr);

}  // namespace rhv::project
