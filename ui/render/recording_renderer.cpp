#include "ui/render/recording_renderer.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "platform/text/text_conversion.h"

namespace crl::ui {
namespace {

std::string RectText(const Rect& r) {
  return FormatCallNumber(r.x) + " " + FormatCallNumber(r.y) + " " + FormatCallNumber(r.width) +
         " " + FormatCallNumber(r.height);
}

std::string PointText(Point p) {
  return FormatCallNumber(p.x) + " " + FormatCallNumber(p.y);
}

}  // namespace

std::string FormatCallNumber(double value) {
  if (!std::isfinite(value)) return "nan";
  double rounded = std::round(value * 100.0) / 100.0;
  if (rounded == 0) rounded = 0;  // no "-0"
  char buffer[64];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, rounded);
  return std::string(buffer, result.ptr);
}

std::string FormatCallColor(const Color& color) {
  const uint32_t packed = PackColor(color);
  static const char* digits = "0123456789ABCDEF";
  std::string out = "#";
  for (int shift : {16, 8, 0}) {
    out += digits[(packed >> (shift + 4)) & 0xF];
    out += digits[(packed >> shift) & 0xF];
  }
  const uint32_t alpha = packed >> 24;
  if (alpha != 255) {
    out += digits[alpha >> 4];
    out += digits[alpha & 0xF];
  }
  return out;
}

uint32_t PackColor(const Color& c) {
  auto channel = [](float v) -> uint32_t {
    const float clamped = std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
    return static_cast<uint32_t>(clamped * 255.0f + 0.5f);
  };
  return (channel(c.a) << 24) | (channel(c.r) << 16) | (channel(c.g) << 8) | channel(c.b);
}

std::vector<std::string> RecordingRenderer::TakeCalls() {
  std::vector<std::string> out;
  out.swap(calls_);
  return out;
}

bool RecordingRenderer::Initialize(const NativeSurface& surface, bool) {
  initialized_ = true;
  width_ = std::max<uint32_t>(surface.pixelWidth, 1);
  height_ = std::max<uint32_t>(surface.pixelHeight, 1);
  return true;
}

bool RecordingRenderer::Resize(uint32_t w, uint32_t h) {
  width_ = w < 2 ? 1 : w;
  height_ = h < 2 ? 1 : h;
  Log("Resize " + std::to_string(width_) + " " + std::to_string(height_));
  return true;
}

void RecordingRenderer::SetDpi(float dpi) {
  dpi_ = std::isnan(dpi) ? 96.0f : std::max(dpi, 96.0f);
}

bool RecordingRenderer::BeginFrame() {
  if (!IsReady()) return false;
  if (clipDepth_ != 0) {
    ++stats_.clipImbalance;
    clipDepth_ = 0;
  }
  opacity_.assign(1, 1.0f);
  transformDepth_ = 0;
  inFrame_ = true;
  Log("BeginFrame");
  return true;
}

void RecordingRenderer::Clear(const Color& color) {
  Log("Clear " + FormatCallColor(color));
}

bool RecordingRenderer::Present(const std::filesystem::path* pngPath, FrameCapture* capture) {
  if (!inFrame_) return false;
  inFrame_ = false;
  ++framesPresented_;
  if (capture) {
    capture->width = width_;
    capture->height = height_;
    capture->pixels.assign(static_cast<size_t>(width_) * height_ * 4, 0);
    capture->premultiplied = true;
    capture->complete = true;
  }
  Log("Present");
  // It draws no pixels, so it cannot save a picture: a request for one fails rather than
  // reporting a file that was never written.
  return pngPath == nullptr;
}

void RecordingRenderer::ResetTimingStats() {
  const RendererStats kept = stats_;
  stats_ = RendererStats{};
  stats_.clipImbalance = kept.clipImbalance;
  stats_.busyFrames = kept.busyFrames;
  stats_.lockWaits = kept.lockWaits;
  stats_.lockWaitMicros = kept.lockWaitMicros;
}

void RecordingRenderer::FillRect(const Rect& r, const Color& c) {
  if (counting_) ++stats_.rects;
  Log("FillRect " + RectText(r) + " " + FormatCallColor(c));
}

void RecordingRenderer::DrawRect(const Rect& r, const Color& c, float w) {
  if (counting_) ++stats_.rects;
  Log("DrawRect " + RectText(r) + " " + FormatCallColor(c) + " " + FormatCallNumber(w));
}

void RecordingRenderer::DrawDashedRect(const Rect& r, const Color& c, float w, float dash,
                                       float phase) {
  if (counting_) ++stats_.rects;
  Log("DrawDashedRect " + RectText(r) + " " + FormatCallColor(c) + " " + FormatCallNumber(w) + " " +
      FormatCallNumber(dash) + " " + FormatCallNumber(phase));
}

void RecordingRenderer::FillRoundedRect(const Rect& r, float radius, const Color& c) {
  if (counting_) ++stats_.rounded;
  Log("FillRoundedRect " + RectText(r) + " " + FormatCallNumber(radius) + " " + FormatCallColor(c));
}

void RecordingRenderer::DrawRoundedRect(const Rect& r, float radius, const Color& c, float w) {
  if (counting_) ++stats_.rounded;
  Log("DrawRoundedRect " + RectText(r) + " " + FormatCallNumber(radius) + " " + FormatCallColor(c) +
      " " + FormatCallNumber(w));
}

void RecordingRenderer::DrawLine(Point a, Point b, const Color& c, float w) {
  if (counting_) ++stats_.lines;
  Log("DrawLine " + PointText(a) + " " + PointText(b) + " " + FormatCallColor(c) + " " +
      FormatCallNumber(w));
}

void RecordingRenderer::FillCircle(Point centre, float radius, const Color& c) {
  if (counting_) ++stats_.circles;
  Log("FillCircle " + PointText(centre) + " " + FormatCallNumber(radius) + " " +
      FormatCallColor(c));
}

void RecordingRenderer::FillPolygon(const Point* points, size_t count, const Color& c) {
  if (counting_) ++stats_.polygons;
  std::string line = "FillPolygon";
  for (size_t i = 0; i < count; ++i)
    line += " " + PointText(points[i]);
  Log(line + " " + FormatCallColor(c));
}

void RecordingRenderer::DrawLineEx(Point a, Point b, const Color& c, float w, float dash,
                                   float phase, bool roundCaps) {
  if (counting_) ++stats_.dashedLines;
  Log("DrawLineEx " + PointText(a) + " " + PointText(b) + " " + FormatCallColor(c) + " " +
      FormatCallNumber(w) + " " + FormatCallNumber(dash) + " " + FormatCallNumber(phase) +
      (roundCaps ? " round" : ""));
}

void RecordingRenderer::FillPattern(const Rect& r, uint32_t kind, const Color& fg, const Color& bg,
                                    float cell) {
  if (r.width <= 0 || r.height <= 0) return;
  if (counting_) ++stats_.patterns;
  Log("FillPattern " + RectText(r) + " " + std::to_string(kind) + " " + FormatCallColor(fg) + " " +
      FormatCallColor(bg) + " " + FormatCallNumber(cell));
}

void RecordingRenderer::PushClip(const Rect& r) {
  if (counting_) ++stats_.clips;
  ++clipDepth_;
  Log("PushClip " + RectText(r));
}

void RecordingRenderer::PopClip() {
  if (clipDepth_ > 0) --clipDepth_;
  Log("PopClip");
}

void RecordingRenderer::PushOpacity(float opacity) {
  opacity_.push_back(CurrentOpacity() * opacity);
  Log("PushOpacity " + FormatCallNumber(opacity));
}

void RecordingRenderer::PopOpacity() {
  if (opacity_.size() > 1) opacity_.pop_back();
  Log("PopOpacity");
}

void RecordingRenderer::PushTransform(const Matrix3x2& m) {
  if (counting_) ++stats_.transforms;
  ++transformDepth_;
  Log("PushTransform " + FormatCallNumber(m.m11) + " " + FormatCallNumber(m.m12) + " " +
      FormatCallNumber(m.m21) + " " + FormatCallNumber(m.m22) + " " + FormatCallNumber(m.dx) + " " +
      FormatCallNumber(m.dy));
}

void RecordingRenderer::PopTransform() {
  if (transformDepth_ > 0) --transformDepth_;
  Log("PopTransform");
}

void RecordingRenderer::DrawText(std::u16string_view text, const Rect& r, const Color& c,
                                 float size, bool bold, int32_t horizontal, int32_t vertical,
                                 bool ellipsis, TextKind kind, bool italic, bool literal) {
  if (counting_) ++stats_.texts;
  ++stats_.textDraws;
  stats_.textChars += text.size();
  Log("DrawText \"" + platform::NarrowText(text) + "\" " + RectText(r) + " " + FormatCallColor(c) +
      " " + FormatCallNumber(size) + (bold ? " bold" : "") + " h" + std::to_string(horizontal) +
      " v" + std::to_string(vertical) + (ellipsis ? " ellipsis" : "") +
      (kind != 0 ? " kind" + std::to_string(kind) : "") + (italic ? " italic" : "") +
      (literal ? " literal" : ""));
}

Size RecordingRenderer::MeasureText(std::u16string_view text, float size, bool, float maxWidth,
                                    TextKind, bool, bool) {
  ++stats_.measures;
  const float s = size > 0 ? size : 13.0f;
  float width = static_cast<float>(text.size()) * s * 0.5f;
  if (maxWidth > 0) width = std::min(width, maxWidth);
  return {width, s * 1.25f};
}

void RecordingRenderer::DrawIcon(std::string_view svg, const Rect& r, const Color& c) {
  if (counting_) ++stats_.icons;
  Log("DrawIcon " + std::to_string(svg.size()) + "B " + RectText(r) + " " + FormatCallColor(c));
}

void RecordingRenderer::DrawCursor(int32_t kind, Point p, float size) {
  Log("DrawCursor " + std::to_string(kind) + " " + PointText(p) + " " + FormatCallNumber(size));
}

void RecordingRenderer::DrawPixelBuffer(const PixelBuffer& b, const Rect& r) {
  if (b.tiled) {
    Renderer::DrawPixelBuffer(b, r);
    return;
  }
  // The owner key is an address: left out so call lists read the same on every run.
  Log("DrawPixelBuffer " + std::to_string(b.width) + "x" + std::to_string(b.height) + " v" +
      std::to_string(b.version) + " " + RectText(r) + " " + FormatCallNumber(b.opacity));
}

void RecordingRenderer::DrawDecoration(const Rect& r, std::string_view id, float blur) {
  Log("DrawDecoration " + RectText(r) + " " + std::string(id) + " " + FormatCallNumber(blur));
}

void RecordingRenderer::DrawElevationShadow(const Rect& r, float radius, int32_t level,
                                            const Color& shadow) {
  Log("DrawElevationShadow " + RectText(r) + " " + FormatCallNumber(radius) + " " +
      std::to_string(level) + " " + FormatCallColor(shadow));
}

}  // namespace crl::ui
