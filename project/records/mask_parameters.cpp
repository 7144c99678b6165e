#include <charconv>
#include <cstdint>
#include <string>

#include "project/records/mask.h"

namespace rhv::project {
namespace {

// Takes "<kind><decimal id>/" off the front of the name; false, leaving it, when it has none.
bool StripIdPrefix(std::u16string_view& name, std::u16string_view kind, std::uint64_t id) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof(digits), id).ptr;
  const std::size_t length = kind.size() + static_cast<std::size_t>(end - digits) + 1;
  if (name.size() < length || name.substr(0, kind.size()) != kind) return false;
  for (std::size_t i = 0; digits + i < end; ++i) {
    if (name[kind.size() + i] != static_cast<char16_t>(digits[i])) return false;
  }
  if (name[length - 1] != u'/') return false;
  name.remove_prefix(length);
  return true;
}

struct ContourCurveName {
  std::u16string_view name;
  Curve MaskContour::*curve;
};
constexpr ContourCurveName kContourCurves[] = {
    {u"Position X", &MaskContour::x},   {u"Position Y", &MaskContour::y},
    {u"Width", &MaskContour::width},    {u"Height", &MaskContour::height},
    {u"Rotation", &MaskContour::rotation}, {u"Brush Size", &MaskContour::brushSize},
    {u"Opacity", &MaskContour::opacity}, {u"Blur", &MaskContour::blur}};

struct PointCurveName {
  std::u16string_view name;
  Curve MaskPoint::*curve;
};
constexpr PointCurveName kPointCurves[] = {{u"X", &MaskPoint::x},       {u"Y", &MaskPoint::y},
                                           {u"In X", &MaskPoint::inX},   {u"In Y", &MaskPoint::inY},
                                           {u"Out X", &MaskPoint::outX}, {u"Out Y", &MaskPoint::outY}};

constexpr std::u16string_view kMaskSwitches[] = {u"Enabled", u"Invert", u"Antialias", u"Falloff",
                                                 u"Direction"};

Curve* FindInMap(std::map<std::u16string, Curve>& curves, std::u16string_view name) {
  const auto it = curves.find(std::u16string(name));
  return it == curves.end() ? nullptr : &it->second;
}

Curve* ContourCurve(MaskContour& contour, std::u16string_view rest) {
  if (Curve* option = FindInMap(contour.optionCurves, rest)) return option;
  for (const ContourCurveName& entry : kContourCurves) {
    if (entry.name == rest) return &(contour.*entry.curve);
  }
  for (MaskPoint& point : contour.points) {
    std::u16string_view field = rest;
    if (!StripIdPrefix(field, u"Point ", point.id)) continue;
    for (const PointCurveName& entry : kPointCurves) {
      if (entry.name == field) return &(point.*entry.curve);
    }
  }
  return nullptr;
}

// The stored value of a mask switch, or -1 for a name that is none.
double MaskSwitchValue(const Mask& mask, std::u16string_view name) {
  if (name == u"Enabled") return mask.enabled ? 1.0 : 0.0;
  if (name == u"Invert") return mask.invert ? 1.0 : 0.0;
  if (name == u"Antialias") return mask.antialias ? 1.0 : 0.0;
  if (name == u"Falloff") return mask.falloff;
  if (name == u"Direction") return mask.direction;
  return -1.0;
}

bool IsMaskSwitch(std::u16string_view name) {
  for (std::u16string_view candidate : kMaskSwitches) {
    if (candidate == name) return true;
  }
  return false;
}

}  // namespace

Curve* Mask::FindCurve(std::u16string_view name) {
  if (Curve* option = FindInMap(optionCurves, name)) return option;
  if (name == u"Feather") return &feather;
  if (name == u"Expand") return &expand;
  if (name == u"Opacity") return &opacity;
  if (name == u"Threshold") return &threshold;
  for (MaskContour& contour : contours) {
    std::u16string_view rest = name;
    if (!StripIdPrefix(rest, u"Contour ", contour.id)) continue;
    // A contour whose prefix matches but whose rest names nothing does not end the search.
    if (Curve* curve = ContourCurve(contour, rest)) return curve;
  }
  return nullptr;
}

const Curve* Mask::FindCurve(std::u16string_view name) const {
  return const_cast<Mask*>(this)->FindCurve(name);
}

double Mask::ParameterValue(std::u16string_view name, std::int64_t tick) const {
  if (const Curve* curve = FindCurve(name)) return curve->ValueAt(tick);
  if (IsMaskSwitch(name)) return MaskSwitchValue(*this, name);
  for (const MaskContour& contour : contours) {
    std::u16string_view rest = name;
    if (!StripIdPrefix(rest, u"Contour ", contour.id)) continue;
    if (rest == u"Enabled") return contour.enabled ? 1.0 : 0.0;
    if (rest == u"Combine") return static_cast<double>(contour.combine);
  }
  return -1.0;
}

bool Mask::KeyOption(std::u16string_view name) {
  const double value = ParameterValue(name, 0);
  if (value < 0.0) return false;
  if (IsMaskSwitch(name)) {
    optionCurves.try_emplace(std::u16string(name), Curve(value));
    return true;
  }
  for (MaskContour& contour : contours) {
    std::u16string_view rest = name;
    if (!StripIdPrefix(rest, u"Contour ", contour.id)) continue;
    if (rest == u"Enabled" || rest == u"Combine") {
      contour.optionCurves.try_emplace(std::u16string(rest), Curve(value));
      return true;
    }
  }
  return false;
}

void Mask::KeyAllOptions() {
  for (std::u16string_view name : kMaskSwitches)
    KeyOption(name);
  for (MaskContour& contour : contours) {
    const std::string digits = std::to_string(contour.id);
    const std::u16string prefix = u"Contour " + std::u16string(digits.begin(), digits.end()) + u"/";
    KeyOption(prefix + u"Enabled");
    KeyOption(prefix + u"Combine");
  }
}

void Mask::VisitCurves(const std::function<void(Curve&)>& visit) {
  for (Curve* curve : {&feather, &expand, &opacity, &threshold})
    visit(*curve);
  for (auto& [name, curve] : optionCurves)
    visit(curve);
  for (MaskContour& contour : contours) {
    for (const ContourCurveName& entry : kContourCurves)
      visit(contour.*entry.curve);
    for (auto& [name, curve] : contour.optionCurves)
      visit(curve);
    for (MaskPoint& point : contour.points) {
      for (const PointCurveName& entry : kPointCurves)
        visit(point.*entry.curve);
    }
  }
}

}  // namespace rhv::project
