#include "catalog/gradients/gradient_names.h"

#include <array>
#include <cstdint>

namespace rhv::project {
namespace {

constexpr std::array<std::u16string_view, 5> kShapeNames{u"Linear", u"Radial", u"Angular",
                                                         u"Reflected", u"Diamond"};
constexpr std::array<std::u16string_view, 3> kRepeatNames{u"Clamp", u"Repeat", u"Mirror"};
constexpr std::array<std::u16string_view, 3> kSpaceNames{u"sRGB", u"Linear", u"Oklab"};
constexpr std::array<std::u16string_view, 3> kInterpolationNames{u"Linear", u"Smooth", u"Hold"};

template <std::size_t N, typename Enum>
std::u16string_view NameOf(const std::array<std::u16string_view, N>& names, Enum value,
                           Enum fallback) {
  const auto index = static_cast<std::int64_t>(value);
  if (index < 0 || index >= static_cast<std::int64_t>(N))
    return names[static_cast<std::size_t>(fallback)];
  return names[static_cast<std::size_t>(index)];
}

}  // namespace

std::u16string_view GradientShapeName(GradientShape shape) {
  return NameOf(kShapeNames, shape, GradientShape::Linear);
}

std::u16string_view GradientRepeatName(GradientRepeat repeat) {
  return NameOf(kRepeatNames, repeat, GradientRepeat::Clamp);
}

std::u16string_view GradientSpaceName(GradientColorSpace space) {
  return NameOf(kSpaceNames, space, GradientColorSpace::Oklab);
}

std::u16string_view GradientStopInterpolationName(
    crl::color::GradientStopInterpolation interpolation) {
  return NameOf(kInterpolationNames, interpolation, crl::color::GradientStopInterpolation::Linear);
}

}  // namespace rhv::project
