#include <algorithm>
#include <bit>
#include <cstdint>

#include "project/records/mask.h"

namespace rhv::project {
namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

// Little-endian whatever the machine, so the fingerprint is the same everywhere.
void MixLittleEndian(std::uint64_t& hash, std::uint64_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) {
    hash ^= (value >> (8 * i)) & 0xFF;
    hash *= kFnvPrime;
  }
}

std::uint64_t CurveCost(const Curve& curve) {
  return curve.keys.capacity() * sizeof(CurveKey);
}

// A map entry is one tree node: the stored pair plus the node's links and colour.
constexpr std::uint64_t kMapNodeBytes = sizeof(std::pair<const std::u16string, Curve>) + 32;

std::uint64_t OptionCurvesCost(const std::map<std::u16string, Curve>& curves) {
  std::uint64_t bytes = 0;
  for (const auto& [name, curve] : curves)
    bytes += kMapNodeBytes + 2 * name.capacity() + CurveCost(curve);
  return bytes;
}

std::uint64_t ContourCost(const MaskContour& contour) {
  std::uint64_t bytes = 0;
  for (const Curve* curve : {&contour.x, &contour.y, &contour.width, &contour.height,
                             &contour.rotation, &contour.brushSize, &contour.opacity, &contour.blur})
    bytes += CurveCost(*curve);
  bytes += OptionCurvesCost(contour.optionCurves);
  bytes += contour.points.capacity() * sizeof(MaskPoint);
  for (const MaskPoint& point : contour.points) {
    for (const Curve* curve : {&point.x, &point.y, &point.inX, &point.inY, &point.outX, &point.outY})
      bytes += CurveCost(*curve);
  }
  bytes += contour.scores.capacity() + contour.model.capacity();
  if (contour.IsTracked()) {
    const std::vector<MaskTrackFrame>& frames = *contour.tracking->frames;
    bytes += frames.capacity() * sizeof(MaskTrackFrame);
    for (const MaskTrackFrame& frame : frames)
      bytes += frame.scores.capacity();
  }
  return bytes;
}

bool SameTracking(const std::optional<MaskTracking>& a, const std::optional<MaskTracking>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->start != b->start || a->end != b->end || a->fingerprint != b->fingerprint ||
      a->identityHigh != b->identityHigh || a->identityLow != b->identityLow ||
      (a->frames == nullptr) != (b->frames == nullptr)) {
    return false;
  }
  return a->frames == b->frames || *a->frames == *b->frames;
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

}  // namespace

Mask::Mask(MaskShape shape, std::uint64_t maskId, std::uint64_t contourId)
    : id(maskId), name(MaskShapeDisplayName(shape)) {
  MaskContour contour;
  contour.id = contourId;
  contour.shape = shape;
  if (shape == MaskShape::Path || shape == MaskShape::Brush || shape == MaskShape::Object) {
    contour.width = Curve(1.0);
    contour.height = Curve(1.0);
  }
  contours.push_back(std::move(contour));
}

std::u16string_view MaskShapeDisplayName(MaskShape shape) {
  switch (shape) {
    case MaskShape::Rectangle:
      return u"Rectangle";
    case MaskShape::Ellipse:
      return u"Ellipse";
    case MaskShape::Path:
      return u"Path";
    case MaskShape::Brush:
      return u"Brush";
    default:
      return u"Object (Held)";
  }
}

std::uint64_t Mask::MemoryCost() const {
  std::uint64_t bytes = sizeof(Mask) + 2 * name.capacity();
  for (const Curve* curve : {&feather, &expand, &opacity, &threshold})
    bytes += CurveCost(*curve);
  bytes += OptionCurvesCost(optionCurves);
  bytes += contours.capacity() * sizeof(MaskContour);
  for (const MaskContour& contour : contours)
    bytes += ContourCost(contour);
  return bytes;
}

bool operator==(const Mask& a, const Mask& b) {
  return a.id == b.id && a.name == b.name && a.enabled == b.enabled && a.antialias == b.antialias &&
         a.invert == b.invert && a.falloff == b.falloff && a.direction == b.direction &&
         a.feather == b.feather && a.expand == b.expand && a.opacity == b.opacity &&
         a.threshold == b.threshold && a.optionCurves == b.optionCurves &&
         std::equal(a.contours.begin(), a.contours.end(), b.contours.begin(), b.contours.end(),
                    SameContour);
}

std::uint64_t HashMaskTrackFrames(const std::vector<MaskTrackFrame>& frames) {
  std::uint64_t hash = kFnvOffset;
  for (const MaskTrackFrame& frame : frames) {
    MixLittleEndian(hash, static_cast<std::uint64_t>(frame.time), 8);
    MixLittleEndian(hash, std::bit_cast<std::uint32_t>(frame.x), 4);
    MixLittleEndian(hash, std::bit_cast<std::uint32_t>(frame.y), 4);
    MixLittleEndian(hash, std::bit_cast<std::uint32_t>(frame.confidence), 4);
    for (std::uint8_t byte : frame.scores)
      MixLittleEndian(hash, byte, 1);
  }
  return hash;
}

}  // namespace rhv::project
