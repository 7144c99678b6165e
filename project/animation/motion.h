#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/colors/color.h"
#include "project/animation/cow_array.h"
#include "project/animation/curve.h"
#include "project/animation/uv_transform.h"

namespace rhv::project {

// How the source is fitted to the frame before the scale applies.
enum class ScaleMode : std::int32_t {
  None = 0,
  Stretch = 1,
  AspectFit = 2,
  AspectFill = 3,
};

// Resampling filter of the picture.
enum class ScaleFilter : std::int32_t {
  Auto = 0,
  Smooth = 1,
  Sharp = 2,
};

// The shape of the motion path at a position key.
enum class SpatialInterpolation : std::int32_t {
  Linear = 0,
  Bezier = 1,
  AutoBezier = 2,        // tangents computed from the neighbouring keys
  ContinuousBezier = 3,  // in and out tangents kept opposite
};

// Which tangent of a spatial key an edit changes.
enum class SpatialTangentSide : std::int32_t {
  Out = 0,
  In = 1,
};

// The path shape at one position key. Tangents are frame pixels relative to the key's own
// position: out points towards the next key's position, in towards the previous one. Position
// curves decide when the clip is where; these keys decide only the shape between them.
struct SpatialPositionKey {
  std::int64_t time = 0;  // the time of a key of positionX or positionY
  SpatialInterpolation interpolation = SpatialInterpolation::Linear;
  double outTangentX = 0.0;
  double outTangentY = 0.0;
  double inTangentX = 0.0;
  double inTangentY = 0.0;

  friend bool operator==(const SpatialPositionKey&, const SpatialPositionKey&) = default;
};

// The tangents in force at a position key (computed, not stored). An absent side is (0, 0).
struct SpatialTangents {
  bool hasIn = false;
  double inX = 0.0;
  double inY = 0.0;
  bool hasOut = false;
  double outX = 0.0;
  double outY = 0.0;

  friend bool operator==(const SpatialTangents&, const SpatialTangents&) = default;
};

struct Point2 {
  double x = 0.0;
  double y = 0.0;

  friend bool operator==(const Point2&, const Point2&) = default;
};

// Horizontal and vertical factors of a scale mode.
struct ScaleFactors {
  double x = 1.0;
  double y = 1.0;

  friend bool operator==(const ScaleFactors&, const ScaleFactors&) = default;
};

// The factors that fit a source into a frame: stretch per axis, aspectFit the smaller and
// aspectFill the larger of the two ratios. (1, 1) for mode none, an unknown mode or a size
// below 1.
ScaleFactors ScaleModeFactors(ScaleMode mode, std::int32_t frameWidth, std::int32_t frameHeight,
                              std::int32_t sourceWidth, std::int32_t sourceHeight);

// The transform of a visual clip. Position is in frame pixels, the anchor in source pixels
// (a centred clip has its position at half the frame and its anchor at half the source),
// scales in percent, rotation in degrees about the anchor, times in ticks.
struct Motion {
  ScaleMode scaleMode = ScaleMode::None;
  ScaleFilter scaleFilter = ScaleFilter::Auto;
  crl::Color background;  // transparent black: nothing behind the picture
  Curve positionX;
  Curve positionY;
  // Sorted by time, unique times.
  CowArray<SpatialPositionKey> positionSpatial;
  // Pixel aspect for path distances: X differences are divided by it.
  double positionSpatialAspect = 1.0;
  Curve scale{100.0};       // both axes, or the vertical one without uniformScale
  Curve scaleWidth{100.0};  // horizontal, only without uniformScale
  bool uniformScale = true;
  Curve rotation;
  Curve anchorX;
  Curve anchorY;
  UvTransform uv;

  // Centres position and anchor on the frame, drops their keys and the path. Scale, rotation,
  // modes, background and uv stay.
  void Reset(std::int32_t frameWidth, std::int32_t frameHeight);
  // Reset, with the anchor on the source centre and a uniform scale that fits the source into
  // the frame. Exactly Reset when a size is below 1.
  void ResetToFit(std::int32_t frameWidth, std::int32_t frameHeight, std::int32_t sourceWidth,
                  std::int32_t sourceHeight);
  // A UV transform needs the whole frame, so it forces stretch.
  ScaleMode EffectiveScaleMode() const;
  // Any position, scale, rotation or anchor keys, or a path. The uv curves do not count.
  bool IsAnimated() const;
  // Unkeyed, centred for the frame, at 100 % and unrotated. Aspect, modes, background,
  // uniformScale and uv are not looked at.
  bool IsIdentity(std::int32_t frameWidth, std::int32_t frameHeight) const;

  // The key times of positionX and positionY together, ascending, without duplicates.
  std::vector<std::int64_t> KeyTimes() const;
  // Makes the path follow a change of the position keys, given the KeyTimes from before it:
  // when as many times went as came, the i-th removed time's spatial key moves to the i-th
  // added time; spatial keys of the other removed times go.
  void SyncSpatialKeys(std::span<const std::int64_t> oldKeyTimes);
  // The spatial key at exactly the time, or null. Valid until the motion changes.
  const SpatialPositionKey* FindSpatialKey(std::int64_t time) const;
  // The spatial key at the time, inserted linear with zero tangents when missing. Valid until
  // the motion changes.
  SpatialPositionKey& EnsureSpatialKey(std::int64_t time);
  // Times saturate at the ends of the tick range, where keys that meet keep the first of them.
  void ShiftSpatialKeys(std::int64_t offset);
  // Maps every spatial key time through numerator ÷ denominator like Curve::RetimeKeys, keeping
  // the first of keys that meet; tangents stay. Nothing for a zero part.
  void RetimeSpatialKeys(std::int64_t numerator, std::int64_t denominator);

  // The tangents of the path at a position key; all absent where no position key or no
  // spatial key sits at the time.
  SpatialTangents SpatialTangentsAt(std::int64_t time) const;
  // The tangents of an autoBezier key: parallel to the line from the previous to the next
  // point, a third of the distance to each neighbour long (measured with the pixel aspect).
  SpatialTangents AutoSpatialTangents(std::int64_t time) const;
  // The position at a time: the position curves' own values, bent along the path wherever a
  // segment has a tangent at either end.
  Point2 PositionAt(std::int64_t time) const;

  // Changes the path shape at a position key; true when anything changed. Unknown
  // interpolation numbers change nothing.
  bool SetSpatialInterpolation(std::int64_t time, SpatialInterpolation interpolation);
  // Sets one tangent of a position key's spatial key; a continuous key keeps the other tangent
  // opposite unless breakLink is set, which makes it a plain bezier key. True when anything
  // changed.
  bool SetSpatialTangent(std::int64_t time, SpatialTangentSide side, double x, double y,
                         bool breakLink);

  friend bool operator==(const Motion&, const Motion&) = default;
};

}  // namespace rhv::project
