#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "ui/accessibility/accessible_queries.h"
#include "ui/controls/basic/user_action.h"
#include "ui/core/element.h"

namespace crl::ui {

// The playback position bar over the fraction 0 to 1: a thin track with the played part filled, a
// hover marker, an optional text (a time) at its right end, keys, and a settable accessible range.
// A callback that takes the focus away, disables, hides, moves or destroys the bar ends the drag.
class SeekBar : public Element, public AccessibleRangeProvider {
 public:
  SeekBar();

  // Clamped to 0..1; an equal value changes and reports nothing.
  void SetValue(float fraction, bool notify);
  void SetFraction(float fraction, bool notify) { SetValue(fraction, notify); }
  // A text of another length is measured again; one of the same length only repaints.
  void SetLabel(std::u16string label);
  // The track inside the content: thicker while dragged or hovered, leaving room at the right for
  // as many zeros as the text has characters.
  Rect TrackRect() const;
  float FractionAt(float x) const;
  // Ends a drag whose press callback disabled, hid, moved or unfocused the bar.
  void EndActionIfStale(const UserAction& action);
  void ValidateDrag(const UserAction& action) { EndActionIfStale(action); }
  bool SetAccessibleValue(double v) { return SetAccessibleRangeValue(v); }

  int32_t AccessibleRangeRole() const override { return kRoleSlider; }
  AccessibleRange AccessibleRangeSnapshot() const override;
  bool CanSetAccessibleRange() const override;
  bool SetAccessibleRangeValue(double v) override;

  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnKeyDown(KeyEvent& e) override;
  void OnBlur() override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(float)> onSeek;
  std::function<void(float)> onSeekCommitted;
  uint64_t interactionGeneration = 0;
  float value = 0;
  float hoverFraction = -1;
  std::u16string text;
  bool dragging = false;

 private:
  void Abandon();
  bool StopDragging();
  void Report(float fraction);
  void ReportCommitted();
};

}  // namespace crl::ui
