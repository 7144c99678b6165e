#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "ui/core/element.h"
#include "ui/core/motion.h"

namespace crl::ui {

// The placeholder shown while a waveform is being prepared: rows of thin bars under two bright
// bumps that swing between the edges and the middle every 2.6 s (still when motion is off).
void PaintLoadingBars(Renderer& renderer, const Rect& rect, int32_t rows, float seconds,
                      const Color& color);

// A sound as a mono or two-channel waveform or as a spectrogram, with a playhead, a selectable
// range that can be dragged out, keyboard stepping and an animated placeholder while loading.
// Positions are fractions of the sound's length.
class WaveformView : public Element, public MotionTarget {
 public:
  WaveformView();

  void SetWaveform(std::vector<float> peaks);
  void SetStereoPeaks(std::vector<float> left, std::vector<float> right);
  // Interleaved samples of `channels` channels; `sampleCount` counts all channels together.
  void SetSpectrogram(const float* samples, uint64_t sampleCount, uint16_t channels,
                      uint32_t sampleRate);
  void SetShowSpectrogram(bool on);
  void SetPlayhead(float fraction);
  void SetLoading(bool on);
  void SetDuration(double seconds);
  // The placeholder runs while loading without data, visible and with motion on.
  void UpdateAnimation();
  bool HasData() const;
  bool HasSelection() const { return selectionStart >= 0 && selectionStart < selectionEnd; }
  float FractionAt(float x) const;
  void ClearSelection();
  // Ends a drag of the selection that finished elsewhere; answers whether one ran.
  bool EndExternalDrag();

  bool Advance(double seconds) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnKeyDown(KeyEvent& e) override;
  bool OnContextMenu(Point point) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(float)> onSeek;
  std::function<void(float, float)> onSelectionChanged;
  std::function<bool(float, float)> onDragSelection;
  std::function<void()> onDragEnded;
  std::function<void(Point, float)> onContextMenu;

  std::vector<float> monoPeaks;
  std::vector<float> leftPeaks;
  std::vector<float> rightPeaks;
  std::vector<float> spectrogram;
  int32_t spectrogramWidth = 0;
  int32_t spectrogramHeight = 0;
  uint64_t spectrogramGeneration = 0;
  float lowestFrequency = 20;
  float highestFrequency = 20000;
  bool showSpectrogram = false;
  bool loading = false;
  float loadingTime = 0;
  float playhead = 0;
  double duration = 0;
  float selectionStart = -1;
  float selectionEnd = -1;
  bool pointerPressed = false;
  bool selecting = false;
  bool pressedInSelection = false;
  bool externalDrag = false;
  float pressPosition = 0;

 private:
  bool Stereo() const { return !leftPeaks.empty() && !rightPeaks.empty(); }
  void Seek(float fraction);
  void ReportSelection(float start, float end);
  void PaintSpectrogram(Renderer& renderer, const Rect& r);
  void PaintLanes(Renderer& renderer, const Rect& r, const Color& bars, const Color& background);
  void PaintSelectionEdges(Renderer& renderer, const Rect& r, bool filled);
};

}  // namespace crl::ui
