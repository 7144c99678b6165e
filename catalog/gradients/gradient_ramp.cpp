#include "catalog/gradients/gradient_ramp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace crl::color {
namespace {

// Offsets closer than this (as fractions of the ramp) count as one place: t is then 1.
constexpr double kSameOffset = 1e-9;

// Ramps hold a handful of stops; their order is kept on the stack up to this many.
constexpr std::size_t kInlineStops = 16;

double DecodeSrgb(double c) {
  return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double EncodeSrgb(double c) {
  return c <= 0.0031308 ? 12.92 * c : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Linear sRGB to OKLab and back, with Björn Ottosson's published matrices.
GradientSpaceColor LinearToOklab(double r, double g, double b) {
  const double l = std::cbrt(0.4122214708 * r + 0.5363325363 * g + 0.0514459929 * b);
  const double m = std::cbrt(0.2119034982 * r + 0.6806995451 * g + 0.1073969566 * b);
  const double s = std::cbrt(0.0883024619 * r + 0.2817188376 * g + 0.6299787005 * b);
  return {0.2104542553 * l + 0.7936177850 * m - 0.0040720468 * s,
          1.9779984951 * l - 2.4285922050 * m + 0.4505937099 * s,
          0.0259040371 * l + 0.7827717662 * m - 0.8086757660 * s};
}

GradientSpaceColor OklabToLinear(const GradientSpaceColor& lab) {
  const double l0 = lab[0] + 0.3963377774 * lab[1] + 0.2158037573 * lab[2];
  const double m0 = lab[0] - 0.1055613458 * lab[1] - 0.0638541728 * lab[2];
  const double s0 = lab[0] - 0.0894841775 * lab[1] - 1.2914855480 * lab[2];
  const double l = l0 * l0 * l0;
  const double m = m0 * m0 * m0;
  const double s = s0 * s0 * s0;
  return {4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
          -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
          -0.0041960863 * l - 0.7034186147 * m + 1.7076147010 * s};
}

// The indices of `stops` ordered by offset, stops with equal offsets in list order. Recomputed
// on every evaluation: a ramp carries no cache, so any thread may read it.
template <typename Stop>
class StopOrder {
 public:
  explicit StopOrder(const std::vector<Stop>& stops) {
    const std::size_t count = stops.size();
    std::size_t* order = inline_.data();
    if (count > kInlineStops) {
      heap_.resize(count);
      order = heap_.data();
    }
    for (std::size_t i = 0; i < count; ++i)
      order[i] = i;
    const auto before = [&stops](std::size_t a, std::size_t b) {
      return stops[a].offset < stops[b].offset;
    };
    if (count <= kInlineStops) {
      // Moves an index left only past strictly larger offsets, so the sort is stable.
      for (std::size_t i = 1; i < count; ++i) {
        const std::size_t index = order[i];
        std::size_t j = i;
        for (; j > 0 && before(index, order[j - 1]); --j)
          order[j] = order[j - 1];
        order[j] = index;
      }
    } else {
      std::stable_sort(order, order + count, before);
    }
    order_ = order;
  }
  StopOrder(const StopOrder&) = delete;
  StopOrder& operator=(const StopOrder&) = delete;

  std::size_t operator[](std::size_t i) const { return order_[i]; }

 private:
  std::array<std::size_t, kInlineStops> inline_;
  std::vector<std::size_t> heap_;
  const std::size_t* order_ = nullptr;
};

// Where a position falls among at least two ordered stops: the stop whose value it takes
// (`right` equal to `left`), or a pair and the blend weight towards the right one.
struct Placement {
  std::size_t left = 0;
  std::size_t right = 0;
  double weight = 0;
};

template <typename Stop>
Placement Place(const std::vector<Stop>& stops, const StopOrder<Stop>& order, double x) {
  const std::size_t count = stops.size();
  const std::size_t first = order[0];
  const std::size_t last = order[count - 1];
  const double firstOffset = stops[first].offset / 100;
  if (x <= firstOffset) return {first, first, 0};
  const double lastOffset = stops[last].offset / 100;
  if (x >= lastOffset) return {last, last, 0};
  double aOffset = firstOffset;
  for (std::size_t k = 0; k + 1 < count; ++k) {
    const double bOffset = k + 2 == count ? lastOffset : stops[order[k + 1]].offset / 100;
    if (x > bOffset) {
      aOffset = bOffset;
      continue;
    }
    const Stop& a = stops[order[k]];
    const double gap = bOffset - aOffset;
    const double t = gap > kSameOffset ? (x - aOffset) / gap : 1;
    return {order[k], order[k + 1], ShapeStopFraction(t, a.midpoint, a.interpolation)};
  }
  return {last, last, 0};  // only offsets that do not compare (NaN) come here
}

GradientSpaceColor StopColor(GradientSpace space, const GradientRamp::ColorStop& stop) {
  return ToGradientSpace(space, stop.red, stop.green, stop.blue);
}

GradientSpaceColor ColorPart(const GradientRamp& ramp, double x) {
  const auto& stops = ramp.colorStops;
  if (stops.empty()) return ToGradientSpace(ramp.space, 0, 0, 0);
  if (stops.size() == 1) return StopColor(ramp.space, stops[0]);
  const StopOrder order(stops);
  const Placement place = Place(stops, order, x);
  const GradientSpaceColor a = StopColor(ramp.space, stops[place.left]);
  if (place.left == place.right) return a;
  const GradientSpaceColor b = StopColor(ramp.space, stops[place.right]);
  const double f = place.weight;
  return {a[0] + (b[0] - a[0]) * f, a[1] + (b[1] - a[1]) * f, a[2] + (b[2] - a[2]) * f};
}

double AlphaPart(const GradientRamp& ramp, double x) {
  const auto& stops = ramp.opacityStops;
  double alpha = 1;
  if (stops.size() == 1) {
    alpha = stops[0].alpha / 100;
  } else if (stops.size() > 1) {
    const StopOrder order(stops);
    const Placement place = Place(stops, order, x);
    const double a = stops[place.left].alpha / 100;
    alpha = place.left == place.right ? a : a + (stops[place.right].alpha / 100 - a) * place.weight;
  }
  return std::clamp(alpha, 0.0, 1.0);
}

}  // namespace

double GradientRamp::ApplyExtend(double position) const {
  double x = std::isfinite(position) ? position : 0;
  switch (repeat) {
    case GradientRepeat::Clamp:
      x = std::clamp(x, 0.0, 1.0);
      break;
    case GradientRepeat::Repeat:
      x -= std::floor(x);
      break;
    case GradientRepeat::Mirror: {
      // A triangle wave of period 2, symmetric about 0.
      const double half = 0.5 * std::fabs(x);
      const double f = half - std::floor(half);
      x = f <= 0.5 ? 2 * f : 2 - 2 * f;
      break;
    }
  }
  if (reverse) x = 1 - x;
  return std::clamp(x, 0.0, 1.0);
}

std::array<double, 4> GradientRamp::ColorAt(double position) const {
  const GradientSpaceColor rgb = FromGradientSpace(space, ColorPart(*this, position));
  return {rgb[0], rgb[1], rgb[2], AlphaPart(*this, position)};
}

std::array<float, 4> GradientRamp::ColorAtF(double position) const {
  const std::array<double, 4> color = ColorAt(position);
  return {static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2]),
          static_cast<float>(color[3])};
}

double ShapeStopFraction(double t, double midpoint, GradientStopInterpolation interpolation) {
  if (interpolation == GradientStopInterpolation::Hold) return 0;
  const double m = std::clamp(midpoint / 100, 0.001, 0.999);
  double u = t <= m ? 0.5 * t / m : 0.5 + 0.5 * (t - m) / (1 - m);
  u = std::clamp(u, 0.0, 1.0);
  if (interpolation == GradientStopInterpolation::Smooth) return u * u * (3 - 2 * u);
  return u;
}

GradientSpaceColor ToGradientSpace(GradientSpace space, double red, double green, double blue) {
  switch (space) {
    case GradientSpace::Srgb:
      break;
    case GradientSpace::Linear:
      return {DecodeSrgb(red), DecodeSrgb(green), DecodeSrgb(blue)};
    case GradientSpace::Oklab:
      return LinearToOklab(DecodeSrgb(red), DecodeSrgb(green), DecodeSrgb(blue));
  }
  return {red, green, blue};
}

GradientSpaceColor FromGradientSpace(GradientSpace space, const GradientSpaceColor& color) {
  switch (space) {
    case GradientSpace::Srgb:
      break;
    case GradientSpace::Linear:
      return {EncodeSrgb(color[0]), EncodeSrgb(color[1]), EncodeSrgb(color[2])};
    case GradientSpace::Oklab: {
      const GradientSpaceColor linear = OklabToLinear(color);
      return {EncodeSrgb(linear[0]), EncodeSrgb(linear[1]), EncodeSrgb(linear[2])};
    }
  }
  return color;
}

}  // namespace crl::color
