#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "catalog/gradients/gradient_ramp.h"
#include "project/animation/curve.h"
#include "project/records/effect.h"
#include "project/records/gradient.h"

namespace rhv::project {

// The gradient at one tick, in the plain numbers the ramp evaluation and the renderers take.
// Stops keep their vector order and every value is passed on as it is: the ramp orders the stops
// by offset itself, and clamping is the business of whoever shows the value.
crl::color::GradientRamp SampleGradient(const Gradient& gradient, std::int64_t tick);

// The colour of a gradient-valued parameter at the tick, at a position along its ramp used as
// given (no repeat mode): red, green and blue sRGB-encoded, not limited, and alpha 0..1. Effects
// that take one colour from such a parameter (a fill, a bar colour) read it at position 0.5.
std::array<double, 4> GradientParamColorAt(const EffectParam& param, std::int64_t tick,
                                           double position);

// Linear searches by id in one list only; null for id 0 and for an id the list does not hold
// (an opacity stop is never found among the colour stops, nor the other way round).
GradientColorStop* FindGradientColorStop(Gradient& gradient, std::uint64_t id);
const GradientColorStop* FindGradientColorStop(const Gradient& gradient, std::uint64_t id);
GradientOpacityStop* FindGradientOpacityStop(Gradient& gradient, std::uint64_t id);
const GradientOpacityStop* FindGradientOpacityStop(const Gradient& gradient, std::uint64_t id);

// The curve a parameter path names, or null: "Angle", "Center X", "Center Y", "Scale",
// "Aspect"; "Color Stop <id>/" with "Offset", "Red", "Green", "Blue" or "Midpoint"; "Opacity Stop
// <id>/" with "Offset", "Opacity" (the alpha curve) or "Midpoint". Stops are addressed by id, so
// a path keeps naming the same stop however the stops move along the ramp. A stop path never
// falls back to a geometry name; a trailing "/" alone is ignored ("Angle/" is the angle).
Curve* FindGradientCurve(Gradient& gradient, std::u16string_view path);
const Curve* FindGradientCurve(const Gradient& gradient, std::u16string_view path);

// Indices into one stop list, ordered by the stops' offsets at the tick; stops at equal offsets
// keep their vector order. An offset that is not a number sorts after every number.
std::vector<std::size_t> GradientColorStopOrder(const Gradient& gradient, std::int64_t tick);
std::vector<std::size_t> GradientOpacityStopOrder(const Gradient& gradient, std::int64_t tick);

// The id for a new stop of either list: one above the largest id in use, 1 without stops. Ids of
// removed stops are not remembered, so removing the stop with the largest id hands that id out
// again. When the largest id in use is the largest 64-bit value, the smallest unused id instead.
std::uint64_t NextGradientStopId(const Gradient& gradient);

// Every stop id: the colour stops' in vector order, then the opacity stops' in vector order.
std::vector<std::uint64_t> GradientStopIds(const Gradient& gradient);

// One animatable value of a gradient as the Inspector and the automation catalogue present it.
struct GradientParamDescriptor {
  std::u16string path;   // accepted by FindGradientCurve
  std::u16string label;  // numbers stops by their place along the ramp, not by id
  double minimum = 0.0;
  double maximum = 0.0;
  double defaultValue = 0.0;  // what a reset restores
  double step = 0.0;          // the increment of the Inspector's numeric field
  bool percent = false;       // shown with "%"
  bool angle = false;         // shown with "deg"
};

// The five geometry values, then every colour stop's five values in colour-stop order at the
// tick, then every opacity stop's three values in opacity-stop order.
std::vector<GradientParamDescriptor> GradientParamDescriptors(const Gradient& gradient,
                                                              std::int64_t tick);

}  // namespace rhv::project
