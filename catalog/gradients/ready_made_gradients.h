#pragma once

#include <cstdint>

#include "project/records/gradient.h"

namespace rhv::project {

// Gradients the catalogues start from. Each is a default gradient (Linear, Clamp, Oklab, not
// reversed, dithered) with colour stops 1 at offset 0 and 2 at offset 100, opacity stops 3 at
// offset 0 and 4 at offset 100, midpoints 50 and Linear blends, every value a constant.
// Colours are sRGB-encoded 0..1; opacities percent.

// One stop of a gradient: every value a constant, midpoint 50, a Linear blend towards the next
// stop. The stops of the gradients below, and of any gradient built from plain values.
GradientColorStop MakeGradientColorStop(std::uint64_t id, double offset, double red, double green,
                                        double blue);
GradientOpacityStop MakeGradientOpacityStop(std::uint64_t id, double offset, double alpha);

// One colour whose opacity falls from 100 to 0 along the ramp.
Gradient MakeFadeGradient(double red, double green, double blue);
// The fade of black.
Gradient MakeBlackFadeGradient();
// One opaque colour.
Gradient MakeSolidGradient(double red, double green, double blue);
// Opaque black to white, blended in sRGB so the ramp is even in encoded values.
Gradient MakeBlackToWhiteGradient();

}  // namespace rhv::project
