#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"

namespace crl::ui::render {

// A window's frame as the GPU path records it: fixed-size commands in paint order, with the side
// tables they refer to by index. Recording never draws and never fails; what cannot be expressed
// is dropped (or counted as unsupported by the caller).

enum CommandType : uint8_t {
  kCommandRect = 0,
  kCommandPattern = 1,
  kCommandRoundedRect = 2,
  kCommandLine = 3,
  kCommandCircle = 4,
  kCommandText = 5,
  kCommandImage = 6,
  kCommandIcon = 7,
  kCommandTriangle = 8,
};

inline constexpr uint8_t kCommandStroked = 1;

struct DisplayCommand {
  uint8_t type = 0;
  uint8_t batchClass = 0;
  uint8_t flags = 0;
  uint16_t clip = 0;
  uint16_t transform = 0;
  std::array<float, 4> geometry{};  // x, y, width, height; a line's two end points
  uint32_t color = 0;               // ARGB, alpha in the top byte, not premultiplied
  uint32_t extra = 0;               // a side-table index or an integer parameter
  float param = 0;
};

struct CommandRun {
  uint8_t batchClass = 0;
  int32_t first = 0;
  int32_t count = 0;
};

struct ClipRect {
  float x = 0, y = 0, width = 0, height = 0;
  friend bool operator==(const ClipRect&, const ClipRect&) = default;
};

struct Transform2D {
  float m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;
  friend bool operator==(const Transform2D&, const Transform2D&) = default;
};

// Text flags: bold, italic, trimmed with an ellipsis, alignments, aliased rendering.
inline constexpr uint16_t kTextBold = 1;
inline constexpr uint16_t kTextItalic = 2;
inline constexpr uint16_t kTextEllipsis = 4;
inline constexpr uint16_t TextAlignFlags(int32_t horizontal, int32_t vertical) {
  return static_cast<uint16_t>(((horizontal & 3) << 3) | ((vertical & 3) << 5));
}
inline constexpr uint16_t kTextAliased = 128;

struct TextRun {
  uint32_t firstChar = 0;
  uint32_t charCount = 0;
  float fontSize = 0;
  uint16_t fontRole = 0;
  uint16_t flags = 0;
};

struct IconRef {
  uint32_t offset = 0;
  uint32_t length = 0;
};

// Bit 0 edge p1->p2, bit 1 p2->p0, bit 2 p0->p1: edges on the filled shape's outline.
struct TriangleRecord {
  float x0 = 0, y0 = 0, x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  uint32_t outerEdges = 0;
};

struct ImageRef {
  int32_t image = -1;  // -1: no GPU texture
  float left = 0, top = 0, right = 1, bottom = 1;
  uint32_t colorMatrix = 0;
  uint8_t applyColorMatrix = 0;
};

// Five rows of four; the fifth is the offset row.
using ColorMatrix = std::array<float, 20>;

// Each channel clamped to 0..1 and converted as trunc(c x 255 + 0.5).
uint32_t ColorToArgb(const Color& color);

class DisplayList {
 public:
  DisplayList();

  void FillRect(const Rect& rect, uint32_t color);
  void StrokeRect(const Rect& rect, uint32_t color, float width);
  void FillPattern(const Rect& rect, uint32_t color, uint32_t kind, float cell);
  void FillRoundedRect(const Rect& rect, float radius, uint32_t color);
  void StrokeRoundedRect(const Rect& rect, float radius, uint32_t color, float width);
  void Line(Point from, Point to, uint32_t color, float width);
  void FillCircle(Point centre, float radius, uint32_t color);
  void Text(const Rect& rect, uint32_t color, std::u16string_view text, float fontSize,
            uint16_t fontRole, uint16_t flags);
  void Image(const Rect& rect, int32_t image, float opacity, float left, float top, float right,
             float bottom);
  void ImageFull(const Rect& rect, int32_t image, float opacity);
  void ImageWithColorMatrix(const Rect& rect, int32_t image, float opacity, float left, float top,
                            float right, float bottom, const std::optional<ColorMatrix>& matrix,
                            bool apply);
  void Icon(const Rect& rect, uint32_t color, std::string_view markup);
  // False (nothing recorded) for a degenerate triangle.
  bool Triangle(Point p0, Point p1, Point p2, uint32_t color, uint32_t outerEdges);

  void PushClip(const Rect& rect);
  void PopClip();
  // The matrix already combined with the current one (the renderer keeps its own stack).
  void PushTransform(const Transform2D& matrix);
  void PopTransform();
  // The renderer's own product of the new and the current opacity; clamped to 0..1.
  void PushOpacity(float opacity);
  void PopOpacity();

  void Reset();
  // Groups consecutive commands of one batch class into runs.
  void Finalize();

  const std::vector<DisplayCommand>& Commands() const { return commands_; }
  const std::vector<CommandRun>& Runs() const { return runs_; }
  const std::vector<ClipRect>& Clips() const { return clips_; }
  const std::vector<Transform2D>& Transforms() const { return transforms_; }
  const std::vector<TextRun>& TextRuns() const { return textRuns_; }
  const std::vector<TriangleRecord>& Triangles() const { return triangles_; }
  const std::vector<ImageRef>& Images() const { return images_; }
  const std::vector<ColorMatrix>& ColorMatrices() const { return colorMatrices_; }
  const std::vector<IconRef>& Icons() const { return icons_; }
  // The characters of a text run and the bytes of an icon: empty when out of range.
  std::u16string_view TextOf(const TextRun& run) const;
  std::string_view IconMarkup(const IconRef& ref) const;
  bool Finalized() const { return finalized_; }
  float CurrentOpacity() const { return opacity_.back(); }
  const ClipRect& CurrentClip() const { return clips_[clipStack_.back()]; }

  // Drawing calls of this frame the list cannot express; the renderer counts them.
  int32_t unsupported = 0;

 private:
  DisplayCommand& Append(uint8_t type, const std::array<float, 4>& geometry, uint32_t color,
                         uint32_t extra, float param, uint8_t flags);

  std::vector<DisplayCommand> commands_;
  std::vector<CommandRun> runs_;
  std::vector<ClipRect> clips_;
  std::vector<Transform2D> transforms_;
  std::vector<TextRun> textRuns_;
  std::vector<char16_t> chars_;
  std::vector<IconRef> icons_;
  std::vector<TriangleRecord> triangles_;
  std::vector<ImageRef> images_;
  std::vector<ColorMatrix> colorMatrices_;
  std::vector<char> bytes_;
  std::vector<uint16_t> clipStack_;
  std::vector<uint16_t> transformStack_;
  std::vector<float> opacity_;
  bool finalized_ = false;
};

// A few lists reused frame after frame: free -> recording (Acquire) -> ready (Submit) ->
// rendering (TakeReady) -> free (Release). Acquire takes back a list left recording by an
// earlier frame that never submitted it, so a frame abandoned half-way cannot use up the pool.
class DisplayListPool {
 public:
  // 2 to 8 slots.
  explicit DisplayListPool(int32_t slots);

  DisplayList* Acquire();
  void Submit(DisplayList* list);
  DisplayList* TakeReady();
  void Release(DisplayList* list);

  uint64_t FailedAcquisitions() const;
  uint64_t Acquisitions() const;
  uint64_t Taken() const;
  uint64_t Reclaimed() const;

 private:
  enum State : int32_t { kFree = 0, kRecording = 1, kReady = 2, kRendering = 3 };
  struct Slot {
    std::unique_ptr<DisplayList> list;
    int32_t state = kFree;
    int64_t sequence = 0;
  };
  Slot* SlotOf(const DisplayList* list);

  mutable std::mutex mutex_;
  std::vector<Slot> slots_;
  int64_t nextSequence_ = 1;
  uint64_t acquisitions_ = 0, taken_ = 0, failed_ = 0, reclaimed_ = 0;
};

}  // namespace crl::ui::render
