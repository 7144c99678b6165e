#include "ui/controls/fields/timecode_field.h"

#include "ui/controls/fields/field_common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numeric>
#include <string>

#include "platform/text/text_scan.h"
#include "platform/time/tick_math.h"
#include "platform/time/timecode.h"
#include "platform/time/timecode_parser.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kTcBack = 8, kTcEnter = 13, kTcEscape = 27, kTcSpace = 32, kTcPageUp = 33,
                  kTcPageDown = 34, kTcLeft = 37, kTcUp = 38, kTcRight = 39, kTcDown = 40,
                  kTcDelete = 46;

std::u16string DecimalText(int64_t v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof(buffer), v);
  return std::u16string(buffer, r.ptr);
}

// A whole signed base-10 number, or nothing.
std::optional<int64_t> ParseWhole(std::u16string_view text) {
  std::string narrow;
  for (const char16_t u : text) {
    if (u > 0x7F) return std::nullopt;
    narrow.push_back(static_cast<char>(u));
  }
  const char* begin = narrow.data();
  if (!narrow.empty() && narrow[0] == '+') ++begin;
  int64_t v = 0;
  const auto r = std::from_chars(begin, narrow.data() + narrow.size(), v);
  if (r.ec != std::errc() || r.ptr != narrow.data() + narrow.size() || begin == r.ptr) {
    return std::nullopt;
  }
  return v;
}

}  // namespace

TimecodeField::TimecodeField() {
  focusable = true;
  padding[0] = 2;
  padding[1] = 1;
  padding[2] = 2;
  padding[3] = 1;
  editor = std::make_shared<TextBox>();
  editor->SetAutomationId(u"TimecodeEditor");
  editor->alignment = 1;
  for (int32_t& token : editor->paddingTokens) token = -1;
  editor->padding[0] = 4;
  editor->padding[1] = 3;
  editor->padding[2] = 4;
  editor->padding[3] = 3;
  editor->clearButton = false;
  editor->visible = false;
  editor->onSubmit = [this] {
    if (!IsEditing()) return;
    if (CommitEditorText(editor->text, true)) {
      CloseEditor(true);
    } else {
      editor->SelectAll();
    }
  };
  editor->onEscape = [this] {
    if (IsEditing()) CloseEditor(true);
    if (onEditCanceled) {
      auto callback = onEditCanceled;
      callback();
    }
    return true;
  };
  editor->onBlur = [this] {
    if (!IsEditing()) return;
    if (commitOnFocusLoss) {
      if (CommitEditorText(editor->text, true)) {
        CloseEditor(false);
        return;
      }
      editor->SelectAll();
    }
    if (IsEditing()) CloseEditor(false);
    if (onEditAbandoned) {
      auto callback = onEditAbandoned;
      callback();
    }
  };
  AddChild(editor);
}

// --- Values --------------------------------------------------------------------------------------

size_t TimecodeField::TableIndexOf(int64_t ticks) const {
  const auto& table = *frameTimes;
  const auto it = std::upper_bound(table.begin(), table.end(), ticks);
  return it == table.begin() ? 0 : static_cast<size_t>(it - table.begin()) - 1;
}

int64_t TimecodeField::FrameTime(int64_t index) const {
  if (HasTable()) {
    const auto& table = *frameTimes;
    return table[static_cast<size_t>(std::clamp<int64_t>(index, 0, static_cast<int64_t>(table.size()) - 1))];
  }
  if (!IsUsableRate(frameRate)) return 0;
  return FrameStartTicks(index, frameRate);
}

int64_t TimecodeField::FrameIndexOf(int64_t ticks) const {
  if (HasTable()) return static_cast<int64_t>(TableIndexOf(ticks));
  return FrameIndexAt(ticks, frameRate);
}

int64_t TimecodeField::Constrain(int64_t t) const {
  const int64_t hi = std::max(minimum, maximum);
  t = std::clamp(t, minimum, hi);
  t = HasTable() ? FrameTime(static_cast<int64_t>(TableIndexOf(t))) : SnapToFrame(t, frameRate);
  return std::clamp(t, minimum, hi);
}

int64_t TimecodeField::Reference() const {
  if (hasValue) return value;
  return hasReferenceValue ? referenceValue : minimum;
}

void TimecodeField::ApplyUserValue(int64_t t, bool commit) {
  const int64_t old = value;
  const bool had = hasValue;
  const int64_t v = Constrain(t);
  if (v != value || !hasValue) {
    value = v;
    hasValue = true;
    Invalidate(kDirtyPaint);
  }
  if ((value != old || !had) && onValueChanged) {
    auto callback = onValueChanged;
    callback(value);
  }
  if (commit && onValueCommitted) {
    auto callback = onValueCommitted;
    callback(value);
  }
}

void TimecodeField::SetValue(int64_t t, bool notify) {
  const int64_t v = Constrain(t);
  if (hasValue && v == value) return;
  value = v;
  hasValue = true;
  Invalidate(kDirtyPaint);
  if (notify && onValueChanged) {
    auto callback = onValueChanged;
    callback(value);
  }
}

void TimecodeField::SetRange(int64_t lo, int64_t hi) {
  minimum = lo;
  maximum = std::max(lo, hi);
  const int64_t v = Constrain(value);
  if (hasValue && v == value) return;
  value = v;
  hasValue = true;
  Invalidate(kDirtyPaint);
}

void TimecodeField::SetFrameRate(Rational rate) {
  if (rate.num == 0 || rate.den == 0) rate = {24, 1};
  if (rate.den < 0) rate = {-rate.num, -rate.den};
  const int64_t g = std::gcd(rate.num, rate.den);
  if (g > 1) rate = {rate.num / g, rate.den / g};
  if (rate == frameRate) return;
  frameRate = rate;
  value = Constrain(value);
  Invalidate(kDirtyPaint);
}

void TimecodeField::SetReferenceValue(int64_t ticks) {
  referenceValue = ticks;
  hasReferenceValue = true;
}

void TimecodeField::SetAllowsEmpty(bool on) {
  if (on == allowsEmpty) return;
  allowsEmpty = on;
  if (!on) hasValue = true;
  Invalidate(kDirtyPaint);
}

void TimecodeField::SetFrameTimes(std::shared_ptr<const std::vector<int64_t>> times) {
  if (times == frameTimes) return;
  frameTimes = std::move(times);
  value = Constrain(value);
  Invalidate(kDirtyPaint);
}

void TimecodeField::SetFramesMode(bool on) {
  if (on == showsFrames) return;
  showsFrames = on;
  Invalidate(kDirtyPaint);
}

void TimecodeField::ToggleDisplayMode() {
  showsFrames = !showsFrames;
  Invalidate(kDirtyPaint);
  if (onDisplayModeChanged) {
    auto callback = onDisplayModeChanged;
    callback(showsFrames);
  }
}

void TimecodeField::Clear(bool notify) {
  if (!allowsEmpty || !hasValue) return;
  hasValue = false;
  Invalidate(kDirtyPaint);
  if (notify && onCleared) {
    auto callback = onCleared;
    callback();
  }
}

bool TimecodeField::CommitEditorText(std::u16string_view text, bool commit) {
  const std::u16string_view trimmed = platform::text_scan::TrimWhiteSpace(text);
  if (allowsEmpty && trimmed.empty()) {
    Clear(true);
    return true;
  }
  auto fail = [this] {
    if (onInvalidEntry) {
      auto callback = onInvalidEntry;
      callback();
    }
    return false;
  };
  int64_t ticks = 0;
  if (showsFrames) {
    const std::optional<int64_t> number = ParseWhole(trimmed);
    if (!number) return fail();
    int64_t frame = *number;
    if (trimmed.size() > 1 && (trimmed[0] == u'+' || trimmed[0] == u'-')) {
      if (__builtin_add_overflow(FrameIndexOf(value), *number, &frame)) return fail();
    }
    ticks = FrameTime(frame);
  } else if (!ParseTimeEntry(trimmed, frameRate, value, &ticks)) {
    return fail();
  }
  // A frame or time beyond the 64-bit range saturates; it is refused rather than shown as a
  // time it is not.
  if (ticks == INT64_MAX || ticks == INT64_MIN) return fail();
  ApplyUserValue(ticks, commit);
  return true;
}

std::u16string TimecodeField::DisplayText() const {
  if (!hasValue) return placeholder;
  if (showsFrames) return DecimalText(FrameIndexOf(value));
  if (HasTable()) {
    const int64_t a = std::max<int64_t>(value, 0);
    Timecode tc;
    tc.hours = static_cast<int32_t>(std::min<int64_t>(a / (3600 * kTicksPerSecond), INT32_MAX));
    tc.minutes = static_cast<int32_t>((a / (60 * kTicksPerSecond)) % 60);
    tc.seconds = static_cast<int32_t>((a / kTicksPerSecond) % 60);
    const int64_t second = a / kTicksPerSecond * kTicksPerSecond;
    const auto& table = *frameTimes;
    const auto first = std::lower_bound(table.begin(), table.end(), second);
    const int64_t frames = static_cast<int64_t>(TableIndexOf(a)) -
                           static_cast<int64_t>(first - table.begin());
    tc.frames = static_cast<int32_t>(std::clamp<int64_t>(frames, 0, INT32_MAX));
    return FormatTimecode(tc);
  }
  return FormatTimecode(TimecodeFromTicks(value, frameRate));
}

std::u16string TimecodeField::AccessibleValue() const {
  if (hasValue && showsFrames) {
    const int64_t frame = FrameIndexOf(value);
    return DecimalText(frame) + (frame == 1 ? u" frame" : u" frames");
  }
  return DisplayText();
}

// --- Editor --------------------------------------------------------------------------------------

void TimecodeField::OpenEditor() {
  if (!IsEnabledInTree() || IsEditing()) return;
  wheelRemainder = 0;
  editor->SetText(DisplayText());
  editor->SelectAll();
  editor->SetVisible(true);
  editor->Focus();
  Invalidate(kDirtyAll);
}

void TimecodeField::CloseEditor(bool refocus) {
  editor->SetVisible(false);
  if (refocus) Focus();
  Invalidate(kDirtyAll);
}

// --- Input ---------------------------------------------------------------------------------------

bool TimecodeField::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !IsEnabledInTree() || IsEditing()) return false;
  wheelRemainder = 0;
  Focus();
  dragArmed = true;
  dragging = false;
  controlAtPress = (e.modifiers & kModCtrl) != 0;
  pressPoint = e.position;
  dragStartValue = Reference();
  return true;
}

bool TimecodeField::OnPointerMove(PointerEvent& e) {
  if (!dragArmed) return false;
  const float d = e.position.x - pressPoint.x;
  if (!dragging) {
    if (std::fabs(d) < 3) return true;
    dragging = true;
    Invalidate(kDirtyPaint);
  }
  const double frames = std::round(static_cast<double>(d) * ModifierFactor(e.modifiers));
  const int64_t delta = static_cast<int64_t>(std::clamp(frames, -1e15, 1e15));
  int64_t index = 0;
  if (__builtin_add_overflow(FrameIndexOf(dragStartValue), delta, &index)) return true;
  ApplyUserValue(FrameTime(index), false);
  return true;
}

bool TimecodeField::OnPointerUp(PointerEvent&) {
  if (!dragArmed) return false;
  dragArmed = false;
  if (dragging) {
    dragging = false;
    if (onValueCommitted) {
      auto callback = onValueCommitted;
      callback(value);
    }
  } else if (controlAtPress) {
    ToggleDisplayMode();
  } else {
    OpenEditor();
  }
  Invalidate(kDirtyPaint);
  return true;
}

bool TimecodeField::OnPointerCaptureLost() {
  if (!dragArmed) return false;
  dragArmed = dragging = false;
  const int64_t before = value;
  value = Constrain(dragStartValue);
  hasValue = true;
  Invalidate(kDirtyPaint);
  if (value != before && onValueChanged) {
    auto callback = onValueChanged;
    callback(value);
  }
  return true;
}

bool TimecodeField::OnPointerLeave(PointerEvent&) {
  wheelRemainder = 0;
  return false;
}

bool TimecodeField::OnDoubleClick(PointerEvent&) {
  OpenEditor();
  return true;
}

bool TimecodeField::OnPointerWheel(PointerEvent& e) {
  if (!IsEnabledInTree() || IsEditing() || (e.modifiers & kModCtrl) || !InBounds(*this, e.position)) {
    wheelRemainder = 0;
    return false;
  }
  int64_t notches = 0;
  if (!WheelNotches(e, kModShift, wheelRemainder, wheelModifiers, notches)) return false;
  if (notches != 0) {
    const int64_t perNotch = (wheelModifiers & kModShift) ? 10 : 1;
    ApplyUserValue(FrameTime(FrameIndexOf(Reference()) + notches * perNotch), true);
  }
  return true;
}

bool TimecodeField::OnKeyDown(KeyEvent& e) {
  if (!IsEnabledInTree()) return false;
  if (e.key == kTcEscape && dragArmed) return OnPointerCaptureLost();
  if (IsEditing()) {
    if (e.key == kTcEscape) {
      CloseEditor(true);
      return true;
    }
    return false;
  }
  const bool ctrl = (e.modifiers & kModCtrl) != 0;
  const bool alt = (e.modifiers & kModAlt) != 0;
  const bool shift = (e.modifiers & kModShift) != 0;
  const int64_t reference = Reference();
  auto frames = [&](int64_t n) {
    ApplyUserValue(FrameTime(FrameIndexOf(reference) + n), true);
    return true;
  };
  auto seconds = [&](int64_t n) {
    int64_t t = 0;
    if (__builtin_add_overflow(reference, n * kTicksPerSecond, &t)) t = n > 0 ? INT64_MAX : INT64_MIN;
    ApplyUserValue(t, true);
    return true;
  };
  if (ctrl && e.key == kTcSpace) {
    ToggleDisplayMode();
    return true;
  }
  if ((e.key == kTcDelete || e.key == kTcBack) && allowsEmpty && hasValue) {
    Clear(true);
    return true;
  }
  if (ctrl && !alt && (e.key == kTcUp || e.key == kTcRight)) return seconds(1);
  if (ctrl && !alt && (e.key == kTcDown || e.key == kTcLeft)) return seconds(-1);
  switch (e.key) {
    case kTcEnter:
      OpenEditor();
      return true;
    case kTcUp:
    case kTcRight:
      return frames(shift ? 10 : 1);
    case kTcDown:
    case kTcLeft:
      return frames(shift ? -10 : -1);
    case kTcPageUp:
      return frames(10);
    case kTcPageDown:
      return frames(-10);
    default:
      return false;
  }
}

int32_t TimecodeField::GetCursor(Point, KeyMod) {
  if (!IsEnabledInTree()) return 1;
  return IsEditing() ? 3 : 4;
}

// --- Layout and paint ----------------------------------------------------------------------------

Size TimecodeField::OnMeasure(const SizeConstraints& c) {
  return {std::clamp(96 * UiScale(), c.minWidth, std::max(c.minWidth, c.maxWidth)),
          std::clamp(CurrentStyle().controlHeight, c.minHeight, std::max(c.minHeight, c.maxHeight))};
}

void TimecodeField::OnArrange(const Rect& rect) {
  ArrangeChildren(rect);
  editor->Arrange(rect);
}

void TimecodeField::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const bool enabled = IsEnabledInTree();
  PaintValueFieldFrame(renderer, *this, dragging);
  if (IsEditing()) return;
  const Color colour = !enabled ? s.textDisabled
                       : !hasValue ? s.textTertiary
                       : hovered   ? s.text
                                   : s.textSecondary;
  renderer.DrawText(DisplayText(), ContentRect(), colour, s.monoFontSize, false, kAlignCentre,
                    kAlignMiddle, true, kTextMono, false, hasValue);
}

}  // namespace crl::ui
