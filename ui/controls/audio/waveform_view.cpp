#include "ui/controls/audio/waveform_view.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "ui/controls/audio/spectrogram.h"
#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kWaveDelete = 46, kWaveEscape = 27, kWaveEnd = 35, kWaveHome = 36,
                  kWaveLeft = 37, kWaveRight = 39;

std::atomic<uint64_t> g_spectrogramGenerations{0};

float Bump(float x, float centre, float half) {
  const float d = std::fabs(x - centre) / std::max(half, 1.0f);
  return d < 1 ? 0.5f + 0.5f * std::cos(static_cast<float>(M_PI) * d) : 0.0f;
}

}  // namespace

void PaintLoadingBars(Renderer& renderer, const Rect& rect, int32_t rows, float seconds,
                      const Color& color) {
  if (rect.width <= 0 || rect.height <= 0) return;
  const float scale = UiScale();
  const bool motion = MotionEnabled();
  rows = std::clamp(rows, 1, 32);
  const float rowHeight = rect.height / static_cast<float>(rows);
  const float half = 0.5f * std::min(std::max(0.24f * rect.width, 72 * scale), 0.46f * rect.width);
  const float t = seconds > 0 && motion ? seconds : 0.0f;
  const float o =
      motion ? std::pow(std::sin(static_cast<float>(M_PI) * std::fmod(t + 0.65f, 2.6f) / 2.6f), 2.0f)
             : 0.68f;
  const float middle = rect.x + rect.width / 2;
  const float leftEdge = rect.x - 0.72f * half;
  const float rightEdge = rect.x + rect.width + 0.72f * half;
  const float f = leftEdge + (middle - 0.28f * half - leftEdge) * o;
  const float g = rightEdge + (middle + 0.28f * half - rightEdge) * o;
  const float spacing = std::max(6 * scale, 3.0f);
  const float barWidth = std::max(2 * scale, 1.0f);
  renderer.PushClip(rect);
  for (int32_t i = 0; i < rows; ++i) {
    const float centreY = rect.y + (static_cast<float>(i) + 0.5f) * rowHeight;
    for (float x = rect.x; x < rect.x + rect.width; x += spacing) {
      const float width = std::min(barWidth, rect.x + rect.width - x);
      const float weight = std::min(Bump(x + width / 2, f, half) + Bump(x + width / 2, g, half), 1.0f);
      const float wave = std::sin((x - rect.x) / spacing * 1.15f + 1.7f * t + 0.65f * static_cast<float>(i));
      const float h = (0.18f * wave + 0.82f) * (0.92f * weight + 0.08f) * 0.34f * rowHeight;
      Color c = color;
      c.a *= 0.1f + 0.42f * weight;
      renderer.FillRect({x, centreY - h, width, 2 * h}, c);
    }
  }
  renderer.PopClip();
}

WaveformView::WaveformView() {
  focusable = true;
  cornerRadiusToken = style_token::radiusMedium;
}

void WaveformView::SetWaveform(std::vector<float> peaks) {
  monoPeaks = std::move(peaks);
  leftPeaks.clear();
  rightPeaks.clear();
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void WaveformView::SetStereoPeaks(std::vector<float> left, std::vector<float> right) {
  leftPeaks = std::move(left);
  rightPeaks = std::move(right);
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void WaveformView::SetSpectrogram(const float* samples, uint64_t sampleCount, uint16_t channels,
                                  uint32_t sampleRate) {
  spectrogramGeneration = ++g_spectrogramGenerations;
  Spectrogram result = ComputeSpectrogram(samples, sampleCount, channels, sampleRate);
  spectrogram = std::move(result.values);
  const bool any = !spectrogram.empty();
  spectrogramWidth = any ? Spectrogram::kColumns : 0;
  spectrogramHeight = any ? Spectrogram::kRows : 0;
  if (any) {
    lowestFrequency = result.lowest;
    highestFrequency = result.highest;
  }
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void WaveformView::SetShowSpectrogram(bool on) {
  if (on == showSpectrogram) return;
  showSpectrogram = on;
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void WaveformView::SetPlayhead(float fraction) {
  fraction = std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f);
  if (fraction == playhead) return;
  playhead = fraction;
  Invalidate(kDirtyPaint);
}

void WaveformView::SetLoading(bool on) {
  if (on == loading) return;
  loading = on;
  loadingTime = 0;
  UpdateAnimation();
  Invalidate(kDirtyPaint);
}

void WaveformView::SetDuration(double seconds) { duration = seconds; }

bool WaveformView::HasData() const {
  return !monoPeaks.empty() || Stereo() || (showSpectrogram && !spectrogram.empty());
}

void WaveformView::UpdateAnimation() {
  const bool placeholder = loading && monoPeaks.empty() && !Stereo() &&
                           (!showSpectrogram || spectrogram.empty());
  if (placeholder && IsVisibleInTree() && MotionEnabled()) StartAnimating();
  else StopAnimating();
}

bool WaveformView::Advance(double seconds) {
  if (!loading || HasData() || !IsVisibleInTree() || !MotionEnabled()) return false;
  loadingTime += static_cast<float>(seconds);
  if (loadingTime > 100000) loadingTime = 0;
  Invalidate(kDirtyPaint);
  return true;
}

float WaveformView::FractionAt(float x) const {
  const Rect c = ContentRect();
  return std::clamp((x - c.x) / std::max(1.0f, c.width), 0.0f, 1.0f);
}

void WaveformView::ClearSelection() {
  if (selectionStart < 0 && selectionEnd < 0) return;
  selectionStart = selectionEnd = -1;
  Invalidate(kDirtyPaint);
}

bool WaveformView::EndExternalDrag() {
  if (!externalDrag) return false;
  externalDrag = pointerPressed = selecting = pressedInSelection = false;
  return true;
}

void WaveformView::Seek(float fraction) {
  playhead = std::clamp(fraction, 0.0f, 1.0f);
  Invalidate(kDirtyPaint);
  if (onSeek) {
    auto callback = onSeek;
    callback(playhead);
  }
}

void WaveformView::ReportSelection(float start, float end) {
  if (!onSelectionChanged) return;
  auto callback = onSelectionChanged;
  callback(start, end);
}

bool WaveformView::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || externalDrag) return false;
  pointerPressed = true;
  selecting = false;
  pressPosition = FractionAt(e.position.x);
  pressedInSelection = onDragSelection && HasSelection() && pressPosition >= selectionStart &&
                       pressPosition <= selectionEnd;
  return true;
}

bool WaveformView::OnPointerMove(PointerEvent& e) {
  if (!pointerPressed) return false;
  const float current = FractionAt(e.position.x);
  const float threshold = 4 / std::max(1.0f, ContentRect().width);
  const bool beyond = std::fabs(current - pressPosition) > threshold;
  if (pressedInSelection) {
    if (beyond) {
      pointerPressed = pressedInSelection = false;
      auto callback = onDragSelection;
      externalDrag = callback && callback(selectionStart, selectionEnd);
    }
    return true;
  }
  if (!selecting && beyond) selecting = true;
  if (selecting) {
    selectionStart = std::min(pressPosition, current);
    selectionEnd = std::max(pressPosition, current);
    Invalidate(kDirtyPaint);
  }
  return true;
}

bool WaveformView::OnPointerUp(PointerEvent& e) {
  if (e.button != 1) return false;
  if (externalDrag) {
    externalDrag = false;
    if (onDragEnded) {
      auto callback = onDragEnded;
      callback();
    }
    return true;
  }
  if (!pointerPressed) return false;
  pointerPressed = pressedInSelection = false;
  if (selecting) {
    selecting = false;
    ReportSelection(selectionStart, selectionEnd);
    return true;
  }
  if (HasSelection()) {
    selectionStart = selectionEnd = -1;
    ReportSelection(-1, -1);
  }
  Seek(FractionAt(e.position.x));
  return true;
}

bool WaveformView::OnPointerCaptureLost() {
  if (externalDrag) {
    externalDrag = pointerPressed = selecting = pressedInSelection = false;
    if (onDragEnded) {
      auto callback = onDragEnded;
      callback();
    }
    return true;
  }
  if (!pointerPressed) return false;
  pointerPressed = selecting = pressedInSelection = false;
  return true;
}

bool WaveformView::OnKeyDown(KeyEvent& e) {
  if (externalDrag && e.key == kWaveEscape) return OnPointerCaptureLost();
  const bool shift = (e.modifiers & kModShift) != 0;
  const float step = duration > 0 ? static_cast<float>((shift ? 1.0 : 5.0) / duration)
                                  : (shift ? 0.01f : 0.05f);
  switch (e.key) {
    case kWaveHome: Seek(0); return true;
    case kWaveEnd: Seek(1); return true;
    case kWaveLeft: Seek(playhead - step); return true;
    case kWaveRight: Seek(playhead + step); return true;
    case kWaveDelete:
      if (!HasSelection()) return false;
      selectionStart = selectionEnd = -1;
      Invalidate(kDirtyPaint);
      ReportSelection(-1, -1);
      return true;
    default: return false;
  }
}

bool WaveformView::OnContextMenu(Point point) {
  if (!onContextMenu) return false;
  const float position = FractionAt(point.x);
  if (HasSelection() && (position < selectionStart || position > selectionEnd)) ClearSelection();
  Focus();
  auto callback = onContextMenu;
  callback(point, position);
  return true;
}

int32_t WaveformView::GetCursor(Point point, KeyMod) {
  if (!onDragSelection || !HasSelection()) return 0;
  const float position = FractionAt(point.x);
  return position >= selectionStart && position <= selectionEnd ? 2 : 0;
}

Size WaveformView::OnMeasure(const SizeConstraints& c) {
  const float width = c.maxWidth >= kUnbounded ? 200.0f : c.maxWidth;
  const float height = preferredSize.height > 0 ? preferredSize.height : 64 * UiScale();
  return {std::max(c.minWidth, std::min(width, c.maxWidth)),
          std::max(c.minHeight, std::min(height, c.maxHeight))};
}

void WaveformView::PaintSpectrogram(Renderer& renderer, const Rect& r) {
  const Style& s = CurrentStyle();
  if (spectrogram.empty()) {
    renderer.DrawText(u"No sound loaded", r, s.textMuted, s.smallFontSize, false, kAlignCentre,
                      kAlignMiddle, true, kTextInterface, false, false);
    return;
  }
  renderer.DrawHeatmap(r, spectrogram.data(), spectrogramWidth, spectrogramHeight,
                       spectrogramGeneration, this);
  struct Mark {
    float hz;
    const char16_t* label;
  };
  const Mark marks[] = {{100, u"100 Hz"}, {1000, u"1 kHz"}, {10000, u"10 kHz"}};
  Color line = s.textMuted;
  line.a = 0.22f;
  for (const Mark& m : marks) {
    if (!(m.hz > lowestFrequency && m.hz < highestFrequency)) continue;
    const float y = r.y + r.height -
                    std::log(m.hz / lowestFrequency) / std::log(highestFrequency / lowestFrequency) * r.height;
    renderer.DrawLine({r.x, y}, {r.x + r.width, y}, line, 1);
    renderer.DrawText(m.label, {r.x + 6, y - 9, 52, 18}, s.textSecondary, s.smallFontSize, false,
                      kAlignLeading, kAlignMiddle, false, kTextInterface, false, true);
  }
}

void WaveformView::PaintLanes(Renderer& renderer, const Rect& r, const Color& bars,
                              const Color& background) {
  if (!Stereo()) {
    renderer.DrawWaveform(r, monoPeaks.data(), monoPeaks.size(), bars, background, -1);
    return;
  }
  const float lane = (r.height - 2) / 2;
  renderer.DrawWaveform({r.x, r.y, r.width, lane}, leftPeaks.data(), leftPeaks.size(), bars,
                        background, -1);
  renderer.DrawWaveform({r.x, r.y + lane + 2, r.width, lane}, rightPeaks.data(), rightPeaks.size(),
                        bars, background, -1);
}

void WaveformView::PaintSelectionEdges(Renderer& renderer, const Rect& r, bool filled) {
  const Style& s = CurrentStyle();
  const float x0 = r.x + selectionStart * r.width, x1 = r.x + selectionEnd * r.width;
  if (filled) {
    Color wash = s.warning;
    wash.a = 0.22f;
    renderer.FillRect({x0, r.y, x1 - x0, r.height}, wash);
  }
  renderer.DrawLine({x0, r.y}, {x0, r.y + r.height}, s.warning, 1);
  renderer.DrawLine({x1, r.y}, {x1, r.y + r.height}, s.warning, 1);
}

void WaveformView::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const Rect r = ContentRect();
  const bool placeholder = loading && !HasData();
  if (placeholder) {
    renderer.FillRoundedRect(r, 4, s.waveformBackground);
    PaintLoadingBars(renderer, r, Stereo() ? 2 : 1, loadingTime, s.waveform);
    if (HasSelection()) PaintSelectionEdges(renderer, r, true);
  } else if (showSpectrogram) {
    PaintSpectrogram(renderer, r);
    if (HasSelection()) PaintSelectionEdges(renderer, r, true);
  } else {
    PaintLanes(renderer, r, s.waveform, s.waveformBackground);
    if (Stereo()) {
      const float lane = (r.height - 2) / 2;
      renderer.DrawText(u"L", {r.x + 5, r.y, 16, lane}, s.textMuted, s.smallFontSize, false,
                        kAlignLeading, kAlignMiddle, false, kTextInterface, false, true);
      renderer.DrawText(u"R", {r.x + 5, r.y + lane + 2, 16, lane}, s.textMuted, s.smallFontSize,
                        false, kAlignLeading, kAlignMiddle, false, kTextInterface, false, true);
    }
    if (HasSelection()) {
      const float x0 = r.x + selectionStart * r.width, x1 = r.x + selectionEnd * r.width;
      renderer.PushClip({x0, r.y, x1 - x0, r.height});
      PaintLanes(renderer, r, s.warning, MixColor(s.waveformBackground, s.warning, 0.3f));
      renderer.PopClip();
      PaintSelectionEdges(renderer, r, false);
    }
  }
  if (!placeholder && playhead >= 0 && playhead <= 1) {
    const float x = r.x + playhead * r.width;
    renderer.DrawLine({x, r.y}, {x, r.y + r.height}, s.playhead, 1.5f);
  }
  if (ShowsFocusCue()) {
    PaintFocusBorder(renderer,
                     {bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1},
                     ResolveSizeToken(cornerRadiusToken, cornerRadius));
  }
}

}  // namespace crl::ui
