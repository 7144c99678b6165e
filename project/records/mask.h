#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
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
inline constexpr std::size_t kMaxMaskModelBytes = 256;
// The magnitude every value of a mask curve stays within.
inline constexpr double kMaskCurveLimit = 1000000.0;
// The model of a contour emptied because its tracker lost the subject on that frame.
inline constexpr std::string_view kTrackGapModel = "rhv-track-gap";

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

  friend bool operator==(const MaskTrackFrame&, const MaskTrackFrame&) = default;
};

// Tracked motion of a contour. The frames are shared read-only between copies of the mask
// and replaced whole.
struct MaskTracking {
  std::int64_t start = 0;  // ticks
  std::int64_t end = 0;
  // Null: the contour is not tracked.
  std::shared_ptr<const std::vector<MaskTrackFrame>> frames;
  // HashMaskTrackFrames of the frames; computed on reading, never stored in the file.
  std::uint64_t fingerprint = 0;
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

  // Whether the contour carries tracked frames to apply.
  bool IsTracked() const { return tracking.has_value() && tracking->frames != nullptr; }
};

struct Mask {
  // An empty mask for readers to fill: no contours yet, so it does not pass Validate.
  Mask() = default;
  // A new mask of one shape, as the editor makes them: named after the shape, every edge value
  // at its default, one default contour of that shape. Path, brush and object contours span the
  // whole frame (size 1 × 1) so that their points and score image reach every pixel.
  Mask(MaskShape shape, std::uint64_t maskId, std::uint64_t contourId);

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

  // The whole-mask check, its rules in a fixed order. On failure the message (when given)
  // receives the first broken rule's sentence.
  bool Validate(std::string* message = nullptr) const;

  // Values by parameter name: "Feather", "Expand", "Opacity", "Threshold" and the switches
  // "Enabled", "Invert", "Antialias", "Falloff", "Direction"; "Contour " + id + "/" followed by
  // "Position X", "Position Y", "Width", "Height", "Rotation", "Brush Size", "Opacity", "Blur",
  // "Enabled" or "Combine"; that prefix + "Point " + id + "/" followed by "X", "Y", "In X",
  // "In Y", "Out X" or "Out Y". Ids are decimal without leading zeros; names compare exactly.
  //
  // The curve of the name, or null. A switch has a curve only once KeyOption made one.
  Curve* FindCurve(std::u16string_view name);
  const Curve* FindCurve(std::u16string_view name) const;
  // The curve's value at the tick, else the stored switch as a number (booleans 0 or 1, codes
  // as they are); -1 for a name that addresses nothing.
  double ParameterValue(std::u16string_view name, std::int64_t tick) const;
  // Gives a switch an unkeyed curve holding its value at tick 0, unless it has one. False,
  // changing nothing, for every name that is not a switch.
  bool KeyOption(std::u16string_view name);
  // KeyOption of every switch of the mask and of each contour.
  void KeyAllOptions();
  // Every curve, edge curves first, then each contour's curves and option curves, then its
  // points' curves, in the order the retiming and freezing callers rely on.
  void VisitCurves(const std::function<void(Curve&)>& visit);

  // Appends a contour with the combine mode, renumbering it and its points after every id the
  // mask holds; Replace drops the existing contours first. The mask changes only when the result
  // passes Validate; otherwise the message (when given) says why.
  bool AddContour(MaskContour contour, MaskCombine combine, std::string* message = nullptr);

  // What the mask holds in bytes, by reserved capacity, for the undo history's budget.
  std::uint64_t MemoryCost() const;

  // Every field, down to each tracked frame's values.
  friend bool operator==(const Mask&, const Mask&);
};

// A mask drawn as coverage: one byte per pixel of a working raster, row-major, top row first;
// 255 keeps the layer's pixel, 0 removes it.
struct MaskRaster {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
};

// The name a new mask of the shape gets; any value but 0 to 3 gives "Object (Held)".
std::u16string_view MaskShapeDisplayName(MaskShape shape);

// A contour from a user's selection in frame fractions: rectangle and ellipse take the first and
// last point as opposite corners, a path is the polygon through every point. Nothing for another
// shape, fewer than 2 or more than 1024 points, a coordinate outside 0 to 1 or not finite, corners
// that share an x or a y, or a path of fewer than 3 points.
std::optional<MaskContour> MakeMaskContour(MaskShape shape,
                                           const std::vector<std::pair<float, float>>& points);

// Turns every enabled tracked contour into a plain one for the source frame: the frame in force
// moves it and may replace its score image; a lost subject leaves a contour that covers nothing
// but still combines. Fails at the first contour whose range the tick leaves (contours handled
// before stay changed, so callers pass a copy). Position keys are dropped, so callers freeze the
// curves at the clip time first.
bool ApplyMaskTracking(Mask& mask, std::int64_t sourceTick, std::string* message = nullptr);

// A finite constant, keys and handle values within the limit, finite handle times, and at most
// 65536 keys.
bool IsBoundedCurve(const Curve& curve, double limit);

// The option curves of a mask (contourLevel false) or of a contour: known names only, whole
// values within each option's range on Hold keys, their keys added to the running count of the
// mask, which may not pass 65536.
bool ValidateOptionCurves(const std::map<std::u16string, Curve>& curves, bool contourLevel,
                          std::size_t& keyCount);

// 64-bit FNV-1a over each frame's time (8 bytes), x, y and confidence (4 bytes each, as stored),
// all little-endian, then its score bytes.
std::uint64_t HashMaskTrackFrames(const std::vector<MaskTrackFrame>& frames);

}  // namespace rhv::project
