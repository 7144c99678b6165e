#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "project/animation/curve.h"

namespace rhv::project {

// Fixed limits that bound what a document can make a mask hold.
inline constexpr std::size_t kMaxMasksPerClip = 32;
inline constexpr std::size_t kMaxMaskContours = 64;
inline constexpr std::size_t kMaxMaskNameLength = 256;  // UTF-16 units
inline constexpr std::size_t kMaxMaskPoints = 4096;     // over all contours
inline constexpr std::size_t kMaxMaskKeys = 65536;      // over all curves of the mask
inline constexpr std::int32_t kMaxScoreImageSide = 1024;
inline constexpr std::size_t kMaxMaskScorePixels = 1024 * 1024;  // over all contours
inline constexpr std::size_t kMaxTrackedFrames = 8192;           // over all contours
inline constexpr std::size_t kMaxTrackedScoreBytes = 134217728;  // over all contours

enum class MaskShape : std::int32_t {
  Rectangle = 0,
  Ellipse = 1,
  Path = 2,
  Brush = 3,
  Object = 4,  // a selection from a segmentation score image
};

// How a contour combines with the contours before it.
enum class MaskCombine : std::int32_t {
  Add = 0,
  Subtract = 1,
  Intersect = 2,
  Replace = 3,
  Exclude = 4,
};

// A vertex of an animated Bezier path; tangents are relative to the vertex.
struct MaskPoint {
  std::uint64_t id = 0;  // never 0
  Curve x;
  Curve y;
  Curve inX;
  Curve inY;
  Curve outX;
  Curve outY;
};

struct MaskTrackFrame {
  std::int64_t time = 0;  // ticks
  float x = 0.0f;
  float y = 0.0f;
  float confidence = 0.0f;
  // Empty, or as many bytes as the contour's score image.
  std::vector<std::uint8_t> scores;
};

// Tracked motion of a contour. The frames are shared read-only between copies of the mask
// and replaced whole.
struct MaskTracking {
  std::int64_t start = 0;  // ticks
  std::int64_t end = 0;
  std::shared_ptr<const std::vector<MaskTrackFrame>> frames;
  // TrackFramesDigest of the frames; computed, never stored in the file.
  std::uint64_t digest = 0;
  std::int64_t identityHigh = 0;
  std::int64_t identityLow = 0;
};

struct MaskContour {
  std::uint64_t id = 0;  // never 0
  MaskShape shape = MaskShape::Ellipse;
  MaskCombine combine = MaskCombine::Add;
  bool enabled = true;
  // Fractions of the source width (x, width) and height (y, height).
  Curve x{0.5};
  Curve y{0.5};
  Curve width{0.5};
  Curve height{0.5};
  Curve rotation{0.0};  // degrees
  Curve brushSize{24.0};
  Curve opacity{100.0};  // percent
  Curve blur{0.0};       // source pixels
  // Hold-key animation of "Enabled" and "Combine".
  std::map<std::u16string, Curve> optionCurves;
  std::vector<MaskPoint> points;  // path and brush points
  std::int32_t scoreWidth = 0;    // 1 to 1024 when there is a score image
  std::int32_t scoreHeight = 0;
  // Object contours: a selection score 0 to 255 per pixel, scoreWidth × scoreHeight of them.
  std::vector<std::uint8_t> scores;
  std::int64_t analyzedSourceTime = 0;  // ticks
  // Identity of the segmentation model that produced the scores.
  std::string model;
  std::optional<MaskTracking> tracking;
};

struct Mask {
  std::uint64_t id = 0;  // unique within the clip, never 0
  std::u16string name = u"Mask";
  bool enabled = true;
  bool antialias = true;
  bool invert = false;
  std::int32_t falloff = 0;    // 0 Smooth, 1 Linear, 2 Ease In, 3 Ease Out
  std::int32_t direction = 0;  // 0 both sides of the edge, 1 Inside, 2 Outside
  Curve feather{0.0};          // source pixels
  Curve expand{0.0};           // source pixels
  Curve opacity{100.0};        // percent
  Curve threshold{0.5};        // selection score 0 to 1
  // Hold-key animation of "Enabled", "Invert", "Antialias", "Falloff" and "Direction".
  std::map<std::u16string, Curve> optionCurves;
  std::vector<MaskContour> contours;

  // The whole-mask check. On failure the message (when given) receives one sentence.
  bool Validate(std::string* message = nullptr) const;
};

// FNV-1a over each frame's time, position, confidence and score bytes.
std::uint64_t TrackFramesDigest(const std::vector<MaskTrackFrame>& frames);

}  // namespace rhv::project
