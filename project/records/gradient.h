#pragma once

// The gradient as documents hold it, in effect parameters and graphic paints. Evaluating a ramp,
// the editing model, names, ready-made gradients and presets are in catalog/gradients.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "project/animation/curve.h"
#include "project/records/gradient_stop_interpolation.h"

namespace rhv::project {

enum class GradientShape : std::int32_t {
  Linear = 0,
  Radial = 1,
  Angular = 2,
  Reflected = 3,
  Diamond = 4,
};

// What the gradient shows beyond its first and last stop.
enum class GradientRepeat : std::int32_t { Clamp = 0, Repeat = 1, Mirror = 2 };

// The space in which neighbouring stops are blended.
enum class GradientColorSpace : std::int32_t { Srgb = 0, Linear = 1, Oklab = 2 };

// Per list, so a file cannot make a gradient allocate more.
inline constexpr std::size_t kMaxGradientStops = 16;

struct GradientColorStop {
  std::uint64_t id = 0;  // never 0; unique among all stops of the gradient
  Curve offset;
  Curve red;
  Curve green;
  Curve blue;
  Curve midpoint;
  crl::color::GradientStopInterpolation interpolation =
      crl::color::GradientStopInterpolation::Linear;
};

struct GradientOpacityStop {
  std::uint64_t id = 0;  // never 0; unique among all stops of the gradient
  Curve offset;
  Curve alpha;
  Curve midpoint;
  crl::color::GradientStopInterpolation interpolation =
      crl::color::GradientStopInterpolation::Linear;
};

// A gradient value of an effect parameter.
struct Gradient {
  GradientShape shape = GradientShape::Linear;
  GradientRepeat repeat = GradientRepeat::Clamp;
  GradientColorSpace space = GradientColorSpace::Oklab;
  bool reverse = false;
  bool dither = true;
  Curve angle{0.0};
  Curve centerX{50.0};
  Curve centerY{50.0};
  Curve scale{100.0};
  Curve aspect{100.0};
  std::vector<GradientColorStop> colorStops;
  std::vector<GradientOpacityStop> opacityStops;

  // Colour stop ids in list order, then opacity stop ids in list order: the one list in which
  // stop ids must be unique.
  std::vector<std::uint64_t> StopIds() const;
};

}  // namespace rhv::project
