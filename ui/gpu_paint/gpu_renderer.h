#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

#include "gpu/software/resource.h"
#include "ui/gpu/display_list.h"
#include "ui/gpu_paint/gpu_painter.h"
#include "ui/render/renderer.h"

namespace crl::ui {
class TextEngine;

// The `Renderer` of the GPU interface path: drawing calls are recorded into the frame's display
// list (nothing is drawn while recording) and Present hands the list to the painter, which
// batches it and has the GPU runtime draw and present it. Calls the list cannot express are
// counted as unsupported; a window whose renderer stops being ready goes back to Cairo.
class GpuRenderer final : public Renderer {
 public:
  // Where frames of a window on a display are shown; null when that window cannot show them.
  using PresentationFactory =
      std::function<std::shared_ptr<gpu::PresentationTarget>(const NativeSurface&)>;

  // Windows on a display need `presentation`; without one only offscreen and headless surfaces
  // can start.
  explicit GpuRenderer(PresentationFactory presentation = {});
  ~GpuRenderer() override;

  // Offscreen and headless surfaces present into a target that keeps the last frame, X11
  // windows into what the presentation factory makes for them; false (use Cairo) when the GPU
  // path is not allowed or cannot start. The painter's fence is published for the shared media
  // device.
  bool Initialize(const NativeSurface& surface, bool allowGpu) override;
  bool Resize(uint32_t pixelWidth, uint32_t pixelHeight) override;
  void SetDpi(float dpi) override;
  float Dpi() const override { return dpi_; }
  bool IsReady() const override;
  bool BeginFrame() override;
  void Clear(const Color& color) override;
  bool Present(const std::filesystem::path* pngPath, FrameCapture* capture) override;
  void SetDrawCounting(bool on) override { counting_ = on; }
  RendererStats Stats() const override;
  void ResetTimingStats() override {}
  bool SimulateGpuDeviceLoss() override;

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
  void FillPattern(const Rect& rect, uint32_t kind, const Color& foreground,
                   const Color& background, float cell) override;

  void PushClip(const Rect& rect) override;
  void PopClip() override;
  void PushOpacity(float opacity) override;
  void PopOpacity() override;
  void PushTransform(const Matrix3x2& matrix) override;
  void PopTransform() override;

  void DrawText(std::u16string_view text, const Rect& rect, const Color& color, float size,
                bool bold, int32_t horizontal, int32_t vertical, bool ellipsis, TextKind kind,
                bool italic, bool literal) override;
  Size MeasureText(std::u16string_view text, float size, bool bold, float maxWidth, TextKind kind,
                   bool italic, bool literal) override;

  void DrawIcon(std::string_view svgTemplate, const Rect& rect, const Color& color) override;
  void DrawCursor(int32_t cursorKind, Point position, float size) override;
  void DrawDecoration(const Rect& rect, std::string_view decorationId, float blur) override;
  void DrawElevationShadow(const Rect& rect, float radius, int32_t level,
                           const Color& shadow) override;

  // Caller-owned pixels kept as a painter texture per owner key, uploaded again only when the
  // version, size or alpha mode changes; the least recently drawn are let go beyond 512 keys.
  void DrawPixelBuffer(const PixelBuffer& buffer, const Rect& rect) override;
  size_t PixelBuffers() const { return pixelBuffers_.size(); }

  // Pictures live as GPU textures of the painter; opaque ones (alpha mode other than 1) have
  // their alpha set to full, as the Cairo renderer ignores it.
  uint32_t RegisterImage(const uint32_t* pixels, int32_t width, int32_t height,
                         int32_t alphaMode) override;
  void DrawRegisteredImage(uint32_t id, const Rect& rect, const std::optional<Rect>& source,
                           float opacity, int32_t sampling) override;
  Size ImageSize(uint32_t id) const override;
  void ReleaseImage(uint32_t id) override;

  // Textures the shared media device wrote (B8G8R8A8). DrawImage draws one into `rect` turned
  // clockwise by quarter turns about its centre; DrawImageRegion draws the `source` texels into
  // `destination` under `transform` inside `clip`. Each says whether it was recorded.
  bool DrawImage(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                 const Rect& rect, float opacity, int32_t turns) override;
  bool DrawImageRegion(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                       const Rect& source, const Rect& destination, const Matrix3x2& transform,
                       const Rect& clip, float opacity) override;
  // What both draw through: the texture is opened once through its shared handle (the
  // registry's, or one made for it) and the GPU queue waits for the producer's fence first, so
  // the picture is complete when sampled. False when nothing was recorded: no open frame, no
  // fence to wait for, a texture that cannot be opened, or a size that differs from what was
  // opened (the entry is dropped; the next call opens it afresh).
  bool DrawSharedTexture(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                         const Rect& rect, float opacity, int32_t turns,
                         const std::optional<Rect>& source);
  size_t SharedTextures() const { return shared_.size(); }

  render::GpuPainter* Painter() { return painter_.get(); }

 private:
  void Close();
  // Null outside a frame: calls between frames are dropped.
  render::DisplayList* Recording();
  // The list to draw into: none outside a frame or under a transform that cannot be inverted
  // (nothing would show, and its coordinates would not be numbers).
  render::DisplayList* Drawing();
  void Unsupported();

  struct Picture {
    int32_t slot = -1;
    int32_t width = 0, height = 0;
  };
  struct PixelBufferEntry {
    int32_t slot = -1;
    uint64_t version = 0;
    int32_t width = 0, height = 0, alphaMode = 0;
    uint64_t lastUse = 0;  // frame number
  };
  void DropOldPixelBuffers();
  struct SharedTexture {
    int32_t slot = -1;
    int32_t width = 0, height = 0;
    uint64_t generation = 0;  // the registry record it was opened from; 0 none
    uint64_t lastUse = 0;     // frame number
  };
  // Returns the slot of the texture's entry, or -1 (the entry is then gone).
  int32_t OpenSharedTexture(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                            uint64_t generation, gpu::soft::SharedHandle handle,
                            int32_t handleWidth, int32_t handleHeight);
  void DropSharedTexture(const gpu::soft::Resource* texture);
  void DropUnusedSharedTextures();

  PresentationFactory presentation_;
  std::unique_ptr<render::GpuPainter> painter_;
  std::unordered_map<const gpu::soft::Resource*, SharedTexture> shared_;
  std::unordered_map<uint64_t, PixelBufferEntry> pixelBuffers_;
  uint64_t frames_ = 0;
  std::unordered_map<uint32_t, Picture> pictures_;
  uint32_t nextPictureId_ = 1;
  std::shared_ptr<gpu::PresentationTarget> target_;
  std::unique_ptr<TextEngine> text_;
  render::DisplayList* list_ = nullptr;
  std::vector<Matrix3x2> transforms_{Matrix3x2{}};
  bool transformDrawable_ = true;
  std::vector<float> opacity_{1.0f};
  std::array<float, 4> clear_{0, 0, 0, 0};
  float dpi_ = 96;
  bool counting_ = false;
  uint64_t unsupportedOutsideFrames_ = 0;
};

}  // namespace crl::ui
