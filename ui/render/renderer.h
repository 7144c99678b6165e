#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"
#include "ui/render/renderer_geometry.h"

namespace crl::gpu::soft {
class Device;
class Resource;
}  // namespace crl::gpu::soft

namespace crl::ui {

// The font role of a text: 0 interface font, 1 monospaced, 2 and above fonts registered at run
// time.
using TextKind = int32_t;
inline constexpr TextKind kTextInterface = 0;
inline constexpr TextKind kTextMono = 1;

// Alignment codes of the text calls.
inline constexpr int32_t kAlignLeading = 0;
inline constexpr int32_t kAlignCentre = 1;
inline constexpr int32_t kAlignTrailing = 2;
inline constexpr int32_t kAlignTop = 0;
inline constexpr int32_t kAlignMiddle = 1;
inline constexpr int32_t kAlignBottom = 2;

// A frame read back from the target: 32-bit B8G8R8A8 pixels, rows of width x 4 bytes.
struct FrameCapture {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  bool premultiplied = false;
  bool complete = false;
};

// What a renderer draws into: a native window of the window layer's backend, or nothing
// (an offscreen target of the pixel size).
struct NativeSurface {
  enum class Kind { kOffscreen, kHeadless, kX11 };
  Kind kind = Kind::kOffscreen;
  void* connection = nullptr;  // the backend's connection (xcb_connection_t* for X11)
  uint32_t window = 0;         // the backend's window id
  uint32_t pixelWidth = 1;
  uint32_t pixelHeight = 1;
};

// Counters the renderer keeps for the window's timing report.
struct RendererStats {
  uint64_t clipImbalance = 0;
  bool gpuBackend = false;
  double gpuSubmitP50 = 0, gpuSubmitP99 = 0, gpuBatchP99 = 0, gpuUploadP99 = 0, gpuPresentP99 = 0;
  uint64_t gpuAtlasUploads = 0, gpuFramesPresented = 0, gpuFramesDropped = 0, gpuFramesPacedOut = 0,
           gpuFramesRefused = 0, gpuRecoveries = 0, gpuCommandsDeferred = 0,
           gpuCommandsUnsupported = 0;
  uint64_t busyFrames = 0, lockWaits = 0, lockWaitMicros = 0;
  // Text counters.
  uint64_t textDraws = 0, textChars = 0, textDrawNanos = 0, textSubmitNanos = 0;
  uint64_t layoutHits = 0, layoutMisses = 0, paragraphs = 0, paragraphNanos = 0;
  uint64_t measures = 0, measureHits = 0, trims = 0, trimHits = 0;
  uint64_t layoutEntries = 0, measureEntries = 0;
  // Per-kind draw counts (counted while draw counting is on).
  uint32_t rects = 0, patterns = 0, rounded = 0, lines = 0, dashedLines = 0, circles = 0,
           polygons = 0, texts = 0, images = 0, icons = 0, clips = 0, transforms = 0;
  // Duration of the last present, milliseconds.
  double lastPresentMs = 0;
};

// A caller-owned picture of 32-bit B8G8R8A8 pixels (0xAARRGGBB words), rows of width x 4 bytes,
// kept by the renderer per owner key and uploaded again only when the version changes.
struct PixelBuffer {
  const uint32_t* pixels = nullptr;
  int32_t width = 0;
  int32_t height = 0;
  uint64_t version = 0;
  uint64_t ownerKey = 0;  // not 0; an address the caller owns
  Rect source;            // pixels; the whole buffer unless its width and height are above 0
  float opacity = 1;
  int32_t alphaMode = 0;  // 1 premultiplied, anything else opaque (alpha ignored)
  int32_t sampling = 0;   // 1 nearest neighbour, anything else linear
  bool tiled = false;     // tiled over the rect at one buffer pixel per device pixel
  float tileOriginX = 0;
  float tileOriginY = 0;
};

// Sampling of registered images.
inline constexpr int32_t kSampleLinear = 0;
inline constexpr int32_t kSampleNearest = 1;
inline constexpr int32_t kSampleAutomatic = 2;

// The owner of the shared graphics device of the media work, as a window's renderer sees it:
// the renderer holds the device's lock from the start of a frame to its presentation, so that
// the textures it reads are not written meanwhile. All return false when there is no device.
class GraphicsDeviceProvider {
 public:
  virtual ~GraphicsDeviceProvider() = default;
  // Null when there is none.
  virtual gpu::soft::Device* Device() = 0;
  // True when the device's recursive lock was taken within the timeout (at least 1 µs).
  virtual bool TryLock(int32_t timeoutMicros) = 0;
  // Takes the lock when it is free or already held by the calling thread; fails at once
  // otherwise (it never waits).
  virtual bool Lock() = 0;
  // Releases one level of the lock.
  virtual void Unlock() = 0;
};

// The drawing context of one window. Every element paints through it, in device-independent
// pixels, with straight-alpha colours; the opacity stack multiplies every colour's alpha.
// Implementations: the recording renderer (tests, headless) and the Cairo renderer.
class Renderer {
 public:
  virtual ~Renderer() = default;

  // Lifecycle and frames.
  virtual bool Initialize(const NativeSurface& surface, bool allowGpu) = 0;
  // Values below 2 become 1.
  virtual bool Resize(uint32_t pixelWidth, uint32_t pixelHeight) = 0;
  // DPI becomes max(dpi, 96) (NaN becomes 96); DPI-dependent caches are cleared.
  virtual void SetDpi(float dpi) = 0;
  virtual float Dpi() const = 0;
  virtual bool IsReady() const = 0;
  virtual bool BeginFrame() = 0;
  virtual void Clear(const Color& color) = 0;
  // Ends the frame; saves it as PNG when a path is given and fills `capture` when given.
  virtual bool Present(const std::filesystem::path* pngPath, FrameCapture* capture) = 0;
  virtual void SetDrawCounting(bool on) = 0;
  virtual RendererStats Stats() const = 0;
  // Clears the text counters and the per-kind draw counts (GPU, clip and lock figures stay).
  virtual void ResetTimingStats() = 0;
  virtual bool SimulateGpuDeviceLoss() { return false; }
  // The shared device whose lock frames hold (not owned; null for none). Renderers that read no
  // textures of the device ignore it.
  virtual void SetGraphicsDeviceProvider(GraphicsDeviceProvider* provider) { (void)provider; }

  // Primitives.
  virtual void FillRect(const Rect& rect, const Color& color) = 0;
  virtual void DrawRect(const Rect& rect, const Color& color, float strokeWidth) = 0;
  virtual void DrawDashedRect(const Rect& rect, const Color& color, float strokeWidth, float dash,
                              float phase) = 0;
  virtual void FillRoundedRect(const Rect& rect, float radius, const Color& color) = 0;
  virtual void DrawRoundedRect(const Rect& rect, float radius, const Color& color,
                               float strokeWidth) = 0;
  virtual void DrawLine(Point a, Point b, const Color& color, float strokeWidth) = 0;
  virtual void FillCircle(Point centre, float radius, const Color& color) = 0;
  virtual void FillPolygon(const Point* points, size_t count, const Color& color) = 0;
  // A dashed line: dashes `dash` long (in stroke widths at least a quarter) with equal gaps,
  // shifted by `phase`, with round caps when asked.
  virtual void DrawLineEx(Point a, Point b, const Color& color, float strokeWidth, float dash,
                          float phase, bool roundCaps) {
    (void)dash;
    (void)phase;
    (void)roundCaps;
    DrawLine(a, b, color, strokeWidth);
  }
  // An 8 x 8 two-colour pattern (kinds 0 to 5) of square cells `cell` units wide (at least 1),
  // anchored at the origin; nothing for an empty rectangle.
  virtual void FillPattern(const Rect& rect, uint32_t kind, const Color& foreground,
                           const Color& background, float cell) {
    (void)kind;
    (void)foreground;
    (void)cell;
    if (rect.width > 0 && rect.height > 0) FillRect(rect, background);
  }

  // State stacks: clip rectangles, opacity (multiplied with the current one), transforms
  // (combined with the current one).
  virtual void PushClip(const Rect& rect) = 0;
  virtual void PopClip() = 0;
  virtual void PushOpacity(float opacity) = 0;
  virtual void PopOpacity() = 0;
  virtual void PushTransform(const Matrix3x2& matrix) = 0;
  virtual void PopTransform() = 0;

  // Text. Size 0 means the default size of the kind. `literal` draws the text untranslated.
  virtual void DrawText(std::u16string_view text, const Rect& rect, const Color& color, float size,
                        bool bold, int32_t horizontal, int32_t vertical, bool ellipsis,
                        TextKind kind, bool italic, bool literal) = 0;
  virtual Size MeasureText(std::u16string_view text, float size, bool bold, float maxWidth,
                           TextKind kind, bool italic, bool literal) = 0;

  // Icons, cursors and decorations.
  virtual void DrawIcon(std::string_view svgTemplate, const Rect& rect, const Color& color) = 0;
  virtual void DrawCursor(int32_t cursorKind, Point position, float size) = 0;
  virtual void DrawDecoration(const Rect& rect, std::string_view decorationId, float blur) = 0;
  virtual void DrawElevationShadow(const Rect& rect, float radius, int32_t level,
                                   const Color& shadow) = 0;

  // Device pixels per DIP.
  float PixelScale() const { return Dpi() > 96 ? Dpi() / 96.0f : 1.0f; }

  // Animated and decorated strokes; time in seconds of any steady clock, the pictures repeat in
  // it. These plain forms (solid strokes, no gradient, no animation) are what a renderer without
  // gradients draws; the Cairo renderer draws the full forms.
  virtual void DrawAnimatedFocusRing(const Rect& rect, float radius, const Color& first,
                                     const Color& second, float time, float width);
  virtual void DrawFocusPolygon(const Point* points, size_t count, float radius, float time,
                                float width);
  virtual void DrawRainbowRing(const Rect& rect, float radius, float time, float width);
  virtual void DrawRainbowPolygon(const Point* points, size_t count, float radius, float time,
                                  float width);
  virtual void DrawScanningRing(const Rect& rect, float radius, float time, float width);
  virtual void DrawScanningLine(Point from, Point to, float time, float width);
  virtual void DrawShimmerLine(Point from, Point to, const Color& first, const Color& second,
                               float time, float width);
  // Waveform columns: peaks at 40 % and RMS bars at 90 % of the colour's alpha.
  virtual void DrawWaveformBars(const Rect& area, const WaveformColumn* columns, size_t count,
                                const Color& color);
  // The spectral picture of `columns` x `rows` values (0..1, row by row) on a rounded panel; the
  // pixels are worked out again only when the version or the size changes for the owner.
  void DrawHeatmap(const Rect& rect, const float* values, int32_t columns, int32_t rows,
                   uint64_t version, const void* owner);
  // Forgets the heat map pictures (a device reset).
  void ClearHeatmaps() { heatmaps_.clear(); }
  size_t HeatmapBuilds() const { return heatmapBuilds_; }

  // Helper painters.
  // A cursor kind drawn with its hotspot at `position`, `size` DIPs nominally (the large pointer
  // passes 48), over a dark halo; kinds without a drawn shape show the arrow, and no cursor,
  // hidden and 30 nothing.
  void DrawCursorShape(int32_t kind, Point position, float size);
  // The keyboard focus outline: plain in `accent` while high contrast is on or motion is off,
  // else animated from `accent` to `warning`.
  void DrawFocusRing(const Rect& rect, float radius, float time, float width);
  // Opaque pixels given loosely (alpha ignored, linear sampling, whole buffer).
  void DrawPixels(const uint32_t* pixels, int32_t width, int32_t height, uint64_t version,
                  uint64_t ownerKey, const Rect& rect, float opacity);
  // Tiles the buffer over the rect, one buffer pixel per device pixel, on a grid fixed by the
  // tile origin (so neighbouring rects line up).
  void DrawPixelsTiled(const PixelBuffer& buffer, const Rect& rect);
  // A strip of single peak values on a rounded background, with a playhead line at `playhead`
  // (a fraction; outside 0..1 none).
  void DrawWaveform(const Rect& rect, const float* samples, size_t count, const Color& color,
                    const Color& background, float playhead);
  // One column (timeline clip waveforms), one device pixel wider than the rect.
  void DrawWaveformColumn(const Rect& rect, float minimum, float maximum, float rms,
                          const Color& color);
  // Samples reduced to one column per DIP and drawn as waveform bars.
  void DrawWaveformColumns(const Rect& rect, const WaveformSample* samples, size_t count,
                           const Color& color);

  // Pictures. A renderer that keeps no pixels draws none of them.
  virtual void DrawPixelBuffer(const PixelBuffer& buffer, const Rect& rect);
  // Registers a copy of the pixels under a new id (never reused); 0 on failure.
  virtual uint32_t RegisterImage(const uint32_t* pixels, int32_t width, int32_t height,
                                 int32_t alphaMode) {
    (void)pixels;
    (void)width;
    (void)height;
    (void)alphaMode;
    return 0;
  }
  virtual void DrawRegisteredImage(uint32_t id, const Rect& rect, const std::optional<Rect>& source,
                                   float opacity, int32_t sampling) {
    (void)id;
    (void)rect;
    (void)source;
    (void)opacity;
    (void)sampling;
  }
  virtual Size ImageSize(uint32_t id) const {
    (void)id;
    return {};
  }
  virtual void ReleaseImage(uint32_t id) { (void)id; }
  // Pictures carried inside the program, by resource id: their pixel size ((0, 0) when there is
  // no such picture or it cannot be decoded) and drawing one stretched into a rectangle.
  virtual Size ImageResourceSize(uint32_t id) {
    (void)id;
    return {};
  }
  virtual void DrawImageResource(uint32_t id, const Rect& rect, float opacity) {
    (void)id;
    (void)rect;
    (void)opacity;
  }
  // Textures that the media work renders on the shared graphics device (the monitors'
  // pictures): B8G8R8A8 with their alpha ignored, drawn as they are once their last queued write
  // has landed. `turns` turns the picture clockwise by quarter turns about the rect's centre.
  // The region form draws the source pixels into the destination under the transform, inside
  // the clip. Both say whether anything was drawn.
  virtual bool DrawImage(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                         const Rect& rect, float opacity, int32_t turns) {
    (void)texture;
    (void)width;
    (void)height;
    (void)rect;
    (void)opacity;
    (void)turns;
    return false;
  }
  virtual bool DrawImageRegion(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                               const Rect& source, const Rect& destination,
                               const Matrix3x2& transform, const Rect& clip, float opacity) {
    (void)texture;
    (void)width;
    (void)height;
    (void)source;
    (void)destination;
    (void)transform;
    (void)clip;
    (void)opacity;
    return false;
  }

 private:
  struct Heatmap {
    uint64_t version = 0;
    int32_t columns = 0, rows = 0;
    std::vector<uint32_t> pixels;
  };
  std::unordered_map<const void*, Heatmap> heatmaps_;
  size_t heatmapBuilds_ = 0;
};

// 0xAARRGGBB, each channel clamped to 0..1 and converted as trunc(c x 255 + 0.5).
uint32_t PackColor(const Color& color);

}  // namespace crl::ui
