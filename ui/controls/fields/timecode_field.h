#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/time/rational.h"
#include "ui/controls/fields/value_drag.h"
#include "ui/core/element.h"
#include "ui/text_editing/text_box.h"

namespace crl::ui {

// The compact editor of a time in ticks, shown as a timecode or a frame number: scrubbed by
// frames, stepped by frames and seconds, typed into an inline text box, optionally empty.
// UI thread.
class TimecodeField : public Element {
 public:
  TimecodeField();

  void SetValue(int64_t ticks, bool notify);
  void SetRange(int64_t minimum, int64_t maximum);
  void SetFrameRate(Rational rate);
  void SetReferenceValue(int64_t ticks);
  void SetAllowsEmpty(bool on);
  void SetFrameTimes(std::shared_ptr<const std::vector<int64_t>> times);
  void SetFramesMode(bool on);
  void ToggleDisplayMode();
  void Clear(bool notify);
  // Typed text to a value: empty text clears (when allowed), frame numbers in frame mode (a sign
  // makes them relative), else a timecode. A failure calls onInvalidEntry and changes nothing.
  bool CommitEditorText(std::u16string_view text, bool commit);
  // The start of frame i (a frame table entry, or i frames at the rate); INT64_MAX or INT64_MIN
  // when the time does not fit.
  int64_t FrameTime(int64_t index) const;
  int64_t FrameIndexOf(int64_t ticks) const;
  int64_t Constrain(int64_t ticks) const;
  void ApplyUserValue(int64_t ticks, bool commit);
  std::u16string DisplayText() const;
  std::u16string AccessibleValue() const;
  bool IsEditing() const { return editor && editor->visible; }
  int64_t Reference() const;

  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  bool OnDoubleClick(PointerEvent& e) override;
  bool OnKeyDown(KeyEvent& e) override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& content) override;
  void OnPaint(Renderer& renderer) override;

  std::function<void(int64_t)> onValueChanged;
  std::function<void(int64_t)> onValueCommitted;
  std::function<void()> onCleared;
  std::function<void()> onInvalidEntry;
  std::function<void()> onEditCanceled;
  std::function<void()> onEditAbandoned;
  std::function<void(bool)> onDisplayModeChanged;

  int64_t value = 0;
  int64_t minimum = 0;
  int64_t maximum = INT64_MAX;
  Rational frameRate{24, 1};
  std::shared_ptr<const std::vector<int64_t>> frameTimes;
  bool showsFrames = false;
  bool allowsEmpty = false;
  bool hasValue = true;
  int64_t referenceValue = 0;
  bool hasReferenceValue = false;
  std::u16string placeholder;
  bool commitOnFocusLoss = false;
  std::shared_ptr<TextBox> editor;
  bool dragArmed = false;
  bool dragging = false;
  bool controlAtPress = false;
  Point pressPoint;
  int64_t dragStartValue = 0;
  double wheelRemainder = 0;
  KeyMod wheelModifiers = 0;

 private:
  void OpenEditor();
  void CloseEditor(bool refocus);
  bool HasTable() const { return frameTimes && !frameTimes->empty(); }
  size_t TableIndexOf(int64_t ticks) const;
};

}  // namespace crl::ui
