#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "project/records/gradient_stop_interpolation.h"

namespace crl::color {

// Values outside the named ones may arrive from documents; every operation below says what it
// does with them.
enum class GradientShape : int32_t {
  Linear = 0,
  Radial = 1,
  Angular = 2,
  Reflected = 3,
  Diamond = 4
};
enum class GradientRepeat : int32_t { Clamp = 0, Repeat = 1, Mirror = 2 };
enum class GradientSpace : int32_t { Srgb = 0, Linear = 1, Oklab = 2 };

// A colour in the three channels of a gradient space (red, green, blue; or L, a, b).
using GradientSpaceColor = std::array<double, 3>;

// A gradient sampled at one time into plain numbers. The renderers own what shape, angle,
// centre, scale, aspect and dither mean for pixels; evaluation here uses only the stops, the
// space, the repeat mode and the reverse flag. Stops stay in the order they were given;
// evaluation orders them by offset itself.
struct GradientRamp {
  struct ColorStop {
    double offset = 0;  // percent along the ramp
    double red = 0;     // sRGB-encoded, nominally 0 to 1
    double green = 0;
    double blue = 0;
    double midpoint = 50;  // percent of the way to the next stop where the blend is half done
    GradientStopInterpolation interpolation = GradientStopInterpolation::Linear;

    friend bool operator==(const ColorStop&, const ColorStop&) = default;
  };
  struct OpacityStop {
    double offset = 0;   // percent along the ramp
    double alpha = 100;  // opacity in percent
    double midpoint = 50;
    GradientStopInterpolation interpolation = GradientStopInterpolation::Linear;

    friend bool operator==(const OpacityStop&, const OpacityStop&) = default;
  };

  GradientShape shape = GradientShape::Linear;
  GradientRepeat repeat = GradientRepeat::Clamp;
  GradientSpace space = GradientSpace::Oklab;
  bool reverse = false;
  bool dither = true;
  double angle = 0;     // degrees
  double centerX = 50;  // percent
  double centerY = 50;
  double scale = 100;
  double aspect = 100;
  std::vector<ColorStop> colorStops;
  std::vector<OpacityStop> opacityStops;

  // A raw position mapped to 0..1 through the repeat mode and the reverse flag; a position that
  // is not finite counts as 0.
  double ApplyExtend(double position) const;

  // Red, green, blue (sRGB-encoded, not limited) and alpha (0..1) at a position, used as given:
  // callers that need the repeat mode pass it through ApplyExtend first. Without colour stops
  // the colour is black; without opacity stops alpha is 1.
  std::array<double, 4> ColorAt(double position) const;
  std::array<float, 4> ColorAtF(double position) const;

  friend bool operator==(const GradientRamp&, const GradientRamp&) = default;
};

// A ramp's stops ordered by offset and converted into its space once, for callers that evaluate
// many positions of one ramp (a painter's rows). Every answer equals, bit for bit, what the ramp's
// own ApplyExtend, ColorAt and ColorAtF give. Keeps no link to the ramp and never changes after
// construction, so any thread may read it.
class PreparedGradientRamp {
 public:
  explicit PreparedGradientRamp(const GradientRamp& ramp);

  double ApplyExtend(double position) const;
  std::array<double, 4> ColorAt(double position) const;
  std::array<float, 4> ColorAtF(double position) const;

  // out[i] = ColorAtF(ApplyExtend(positions[i])), for the first min(positions.size(),
  // out.size()) entries.
  void EvaluateRow(std::span<const double> positions, std::span<std::array<float, 4>> out) const;
  // The same for the positions start + step * i, i = 0 .. out.size() - 1.
  void EvaluateRow(double start, double step, std::span<std::array<float, 4>> out) const;

  // The stops of one list in evaluation order, with what each pair between neighbours needs.
  // Always at least one value: an empty list holds its default as its only value.
  template <std::size_t Channels>
  struct StopTable {
    using Value = std::array<double, Channels>;
    struct Segment {
      double start = 0;       // the left stop's offset, as a fraction
      double gap = 0;         // to the right stop's offset
      bool wide = false;      // the offsets are far enough apart to blend across
      double midpoint = 0.5;  // limited, as a fraction
      double rest = 0.5;      // 1 - midpoint
      GradientStopInterpolation interpolation = GradientStopInterpolation::Linear;
      Value base{};   // the left stop's value
      Value delta{};  // right value - left value
    };
    std::vector<double> offsets;  // fractions, in evaluation order
    std::vector<Value> values;
    std::vector<Segment> segments;  // between values[k] and values[k + 1]
    bool ordered = true;            // offsets never decrease (no NaN), so rows may walk them
  };

 private:
  void EvaluateChunk(const double* positions, std::size_t count, std::array<float, 4>* out) const;

  GradientRepeat repeat_;
  GradientSpace space_;
  bool reverse_;
  StopTable<3> color_;
  StopTable<1> alpha_;
};

// The blend weight 0..1 at fraction t between a left and a right stop, from the left stop's
// midpoint and interpolation; a hold stop keeps its value up to the next stop (weight 0).
double ShapeStopFraction(double t, double midpoint, GradientStopInterpolation interpolation);

// sRGB-encoded values into the interpolation space and back (sRGB: unchanged; Linear: the sRGB
// transfer function; Oklab: through linear light). Nothing is clamped; a space outside the
// named ones leaves the values unchanged.
GradientSpaceColor ToGradientSpace(GradientSpace space, double red, double green, double blue);
GradientSpaceColor FromGradientSpace(GradientSpace space, const GradientSpaceColor& color);

}  // namespace crl::color
