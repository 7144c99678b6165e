#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <span>
#include <string_view>
#include <unordered_set>

#include "platform/text/fail_with.h"
#include "project/records/mask.h"

namespace rhv::project {

using crl::platform::FailWith;

namespace {

struct OptionRule {
  std::u16string_view name;
  double largest;
};

constexpr OptionRule kMaskOptions[] = {
    {u"Enabled", 1}, {u"Invert", 1}, {u"Antialias", 1}, {u"Falloff", 3}, {u"Direction", 2}};
constexpr OptionRule kContourOptions[] = {{u"Enabled", 1}, {u"Combine", 4}};

bool Within(double value, double limit) {
  return std::isfinite(value) && std::fabs(value) <= limit;
}

bool WholeUpTo(double value, double largest) {
  return value >= 0.0 && value <= largest && std::floor(value) == value;
}

// What one mask may hold in total, counted as the rules go.
struct MaskTotals {
  std::size_t keys = 0;
  std::size_t points = 0;
  std::size_t scoreBytes = 0;
  std::size_t frames = 0;
  std::size_t trackedScoreBytes = 0;
  std::unordered_set<std::uint64_t> ids;
};

// Rule B for every curve, each one's keys kept within the mask's key budget.
bool CurvesWithinBudget(std::initializer_list<const Curve*> curves, MaskTotals& totals) {
  for (const Curve* curve : curves) {
    if (!IsBoundedCurve(*curve, kMaskCurveLimit)) return false;
    totals.keys += curve->keys.size();
    if (totals.keys > kMaxMaskKeys) return false;
  }
  return true;
}

bool TrackingValid(const MaskContour& contour, MaskTotals& totals, std::string* message) {
  const MaskTracking& tracking = *contour.tracking;
  if (tracking.frames->empty() || tracking.start >= tracking.end) {
    return FailWith(message, "The tracked mask range is invalid.");
  }
  const MaskTrackFrame* previous = nullptr;
  for (const MaskTrackFrame& frame : *tracking.frames) {
    totals.trackedScoreBytes += frame.scores.size();
    ++totals.frames;
    const bool ok =
        totals.trackedScoreBytes <= kMaxTrackedScoreBytes && totals.frames <= kMaxTrackedFrames &&
        frame.time >= tracking.start && frame.time < tracking.end &&
        (previous == nullptr || frame.time > previous->time) && std::isfinite(frame.x) &&
        std::isfinite(frame.y) && std::isfinite(frame.confidence) && frame.confidence >= 0.0f &&
        frame.confidence <= 1.0f &&
        (frame.scores.empty() || frame.scores.size() == contour.scores.size());
    if (!ok) return FailWith(message, "Tracked mask frames exceed their bounds or are invalid.");
    previous = &frame;
  }
  return true;
}

bool ContourValid(const MaskContour& contour, MaskTotals& totals, std::string* message) {
  if (!ValidateOptionCurves(contour.optionCurves, true, totals.keys)) {
    return FailWith(message, "Shape option animation requires valid Hold keys.");
  }
  const auto shape = static_cast<std::int32_t>(contour.shape);
  const auto combine = static_cast<std::int32_t>(contour.combine);
  if (contour.id == 0 || !totals.ids.insert(contour.id).second || shape < 0 || shape > 4 ||
      combine < 0 || combine > 4) {
    return FailWith(message, "A mask contour has an invalid or duplicate id or type.");
  }
  if (!CurvesWithinBudget({&contour.x, &contour.y, &contour.width, &contour.height,
                           &contour.rotation, &contour.brushSize, &contour.opacity, &contour.blur},
                          totals)) {
    return FailWith(message, "A mask contour curve is invalid or exceeds 65536 keys.");
  }
  totals.scoreBytes += contour.scores.size();
  if (totals.scoreBytes > kMaxMaskScorePixels) {
    return FailWith(message, "A mask exceeds the one-megapixel score limit.");
  }
  if (contour.shape == MaskShape::Object) {
    const bool sides = contour.scoreWidth >= 1 && contour.scoreWidth <= kMaxScoreImageSide &&
                       contour.scoreHeight >= 1 && contour.scoreHeight <= kMaxScoreImageSide;
    if (!sides || contour.model.size() > kMaxMaskModelBytes ||
        contour.scores.size() != static_cast<std::size_t>(contour.scoreWidth) *
                                     static_cast<std::size_t>(contour.scoreHeight)) {
      return FailWith(message, "An object mask needs a bounded score image and model identity.");
    }
  }
  if (contour.IsTracked() && !TrackingValid(contour, totals, message)) return false;
  totals.points += contour.points.size();
  if (totals.points > kMaxMaskPoints ||
      (contour.shape == MaskShape::Path && contour.points.size() < 3) ||
      (contour.shape == MaskShape::Brush && contour.points.empty())) {
    return FailWith(message,
                    "A mask path needs 3 points, a brush needs 1, and a mask permits 4096 "
                    "points.");
  }
  for (const MaskPoint& point : contour.points) {
    if (point.id == 0 || !totals.ids.insert(point.id).second) {
      return FailWith(message, "Mask point ids must be nonzero and unique.");
    }
    if (!CurvesWithinBudget({&point.x, &point.y, &point.inX, &point.inY, &point.outX, &point.outY},
                            totals)) {
      return FailWith(message, "A mask point curve is invalid or exceeds 65536 keys.");
    }
  }
  return true;
}

}  // namespace

bool IsBoundedCurve(const Curve& curve, double limit) {
  if (!Within(curve.constant, limit) || curve.keys.size() > kMaxMaskKeys) return false;
  for (const CurveKey& key : curve.keys) {
    if (!Within(key.value, limit) || !Within(key.outHandleY, limit) ||
        !Within(key.inHandleY, limit) || !std::isfinite(key.outHandleX) ||
        !std::isfinite(key.inHandleX)) {
      return false;
    }
  }
  return true;
}

bool ValidateOptionCurves(const std::map<std::u16string, Curve>& curves, bool contourLevel,
                          std::size_t& keyCount) {
  const std::span<const OptionRule> rules =
      contourLevel ? std::span<const OptionRule>(kContourOptions)
                   : std::span<const OptionRule>(kMaskOptions);
  if (curves.size() > rules.size()) return false;
  for (const auto& [name, curve] : curves) {
    const OptionRule* rule = nullptr;
    for (const OptionRule& candidate : rules) {
      if (candidate.name == name) rule = &candidate;
    }
    if (rule == nullptr || !IsBoundedCurve(curve, kMaskCurveLimit) ||
        !WholeUpTo(curve.constant, rule->largest)) {
      return false;
    }
    keyCount += curve.keys.size();
    if (keyCount > kMaxMaskKeys) return false;
    for (const CurveKey& key : curve.keys) {
      if (!WholeUpTo(key.value, rule->largest) || key.interpolation != Interpolation::Hold) {
        return false;
      }
    }
  }
  return true;
}

bool Mask::Validate(std::string* message) const {
  if (id == 0 || name.empty() || name.size() > kMaxMaskNameLength || contours.empty() ||
      contours.size() > kMaxMaskContours) {
    return FailWith(message, "A mask needs an id, a name, and 1-64 contours.");
  }
  if (falloff < 0 || falloff > 3 || direction < 0 || direction > 2) {
    return FailWith(message, "The mask edge mode is invalid.");
  }
  for (const Curve* curve : {&feather, &expand, &opacity, &threshold}) {
    if (!IsBoundedCurve(*curve, kMaskCurveLimit)) {
      return FailWith(message, "The mask edge curve is invalid.");
    }
  }
  MaskTotals totals;
  totals.keys = feather.keys.size() + expand.keys.size() + opacity.keys.size() +
                threshold.keys.size();
  totals.ids.insert(id);
  if (!ValidateOptionCurves(optionCurves, false, totals.keys)) {
    return FailWith(message, "Mask option animation requires valid Hold keys.");
  }
  for (const MaskContour& contour : contours) {
    if (!ContourValid(contour, totals, message)) return false;
  }
  return true;
}

}  // namespace rhv::project
