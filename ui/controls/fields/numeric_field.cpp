#include "ui/controls/fields/numeric_field.h"

#include "ui/controls/fields/field_common.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cerrno>
#include <string>

#include "platform/text/c_locale.h"
#include "platform/text/text_conversion.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kNumEnter = 13, kNumEscape = 27, kNumPageUp = 33, kNumPageDown = 34,
                  kNumUp = 38, kNumDown = 40;

bool InRect(const Rect& r, Point p) {
  return r.width > 0 && r.height > 0 && p.x >= r.x && p.y >= r.y && p.x < r.x + r.width &&
         p.y < r.y + r.height;
}

float NumericTextWidth(std::u16string_view text, bool translate) {
  return MeasureTextCached(text, CurrentStyle().fontSize, false, kUnbounded, kTextInterface,
                           translate, false)
      .width;
}

}  // namespace

std::optional<double> ParseDecimalText(std::u16string_view text) {
  std::string narrow;
  narrow.reserve(text.size());
  for (const char16_t u : text) {
    if (u == 0 || u > 0x7F) return std::nullopt;
    narrow.push_back(static_cast<char>(u));
  }
  const char* begin = narrow.c_str();
  char* end = nullptr;
  errno = 0;
  const locale_t c = platform::ClassicCLocale();
  const double v = c ? strtod_l(begin, &end, c) : std::strtod(begin, &end);
  if (end == begin || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  for (const char* p = end; *p; ++p) {
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r' && *p != '\v' && *p != '\f') {
      return std::nullopt;
    }
  }
  return v;
}

std::u16string FormatDecimal(double value, int32_t decimals) {
  char buffer[400];
  const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value,
                                    std::chars_format::fixed, std::clamp(decimals, 0, 6));
  if (result.ec != std::errc()) return u"0";
  std::u16string out;
  for (const char* p = buffer; p < result.ptr; ++p) out.push_back(static_cast<char16_t>(*p));
  return out;
}

NumericField::NumericField() {
  focusable = true;
  backgroundToken = style_token::inputFill;
  cornerRadiusToken = style_token::radiusSmall;
  padding[0] = 6;
  padding[1] = 2;
  padding[2] = 6;
  padding[3] = 2;
  editor = std::make_shared<TextBox>();
  editor->clearButton = false;
  editor->visible = false;
  editor->onSubmit = [this] {
    if (!IsEditing()) return;
    if (const auto parsed = ParseEditorText()) {
      ApplyUserValue(*parsed, true);
      CloseEditor(true);
    } else {
      editor->SelectAll();
      if (onInvalidEntry) {
        auto callback = onInvalidEntry;
        callback();
      }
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
    if (commitOnFocusLoss && ParseEditorText()) {
      EndEdit(true, false);
      return;
    }
    EndEdit(false, false);
    if (onEditAbandoned) {
      auto callback = onEditAbandoned;
      callback();
    }
  };
  AddChild(editor);
}

// --- Setters -------------------------------------------------------------------------------------

void NumericField::SetValue(double v, bool notify) {
  if (std::isnan(v)) return;
  v = std::clamp(v, minimum, maximum);
  if (v == value) return;
  value = v;
  Invalidate(kDirtyPaint);
  if (notify && onValueChanged) {
    auto callback = onValueChanged;
    callback(value);
  }
}

void NumericField::SetRange(double lo, double hi) {
  minimum = lo;
  maximum = std::max(hi, lo);
  if (std::isnan(value)) return;
  const double v = std::clamp(value, minimum, maximum);
  if (v != value) {
    value = v;
    Invalidate(kDirtyPaint);
  }
}

void NumericField::SetStep(double s) {
  step = s > 0 ? s : 1;
}

void NumericField::SetSnapInterval(double interval) {
  snapInterval = interval > 0 && std::isfinite(interval) ? interval : 0;
}

void NumericField::SetDecimals(int32_t count) {
  decimals = std::clamp(count, 0, 6);
  Invalidate(kDirtyPaint);
}

void NumericField::SetDefaultValue(double v) {
  defaultValue = v;
  hasDefaultValue = true;
}

void NumericField::SetDetent(double v) {
  detentValue = v;
  hasDetent = true;
}

void NumericField::SetLabel(std::u16string text) {
  if (text == label) return;
  label = std::move(text);
  Invalidate(kDirtyAll);
}

void NumericField::SetSuffix(std::u16string text) {
  if (text == suffix) return;
  suffix = std::move(text);
  Invalidate(kDirtyPaint);
}

void NumericField::SetSteppersVisible(bool on) {
  if (on == showSteppers) return;
  showSteppers = on;
  hoverStepper = pressedStepper = 0;
  pressedInside = false;
  Invalidate(kDirtyAll);
}

void NumericField::ApplyUserValue(double v, bool commit) {
  const double old = value;
  if (snapInterval > 0 && std::isfinite(v)) {
    double k = std::round((v - minimum) / snapInterval);
    const double kmax = std::floor((maximum - minimum) / snapInterval);
    k = std::clamp(k, 0.0, std::max(kmax, 0.0));
    v = k * snapInterval + minimum;
  }
  if (!std::isnan(v)) {
    v = std::max(minimum, std::min(v, maximum));
    if (v != value) {
      value = v;
      Invalidate(kDirtyPaint);
    }
  }
  if (value != old && onValueChanged) {
    auto callback = onValueChanged;
    callback(value);
  }
  if (commit && onValueCommitted) {
    auto callback = onValueCommitted;
    callback(value);
  }
}

bool NumericField::ResetToDefault() {
  if (!hasDefaultValue || !IsEnabledInTree()) return false;
  if (IsEditing()) CloseEditor(true);
  ApplyUserValue(defaultValue, true);
  return true;
}

std::optional<double> NumericField::ParseEditorText() const {
  if (!editor) return std::nullopt;
  return ParseDecimalText(editor->text);
}

std::u16string NumericField::AccessibleValue() const {
  std::u16string out = FormatValue();
  size_t first = 0;
  while (first < suffix.size() && (suffix[first] == u' ' || suffix[first] == u'\t')) ++first;
  if (first < suffix.size()) {
    out += u' ';
    out.append(suffix, first);
  }
  return out;
}

// --- Editor --------------------------------------------------------------------------------------

void NumericField::OpenEditor() {
  if (!IsEnabledInTree() || IsEditing()) return;
  editor->SetText(FormatValue());
  editor->SelectAll();
  editor->SetVisible(true);
  editor->Focus();
  Invalidate(kDirtyAll);
}

void NumericField::CloseEditor(bool refocus) {
  editor->SetVisible(false);
  if (refocus) Focus();
  Invalidate(kDirtyAll);
}

bool NumericField::EndEdit(bool commit, bool refocus) {
  if (!IsEditing()) return false;
  if (commit) {
    const auto parsed = ParseEditorText();
    if (!parsed) {
      editor->SelectAll();
      if (onInvalidEntry) {
        auto callback = onInvalidEntry;
        callback();
      }
      return false;
    }
    ApplyUserValue(*parsed, true);
  }
  CloseEditor(refocus);
  return true;
}

// --- Geometry ------------------------------------------------------------------------------------

float NumericField::StepperColumnWidth() const {
  if (!showSteppers) return 0;
  const Style& s = CurrentStyle();
  return std::max(0.75f * s.rowHeight, 2 * s.spaceXS + s.iconSize);
}

Rect NumericField::StepperColumnRect() const {
  if (!showSteppers) return {};
  const float w = std::min(bounds.width, StepperColumnWidth());
  if (w <= 0 || bounds.height <= 0) return {};
  return {bounds.x + bounds.width - w, bounds.y, w, bounds.height};
}

Rect NumericField::StepperRect(int32_t direction) const {
  const Rect c = StepperColumnRect();
  if (c.width <= 0 || direction == 0) return {};
  const float upper = std::floor(c.height / 2);
  if (direction > 0) return {c.x, c.y, c.width, upper};
  return {c.x, c.y + upper, c.width, c.height - upper};
}

int32_t NumericField::StepperAt(Point p) const {
  if (InRect(StepperRect(1), p)) return 1;
  if (InRect(StepperRect(-1), p)) return -1;
  return 0;
}

float NumericField::LabelWidthFor(bool limited) const {
  if (label.empty()) return 0;
  float w = labelWidth > 0 ? labelWidth * UiScale() : NumericTextWidth(label, true) + 10 * UiScale();
  if (limited) w = std::min(w, 0.6f * ContentRect().width);
  return w;
}

Rect NumericField::LabelRect() const {
  if (label.empty()) return {};
  const Rect c = ContentRect();
  return {c.x, c.y, LabelWidthFor(true), c.height};
}

std::u16string NumericField::DisplayText() const {
  std::u16string out = FormatValue();
  if (!suffix.empty()) {
    out += u' ';
    out += suffix;
  }
  return out;
}

// --- Input ---------------------------------------------------------------------------------------

bool NumericField::OnPointerDown(PointerEvent& e) {
  if (e.button == 3) {
    if (!IsEnabledInTree() || !hasDefaultValue) return false;
    Focus();
    ResetToDefault();
    return true;
  }
  if (e.button != 1 || !IsEnabledInTree() || IsEditing()) return false;
  Focus();
  const int32_t stepper = StepperAt(e.position);
  if (stepper != 0) {
    pressedStepper = hoverStepper = stepper;
    pressedInside = true;
    Invalidate(kDirtyPaint);
    return true;
  }
  drag.Begin(value, e.position);
  return true;
}

bool NumericField::OnPointerMove(PointerEvent& e) {
  if (pressedStepper != 0) {
    const bool inside = StepperAt(e.position) == pressedStepper;
    if (inside != pressedInside) {
      pressedInside = inside;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (!drag.dragArmed) {
    const int32_t hover = StepperAt(e.position);
    if (hover != hoverStepper) {
      hoverStepper = hover;
      Invalidate(kDirtyPaint);
    }
    return false;
  }
  const std::optional<double> v = drag.UpdateWithDetent(
      e.position, e.modifiers, step, minimum, maximum,
      hasDetent ? std::optional<double>(detentValue) : std::nullopt);
  if (v) ApplyUserValue(*v, false);
  return true;
}

bool NumericField::OnPointerUp(PointerEvent& e) {
  if (pressedStepper != 0) {
    const bool click = pressedInside && StepperAt(e.position) == pressedStepper && IsEnabledInTree();
    const int32_t direction = pressedStepper;
    pressedStepper = 0;
    pressedInside = false;
    hoverStepper = StepperAt(e.position);
    if (click) ApplyUserValue(value + direction * step * ModifierFactor(e.modifiers), true);
    Invalidate(kDirtyPaint);
    return true;
  }
  if (!drag.dragArmed) return false;
  if (drag.Finish()) {
    if (onValueCommitted) {
      auto callback = onValueCommitted;
      callback(value);
    }
  } else {
    OpenEditor();
  }
  return true;
}

bool NumericField::OnPointerCaptureLost() {
  if (pressedStepper != 0) {
    pressedStepper = 0;
    pressedInside = false;
    Invalidate(kDirtyPaint);
    return true;
  }
  if (!drag.dragArmed) return false;
  const double restore = drag.Cancel();
  const double before = value;
  if (!std::isnan(restore)) {
    value = std::clamp(restore, minimum, maximum);
    if (value != before) {
      Invalidate(kDirtyPaint);
      if (onValueChanged) {
        auto callback = onValueChanged;
        callback(value);
      }
    }
  }
  return true;
}

bool NumericField::OnPointerLeave(PointerEvent&) {
  if (hoverStepper != 0 || pressedInside) {
    hoverStepper = 0;
    pressedInside = false;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool NumericField::OnDoubleClick(PointerEvent& e) {
  if (StepperAt(e.position) != 0) return false;
  OpenEditor();
  return true;
}

bool NumericField::OnPointerWheel(PointerEvent& e) {
  if (!IsEnabledInTree() || IsEditing() || !HasFocus() || !InBounds(*this, e.position)) {
    wheelRemainder = 0;
    return false;
  }
  int64_t notches = 0;
  if (!WheelNotches(e, kModCtrl | kModShift, wheelRemainder, wheelModifiers, notches)) return false;
  double increment = step;
  if (e.modifiers & kModShift) increment *= 10;
  if (e.modifiers & kModCtrl) increment /= 10;
  if (notches != 0) ApplyUserValue(value + static_cast<double>(notches) * increment, true);
  return true;
}

bool NumericField::OnKeyDown(KeyEvent& e) {
  if (!IsEnabledInTree()) return false;
  if (e.key == kNumEscape && drag.dragArmed) return OnPointerCaptureLost();
  if (IsEditing()) {
    if (e.key == kNumEscape) {
      CloseEditor(true);
      return true;
    }
    return false;
  }
  const double factor = ModifierFactor(e.modifiers);
  switch (e.key) {
    case kNumEnter:
      OpenEditor();
      return true;
    case kNumUp:
      ApplyUserValue(value + factor * step, true);
      return true;
    case kNumDown:
      ApplyUserValue(value - factor * step, true);
      return true;
    case kNumPageUp:
      ApplyUserValue(value + 10 * step, true);
      return true;
    case kNumPageDown:
      ApplyUserValue(value - 10 * step, true);
      return true;
    default:
      return false;
  }
}

void NumericField::OnBlur() {
  wheelRemainder = 0;
}

bool NumericField::OnContextMenu(Point point) {
  if (!IsEnabledInTree() || !hasDefaultValue) return false;
  std::u16string text = u"Reset";
  if (!label.empty()) text += u" " + label;
  std::vector<MenuItem> rows;
  rows.emplace_back(1, std::move(text));
  std::weak_ptr<Element> weak = weak_from_this();
  return ShowHostContextMenu(
      point, std::move(rows),
      [this, weak](int32_t id) {
        if (id == 1 && !weak.expired()) ResetToDefault();
      },
      false, Rect{point.x, point.y, 0, 0}, nullptr);
}

int32_t NumericField::GetCursor(Point point, KeyMod) {
  if (!IsEnabledInTree()) return 1;
  if (StepperAt(point) != 0) return 2;
  if (IsEditing()) return 3;
  return 4;
}

// --- Layout and paint ----------------------------------------------------------------------------

Size NumericField::GetMinimumSize() const {
  const auto pad = Padding();
  const float w = 4 * UiScale() + NumericTextWidth(DisplayText(), false) + LabelWidthFor(false) +
                  StepperColumnWidth() + 2 * BorderWidth() + pad[0] + pad[2];
  return {std::max(minimumSize.width, w), std::max(minimumSize.height, CurrentStyle().controlHeight)};
}

Size NumericField::OnMeasure(const SizeConstraints& c) {
  const Size minimum = GetMinimumSize();
  const float w = std::min(c.maxWidth, std::max(minimum.width, (label.empty() ? 72 : 148) * UiScale()));
  const float h = std::min(c.maxHeight, CurrentStyle().controlHeight);
  return {w, h};
}

void NumericField::OnArrange(const Rect& rect) {
  ArrangeChildren(rect);
  const float lw = LabelWidthFor(true);
  editor->Arrange({rect.x + lw, rect.y, std::max(0.0f, rect.width - lw - StepperColumnWidth()),
                   rect.height});
}

void NumericField::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const bool enabled = IsEnabledInTree();
  PaintValueFieldFrame(renderer, *this, drag.dragging || (pressedStepper != 0 && pressedInside));
  const Rect labelRect = LabelRect();
  if (!label.empty()) {
    renderer.DrawText(label, labelRect,
                      !enabled ? s.textDisabled : hovered ? s.text : s.textSecondary, s.fontSize,
                      false, kAlignLeading, kAlignMiddle, true, kTextInterface, false, false);
  }
  if (!IsEditing()) {
    const Rect c = ContentRect();
    const Rect valueRect{c.x + labelRect.width, c.y,
                         std::max(0.0f, c.width - labelRect.width - StepperColumnWidth()),
                         c.height};
    renderer.DrawText(DisplayText(), valueRect, enabled ? s.text : s.textDisabled, s.fontSize,
                      false, kAlignTrailing, kAlignMiddle, true, kTextInterface, false, true);
  }
  for (const int32_t direction : {1, -1}) {
    const Rect r = StepperRect(direction);
    if (r.width <= 0) continue;
    const bool hot = hoverStepper == direction;
    const bool down = pressedStepper == direction && pressedInside;
    uint16_t state = (hot ? kChromeHovered : 0) | (down ? kChromePressed : 0);
    if (enabled && r.width > 2 && r.height > 2) {
      ChromeParams face;
      face.bounds = {r.x + 1, r.y + 1, r.width - 2, r.height - 2};
      face.state = state;
      face.fill = down ? s.selectionFill : hot ? s.hoverFill : s.surface;
      face.borderColor = hot || down ? s.borderStrong : s.border;
      face.borderWidth = s.borderWidth;
      face.cornerRadius = s.radiusSmall;
      CurrentChromePainter().Paint(renderer, down ? kChromeButtonDown : kChromeButton, face);
    }
    const float side = std::min(std::min(r.width, r.height) - 4, s.iconSize);
    if (side <= 0) continue;
    ChromeParams glyph;
    glyph.bounds = {r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side};
    glyph.state = state | (enabled ? 0 : kChromeDisabled);
    glyph.borderColor = !enabled ? s.textDisabled : hot || down ? s.text : s.textSecondary;
    glyph.borderWidth = s.borderWidth;
    CurrentChromePainter().Paint(renderer, direction > 0 ? kChromeChevronUp : kChromeChevronDown,
                                 glyph);
  }
}

}  // namespace crl::ui
