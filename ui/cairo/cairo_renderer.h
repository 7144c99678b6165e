#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"
#include "ui/images/image_codec.h"
#include "ui/render/renderer.h"
#include "ui/text/text_engine.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;
typedef struct _cairo_pattern cairo_pattern_t;
typedef struct cairo_path cairo_path_t;

namespace crl::ui {

class IconCache;
class X11Presenter;

// Status codes of the frame read-back operations.
inline constexpr int32_t kFrameOk = 0;
inline constexpr int32_t kFrameInvalidArgument = static_cast<int32_t>(0x80070057u);
inline constexpr int32_t kFrameFailed = static_cast<int32_t>(0x80004005u);

// Kinds the paint suppression mask can switch off.
inline constexpr uint8_t kSuppressText = 1;
inline constexpr uint8_t kSuppressParagraph = 2;
inline constexpr uint8_t kSuppressLine = 4;
inline constexpr uint8_t kSuppressIcon = 8;
inline constexpr uint8_t kSuppressShape = 16;
inline constexpr uint8_t kSuppressImage = 32;

// One colour stop of a gradient the renderer builds.
struct GradientStop {
  double position = 0;
  Color color;
};

// The renderer of a window on Cairo: it draws into an image surface of premultiplied BGRA pixels
// (the bytes of a 32-bit X11 image), in device-independent pixels scaled by the DPI, and presents
// it to an X11 window (shared memory when the server offers it, else a plain image upload) or
// keeps it offscreen. The clip and transform stacks are kept apart (Cairo's own save and restore
// would couple them): clips are device-pixel rectangles reapplied whenever they change.
class CairoRenderer : public Renderer {
 public:
  CairoRenderer();
  ~CairoRenderer() override;
  CairoRenderer(const CairoRenderer&) = delete;
  CairoRenderer& operator=(const CairoRenderer&) = delete;

  bool Initialize(const NativeSurface& surface, bool allowGpu) override;
  bool Resize(uint32_t pixelWidth, uint32_t pixelHeight) override;
  void SetDpi(float dpi) override;
  float Dpi() const override { return dpi_; }
  float Scale() const { return dpi_ / 96.0f; }
  bool IsReady() const override;
  bool BeginFrame() override;
  void Clear(const Color& color) override;
  bool Present(const std::filesystem::path* pngPath, FrameCapture* capture) override;
  void SetDrawCounting(bool on) override { counting_ = on; }
  // A frame takes the provider's lock and Present gives it back. After a slow or failed timed
  // attempt, frames take it only when it is free at once (and are skipped otherwise) until seven
  // of them have got it that way.
  void SetGraphicsDeviceProvider(GraphicsDeviceProvider* provider) override;
  // Microseconds a frame waits for the lock (0 or less: never waits); starts as the process's
  // SubmissionWaitMicros.
  void SetLockTimeoutMicros(int32_t micros) { lockTimeout_ = micros; }
  // The clock that measures lock waits, in microseconds; tests replace it.
  void SetMicrosecondClockForTesting(std::function<int64_t()> clock) { clock_ = std::move(clock); }
  bool HoldsDeviceLock() const { return locked_; }
  RendererStats Stats() const override;
  void ResetTimingStats() override;

  bool CaptureBaseFrame();
  bool HasCapturedBaseFrame() const;
  bool DrawCapturedBaseFrame();
  void DropCapturedBaseFrame();
  // Tightly packed BGRA pixels of the target (premultiplied).
  bool ReadBackTarget(std::vector<uint8_t>& pixels, uint32_t& width, uint32_t& height) const;
  int32_t SaveFramePng(const std::filesystem::path& path) const;
  // Writes the target's raw pixels to a file descriptor.
  int32_t WriteFramePixels(int fd) const;
  bool TargetIsPremultiplied() const { return true; }

  // Primitives.
  void FillRect(const Rect& rect, const Color& color) override;
  void DrawRect(const Rect& rect, const Color& color, float strokeWidth) override;
  void DrawDashedRect(const Rect& rect, const Color& color, float strokeWidth, float dash,
                      float phase) override;
  void FillRoundedRect(const Rect& rect, float radius, const Color& color) override;
  void DrawRoundedRect(const Rect& rect, float radius, const Color& color,
                       float strokeWidth) override;
  void DrawLine(Point a, Point b, const Color& color, float strokeWidth) override;
  void DrawLineEx(Point a, Point b, const Color& color, float strokeWidth, float dash, float phase,
                  bool roundCaps) override;
  void FillCircle(Point centre, float radius, const Color& color) override;
  void FillPolygon(const Point* points, size_t count, const Color& color) override;
  void FillRectExcludingPolygon(const Rect& rect, const Point* points, size_t count,
                                const Color& color);
  void FillPattern(const Rect& rect, uint32_t kind, const Color& foreground,
                   const Color& background, float cell) override;
  void FillGlow(const Rect& rect, Point start, Point end, const Color& color, float opacity);
  void FillRainbowGlow(const Rect& rect, Point start, Point end, float opacity);

  void PushClip(const Rect& rect) override;
  void PopClip() override;
  void PushOpacity(float opacity) override;
  void PopOpacity() override;
  void PushTransform(const Matrix3x2& matrix) override;
  void PopTransform() override;
  float CurrentOpacity() const { return opacity_.empty() ? 1.0f : opacity_.back(); }
  const Matrix3x2& CurrentTransform() const { return transforms_.back(); }

  // Text.
  void DrawText(std::u16string_view text, const Rect& rect, const Color& color, float size,
                bool bold, int32_t horizontal, int32_t vertical, bool ellipsis, TextKind kind,
                bool italic, bool literal) override;
  void DrawParagraph(std::u16string_view text, const Rect& rect, const Color& color, float size,
                     bool bold, int32_t horizontal, TextKind kind, bool literal);
  Size MeasureText(std::u16string_view text, float size, bool bold, float maxWidth, TextKind kind,
                   bool italic, bool literal) override;
  bool MeasureClusters(std::u16string_view text, float size, bool bold, TextKind kind, bool italic,
                       ClusterAdvances& out);
  float LineHeightOf(float size) { return text_.LineHeightOf(size); }
  TextEngine& Text() { return text_; }

  // Pictures.
  void DrawIcon(std::string_view svgTemplate, const Rect& rect, const Color& color) override;
  void DrawCursor(int32_t cursorKind, Point position, float size) override;
  void DrawDecoration(const Rect& rect, std::string_view decorationId, float blur) override;
  void DrawElevationShadow(const Rect& rect, float radius, int32_t level,
                           const Color& shadow) override;

  // Animated and decorated strokes with their gradients.
  void DrawAnimatedFocusRing(const Rect& rect, float radius, const Color& first,
                             const Color& second, float time, float width) override;
  void DrawFocusPolygon(const Point* points, size_t count, float radius, float time,
                        float width) override;
  void DrawRainbowRing(const Rect& rect, float radius, float time, float width) override;
  void DrawRainbowPolygon(const Point* points, size_t count, float radius, float time,
                          float width) override;
  void DrawScanningRing(const Rect& rect, float radius, float time, float width) override;
  void DrawScanningLine(Point from, Point to, float time, float width) override;
  void DrawShimmerLine(Point from, Point to, const Color& first, const Color& second, float time,
                       float width) override;
  // A waveform that does not change is filled from one of eight cached path pairs.
  void DrawWaveformBars(const Rect& area, const WaveformColumn* columns, size_t count,
                        const Color& color) override;
  uint64_t WaveformPathBuilds() const { return waveformBuilds_; }
  uint64_t FocusGradientBuilds() const { return focusBuilds_; }

  // Caller-owned and registered pictures.
  void DrawPixelBuffer(const PixelBuffer& buffer, const Rect& rect) override;
  uint32_t RegisterImage(const uint32_t* pixels, int32_t width, int32_t height,
                         int32_t alphaMode) override;
  void DrawRegisteredImage(uint32_t id, const Rect& rect, const std::optional<Rect>& source,
                           float opacity, int32_t sampling) override;
  Size ImageSize(uint32_t id) const override;
  void ReleaseImage(uint32_t id) override;
  size_t PixelBufferCacheSize() const { return pixelBuffers_.size(); }
  uint64_t PixelBufferUploads() const { return pixelUploads_; }

  // Pictures carried inside the program. A picture that cannot be found or decoded is looked
  // for again on the next call; a decoded one is kept for the renderer's life.
  Size ImageResourceSize(uint32_t id) override;
  void DrawImageResource(uint32_t id, const Rect& rect, float opacity) override;
  size_t ImageResourceDecodes() const { return resourceDecodes_; }

  // Textures of the media work, read back into surfaces: a texture's pixels are copied again
  // only after a new write to it (or a new registration of it for sharing). At most 16 textures
  // and 128 MiB are kept; a larger texture is drawn but not kept.
  bool DrawImage(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                 const Rect& rect, float opacity, int32_t turns) override;
  bool DrawImageRegion(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                       const Rect& source, const Rect& destination, const Matrix3x2& transform,
                       const Rect& clip, float opacity) override;
  size_t TextureCacheSize() const { return textures_.size(); }
  uint64_t TextureCacheBytes() const { return textureBytes_; }
  uint64_t TextureCopies() const { return textureCopies_; }

  // Diagnostics. The mask starts as the process's CRLI_PAINT_SUPPRESS, text cost timing as its
  // CRLI_TEXT_COST_TIMING.
  void SetPaintSuppressionMask(uint8_t mask) { suppress_ = mask; }
  void SetTextCostTiming(bool on) { textCostTiming_ = on; }
  // The text fit probe: while on, every drawn text wider than its box (whose centre lies in the
  // probe rectangle, when that has a width) is reported as "<text> needs <w> dip in <box>".
  void SetTextFitCheck(bool on, const Rect& probe = {}) {
    textFitCheck_ = on;
    textFitProbe_ = probe;
  }
  void CheckTextFit(std::u16string_view text, const Rect& rect, float size, bool bold,
                    TextKind kind, bool italic, bool literal);
  const std::vector<std::string>& TextFitReports() const { return textFitReports_; }
  // The rubber-band rectangle: an accent wash, a dark line and white dashes marching with time.
  void DrawMarquee(const Rect& rect);
  size_t DashStyleCount() const { return dashStyles_.size(); }
  size_t PatternCount() const { return patterns_.size(); }
  uint64_t GlowBuilds() const { return glowBuilds_; }
  cairo_t* Context() const { return cr_; }

 private:
  struct DashKey {
    int32_t dash, phase, round;
    friend bool operator==(const DashKey&, const DashKey&) = default;
  };
  struct DashKeyHasher {
    size_t operator()(const DashKey& k) const {
      return static_cast<size_t>(k.dash) * 17161u + static_cast<size_t>(k.phase) * 131u +
             static_cast<size_t>(k.round);
    }
  };
  struct Dash {
    double on = 0, off = 0, offset = 0;
    bool round = false;
  };
  struct PatternKey {
    uint32_t kind, foreground, background, cell;
    friend bool operator==(const PatternKey&, const PatternKey&) = default;
  };
  struct PatternKeyHasher {
    size_t operator()(const PatternKey& k) const {
      uint64_t h = k.kind;
      h = h * 1000003u + k.foreground;
      h = h * 1000003u + k.background;
      h = h * 1000003u + k.cell;
      return static_cast<size_t>(h);
    }
  };
  struct DeviceClip {
    int x0, y0, x1, y1;
  };

  bool CreateTarget();
  void ReleaseTarget();
  // Whether the context and its target can still draw (Cairo's errors are permanent).
  bool ContextHealthy() const;
  // Replaces a failed context with a new one on the same target (or a failed target with a new
  // one); false when even that fails.
  bool RepairContext();
  // Drawing is possible: a context under a transform Cairo accepts.
  bool CanDraw() const { return cr_ && transformDrawable_; }
  bool LockSharedDevice();  // false: the frame is skipped
  void UnlockSharedDevice();
  void ApplyTransform();
  void ApplyClip();
  bool SetColor(const Color& color);  // false when nothing would show
  void Count(uint32_t RendererStats::*counter);
  void RoundedPath(const Rect& rect, float radius);
  const Dash* DashStyle(float dash, float width, float phase, bool round);
  cairo_pattern_t* PatternBrush(uint32_t kind, const Color& fg, const Color& bg, float cell);
  void FillWithGradient(cairo_pattern_t* gradient, const Rect& rect, Point start, Point end,
                        float opacity);
  void PopAllClips();
  // Strokes the current path with a gradient along `axis` (stops with alphas times `alpha`).
  void StrokeGradient(const std::vector<GradientStop>& stops, bool repeat, Point start, Point end,
                      float alpha, float width, const Dash* dash);
  void ReleasePictures();
  // A repeating gradient stroke `width` wide inside the rounded rectangle.
  void StrokeRing(const Rect& rect, float radius, float width,
                  const std::vector<GradientStop>& stops, const GradientAxis& axis);
  const std::vector<GradientStop>& FocusStops(const Color& first, const Color& second);
  // Paints the `source` pixels of the surface into `rect` (sampling as ResolveSampling gives).
  void PaintSurface(cairo_surface_t* surface, const Rect& source, const Rect& rect, float opacity,
                    int32_t sampling);
  const DecodedImage* DecodeImageResource(uint32_t id);
  cairo_surface_t* ImageResourceSurface(uint32_t id);
  // The texture's current pixels as a surface of width x height (a new reference the caller
  // releases), or null when they cannot be read or did not land in time.
  cairo_surface_t* TextureSurface(const gpu::soft::Resource* texture, int32_t width,
                                  int32_t height);
  void DropTexture(const gpu::soft::Resource* texture);

  NativeSurface surface_;
  bool initialized_ = false;
  uint32_t width_ = 1, height_ = 1;
  float dpi_ = 96;
  cairo_surface_t* target_ = nullptr;
  cairo_t* cr_ = nullptr;
  cairo_surface_t* captured_ = nullptr;
  bool inFrame_ = false;

  std::vector<float> opacity_{1.0f};
  std::vector<Matrix3x2> transforms_{Matrix3x2{}};
  bool transformDrawable_ = true;
  std::vector<DeviceClip> clips_;

  std::unordered_map<DashKey, Dash, DashKeyHasher> dashStyles_;
  std::unordered_map<PatternKey, cairo_pattern_t*, PatternKeyHasher> patterns_;
  cairo_pattern_t* glow_ = nullptr;
  Color glowColor_{};
  cairo_pattern_t* rainbow_ = nullptr;
  uint64_t glowBuilds_ = 0;

  struct WaveformSlot {
    uint64_t hash = 0, count = 0, tick = 0;
    bool valid = false, hasPeak = false, hasRms = false;
    cairo_path_t* peak = nullptr;
    cairo_path_t* rms = nullptr;
  };
  std::array<WaveformSlot, 8> waveformSlots_{};
  uint64_t waveformTick_ = 0, waveformBuilds_ = 0;
  std::vector<GradientStop> focusStops_;
  Color focusFirst_{}, focusSecond_{};
  uint64_t focusBuilds_ = 0;
  std::vector<GradientStop> shimmerStops_;
  Color shimmerFirst_{}, shimmerSecond_{};

  struct CachedPicture {
    cairo_surface_t* surface = nullptr;
    uint64_t version = 0, tick = 0;
    int32_t width = 0, height = 0, alphaMode = 0;
  };
  std::unordered_map<uint64_t, CachedPicture> pixelBuffers_;
  std::unordered_map<uint32_t, CachedPicture> images_;
  uint32_t nextImageId_ = 1;
  uint64_t pictureTick_ = 0, pixelUploads_ = 0;
  // Decoded pictures outlive the surfaces made from them (a new target keeps them).
  std::unordered_map<uint32_t, DecodedImage> decodedResources_;
  std::unordered_map<uint32_t, cairo_surface_t*> resourceSurfaces_;
  size_t resourceDecodes_ = 0;

  struct TextureEntry {
    cairo_surface_t* surface = nullptr;
    // The texture's own number: a freed texture's address may come back for another one.
    uint64_t resourceId = 0;
    uint64_t generation = 0;  // of its sharing registration, 0 when not shared
    uint64_t writeExecutor = 0, writeSequence = 0;  // the last write its copy shows
    bool copied = false;
    uint64_t bytes = 0, tick = 0;
    int32_t width = 0, height = 0;
  };
  std::unordered_map<const gpu::soft::Resource*, TextureEntry> textures_;
  uint64_t textureBytes_ = 0, textureTick_ = 0, textureCopies_ = 0;

  TextEngine text_;
  std::unique_ptr<IconCache> icons_;
  std::unique_ptr<X11Presenter> presenter_;
  bool counting_ = false;
  uint8_t suppress_ = 0;
  bool textCostTiming_ = false;
  bool textFitCheck_ = false;
  Rect textFitProbe_{};
  std::vector<std::string> textFitReports_;
  RendererStats stats_;

  GraphicsDeviceProvider* provider_ = nullptr;
  bool locked_ = false;
  int32_t lockTimeout_;
  int32_t backOff_ = 0;  // 0..8
  std::function<int64_t()> clock_;
};

// Whether new windows draw through the GPU display list: CRL_GPU_RENDERER "0" or
// "--no-gpu-renderer" say no, CRL_GPU_RENDERER "1" or "--gpu-renderer" yes, then the stored
// preference (-1 none, 0 off, 1 on); no by default. Switches count only as whole tokens.
bool ResolveGpuRendererFrom(std::string_view environment, std::string_view commandLine,
                            int preference);
// The same for this process (the environment, /proc/self/cmdline and the stored preference),
// worked out once.
bool ResolveGpuRenderer();
// The stored user preference: absent, on or off.
void SetGpuRendererPreference(std::optional<bool> preference);
std::optional<bool> GetGpuRendererPreference();

// CRLI_PAINT_SUPPRESS: each word found anywhere in the value ("text", "paragraph", "line",
// "icon", "shape", "image") sets its bit; an empty value or one of 128 characters or more gives 0.
uint32_t ParsePaintSuppression(std::string_view value);
// The process's mask and text cost timing switch (CRLI_TEXT_COST_TIMING starting with "1"),
// read once.
uint32_t PaintSuppressionMask();
// RHV_SUBMISSION_WAIT_US: up to 15 characters of a decimal number of microseconds (0 for 0 or
// less); anything else, or no value, leaves the 2000 µs a frame waits for the shared device.
int32_t ParseSubmissionWait(const char* value);
// The process's value, read once.
int32_t SubmissionWaitMicros();
bool TextCostTimingEnabled();

}  // namespace crl::ui
