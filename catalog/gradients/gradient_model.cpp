#include "catalog/gradients/gradient_model.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <numeric>

namespace rhv::project {
namespace {

constexpr std::u16string_view kColorStopPrefix = u"Color Stop ";
constexpr std::u16string_view kOpacityStopPrefix = u"Opacity Stop ";

struct ValueRow {
  std::u16string_view name;
  double minimum;
  double maximum;
  double defaultValue;
  double step;
  bool percent;
  bool angle;
};

constexpr std::array<ValueRow, 5> kGeometryRows{{
    {u"Angle", 0, 360, 0, 0.5, false, true},
    {u"Center X", -200, 300, 50, 0.3, true, false},
    {u"Center Y", -200, 300, 50, 0.3, true, false},
    {u"Scale", 1, 400, 100, 0.4, true, false},
    {u"Aspect", 10, 400, 100, 0.4, true, false},
}};

constexpr std::array<ValueRow, 5> kColorStopRows{{
    {u"Offset", 0, 100, 0, 0.3, true, false},
    {u"Red", 0, 1, 1, 0.005, false, false},
    {u"Green", 0, 1, 1, 0.005, false, false},
    {u"Blue", 0, 1, 1, 0.005, false, false},
    {u"Midpoint", 1, 99, 50, 0.3, true, false},
}};

constexpr std::array<ValueRow, 3> kOpacityStopRows{{
    {u"Offset", 0, 100, 0, 0.3, true, false},
    {u"Opacity", 0, 100, 100, 0.4, true, false},
    {u"Midpoint", 1, 99, 50, 0.3, true, false},
}};

template <typename To, typename From>
To CastEnum(From value) {
  return static_cast<To>(static_cast<std::int32_t>(value));
}

template <typename Stop>
Stop* FindStop(std::vector<Stop>& stops, std::uint64_t id) {
  if (id == 0) return nullptr;
  for (Stop& stop : stops) {
    if (stop.id == id) return &stop;
  }
  return nullptr;
}

// NaN is not ordered by "<"; putting it after every number keeps the sort's comparison a strict
// weak order and leaves the order of all other offsets as the plain comparison gives it.
bool OffsetBefore(double a, double b) {
  return a < b || (!std::isnan(a) && std::isnan(b));
}

template <typename Stop>
std::vector<std::size_t> StopOrder(const std::vector<Stop>& stops, std::int64_t tick) {
  std::vector<double> offsets;
  offsets.reserve(stops.size());
  for (const Stop& stop : stops)
    offsets.push_back(stop.offset.ValueAt(tick));
  std::vector<std::size_t> order(stops.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(), [&offsets](std::size_t a, std::size_t b) {
    return OffsetBefore(offsets[a], offsets[b]);
  });
  return order;
}

Curve* GeometryCurve(Gradient& gradient, std::u16string_view name) {
  if (name == u"Angle") return &gradient.angle;
  if (name == u"Center X") return &gradient.centerX;
  if (name == u"Center Y") return &gradient.centerY;
  if (name == u"Scale") return &gradient.scale;
  if (name == u"Aspect") return &gradient.aspect;
  return nullptr;
}

// One or more ASCII digits and nothing else, forming a nonzero value that fits in 64 bits.
bool ParseStopId(std::u16string_view digits, std::uint64_t& id) {
  if (digits.empty()) return false;
  std::uint64_t value = 0;
  for (char16_t c : digits) {
    if (c < u'0' || c > u'9') return false;
    const std::uint64_t digit = static_cast<std::uint64_t>(c - u'0');
    if (value > (std::numeric_limits<std::uint64_t>::max() - digit) / 10) return false;
    value = value * 10 + digit;
  }
  if (value == 0) return false;
  id = value;
  return true;
}

bool ParseStopHead(std::u16string_view head, std::u16string_view prefix, std::uint64_t& id) {
  return head.starts_with(prefix) && ParseStopId(head.substr(prefix.size()), id);
}

Curve* ColorStopCurve(GradientColorStop& stop, std::u16string_view name) {
  if (name == u"Offset") return &stop.offset;
  if (name == u"Red") return &stop.red;
  if (name == u"Green") return &stop.green;
  if (name == u"Blue") return &stop.blue;
  if (name == u"Midpoint") return &stop.midpoint;
  return nullptr;
}

Curve* OpacityStopCurve(GradientOpacityStop& stop, std::u16string_view name) {
  if (name == u"Offset") return &stop.offset;
  if (name == u"Opacity") return &stop.alpha;
  if (name == u"Midpoint") return &stop.midpoint;
  return nullptr;
}

std::u16string Decimal(std::uint64_t value) {
  std::u16string digits;
  do {
    digits.insert(digits.begin(), static_cast<char16_t>(u'0' + value % 10));
    value /= 10;
  } while (value != 0);
  return digits;
}

GradientParamDescriptor Describe(const ValueRow& row, std::u16string path, std::u16string label) {
  return {std::move(path),  std::move(label), row.minimum, row.maximum,
          row.defaultValue, row.step,         row.percent, row.angle};
}

template <typename Stop, std::size_t N>
void DescribeStops(const std::vector<Stop>& stops, const std::vector<std::size_t>& order,
                   std::u16string_view pathPrefix, std::u16string_view labelPrefix,
                   const std::array<ValueRow, N>& rows, std::vector<GradientParamDescriptor>& out) {
  for (std::size_t position = 0; position < order.size(); ++position) {
    const std::u16string path =
        std::u16string(pathPrefix) + Decimal(stops[order[position]].id) + u"/";
    const std::u16string label = std::u16string(labelPrefix) + Decimal(position + 1) + u" ";
    for (const ValueRow& row : rows)
      out.push_back(
          Describe(row, path + std::u16string(row.name), label + std::u16string(row.name)));
  }
}

}  // namespace

crl::color::GradientRamp SampleGradient(const Gradient& gradient, std::int64_t tick) {
  crl::color::GradientRamp ramp;
  ramp.shape = CastEnum<crl::color::GradientShape>(gradient.shape);
  ramp.repeat = CastEnum<crl::color::GradientRepeat>(gradient.repeat);
  ramp.space = CastEnum<crl::color::GradientSpace>(gradient.space);
  ramp.reverse = gradient.reverse;
  ramp.dither = gradient.dither;
  ramp.angle = gradient.angle.ValueAt(tick);
  ramp.centerX = gradient.centerX.ValueAt(tick);
  ramp.centerY = gradient.centerY.ValueAt(tick);
  ramp.scale = gradient.scale.ValueAt(tick);
  ramp.aspect = gradient.aspect.ValueAt(tick);
  ramp.colorStops.reserve(gradient.colorStops.size());
  for (const GradientColorStop& stop : gradient.colorStops) {
    ramp.colorStops.push_back({stop.offset.ValueAt(tick), stop.red.ValueAt(tick),
                               stop.green.ValueAt(tick), stop.blue.ValueAt(tick),
                               stop.midpoint.ValueAt(tick), stop.interpolation});
  }
  ramp.opacityStops.reserve(gradient.opacityStops.size());
  for (const GradientOpacityStop& stop : gradient.opacityStops) {
    ramp.opacityStops.push_back({stop.offset.ValueAt(tick), stop.alpha.ValueAt(tick),
                                 stop.midpoint.ValueAt(tick), stop.interpolation});
  }
  return ramp;
}

std::array<double, 4> GradientParamColorAt(const EffectParam& param, std::int64_t tick,
                                           double position) {
  return SampleGradient(param.gradient, tick).ColorAt(position);
}

GradientColorStop* FindGradientColorStop(Gradient& gradient, std::uint64_t id) {
  return FindStop(gradient.colorStops, id);
}

const GradientColorStop* FindGradientColorStop(const Gradient& gradient, std::uint64_t id) {
  return FindGradientColorStop(const_cast<Gradient&>(gradient), id);
}

GradientOpacityStop* FindGradientOpacityStop(Gradient& gradient, std::uint64_t id) {
  return FindStop(gradient.opacityStops, id);
}

const GradientOpacityStop* FindGradientOpacityStop(const Gradient& gradient, std::uint64_t id) {
  return FindGradientOpacityStop(const_cast<Gradient&>(gradient), id);
}

Curve* FindGradientCurve(Gradient& gradient, std::u16string_view path) {
  const std::size_t slash = path.find(u'/');
  if (slash == std::u16string_view::npos || slash + 1 == path.size())
    return GeometryCurve(gradient, path.substr(0, slash));
  const std::u16string_view head = path.substr(0, slash);
  const std::u16string_view name = path.substr(slash + 1);
  std::uint64_t id = 0;
  if (ParseStopHead(head, kColorStopPrefix, id)) {
    GradientColorStop* stop = FindGradientColorStop(gradient, id);
    return stop != nullptr ? ColorStopCurve(*stop, name) : nullptr;
  }
  if (ParseStopHead(head, kOpacityStopPrefix, id)) {
    GradientOpacityStop* stop = FindGradientOpacityStop(gradient, id);
    return stop != nullptr ? OpacityStopCurve(*stop, name) : nullptr;
  }
  return nullptr;
}

// The lookup only hands out a pointer; nothing is written through it here.
const Curve* FindGradientCurve(const Gradient& gradient, std::u16string_view path) {
  return FindGradientCurve(const_cast<Gradient&>(gradient), path);
}

std::vector<std::size_t> GradientColorStopOrder(const Gradient& gradient, std::int64_t tick) {
  return StopOrder(gradient.colorStops, tick);
}

std::vector<std::size_t> GradientOpacityStopOrder(const Gradient& gradient, std::int64_t tick) {
  return StopOrder(gradient.opacityStops, tick);
}

std::uint64_t NextGradientStopId(const Gradient& gradient) {
  std::vector<std::uint64_t> ids = gradient.StopIds();
  const std::uint64_t largest = ids.empty() ? 0 : *std::max_element(ids.begin(), ids.end());
  if (largest < std::numeric_limits<std::uint64_t>::max()) return largest + 1;
  // One past the largest would wrap to 0, which is never an id. Among the first n + 1 ids at
  // least one is free, so this walk is as short as the stop lists.
  std::sort(ids.begin(), ids.end());
  std::uint64_t candidate = 1;
  for (std::uint64_t id : ids) {
    if (id > candidate) break;
    if (id == candidate) ++candidate;
  }
  return candidate;
}

std::vector<std::uint64_t> GradientStopIds(const Gradient& gradient) {
  return gradient.StopIds();
}

std::vector<GradientParamDescriptor> GradientParamDescriptors(const Gradient& gradient,
                                                              std::int64_t tick) {
  std::vector<GradientParamDescriptor> out;
  out.reserve(kGeometryRows.size() + gradient.colorStops.size() * kColorStopRows.size() +
              gradient.opacityStops.size() * kOpacityStopRows.size());
  for (const ValueRow& row : kGeometryRows)
    out.push_back(Describe(row, std::u16string(row.name), std::u16string(row.name)));
  DescribeStops(gradient.colorStops, GradientColorStopOrder(gradient, tick), kColorStopPrefix,
                u"Color ", kColorStopRows, out);
  DescribeStops(gradient.opacityStops, GradientOpacityStopOrder(gradient, tick), kOpacityStopPrefix,
                u"Opacity ", kOpacityStopRows, out);
  return out;
}

}  // namespace rhv::project
