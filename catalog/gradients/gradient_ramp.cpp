#include "catalog/gradients/gradient_ramp.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <limits>
#include <span>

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

// The indices of `stops` ordered by offset, stops with equal offsets in list order. A ramp carries
// no cache, so any thread may read it: its own evaluation prepares afresh on every call.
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

using Interp = GradientStopInterpolation;

template <std::size_t Channels>
using Table = PreparedGradientRamp::StopTable<Channels>;
template <std::size_t Channels>
using Value = typename Table<Channels>::Value;
template <std::size_t Channels>
using Segment = typename Table<Channels>::Segment;

// Rows are evaluated in pieces of this many pixels, whose working values stay on the stack.
constexpr std::size_t kChunk = 256;

// std::clamp(v, 0.0, 1.0), NaN and -0 included, written as two selects of values so that loops
// using it vectorise.
double Limit01(double v) {
  v = v < 0 ? 0 : v;
  return 1 < v ? 1 : v;
}

double LimitMidpoint(double midpoint) {
  return std::clamp(midpoint / 100, 0.001, 0.999);
}

// The shaping is split in three so that a run of pixels can take the two divisions in loops of
// their own: a division feeding a choice is left inside a branch, which keeps the loop scalar.
double ShapeBelow(double t, double midpoint) {
  return 0.5 * t / midpoint;
}

double ShapeAbove(double t, double midpoint, double rest) {
  return 0.5 + 0.5 * (t - midpoint) / rest;
}

double ShapeChoose(double t, double midpoint, double below, double above) {
  return Limit01(t <= midpoint ? below : above);
}

double Smooth(double u) {
  return u * u * (3 - 2 * u);
}

template <Interp Mode>
double ShapeAs(double t, double midpoint, double rest) {
  if constexpr (Mode == Interp::Hold) {
    return 0;
  } else {
    const double u =
        ShapeChoose(t, midpoint, ShapeBelow(t, midpoint), ShapeAbove(t, midpoint, rest));
    if constexpr (Mode == Interp::Smooth) return Smooth(u);
    return u;
  }
}

double Shape(double t, double midpoint, double rest, Interp interpolation) {
  switch (interpolation) {
    case Interp::Hold:
      return ShapeAs<Interp::Hold>(t, midpoint, rest);
    case Interp::Smooth:
      return ShapeAs<Interp::Smooth>(t, midpoint, rest);
    default:
      return ShapeAs<Interp::Linear>(t, midpoint, rest);
  }
}

// Stands for every repeat value outside the named ones.
constexpr auto kOtherRepeat = static_cast<GradientRepeat>(-1);

// std::floor(v) for every double, -0 and NaN included, from operations that vectorise without
// SSE4.1: below 2^52, adding and taking away 2^52 rounds the magnitude to a whole number.
double Floor(double v) {
  constexpr double kWhole = 0x1p52;
  const double magnitude = std::fabs(v);
  const double nearest = std::copysign((magnitude + kWhole) - kWhole, v);
  const double below = nearest > v ? nearest - 1 : nearest;
  return magnitude < kWhole ? below : v;
}

template <GradientRepeat Mode>
double ExtendAs(double position, bool reverse) {
  double x = std::isfinite(position) ? position : 0;
  if constexpr (Mode == GradientRepeat::Clamp) {
    x = Limit01(x);
  } else if constexpr (Mode == GradientRepeat::Repeat) {
    x -= Floor(x);
  } else if constexpr (Mode == GradientRepeat::Mirror) {
    // A triangle wave of period 2, symmetric about 0.
    const double half = 0.5 * std::fabs(x);
    const double f = half - Floor(half);
    x = f <= 0.5 ? 2 * f : 2 - 2 * f;
  }
  x = reverse ? 1 - x : x;
  return Limit01(x);
}

// The reverse flag is a template argument so that no arithmetic sits behind a branch, which
// would keep the loop scalar.
template <GradientRepeat Mode, bool Reverse>
void ExtendAll(const double* __restrict positions, std::size_t count, double* __restrict x) {
  for (std::size_t i = 0; i < count; ++i)
    x[i] = ExtendAs<Mode>(positions[i], Reverse);
}

template <GradientRepeat Mode>
void ExtendAll(const double* positions, std::size_t count, bool reverse, double* x) {
  if (reverse) {
    ExtendAll<Mode, true>(positions, count, x);
  } else {
    ExtendAll<Mode, false>(positions, count, x);
  }
}

double ExtendPosition(GradientRepeat repeat, bool reverse, double position) {
  switch (repeat) {
    case GradientRepeat::Clamp:
      return ExtendAs<GradientRepeat::Clamp>(position, reverse);
    case GradientRepeat::Repeat:
      return ExtendAs<GradientRepeat::Repeat>(position, reverse);
    case GradientRepeat::Mirror:
      return ExtendAs<GradientRepeat::Mirror>(position, reverse);
  }
  return ExtendAs<kOtherRepeat>(position, reverse);
}

// Where a position falls among count >= 2 stops whose k-th offset in order is offsetAt(k): 0
// before the first, count from the last on, and k + 1 within the segment after stop k. Scans
// from the first stop, so it also answers for NaN positions and offsets that do not compare.
template <typename OffsetAt>
std::size_t Locate(std::size_t count, double x, const OffsetAt& offsetAt) {
  if (x <= offsetAt(0)) return 0;
  if (x >= offsetAt(count - 1)) return count;
  for (std::size_t k = 0; k + 1 < count; ++k) {
    if (!(x > offsetAt(k + 1))) return k + 1;
  }
  return count;
}

template <std::size_t Channels>
std::size_t Locate(const Table<Channels>& table, double x) {
  return Locate(table.offsets.size(), x, [&table](std::size_t k) { return table.offsets[k]; });
}

// Locate for an ordered table and a position that is neither NaN nor -infinity, starting from
// the answer for a nearby position: along a row that is a step or two at most.
template <std::size_t Channels>
std::size_t Walk(const Table<Channels>& table, double x, std::size_t near) {
  const double* offsets = table.offsets.data();
  const std::size_t count = table.offsets.size();
  if (x <= offsets[0]) return 0;
  if (x >= offsets[count - 1]) return count;
  // Within, the answer is the first region whose end offset is at or above x; below the last
  // offset that is at most count - 1.
  std::size_t region = std::clamp<std::size_t>(near, 1, count - 1);
  while (region > 1 && x <= offsets[region - 1])
    --region;
  while (x > offsets[region])
    ++region;
  return region;
}

// The positions x with low < x <= high are those Walk puts in `region`, so that a run of pixels
// in one region ends at the first failed comparison.
struct Bounds {
  double low;
  double high;
};

template <std::size_t Channels>
Bounds RegionBounds(const Table<Channels>& table, std::size_t region) {
  constexpr double kInfinity = std::numeric_limits<double>::infinity();
  const std::vector<double>& offsets = table.offsets;
  const std::size_t count = offsets.size();
  // x < last exactly when x <= the double below last.
  const double belowLast = std::nextafter(offsets[count - 1], -kInfinity);
  if (region == 0) return {-kInfinity, offsets[0]};
  if (region == count) return {std::max(offsets[0], belowLast), kInfinity};
  return {offsets[region - 1], std::min(offsets[region], belowLast)};
}

template <std::size_t Channels, typename Stop>
Segment<Channels> MakeSegment(const Stop& left, double leftOffset, double rightOffset,
                              const Value<Channels>& leftValue, const Value<Channels>& rightValue) {
  Segment<Channels> segment;
  segment.start = leftOffset;
  segment.gap = rightOffset - leftOffset;
  segment.wide = segment.gap > kSameOffset;
  segment.midpoint = LimitMidpoint(left.midpoint);
  segment.rest = 1 - segment.midpoint;
  segment.interpolation = left.interpolation;
  segment.base = leftValue;
  for (std::size_t c = 0; c < Channels; ++c)
    segment.delta[c] = rightValue[c] - leftValue[c];
  return segment;
}

template <std::size_t Channels>
Value<Channels> Blend(const Segment<Channels>& segment, double x) {
  const double t = segment.wide ? (x - segment.start) / segment.gap : 1;
  const double f = Shape(t, segment.midpoint, segment.rest, segment.interpolation);
  Value<Channels> value;
  for (std::size_t c = 0; c < Channels; ++c)
    value[c] = segment.base[c] + segment.delta[c] * f;
  return value;
}

// One stop list's value at x straight from the list, converting only the stops it needs: what a
// single evaluation of a ramp does.
template <std::size_t Channels, typename Stop, typename Fallback, typename ToValue>
Value<Channels> ValueFromStops(const std::vector<Stop>& stops, double x, const Fallback& fallback,
                               const ToValue& toValue) {
  const std::size_t count = stops.size();
  if (count == 0) return fallback();
  if (count == 1) return toValue(stops[0]);
  const StopOrder order(stops);
  const auto offsetAt = [&stops, &order](std::size_t k) { return stops[order[k]].offset / 100; };
  const std::size_t region = Locate(count, x, offsetAt);
  if (region == 0) return toValue(stops[order[0]]);
  if (region == count) return toValue(stops[order[count - 1]]);
  const std::size_t k = region - 1;
  const Stop& left = stops[order[k]];
  const Stop& right = stops[order[k + 1]];
  return Blend<Channels>(
      MakeSegment<Channels>(left, offsetAt(k), offsetAt(k + 1), toValue(left), toValue(right)), x);
}

template <std::size_t Channels, typename Stop, typename Fallback, typename ToValue>
Table<Channels> BuildTable(const std::vector<Stop>& stops, const Fallback& fallback,
                           const ToValue& toValue) {
  Table<Channels> table;
  const std::size_t count = stops.size();
  if (count == 0) {
    table.offsets = {0};
    table.values = {fallback()};
    return table;
  }
  const StopOrder order(stops);
  table.offsets.reserve(count);
  table.values.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    table.offsets.push_back(stops[order[i]].offset / 100);
    table.values.push_back(toValue(stops[order[i]]));
  }
  table.segments.reserve(count - 1);
  for (std::size_t k = 0; k + 1 < count; ++k) {
    table.segments.push_back(MakeSegment<Channels>(stops[order[k]], table.offsets[k],
                                                   table.offsets[k + 1], table.values[k],
                                                   table.values[k + 1]));
    // A NaN offset sorts anywhere; only the full scan then says where a position falls.
    if (!(table.offsets[k] <= table.offsets[k + 1])) table.ordered = false;
  }
  return table;
}

template <std::size_t Channels>
Value<Channels> ValueFromTable(const Table<Channels>& table, double x) {
  const std::size_t count = table.values.size();
  if (count == 1) return table.values[0];
  const std::size_t region = Locate(table, x);
  if (region == 0) return table.values[0];
  if (region == count) return table.values[count - 1];
  return Blend<Channels>(table.segments[region - 1], x);
}

auto ColorFallback(GradientSpace space) {
  return [space] { return ToGradientSpace(space, 0, 0, 0); };
}

auto ColorValue(GradientSpace space) {
  return [space](const GradientRamp::ColorStop& stop) {
    return ToGradientSpace(space, stop.red, stop.green, stop.blue);
  };
}

Value<1> AlphaFallback() {
  return {1};
}

Value<1> AlphaValue(const GradientRamp::OpacityStop& stop) {
  return {stop.alpha / 100};
}

template <std::size_t Channels>
void FillConstant(const Value<Channels>& value, std::size_t at, std::size_t count,
                  double* const* channels) {
  for (std::size_t c = 0; c < Channels; ++c)
    std::fill_n(channels[c] + at, count, value[c]);
}

template <Interp Mode, std::size_t Channels>
void BlendRun(const Segment<Channels>& segment, const double* __restrict x, std::size_t at,
              std::size_t count, double* const* channels) {
  double t[kChunk];
  double below[kChunk];
  double above[kChunk];
  const double start = segment.start;
  const double gap = segment.gap;
  const double midpoint = segment.midpoint;
  const double rest = segment.rest;
  for (std::size_t i = 0; i < count; ++i)
    t[i] = (x[at + i] - start) / gap;
  for (std::size_t i = 0; i < count; ++i) {
    below[i] = ShapeBelow(t[i], midpoint);
    above[i] = ShapeAbove(t[i], midpoint, rest);
  }
  for (std::size_t i = 0; i < count; ++i)
    t[i] = ShapeChoose(t[i], midpoint, below[i], above[i]);
  if constexpr (Mode == Interp::Smooth) {
    for (std::size_t i = 0; i < count; ++i)
      t[i] = Smooth(t[i]);
  }
  for (std::size_t c = 0; c < Channels; ++c) {
    double* __restrict out = channels[c] + at;
    const double base = segment.base[c];
    const double delta = segment.delta[c];
    for (std::size_t i = 0; i < count; ++i)
      out[i] = base + delta * t[i];
  }
}

// The values of one stop list at positions x[0 .. count), written per channel. The positions
// have been through ApplyExtend, so all lie in 0..1. Pixels are handled in runs that share a
// region, the per-pixel work of each run being a loop without branches.
template <std::size_t Channels>
void FillChannels(const Table<Channels>& table, const double* x, std::size_t count,
                  double* const* channels) {
  const std::size_t stops = table.values.size();
  if (stops == 1) {
    FillConstant<Channels>(table.values[0], 0, count, channels);
    return;
  }
  std::size_t region = 0;
  for (std::size_t i = 0; i < count;) {
    std::size_t end = i + 1;
    if (table.ordered) {
      region = Walk(table, x[i], region);
      const Bounds bounds = RegionBounds(table, region);
      while (end < count && bounds.low < x[end] && x[end] <= bounds.high)
        ++end;
    } else {
      region = Locate(table, x[i]);
      while (end < count && Locate(table, x[end]) == region)
        ++end;
    }
    if (region == 0 || region == stops) {
      FillConstant<Channels>(table.values[region == 0 ? 0 : stops - 1], i, end - i, channels);
    } else {
      const Segment<Channels>& segment = table.segments[region - 1];
      if (segment.interpolation == Interp::Hold || !segment.wide) {
        // The weight does not depend on the position here.
        FillConstant<Channels>(Blend<Channels>(segment, x[i]), i, end - i, channels);
      } else if (segment.interpolation == Interp::Smooth) {
        BlendRun<Interp::Smooth, Channels>(segment, x, i, end - i, channels);
      } else {
        BlendRun<Interp::Linear, Channels>(segment, x, i, end - i, channels);
      }
    }
    i = end;
  }
}

}  // namespace

double GradientRamp::ApplyExtend(double position) const {
  return ExtendPosition(repeat, reverse, position);
}

std::array<double, 4> GradientRamp::ColorAt(double position) const {
  const GradientSpaceColor rgb = FromGradientSpace(
      space, ValueFromStops<3>(colorStops, position, ColorFallback(space), ColorValue(space)));
  const double alpha = ValueFromStops<1>(opacityStops, position, AlphaFallback, AlphaValue)[0];
  return {rgb[0], rgb[1], rgb[2], Limit01(alpha)};
}

std::array<float, 4> GradientRamp::ColorAtF(double position) const {
  const std::array<double, 4> color = ColorAt(position);
  return {static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2]),
          static_cast<float>(color[3])};
}

PreparedGradientRamp::PreparedGradientRamp(const GradientRamp& ramp)
    : repeat_(ramp.repeat),
      space_(ramp.space),
      reverse_(ramp.reverse),
      color_(BuildTable<3>(ramp.colorStops, ColorFallback(ramp.space), ColorValue(ramp.space))),
      alpha_(BuildTable<1>(ramp.opacityStops, AlphaFallback, AlphaValue)) {}

double PreparedGradientRamp::ApplyExtend(double position) const {
  return ExtendPosition(repeat_, reverse_, position);
}

std::array<double, 4> PreparedGradientRamp::ColorAt(double position) const {
  const GradientSpaceColor rgb = FromGradientSpace(space_, ValueFromTable(color_, position));
  return {rgb[0], rgb[1], rgb[2], Limit01(ValueFromTable(alpha_, position)[0])};
}

std::array<float, 4> PreparedGradientRamp::ColorAtF(double position) const {
  const std::array<double, 4> color = ColorAt(position);
  return {static_cast<float>(color[0]), static_cast<float>(color[1]), static_cast<float>(color[2]),
          static_cast<float>(color[3])};
}

void PreparedGradientRamp::EvaluateRow(std::span<const double> positions,
                                       std::span<std::array<float, 4>> out) const {
  const std::size_t count = std::min(positions.size(), out.size());
  for (std::size_t i = 0; i < count; i += kChunk)
    EvaluateChunk(positions.data() + i, std::min(kChunk, count - i), out.data() + i);
}

void PreparedGradientRamp::EvaluateRow(double start, double step,
                                       std::span<std::array<float, 4>> out) const {
  double positions[kChunk];
  for (std::size_t i = 0; i < out.size(); i += kChunk) {
    const std::size_t count = std::min(kChunk, out.size() - i);
    for (std::size_t j = 0; j < count; ++j)
      positions[j] = start + step * static_cast<double>(i + j);
    EvaluateChunk(positions, count, out.data() + i);
  }
}

void PreparedGradientRamp::EvaluateChunk(const double* positions, std::size_t count,
                                         std::array<float, 4>* out) const {
  double x[kChunk];
  double red[kChunk];
  double green[kChunk];
  double blue[kChunk];
  double alpha[kChunk];
  switch (repeat_) {
    case GradientRepeat::Clamp:
      ExtendAll<GradientRepeat::Clamp>(positions, count, reverse_, x);
      break;
    case GradientRepeat::Repeat:
      ExtendAll<GradientRepeat::Repeat>(positions, count, reverse_, x);
      break;
    case GradientRepeat::Mirror:
      ExtendAll<GradientRepeat::Mirror>(positions, count, reverse_, x);
      break;
    default:
      ExtendAll<kOtherRepeat>(positions, count, reverse_, x);
      break;
  }
  double* const color[] = {red, green, blue};
  FillChannels(color_, x, count, color);
  if (space_ != GradientSpace::Srgb) {
    for (std::size_t i = 0; i < count; ++i) {
      const GradientSpaceColor rgb = FromGradientSpace(space_, {red[i], green[i], blue[i]});
      red[i] = rgb[0];
      green[i] = rgb[1];
      blue[i] = rgb[2];
    }
  }
  double* const opacity[] = {alpha};
  FillChannels(alpha_, x, count, opacity);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = {static_cast<float>(red[i]), static_cast<float>(green[i]), static_cast<float>(blue[i]),
              static_cast<float>(Limit01(alpha[i]))};
  }
}

double ShapeStopFraction(double t, double midpoint, GradientStopInterpolation interpolation) {
  const double m = LimitMidpoint(midpoint);
  return Shape(t, m, 1 - m, interpolation);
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
