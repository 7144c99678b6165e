#include "ui/dialogs/shortcut_dialogs.h"

#include <algorithm>
#include <cmath>

#include "platform/input/shortcut_text.h"
#include "platform/language/translate.h"
#include "ui/dialogs/overlay_frame.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kDialogTab = 9, kDialogEnter = 13, kDialogEscape = 27, kDialogSpace = 32,
                  kDialogPageUp = 33, kDialogPageDown = 34, kDialogEnd = 35, kDialogHome = 36,
                  kDialogUp = 38, kDialogDown = 40, kDialogF1 = 112;

float SmallWidth(std::u16string_view text, bool bold) {
  return MeasureTextCached(text, CurrentStyle().smallFontSize, bold, kUnbounded, kTextInterface,
                           true, false)
      .width;
}

// "{0}" in a translated pattern replaced by a value.
std::u16string Fill(std::u16string_view pattern, std::u16string_view value) {
  std::u16string text = platform::Translate(pattern);
  const size_t at = text.find(u"{0}");
  if (at != std::u16string::npos) text.replace(at, 3, value);
  return text;
}

bool IsLoneModifier(int32_t key) {
  return key == 0 || key == 16 || key == 17 || key == 18 || key == 91 || key == 92 ||
         (key >= 160 && key <= 163);
}

}  // namespace

std::u16string KeyChordText(const KeyChord& chord) {
  if (!chord.valid) return u"Unbound";
  return ShortcutText({chord.key, chord.modifiers});
}

// --- ShortcutsDialog -----------------------------------------------------------------------------

ShortcutsDialog::ShortcutsDialog() {
  SetAutomationId(u"ShortcutsDialog");
  visible = false;
  focusable = true;
  focusScope = true;
  scrollBar = std::make_shared<ScrollBar>(0);
  scrollBar->SetAutomationId(u"ShortcutsScrollBar");
  scrollBar->lineStep = std::max(23 * UiScale(), 1.0f);
  scrollBar->onValueChanged = [this](float) { Invalidate(kDirtyPaint); };
  AddChild(scrollBar);
}

void ShortcutsDialog::SetSections(std::vector<Section> list) {
  sections = std::move(list);
  scrollBar->SetValue(0, false);
  Invalidate(kDirtyAll);
}

void ShortcutsDialog::SetIntroLines(std::vector<std::u16string> lines) {
  introLines = std::move(lines);
  Invalidate(kDirtyAll);
}

void ShortcutsDialog::Open() {
  scrollBar->SetValue(0, false);
  OpenOverlay(*this, open);
  Focus();
}

void ShortcutsDialog::Dismiss() {
  CloseOverlayAndNotify(*this, open, onClosed);
}

size_t ShortcutsDialog::ColumnSplit(const std::vector<Section>& list) {
  size_t total = 0;
  for (const Section& s : list) total += s.rows.size() + 2;
  size_t weight = 0;
  for (size_t i = 0; i < list.size(); ++i) {
    weight += list[i].rows.size() + 2;
    if (2 * weight >= total) return i + 1;
  }
  return list.size();
}

float ShortcutsDialog::SectionsHeight(const std::vector<Section>& list, size_t first, size_t end) {
  const float s = UiScale();
  float height = 0;
  for (size_t i = first; i < std::min(end, list.size()); ++i) {
    height += 24 * s + 23 * s * static_cast<float>(list[i].rows.size()) + 10 * s;
  }
  return height;
}

float ShortcutsDialog::ColumnHeight() const {
  if (sections.empty()) return listRect.height;
  const size_t split = ColumnSplit(sections);
  return std::max(SectionsHeight(sections, 0, split), SectionsHeight(sections, split, sections.size()));
}

bool ShortcutsDialog::Scrollable() const { return ColumnHeight() > listRect.height + 0.5f; }

void ShortcutsDialog::ScrollTo(float value) {
  scrollBar->SetValue(value, false);
  Invalidate(kDirtyPaint);
}

Element* ShortcutsDialog::HitTest(Point point) { return OverlayHitTest(*this, open, point); }

bool ShortcutsDialog::OnPointerUp(PointerEvent& e) {
  if (e.button != 1 || !open) return true;
  if (RectContains(closeRect, e.position) || !RectContains(cardRect, e.position)) Dismiss();
  return true;
}

bool ShortcutsDialog::OnPointerWheel(PointerEvent& e) {
  if (!open || !Scrollable()) return false;
  const float distance = e.precise ? e.pixelDelta[0] : 23 * UiScale() * e.wheelDelta[0] * 3;
  ScrollTo(scrollBar->value - distance);
  return true;
}

bool ShortcutsDialog::OnKeyDown(KeyEvent& e) {
  if (!open) return false;
  if (e.key == kDialogEscape || e.key == kDialogF1) {
    Dismiss();
    return true;
  }
  if (!Scrollable()) return true;
  const float step = 23 * UiScale();
  switch (e.key) {
    case kDialogPageUp: ScrollTo(scrollBar->value - scrollBar->page); break;
    case kDialogPageDown: ScrollTo(scrollBar->value + scrollBar->page); break;
    case kDialogHome: ScrollTo(0); break;
    case kDialogEnd: ScrollTo(std::max(ColumnHeight() - listRect.height, 0.0f)); break;
    case kDialogUp: ScrollTo(scrollBar->value - step); break;
    case kDialogDown: ScrollTo(scrollBar->value + step); break;
    default: break;
  }
  return true;
}

Size ShortcutsDialog::OnMeasure(const SizeConstraints& c) { return OverlayMeasure(c); }

void ShortcutsDialog::OnArrange(const Rect& r) {
  const float s = UiScale();
  const float p = 24 * s;
  const float bar = ScrollBarThickness();
  float keys = 132 * s;
  for (const Section& section : sections) {
    for (const Row& row : section.rows) keys = std::max(keys, std::max(SmallWidth(row.keys, false) + 14 * s, 36 * s));
  }
  float column = 0;
  for (const Section& section : sections) {
    column = std::max(column, SmallWidth(section.title, true));
    for (const Row& row : section.rows) {
      column = std::max(column, keys + 10 * s + SmallWidth(row.description, row.emphasised));
    }
  }
  const float w = std::min({r.width - 48, r.width - 32 * s, std::max(2 * column + 3 * p + 8 * s + bar, 880 * s)});
  const float h = std::min(r.height - 32 * s, 700 * s);
  cardRect = {r.x + (r.width - w) / 2, r.y + (r.height - h) / 2, w, h};
  closeRect = {cardRect.x + w - 40 * s, cardRect.y + 12 * s, 28 * s, 28 * s};
  const float listY = cardRect.y + 16 * s + 34 * s + static_cast<float>(introLines.size()) * 17 * s + 12 * s;
  listRect = {cardRect.x + p, listY, std::max(w - 2 * p - bar - 8 * s, 0.0f),
              std::max(cardRect.y + h - 42 * s - listY, 0.0f)};
  keysColumnWidth = std::min(std::max((listRect.width - 24 * s) / 2 - 60 * s, 36 * s), keys);
  scrollBar->SetRange(ColumnHeight(), listRect.height);
  const bool shown = Scrollable();
  const Rect place = shown ? Rect{listRect.x + listRect.width + 8 * s, listRect.y, bar, listRect.height} : Rect{};
  scrollBar->SetVisible(shown);
  scrollBar->Measure({place.width, place.width, place.height, place.height});
  scrollBar->Arrange(place);
}

void ShortcutsDialog::PaintBackground(Renderer& renderer) { PaintOverlayScrim(renderer, *this, open); }

void ShortcutsDialog::PaintColumn(Renderer& renderer, size_t first, size_t end, float x, float width) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  float y = listRect.y - scrollBar->value;
  for (size_t i = first; i < end; ++i) {
    const Section& section = sections[i];
    renderer.DrawText(section.title, {x, y, width, 18 * s}, st.accent, st.smallFontSize, true,
                      kAlignLeading, kAlignMiddle, true, kTextInterface, false, false);
    y += 24 * s;
    for (const Row& row : section.rows) {
      const float chip = std::min(std::max(SmallWidth(row.keys, false) + 14 * s, 36 * s), keysColumnWidth);
      ChromeParams field;
      field.bounds = {x, y + s, chip, 19 * s};
      field.fill = st.inputFill;
      field.borderColor = st.border;
      field.borderWidth = st.borderWidth;
      field.cornerRadius = st.radiusSmall;
      CurrentChromePainter().Paint(renderer, kChromeField, field);
      renderer.DrawText(row.keys, field.bounds, st.text, st.smallFontSize, false, kAlignCentre,
                        kAlignMiddle, true, kTextInterface, false, false);
      renderer.DrawText(row.description,
                        {x + keysColumnWidth + 10 * s, y, width - keysColumnWidth - 10 * s, 21 * s},
                        st.textSecondary, st.smallFontSize, row.emphasised, kAlignLeading,
                        kAlignMiddle, true, kTextInterface, false, false);
      y += 23 * s;
    }
    y += 10 * s;
  }
}

void ShortcutsDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const float p = 24 * s;
  const ChromePainter& painter = CurrentChromePainter();
  PaintDialogCardFrame(renderer, cardRect, u"Keyboard Shortcuts");
  const DialogChromeInsets chrome = CurrentDialogChromeInsets();
  float t = cardRect.y + 16 * s + chrome.caption + chrome.side;
  if (!painter.ClassicLook()) {
    renderer.DrawText(u"Keyboard Shortcuts", {cardRect.x + p, t, cardRect.width - 80 * s, 26 * s},
                      st.text, st.titleFontSize + 2 * s, true, kAlignLeading, kAlignMiddle, true,
                      kTextInterface, false, false);
    PaintDialogCloseBox(renderer, closeRect, HasFocus());
    t += 34 * s;
  } else {
    t += 8 * s;
  }
  for (const std::u16string& line : introLines) {
    renderer.DrawText(line, {cardRect.x + p, t, cardRect.width - 2 * p, 17 * s}, st.textSecondary,
                      st.smallFontSize, false, kAlignLeading, kAlignMiddle, true, kTextInterface,
                      false, false);
    t += 17 * s;
  }
  if (sections.empty()) {
    renderer.DrawText(u"This application has not published its keyboard shortcuts.",
                      {cardRect.x + p, t + 12 * s, cardRect.width - 2 * p, 20 * s},
                      st.textSecondary, st.smallFontSize, false, kAlignLeading, kAlignMiddle, true,
                      kTextInterface, false, false);
  } else {
    const float column = (listRect.width - p) / 2;
    const size_t split = ColumnSplit(sections);
    renderer.PushClip(listRect);
    PaintColumn(renderer, 0, split, listRect.x, column);
    PaintColumn(renderer, split, sections.size(), listRect.x + column + p, column);
    renderer.PopClip();
  }
  renderer.DrawText(Scrollable() ? u"Mouse wheel or PgUp/PgDn scrolls. Esc or click outside closes."
                                 : u"Esc or click outside to close.",
                    {cardRect.x + p, cardRect.y + cardRect.height - 30 * s, cardRect.width - 2 * p, 20 * s},
                    st.textMuted, st.smallFontSize, false, kAlignLeading, kAlignMiddle, true,
                    kTextInterface, false, false);
}

// --- ShortcutCaptureDialog -----------------------------------------------------------------------

ShortcutCaptureDialog::ShortcutCaptureDialog() {
  SetAutomationId(u"ShortcutCaptureDialog");
  visible = false;
  focusable = true;
  focusScope = true;
  const auto make = [this](const char16_t* text, const char16_t* id, void (ShortcutCaptureDialog::*run)()) {
    auto button = std::make_shared<Button>(text);
    button->SetAutomationId(id);
    button->focusable = true;
    button->onClick = [this, run] { (this->*run)(); };
    AddChild(button);
    return button;
  };
  unbindButton = make(u"Unbind", u"ShortcutUnbind", &ShortcutCaptureDialog::Unbind);
  restoreButton = make(u"Restore Default", u"ShortcutRestoreDefault", &ShortcutCaptureDialog::RestoreDefault);
  cancelButton = make(u"Cancel", u"ShortcutCancel", &ShortcutCaptureDialog::Cancel);
}

void ShortcutCaptureDialog::Open(std::u16string label, std::u16string current) {
  commandLabel = std::move(label);
  currentShortcut = current.empty() ? u"Unbound" : std::move(current);
  chordText = u"Press a key combination";
  error.clear();
  std::u16string name = platform::Translate(u"Shortcut for {0}. Current shortcut {1}");
  const std::u16string first = platform::Translate(commandLabel), second = platform::Translate(currentShortcut);
  if (const size_t at = name.find(u"{0}"); at != std::u16string::npos) name.replace(at, 3, first);
  if (const size_t at = name.find(u"{1}"); at != std::u16string::npos) name.replace(at, 3, second);
  SetAccessibleName(std::move(name));
  accessibleNameLiteral = true;
  OpenOverlay(*this, open);
  Focus();
}

void ShortcutCaptureDialog::CloseAndReport() {
  CloseOverlayAndNotify(*this, open, onClosed);
}

bool ShortcutCaptureDialog::Refused(const std::optional<std::u16string>& answer) {
  if (!answer || answer->empty()) {
    error.clear();
    return false;
  }
  error = *answer;
  Announce(error);
  Invalidate(kDirtyPaint);
  return true;
}

bool ShortcutCaptureDialog::ApplyChord(const KeyChord& chord) {
  if (!open) return false;
  chordText = KeyChordText(chord);
  Invalidate(kDirtyPaint);
  if (onCapture) {
    auto callback = onCapture;
    if (Refused(callback(chord))) return false;
  }
  error.clear();
  CloseAndReport();
  return true;
}

void ShortcutCaptureDialog::Unbind() { ApplyChord(KeyChord{}); }

void ShortcutCaptureDialog::RestoreDefault() {
  if (!open) return;
  chordText = u"Default";
  Invalidate(kDirtyPaint);
  if (onRestoreDefault) {
    auto callback = onRestoreDefault;
    if (Refused(callback())) return;
  }
  error.clear();
  CloseAndReport();
}

void ShortcutCaptureDialog::Cancel() {
  if (open) CloseAndReport();
}

Element* ShortcutCaptureDialog::HitTest(Point point) { return OverlayHitTest(*this, open, point); }

bool ShortcutCaptureDialog::OnPointerUp(PointerEvent& e) {
  if (e.button == 1 && open && !RectContains(cardRect, e.position)) Cancel();
  return true;
}

bool ShortcutCaptureDialog::OnKeyDown(KeyEvent& e) {
  if (!open) return false;
  if (e.key == kDialogTab && !(e.modifiers & kModCtrl)) return false;
  if ((e.key == kDialogEnter || e.key == kDialogSpace) && e.modifiers == 0) {
    Element* focused = FocusedElement();
    if (focused == unbindButton.get() || focused == restoreButton.get() || focused == cancelButton.get()) {
      return false;
    }
  }
  if (e.key == kDialogEscape) {
    Cancel();
    return true;
  }
  if (IsLoneModifier(e.key) || e.repeat) return true;
  ApplyChord({e.key, e.modifiers, true});
  return true;
}

Size ShortcutCaptureDialog::OnMeasure(const SizeConstraints& c) { return OverlayMeasure(c); }

void ShortcutCaptureDialog::OnArrange(const Rect& r) {
  const float w = std::min(r.width - 48, 560.0f);
  cardRect = {r.x + (r.width - w) / 2, r.y + (r.height - 258) / 2, w, 258};
  const float row = cardRect.y + 258 - 48;
  const float right = cardRect.x + w;
  const std::pair<Button*, Rect> places[] = {{cancelButton.get(), {right - 112, row, 92, 30}},
                                             {restoreButton.get(), {right - 248, row, 124, 30}},
                                             {unbindButton.get(), {cardRect.x + 20, row, 92, 30}}};
  for (const auto& [button, rect] : places) {
    button->Measure({rect.width, rect.width, rect.height, rect.height});
    button->Arrange(rect);
  }
}

void ShortcutCaptureDialog::PaintBackground(Renderer& renderer) {
  PaintOverlayScrim(renderer, *this, open);
}

void ShortcutCaptureDialog::OnPaint(Renderer& renderer) {
  if (!open) return;
  const Style& s = CurrentStyle();
  const Rect& c = cardRect;
  const auto row = [&c](float offset, float height) { return Rect{c.x + 20, c.y + offset, c.width - 40, height}; };
  const std::u16string heading = Fill(u"Shortcut for {0}", platform::Translate(commandLabel));
  PaintDialogCardHeading(renderer, c, heading, row(14, 28), true);
  renderer.DrawText(u"Press the new key combination. Esc cancels.", row(50, 22), s.textSecondary,
                    s.fontSize, false, kAlignLeading, kAlignMiddle, true, kTextInterface, false, false);
  renderer.DrawText(Fill(u"Current: {0}", platform::Translate(currentShortcut)), row(78, 20),
                    s.textSecondary, s.smallFontSize, false, kAlignLeading, kAlignMiddle, true,
                    kTextInterface, false, true);
  ChromeParams box;
  box.bounds = {c.x + 20, c.y + 104, c.width - 40, 42};
  box.state = kChromeFocused;
  box.fill = s.inputFill;
  box.borderColor = s.accent;
  box.borderWidth = s.borderWidth;
  box.cornerRadius = s.radiusMedium;
  box.elevation = 1;
  CurrentChromePainter().Paint(renderer, kChromeField, box);
  renderer.DrawText(chordText, box.bounds, s.text, s.fontSize, true, kAlignCentre, kAlignMiddle,
                    true, kTextInterface, false, false);
  if (!error.empty()) {
    renderer.DrawText(error, row(153, 24), s.error, s.smallFontSize, false, kAlignLeading,
                      kAlignMiddle, true, kTextInterface, false, false);
  }
}

}  // namespace crl::ui
