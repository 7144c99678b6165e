#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "ui/render/renderer.h"

namespace crl::ui {

class GpuRenderer;

// The renderer a window paints through: the GPU display-list path when the process chose it and
// it starts, Cairo otherwise. When the GPU path stops being usable (a lost device, or a painter
// that failed too many frames in a row) the next frame start drops it and the window goes on
// with Cairo on the same surface for the rest of the renderer's life; the switch is counted in
// `gpuRecoveries`. Pictures registered meanwhile keep their ids across the switch.
class WindowRenderer final : public Renderer {
 public:
  explicit WindowRenderer(bool useGpu);
  ~WindowRenderer() override;

  bool UsesGpu() const { return gpu_ != nullptr; }
  // The GPU renderer while the window paints through it, else null.
  GpuRenderer* Gpu() const { return gpu_; }

  bool Initialize(const NativeSurface& surface, bool allowGpu) override;
  bool Resize(uint32_t pixelWidth, uint32_t pixelHeight) override;
  void SetDpi(float dpi) override;
  float Dpi() const override { return active_ ? active_->Dpi() : 96; }
  bool IsReady() const override { return active_ && active_->IsReady(); }
  bool BeginFrame() override;
  void Clear(const Color& color) override { active_->Clear(color); }
  bool Present(const std::filesystem::path* pngPath, FrameCapture* capture) override;
  void SetDrawCounting(bool on) override;
  RendererStats Stats() const override;
  void ResetTimingStats() override { active_->ResetTimingStats(); }
  bool SimulateGpuDeviceLoss() override { return active_->SimulateGpuDeviceLoss(); }

  void FillRect(const Rect& rect, const Color& color) override { active_->FillRect(rect, color); }
  void DrawRect(const Rect& rect, const Color& color, float strokeWidth) override {
    active_->DrawRect(rect, color, strokeWidth);
  }
  void DrawDashedRect(const Rect& rect, const Color& color, float strokeWidth, float dash,
                      float phase) override {
    active_->DrawDashedRect(rect, color, strokeWidth, dash, phase);
  }
  void FillRoundedRect(const Rect& rect, float radius, const Color& color) override {
    active_->FillRoundedRect(rect, radius, color);
  }
  void DrawRoundedRect(const Rect& rect, float radius, const Color& color,
                       float strokeWidth) override {
    active_->DrawRoundedRect(rect, radius, color, strokeWidth);
  }
  void DrawLine(Point a, Point b, const Color& color, float strokeWidth) override {
    active_->DrawLine(a, b, color, strokeWidth);
  }
  void FillCircle(Point centre, float radius, const Color& color) override {
    active_->FillCircle(centre, radius, color);
  }
  void FillPolygon(const Point* points, size_t count, const Color& color) override {
    active_->FillPolygon(points, count, color);
  }
  void DrawLineEx(Point a, Point b, const Color& color, float strokeWidth, float dash, float phase,
                  bool roundCaps) override {
    active_->DrawLineEx(a, b, color, strokeWidth, dash, phase, roundCaps);
  }
  void FillPattern(const Rect& rect, uint32_t kind, const Color& foreground,
                   const Color& background, float cell) override {
    active_->FillPattern(rect, kind, foreground, background, cell);
  }

  void PushClip(const Rect& rect) override { active_->PushClip(rect); }
  void PopClip() override { active_->PopClip(); }
  void PushOpacity(float opacity) override { active_->PushOpacity(opacity); }
  void PopOpacity() override { active_->PopOpacity(); }
  void PushTransform(const Matrix3x2& matrix) override { active_->PushTransform(matrix); }
  void PopTransform() override { active_->PopTransform(); }

  void DrawText(std::u16string_view text, const Rect& rect, const Color& color, float size,
                bool bold, int32_t horizontal, int32_t vertical, bool ellipsis, TextKind kind,
                bool italic, bool literal) override {
    active_->DrawText(text, rect, color, size, bold, horizontal, vertical, ellipsis, kind, italic,
                      literal);
  }
  Size MeasureText(std::u16string_view text, float size, bool bold, float maxWidth, TextKind kind,
                   bool italic, bool literal) override {
    return active_->MeasureText(text, size, bold, maxWidth, kind, italic, literal);
  }

  void DrawIcon(std::string_view svgTemplate, const Rect& rect, const Color& color) override {
    active_->DrawIcon(svgTemplate, rect, color);
  }
  void DrawCursor(int32_t cursorKind, Point position, float size) override {
    active_->DrawCursor(cursorKind, position, size);
  }
  void DrawDecoration(const Rect& rect, std::string_view decorationId, float blur) override {
    active_->DrawDecoration(rect, decorationId, blur);
  }
  void DrawElevationShadow(const Rect& rect, float radius, int32_t level,
                           const Color& shadow) override {
    active_->DrawElevationShadow(rect, radius, level, shadow);
  }

  void DrawAnimatedFocusRing(const Rect& rect, float radius, const Color& first,
                             const Color& second, float time, float width) override {
    active_->DrawAnimatedFocusRing(rect, radius, first, second, time, width);
  }
  void DrawFocusPolygon(const Point* points, size_t count, float radius, float time,
                        float width) override {
    active_->DrawFocusPolygon(points, count, radius, time, width);
  }
  void DrawRainbowRing(const Rect& rect, float radius, float time, float width) override {
    active_->DrawRainbowRing(rect, radius, time, width);
  }
  void DrawRainbowPolygon(const Point* points, size_t count, float radius, float time,
                          float width) override {
    active_->DrawRainbowPolygon(points, count, radius, time, width);
  }
  void DrawScanningRing(const Rect& rect, float radius, float time, float width) override {
    active_->DrawScanningRing(rect, radius, time, width);
  }
  void DrawScanningLine(Point from, Point to, float time, float width) override {
    active_->DrawScanningLine(from, to, time, width);
  }
  void DrawShimmerLine(Point from, Point to, const Color& first, const Color& second, float time,
                       float width) override {
    active_->DrawShimmerLine(from, to, first, second, time, width);
  }
  void DrawWaveformBars(const Rect& area, const WaveformColumn* columns, size_t count,
                        const Color& color) override {
    active_->DrawWaveformBars(area, columns, count, color);
  }

  void DrawPixelBuffer(const PixelBuffer& buffer, const Rect& rect) override {
    active_->DrawPixelBuffer(buffer, rect);
  }
  uint32_t RegisterImage(const uint32_t* pixels, int32_t width, int32_t height,
                         int32_t alphaMode) override;
  void DrawRegisteredImage(uint32_t id, const Rect& rect, const std::optional<Rect>& source,
                           float opacity, int32_t sampling) override;
  Size ImageSize(uint32_t id) const override;
  void ReleaseImage(uint32_t id) override;
  bool DrawImage(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                 const Rect& rect, float opacity, int32_t turns) override {
    return active_->DrawImage(texture, width, height, rect, opacity, turns);
  }
  bool DrawImageRegion(const gpu::soft::Resource* texture, int32_t width, int32_t height,
                       const Rect& source, const Rect& destination, const Matrix3x2& transform,
                       const Rect& clip, float opacity) override {
    return active_->DrawImageRegion(texture, width, height, source, destination, transform, clip,
                                    opacity);
  }
  // Kept for the renderer that takes over after a fall-back, too.
  void SetGraphicsDeviceProvider(GraphicsDeviceProvider* provider) override {
    provider_ = provider;
    active_->SetGraphicsDeviceProvider(provider);
  }
  Size ImageResourceSize(uint32_t id) override { return active_->ImageResourceSize(id); }
  void DrawImageResource(uint32_t id, const Rect& rect, float opacity) override {
    active_->DrawImageResource(id, rect, opacity);
  }

 private:
  // A registered picture: the id the active renderer gave it, and while the GPU path is in use
  // a copy of its pixels for Cairo to take over.
  struct Picture {
    uint32_t inner = 0;
    int32_t width = 0, height = 0, alphaMode = 0;
    std::vector<uint32_t> pixels;
  };

  bool StartCairo();
  // Drops the GPU path for Cairo; false when Cairo cannot start on the surface either.
  bool FallBack();

  bool useGpu_;
  std::unique_ptr<Renderer> renderer_;
  Renderer* active_ = nullptr;
  GpuRenderer* gpu_ = nullptr;
  NativeSurface surface_;
  uint32_t width_ = 1, height_ = 1;
  float dpi_ = 96;
  bool counting_ = false;
  GraphicsDeviceProvider* provider_ = nullptr;
  uint64_t recoveries_ = 0;
  std::unordered_map<uint32_t, Picture> pictures_;
  uint32_t nextPicture_ = 1;
};

// Whether new windows paint through the GPU path (the process's choice) and the renderer that
// makes it so.
std::unique_ptr<Renderer> MakeWindowRenderer();
// Makes every window created from now on paint through MakeWindowRenderer.
void InstallWindowRenderers();

}  // namespace crl::ui
