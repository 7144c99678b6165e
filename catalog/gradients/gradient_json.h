#pragma once

#include <string>

#include "platform/json/json.h"
#include "project/records/gradient.h"

namespace rhv::project {

// The form the project file stores a gradient in, every member always: "shape", "repeat",
// "space" (lower-case names; a value outside a table is written as a default gradient's),
// "reverse", "dither", the five geometry curves and both stop lists, each stop with its "id",
// curves and "interpolation".
crl::platform::Json WriteGradient(const Gradient& gradient);

// Reads a gradient in the form the project file stores it: "shape", "repeat", "space" (lower
// case names; an unknown or absent name keeps the default), "reverse", "dither", the geometry
// curves "angle", "centerX", "centerY", "scale", "aspect" (all required), and the arrays
// "colorStops" and "opacityStops" of stops with a nonzero "id", their curves and an
// "interpolation" name. Ids must be unique across both lists, and each list holds at most
// kMaxGradientStops stops.
//
// On success `*out` is replaced whole and the answer is true. On failure `*out` is left as it
// was, `message` (when given) receives one complete sentence, and the answer is false; a null
// `out` fails like a value that is not an object.
bool ReadGradient(const crl::platform::Json& value, Gradient* out, std::string* message = nullptr);

}  // namespace rhv::project
