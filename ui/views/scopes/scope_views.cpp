#include "ui/views/scopes/scope_views.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/colors/color.h"
#include "gpu/software/clamp.h"
#include "platform/colors/label_color.h"
#include "ui/render/renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int kRed = 1, kGreen = 4, kTeal = 5, kBlue = 6;

using gpu::soft::Clamp01;

// The green that gives luma 0.5 beside a red and a blue part, and the largest of the three.
struct HueParts {
  float red, green, blue, largest;
};
HueParts MidLumaHue(float red, float blue) {
  const float green = Clamp01((0.5f - 0.2126f * red - 0.0722f * blue) / 0.7152f);
  return {red, green, blue, std::max({red, green, blue, 0.001f})};
}

}  // namespace

ScopeView::ScopeView() = default;
ScopeView::~ScopeView() = default;

void ScopeView::SetState(int32_t state) {
  if (state == state_) return;
  state_ = state;
  Invalidate(kDirtyPaint);
}

void ScopeView::SetReadyWhen(bool usable) {
  state_ = usable ? kReady : kUnavailable;
  Invalidate(kDirtyPaint);
}

bool ScopeView::PaintFrame(Renderer& r, Rect& content) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const Rect scope = ScopeRect();
  const Rect a{scope.x + s, scope.y + s, scope.width - 2 * s, scope.height - 2 * s};
  r.FillRoundedRect(a, st.radiusSmall, st.scopeBackground);
  r.DrawRoundedRect(a, st.radiusSmall, st.border, s);
  if (state_ == kReady) {
    content = {a.x + 4 * s, a.y + 4 * s, a.width - 8 * s, a.height - 8 * s};
    return true;
  }
  const std::u16string text = state_ == kReading ? ReadingText() : state_ == kUnavailable ? UnavailableText() : message;
  r.DrawText(text, {a.x + 8 * s, a.y + 4 * s, std::max(a.width - 16 * s, 0.0f), std::max(a.height - 8 * s, 0.0f)},
             st.textMuted, st.smallFontSize, false, kAlignCentre, kAlignMiddle, true, kTextInterface, false,
             false);
  return false;
}

void HistogramView::SetData(const HistogramData& data) {
  data_ = data;
  SetReadyWhen(data_.rgbPeak >= 2);
}

void HistogramView::SetLumaOnly(bool lumaOnly) {
  if (lumaOnly == lumaOnly_) return;
  lumaOnly_ = lumaOnly;
  Invalidate(kDirtyPaint);
}

void HistogramView::OnPaint(Renderer& r) {
  Rect c;
  if (!PaintFrame(r, c)) return;
  const Style& st = CurrentStyle();
  const float s = UiScale();
  for (int i = 1; i <= 3; ++i) {
    const float x = c.x + c.width * static_cast<float>(i) / 4;
    r.DrawLine({x, c.y}, {x, c.y + c.height}, WithAlpha(st.border, 0.5f), s);
  }
  // Pure black and pure white may tower over the rest: the scale comes from the levels between.
  uint32_t scale = 0;
  for (size_t i = 1; i < 255; ++i) {
    scale = lumaOnly_ ? std::max(scale, data_.luma[i])
                      : std::max({scale, data_.red[i], data_.green[i], data_.blue[i]});
  }
  if (scale == 0) scale = std::max<uint32_t>(lumaOnly_ ? data_.lumaPeak : data_.rgbPeak, 1);
  auto bars = [&](const std::array<uint32_t, 256>& counts, const Color& color) {
    for (size_t i = 0; i < 256; ++i) {
      // The square root keeps small populations visible.
      const float v = std::min(std::sqrt(static_cast<float>(counts[i]) / static_cast<float>(scale)), 1.0f);
      if (!(v > 0)) continue;
      r.FillRect({c.x + static_cast<float>(i) * c.width / 256, c.y + c.height - v * c.height,
                  std::max(s, c.width / 256), v * c.height},
                 color);
    }
  };
  if (lumaOnly_) {
    bars(data_.luma, WithAlpha(st.text, 0.92f));
    return;
  }
  bars(data_.red, WithAlpha(LabelColorValue(kRed), 0.88f));
  bars(data_.green, WithAlpha(LabelColorValue(kGreen), 0.88f));
  bars(data_.blue, WithAlpha(LabelColorValue(kBlue), 0.88f));
}

void VectorscopeView::SetData(const VectorscopeData& data) {
  data_ = data;
  SetReadyWhen(data_.peak > 0);
}

Rect VectorscopeView::ScopeRect() const {
  const float side = std::min(bounds.width, bounds.height);
  return {bounds.x + (bounds.width - side) / 2, bounds.y + (bounds.height - side) / 2, side, side};
}

void VectorscopeView::OnPaint(Renderer& r) {
  Rect c;
  if (!PaintFrame(r, c)) return;
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const float side = std::min(c.width, c.height);
  const float left = c.x + (c.width - side) / 2, top = c.y + (c.height - side) / 2;
  const float radius = side / 2;
  const float cx = left + radius, cy = top + radius;
  const auto pi = std::numbers::pi_v<float>;
  // A ring of hues at luma 0.5, red at the top and blue at the right.
  const float stroke = std::max(s + radius * 2 * pi / 180, 2 * s);
  for (int i = 0; i < 180; ++i) {
    const float theta = 2.0f * static_cast<float>(i) * pi / 180;
    const HueParts hue = MidLumaHue(Clamp01(0.5f + 0.5f * std::sin(theta)), Clamp01(0.5f + 0.5f * std::cos(theta)));
    const Color color{0.15f + 0.85f * hue.red / hue.largest, 0.15f + 0.85f * hue.green / hue.largest,
                      0.15f + 0.85f * hue.blue / hue.largest, 0.95f};
    r.DrawLine({cx + 0.9f * radius * std::cos(theta), cy - 0.9f * radius * std::sin(theta)},
               {cx + radius * std::cos(theta), cy - radius * std::sin(theta)}, color, stroke);
  }
  const Color cross = WithAlpha(st.border, 0.9f);
  r.DrawLine({cx - 0.12f * radius, cy}, {cx + 0.12f * radius, cy}, cross, s);
  r.DrawLine({cx, cy - 0.12f * radius}, {cx, cy + 0.12f * radius}, cross, s);
  const float cell = std::max(s, side / 96);
  const float rootPeak = std::sqrt(static_cast<float>(std::max<uint32_t>(data_.peak, 1)));
  for (size_t i = 0; i < 96; ++i) {
    for (size_t j = 0; j < 96; ++j) {
      const uint32_t n = data_.cells[i][j];
      if (n == 0) continue;
      const float v = std::sqrt(static_cast<float>(n)) / rootPeak;
      const float u = 48 - static_cast<float>(i), a = static_cast<float>(j) - 48;
      const float distance = std::sqrt(u * u + a * a);
      const HueParts hue = MidLumaHue(Clamp01(0.5f + 0.5f * u / 48), Clamp01(0.5f + 0.5f * a / 48));
      // Near the centre pale, far out the full hue of its direction, dense cells brighter.
      const float intensity = 0.55f + 0.45f * std::min(v, 1.0f);
      const float k = std::min(0.35f + 1.1f * distance / 48, 1.0f);
      auto channel = [&](float part) { return (part / hue.largest * k + 1 - k) * intensity; };
      r.FillRect({left + static_cast<float>(j) * side / 96, top + static_cast<float>(i) * side / 96, cell, cell},
                 {channel(hue.red), channel(hue.green), channel(hue.blue), 0.92f});
    }
  }
}

void WaveformScopeView::SetData(const WaveformData& data) {
  data_ = data;
  SetReadyWhen(data_.peak > 0);
}

void WaveformScopeView::OnPaint(Renderer& r) {
  Rect c;
  if (!PaintFrame(r, c)) return;
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const float bottom = c.y + c.height;
  for (int i = 0; i < 3; ++i) {
    const float y = bottom - static_cast<float>(i) * c.height / 2;
    r.DrawLine({c.x, y}, {c.x + c.width, y}, WithAlpha(st.border, i == 1 ? 0.65f : 0.9f), s);
  }
  const float cw = std::max(s, c.width / 128), ch = std::max(s, c.height / 64);
  const float rootPeak = std::sqrt(static_cast<float>(std::max<uint32_t>(data_.peak, 1)));
  const Color teal = LabelColorValue(kTeal);
  for (size_t i = 0; i < 64; ++i) {
    for (size_t j = 0; j < 128; ++j) {
      const uint32_t n = data_.cells[i][j];
      if (n == 0) continue;
      const float v = std::min(std::sqrt(static_cast<float>(n)) / rootPeak, 1.0f);
      // Dense cells turn brighter and whiter.
      const float t = 0.6f * v * v;
      auto channel = [&](float part) { return ((1 - part) * t + part) * (0.45f + 0.55f * v); };
      r.FillRect({c.x + static_cast<float>(j) * c.width / 128, bottom - static_cast<float>(i + 1) * c.height / 64, cw, ch},
                 {channel(teal.r), channel(teal.g), channel(teal.b), 0.9f});
    }
  }
}

}  // namespace crl::ui
