#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace crl::platform {

// Named easing curves. Stored as numbers and as file names; any other number behaves as
// Smooth everywhere (curve, slope and names).
enum class Easing : std::int32_t {
  Linear = 0,
  Smooth = 1,
  EaseOut = 2,
  EaseIn = 3,
  Anticipate = 4,
  Overshoot = 5,
};

// The eased value at a progress clamped to [0, 1] (NaN counts as 0). Anticipate dips below 0
// and Overshoot rises above 1 on the way.
double ApplyEasing(double progress, Easing easing);

// d(eased value)/d(progress); 0 at and outside both ends, for every curve.
double EasingSlope(double progress, Easing easing);

// Reads a file name such as "ease-out" (letter case counts; "-" and "_" are interchangeable).
// An absent or unknown name gives Smooth; found tells whether a name matched.
Easing ParseEasing(std::optional<std::string_view> text, bool* found = nullptr);

// "linear", "smooth", "ease-out", ... as written to files.
std::string_view EasingName(Easing easing);
// "Linear", "Smooth", "Ease Out", ... for the interface, before translation.
std::u16string_view EasingDisplayName(Easing easing);

// A timing curve from (0, 0) to (1, 1) through the inner control points (x1, y1) and
// (x2, y2). x1 and x2 are used clamped to [0, 1] so that time never runs backwards; y1 and y2
// are used as given, so the value may leave [0, 1].
struct CubicBezierEasing {
  float x1 = 0.0f;
  float y1 = 0.0f;
  float x2 = 0.0f;
  float y2 = 0.0f;

  // The curve's value at the point whose x is the progress; exactly 0 and 1 at the ends.
  double Evaluate(double progress) const;
  // dy/dx there; +-1e6 where the curve's x stands still, 0 at and outside the ends.
  double Slope(double progress) const;
};

// The parameter s in [0, 1] at which ((ax * s + bx) * s + cx) * s equals x, to within 1e-7
// where the polynomial reaches x: Newton's method, then bisection if that does not settle.
double SolveCubicBezierX(double ax, double bx, double cx, double x);

// A damped spring. response: the period of the undamped oscillation in seconds, used clamped
// to [0.02, 10]. dampingRatio: used clamped to [0.1, 5]; below 1 it oscillates, 1 (within
// 1e-4) is critically damped, above 1 it creeps.
struct Spring {
  float response = 0.0f;
  float dampingRatio = 0.0f;
};

// Position and velocity (value units per second) of a spring released at `from` with
// `velocity` towards `to`, `time` seconds later. At time 0 and before they are `from` and
// `velocity` exactly.
double SpringValue(const Spring& spring, double time, double from, double to, double velocity);
double SpringVelocity(const Spring& spring, double time, double from, double to, double velocity);

// Seconds after which the motion stays within `tolerance` of `to` (1e-6 when the tolerance
// is not positive), from an envelope of the motion; at most 10.
double SpringSettleTime(const Spring& spring, double from, double to, double velocity,
                        double tolerance);

}  // namespace crl::platform
