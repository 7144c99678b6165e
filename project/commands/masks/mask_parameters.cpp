#include "project/commands/masks/mask_parameters.h"

#include <algorithm>
#include <string>

namespace rhv::project {
namespace {

std::u16string Decimal(std::uint64_t id) {
  const std::string digits = std::to_string(id);
  return std::u16string(digits.begin(), digits.end());
}

// Takes the prefix of the kind and id off the name; false, leaving it, when it has none.
bool StripPrefix(std::u16string_view& name, std::u16string_view kind, std::uint64_t id) {
  const std::u16string prefix = std::u16string(kind) + Decimal(id) + u"/";
  if (name.substr(0, prefix.size()) != prefix) return false;
  name.remove_prefix(prefix.size());
  return true;
}

Curve* ContourCurve(MaskContour& contour, std::u16string_view rest) {
  if (const auto it = contour.optionCurves.find(std::u16string(rest));
      it != contour.optionCurves.end()) {
    return &it->second;
  }
  const struct {
    std::u16string_view name;
    Curve MaskContour::*curve;
  } kCurves[] = {{u"Position X", &MaskContour::x},      {u"Position Y", &MaskContour::y},
                 {u"Width", &MaskContour::width},       {u"Height", &MaskContour::height},
                 {u"Rotation", &MaskContour::rotation}, {u"Brush Size", &MaskContour::brushSize},
                 {u"Opacity", &MaskContour::opacity},   {u"Blur", &MaskContour::blur}};
  for (const auto& entry : kCurves) {
    if (entry.name == rest) return &(contour.*entry.curve);
  }
  for (MaskPoint& point : contour.points) {
    std::u16string_view field = rest;
    if (!StripPrefix(field, u"Point ", point.id)) continue;
    const struct {
      std::u16string_view name;
      Curve MaskPoint::*curve;
    } kPointCurves[] = {{u"X", &MaskPoint::x},        {u"Y", &MaskPoint::y},
                        {u"In X", &MaskPoint::inX},   {u"In Y", &MaskPoint::inY},
                        {u"Out X", &MaskPoint::outX}, {u"Out Y", &MaskPoint::outY}};
    for (const auto& entry : kPointCurves) {
      if (entry.name == field) return &(point.*entry.curve);
    }
  }
  return nullptr;
}

bool SameTracking(const std::optional<MaskTracking>& a, const std::optional<MaskTracking>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->start != b->start || a->end != b->end || a->digest != b->digest ||
      a->identityHigh != b->identityHigh || a->identityLow != b->identityLow) {
    return false;
  }
  static const std::vector<MaskTrackFrame> kNone;
  const auto& fa = a->frames ? *a->frames : kNone;
  const auto& fb = b->frames ? *b->frames : kNone;
  return std::equal(fa.begin(), fa.end(), fb.begin(), fb.end(),
                    [](const MaskTrackFrame& x, const MaskTrackFrame& y) {
                      return x.time == y.time && x.x == y.x && x.y == y.y &&
                             x.confidence == y.confidence && x.scores == y.scores;
                    });
}

bool SamePoint(const MaskPoint& a, const MaskPoint& b) {
  return a.id == b.id && a.x == b.x && a.y == b.y && a.inX == b.inX && a.inY == b.inY &&
         a.outX == b.outX && a.outY == b.outY;
}

bool SameContour(const MaskContour& a, const MaskContour& b) {
  return a.id == b.id && a.shape == b.shape && a.combine == b.combine && a.enabled == b.enabled &&
         a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height &&
         a.rotation == b.rotation && a.brushSize == b.brushSize && a.opacity == b.opacity &&
         a.blur == b.blur && a.optionCurves == b.optionCurves &&
         std::equal(a.points.begin(), a.points.end(), b.points.begin(), b.points.end(),
                    SamePoint) &&
         a.scoreWidth == b.scoreWidth && a.scoreHeight == b.scoreHeight && a.scores == b.scores &&
         a.analyzedSourceTime == b.analyzedSourceTime && a.model == b.model &&
         SameTracking(a.tracking, b.tracking);
}

std::uint64_t CurveBytes(const Curve& curve) {
  return 56 * static_cast<std::uint64_t>(curve.keys.size());
}

std::uint64_t OptionCurveBytes(const std::map<std::u16string, Curve>& curves) {
  std::uint64_t bytes = 0;
  for (const auto& [name, curve] : curves)
    bytes += 96 + 2 * name.capacity() + CurveBytes(curve);
  return bytes;
}

}  // namespace

Curve* FindMaskCurve(Mask& mask, std::u16string_view name) {
  if (const auto it = mask.optionCurves.find(std::u16string(name)); it != mask.optionCurves.end()) {
    return &it->second;
  }
  if (name == u"Feather") return &mask.feather;
  if (name == u"Expand") return &mask.expand;
  if (name == u"Opacity") return &mask.opacity;
  if (name == u"Threshold") return &mask.threshold;
  for (MaskContour& contour : mask.contours) {
    std::u16string_view rest = name;
    if (!StripPrefix(rest, u"Contour ", contour.id)) continue;
    // A contour whose prefix matches but whose rest names nothing does not end the search.
    if (Curve* curve = ContourCurve(contour, rest)) return curve;
  }
  return nullptr;
}

bool KeyMaskOption(Mask& mask, std::u16string_view name) {
  const auto key = [](std::map<std::u16string, Curve>& curves, std::u16string_view option,
                      double value) {
    curves.try_emplace(std::u16string(option), Curve(value));
    return true;
  };
  if (name == u"Enabled") return key(mask.optionCurves, name, mask.enabled ? 1 : 0);
  if (name == u"Invert") return key(mask.optionCurves, name, mask.invert ? 1 : 0);
  if (name == u"Antialias") return key(mask.optionCurves, name, mask.antialias ? 1 : 0);
  if (name == u"Falloff") return key(mask.optionCurves, name, mask.falloff);
  if (name == u"Direction") return key(mask.optionCurves, name, mask.direction);
  for (MaskContour& contour : mask.contours) {
    std::u16string_view rest = name;
    if (!StripPrefix(rest, u"Contour ", contour.id)) continue;
    if (rest == u"Enabled") return key(contour.optionCurves, rest, contour.enabled ? 1 : 0);
    if (rest == u"Combine") {
      return key(contour.optionCurves, rest, static_cast<double>(contour.combine));
    }
  }
  return false;
}

bool SameMask(const Mask& a, const Mask& b) {
  return a.id == b.id && a.name == b.name && a.enabled == b.enabled && a.antialias == b.antialias &&
         a.invert == b.invert && a.falloff == b.falloff && a.direction == b.direction &&
         a.feather == b.feather && a.expand == b.expand && a.opacity == b.opacity &&
         a.threshold == b.threshold && a.optionCurves == b.optionCurves &&
         std::equal(a.contours.begin(), a.contours.end(), b.contours.begin(), b.contours.end(),
                    SameContour);
}

std::uint64_t ApproximateMaskBytes(const Mask& mask) {
  std::uint64_t bytes = 224 + 2 * mask.name.capacity();
  for (const Curve* curve : {&mask.feather, &mask.expand, &mask.opacity, &mask.threshold})
    bytes += CurveBytes(*curve);
  bytes += OptionCurveBytes(mask.optionCurves);
  bytes += 448 * static_cast<std::uint64_t>(mask.contours.capacity());
  for (const MaskContour& contour : mask.contours) {
    for (const Curve* curve :
         {&contour.x, &contour.y, &contour.width, &contour.height, &contour.rotation,
          &contour.brushSize, &contour.opacity, &contour.blur}) {
      bytes += CurveBytes(*curve);
    }
    bytes += OptionCurveBytes(contour.optionCurves);
    bytes += 200 * static_cast<std::uint64_t>(contour.points.capacity());
    for (const MaskPoint& point : contour.points) {
      for (const Curve* curve :
           {&point.x, &point.y, &point.inX, &point.inY, &point.outX, &point.outY}) {
        bytes += CurveBytes(*curve);
      }
    }
    bytes += contour.scores.capacity() + contour.model.capacity();
    if (contour.tracking && contour.tracking->frames) {
      const std::vector<MaskTrackFrame>& frames = *contour.tracking->frames;
      bytes += 48 * static_cast<std::uint64_t>(frames.capacity());
      for (const MaskTrackFrame& frame : frames)
        bytes += frame.scores.capacity();
    }
  }
  return bytes;
}

}  // namespace rhv::project
