#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <unordered_set>

#include "platform/text/fail_with.h"
#include "project/records/curve_checks.h"
#include "project/records/mask.h"

namespace rhv::project {

using crl::platform::FailWith;

namespace {

constexpr std::array<std::u16string_view, 5> kMaskOptionNames{u"Enabled", u"Invert", u"Antialias",
                                                              u"Falloff", u"Direction"};
constexpr std::array<std::u16string_view, 2> kContourOptionNames{u"Enabled", u"Combine"};

// Known option names only, each curve well formed with hold keys alone, keys counted.
template <std::size_t N>
bool OptionCurvesValid(const std::map<std::u16string, Curve>& curves,
                       const std::array<std::u16string_view, N>& names, std::size_t& keys) {
  for (const auto& [name, curve] : curves) {
    bool known = false;
    for (std::u16string_view allowed : names)
      known = known || name == allowed;
    if (!known || !IsWellFormedCurve(curve) || !HasOnlyHoldKeys(curve) ||
        !CountKeys(curve, kMaxMaskKeys, keys)) {
      return false;
    }
  }
  return true;
}

bool CurvesValid(std::initializer_list<const Curve*> curves, std::size_t& keys) {
  for (const Curve* curve : curves) {
    if (!IsWellFormedCurve(*curve) || !CountKeys(*curve, kMaxMaskKeys, keys)) return false;
  }
  return true;
}

bool InRange(std::int32_t value, std::int32_t low, std::int32_t high) {
  return value >= low && value <= high;
}

// Width and height both 1 to 1024 with the bytes to match, or no score image at all.
bool ScoreImageConsistent(const MaskContour& contour) {
  if (contour.scoreWidth == 0 && contour.scoreHeight == 0 && contour.scores.empty()) return true;
  return InRange(contour.scoreWidth, 1, kMaxScoreImageSide) &&
         InRange(contour.scoreHeight, 1, kMaxScoreImageSide) &&
         contour.scores.size() == static_cast<std::size_t>(contour.scoreWidth) *
                                      static_cast<std::size_t>(contour.scoreHeight);
}

struct MaskTotals {
  std::size_t keys = 0;
  std::size_t points = 0;
  std::size_t scorePixels = 0;
  std::size_t frames = 0;
  std::size_t trackedScoreBytes = 0;
  std::unordered_set<std::uint64_t> contourIds;
  std::unordered_set<std::uint64_t> pointIds;
};

bool TrackingValid(const MaskContour& contour, MaskTotals& totals, std::string* message) {
  const MaskTracking& tracking = *contour.tracking;
  if (tracking.frames == nullptr || tracking.frames->empty() || tracking.start >= tracking.end) {
    return FailWith(message, "The tracked mask range is invalid.");
  }
  const char* badFrames = "Tracked mask frames exceed their bounds or are invalid.";
  totals.frames += tracking.frames->size();
  if (totals.frames > kMaxTrackedFrames) return FailWith(message, badFrames);
  const MaskTrackFrame* previous = nullptr;
  for (const MaskTrackFrame& frame : *tracking.frames) {
    const bool timeOk = frame.time >= tracking.start && frame.time < tracking.end &&
                        (previous == nullptr || frame.time > previous->time);
    const bool valuesOk = std::isfinite(frame.x) && std::isfinite(frame.y) &&
                          frame.confidence >= 0.0f && frame.confidence <= 1.0f;
    const bool scoresOk = frame.scores.empty() || frame.scores.size() == contour.scores.size();
    totals.trackedScoreBytes += frame.scores.size();
    if (!timeOk || !valuesOk || !scoresOk || totals.trackedScoreBytes > kMaxTrackedScoreBytes) {
      return FailWith(message, badFrames);
    }
    previous = &frame;
  }
  return true;
}

bool ContourValid(const MaskContour& contour, MaskTotals& totals, std::string* message) {
  if (contour.id == 0 || !totals.contourIds.insert(contour.id).second ||
      !InRange(static_cast<std::int32_t>(contour.shape), 0, 4) ||
      !InRange(static_cast<std::int32_t>(contour.combine), 0, 4)) {
    return FailWith(message, "A mask contour has an invalid or duplicate id or type.");
  }
  if (!OptionCurvesValid(contour.optionCurves, kContourOptionNames, totals.keys)) {
    return FailWith(message, "Shape option animation requires valid Hold keys.");
  }
  if (!CurvesValid({&contour.x, &contour.y, &contour.width, &contour.height, &contour.rotation,
                    &contour.brushSize, &contour.opacity, &contour.blur},
                   totals.keys)) {
    return FailWith(message, "A mask contour curve is invalid or exceeds 65536 keys.");
  }
  totals.points += contour.points.size();
  if ((contour.shape == MaskShape::Path && contour.points.size() < 3) ||
      (contour.shape == MaskShape::Brush && contour.points.empty()) ||
      totals.points > kMaxMaskPoints) {
    return FailWith(message,
                    "A mask path needs 3 points, a brush needs 1, and a mask permits 4096 "
                    "points.");
  }
  for (const MaskPoint& point : contour.points) {
    if (point.id == 0 || !totals.pointIds.insert(point.id).second) {
      return FailWith(message, "Mask point ids must be nonzero and unique.");
    }
    if (!CurvesValid({&point.x, &point.y, &point.inX, &point.inY, &point.outX, &point.outY},
                     totals.keys)) {
      return FailWith(message, "A mask point curve is invalid or exceeds 65536 keys.");
    }
  }
  if (!ScoreImageConsistent(contour) ||
      (contour.shape == MaskShape::Object && (contour.scores.empty() || contour.model.empty()))) {
    return FailWith(message, "An object mask needs a bounded score image and model identity.");
  }
  totals.scorePixels += contour.scores.size();
  if (totals.scorePixels > kMaxMaskScorePixels) {
    return FailWith(message, "A mask exceeds the one-megapixel score limit.");
  }
  return !contour.tracking || TrackingValid(contour, totals, message);
}

}  // namespace

bool Mask::Validate(std::string* message) const {
  if (id == 0 || name.empty() || name.size() > kMaxMaskNameLength || contours.empty() ||
      contours.size() > kMaxMaskContours) {
    return FailWith(message, "A mask needs an id, a name, and 1-64 contours.");
  }
  // Compared as unsigned so that negative numbers fail too.
  if (static_cast<std::uint32_t>(falloff) > 3 || static_cast<std::uint32_t>(direction) > 2) {
    return FailWith(message, "The mask edge mode is invalid.");
  }
  MaskTotals totals;
  if (!CurvesValid({&feather, &expand, &opacity, &threshold}, totals.keys)) {
    return FailWith(message, "The mask edge curve is invalid.");
  }
  if (!OptionCurvesValid(optionCurves, kMaskOptionNames, totals.keys)) {
    return FailWith(message, "Mask option animation requires valid Hold keys.");
  }
  for (const MaskContour& contour : contours) {
    if (!ContourValid(contour, totals, message)) return false;
  }
  return true;
}

}  // namespace rhv::project
