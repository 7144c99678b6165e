#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/text/fail_with.h"
#include "project/records/mask.h"

namespace rhv::project {

using crl::platform::FailWith;

namespace {

constexpr std::size_t kMaxSelectionPoints = 1024;

bool InUnitRange(float value) {
  return std::isfinite(value) && value >= 0.0f && value <= 1.0f;
}

std::uint64_t LargestId(const Mask& mask) {
  std::uint64_t largest = mask.id;
  for (const MaskContour& contour : mask.contours) {
    largest = std::max(largest, contour.id);
    for (const MaskPoint& point : contour.points)
      largest = std::max(largest, point.id);
  }
  return largest;
}

// The frame whose interval holds the tick: the last one at or before it, else the first.
const MaskTrackFrame& FrameInForce(const std::vector<MaskTrackFrame>& frames, std::int64_t tick) {
  const auto after = std::upper_bound(
      frames.begin(), frames.end(), tick,
      [](std::int64_t t, const MaskTrackFrame& frame) { return t < frame.time; });
  return after == frames.begin() ? frames.front() : *(after - 1);
}

}  // namespace

bool Mask::AddContour(MaskContour contour, MaskCombine combine, std::string* message) {
  Mask changed = *this;
  std::uint64_t next = LargestId(changed) + 1;
  if (combine == MaskCombine::Replace) changed.contours.clear();
  if ((combine == MaskCombine::Subtract || combine == MaskCombine::Intersect) &&
      changed.contours.empty()) {
    return FailWith(message, "Start with Add or Replace before subtracting or intersecting.");
  }
  contour.id = next++;
  for (MaskPoint& point : contour.points)
    point.id = next++;
  contour.combine = combine;
  changed.contours.push_back(std::move(contour));
  if (!changed.Validate(message)) return false;
  *this = std::move(changed);
  return true;
}

std::optional<MaskContour> MakeMaskContour(MaskShape shape,
                                           const std::vector<std::pair<float, float>>& points) {
  if (shape != MaskShape::Rectangle && shape != MaskShape::Ellipse && shape != MaskShape::Path) {
    return std::nullopt;
  }
  if (points.size() < 2 || points.size() > kMaxSelectionPoints) return std::nullopt;
  for (const auto& [x, y] : points) {
    if (!InUnitRange(x) || !InUnitRange(y)) return std::nullopt;
  }
  MaskContour contour = Mask(shape, 1, 2).contours.front();
  if (shape == MaskShape::Path) {
    if (points.size() < 3) return std::nullopt;
    std::uint64_t id = 3;
    for (const auto& [x, y] : points) {
      MaskPoint point;
      point.id = id++;
      point.x = Curve(x);
      point.y = Curve(y);
      contour.points.push_back(std::move(point));
    }
    return contour;
  }
  const auto [x0, y0] = points.front();
  const auto [x1, y1] = points.back();
  if (x0 == x1 || y0 == y1) return std::nullopt;
  contour.x = Curve((static_cast<double>(x0) + x1) / 2.0);
  contour.y = Curve((static_cast<double>(y0) + y1) / 2.0);
  contour.width = Curve(std::fabs(static_cast<double>(x1) - x0));
  contour.height = Curve(std::fabs(static_cast<double>(y1) - y0));
  return contour;
}

bool ApplyMaskTracking(Mask& mask, std::int64_t sourceTick, std::string* message) {
  for (MaskContour& contour : mask.contours) {
    if (!contour.enabled || !contour.IsTracked()) continue;
    const MaskTracking& tracking = *contour.tracking;
    const std::vector<MaskTrackFrame>& frames = *tracking.frames;
    if (sourceTick < tracking.start || sourceTick >= tracking.end || frames.empty()) {
      return FailWith(message,
                      "This source frame is outside the tracked mask range. Track the extended "
                      "clip range.");
    }
    const MaskTrackFrame& frame = FrameInForce(frames, sourceTick);
    if (frame.confidence > 0.0f) {
      if (!frame.scores.empty()) contour.scores = frame.scores;
      contour.x = Curve(contour.x.constant + frame.x);
      contour.y = Curve(contour.y.constant + frame.y);
    } else {
      contour.shape = MaskShape::Object;
      contour.scoreWidth = 1;
      contour.scoreHeight = 1;
      contour.scores.assign(1, 0);
      contour.model = std::string(kTrackGapModel);
      contour.width = Curve(1.0);
      contour.height = Curve(1.0);
    }
    // The frames may be shared with other copies of the mask; only this copy lets go of them.
    contour.tracking.reset();
  }
  return true;
}

}  // namespace rhv::project
