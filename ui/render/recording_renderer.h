#pragma once

#include <string>
#include <vector>

#include "ui/render/renderer.h"

namespace crl::ui {

// A renderer that draws nothing and writes every call as one line of text, numbers rounded to
// two decimals and colours in hex ("FillRect 0 0 100 20 #0E1013"), so painters can be checked as
// call lists. Text measures are a fixed function of the text (half the size per UTF-16 unit wide,
// 1.25 times the size high), so layouts come out the same on every machine. It also serves as
// the renderer of windows without a display. It keeps no pixels: Present fails when asked to save
// a picture.
class RecordingRenderer : public Renderer {
 public:
  // Every call since the last TakeCalls.
  const std::vector<std::string>& Calls() const { return calls_; }
  std::vector<std::string> TakeCalls();
  // Whether a frame may begin; false makes BeginFrame fail (a busy or lost device).
  void SetReady(bool ready) { ready_ = ready; }
  int FramesPresented() const { return framesPresented_; }
  float CurrentOpacity() const { return opacity_.empty() ? 1.0f : opacity_.back(); }
  size_t ClipDepth() const { return clipDepth_; }

  bool Initialize(const NativeSurface& surface, bool allowGpu) override;
  bool Resize(uint32_t pixelWidth, uint32_t pixelHeight) override;
  void SetDpi(float dpi) override;
  float Dpi() const override { return dpi_; }
  bool IsReady() const override { return ready_ && initialized_; }
  bool BeginFrame() override;
  void Clear(const Color& color) override;
  bool Present(const std::filesystem::path* pngPath, FrameCapture* capture) override;
  void SetDrawCounting(bool on) override { counting_ = on; }
  RendererStats Stats() const override { return stats_; }
  void ResetTimingStats() override;

  void FillRect(const Rect& rect, const Color& color) override;
  void DrawRect(const Rect& rect, const Color& color, float strokeWidth) override;
  void DrawDashedRect(const Rect& rect, const Color& color, float strokeWidth, float dash,
                      float phase) override;
  void FillRoundedRect(const Rect& rect, float radius, const Color& color) override;
  void DrawRoundedRect(const Rect& rect, float radius, const Color& color,
                       float strokeWidth) override;
  void DrawLine(Point a, Point b, const Color& color, float strokeWidth) override;
  void FillCircle(Point centre, float radius, const Color& color) override;
  void FillPolygon(const Point* points, size_t count, const Color& color) override;
  void DrawLineEx(Point a, Point b, const Color& color, float strokeWidth, float dash, float phase,
                  bool roundCaps) override;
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
  void DrawPixelBuffer(const PixelBuffer& buffer, const Rect& rect) override;

 private:
  void Log(std::string line) { calls_.push_back(std::move(line)); }

  std::vector<std::string> calls_;
  std::vector<float> opacity_{1.0f};
  size_t clipDepth_ = 0;
  size_t transformDepth_ = 0;
  float dpi_ = 96;
  uint32_t width_ = 1;
  uint32_t height_ = 1;
  bool initialized_ = false;
  bool ready_ = true;
  bool inFrame_ = false;
  bool counting_ = false;
  int framesPresented_ = 0;
  RendererStats stats_;
};

// "12.5", "3", "-0.33": a number rounded to two decimals in its shortest form.
std::string FormatCallNumber(double value);
// "#RRGGBB" or "#RRGGBBAA" of a colour.
std::string FormatCallColor(const Color& color);

}  // namespace crl::ui
