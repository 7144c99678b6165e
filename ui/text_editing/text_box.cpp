#include "ui/text_editing/text_box.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include "platform/clipboard/clipboard.h"
#include "platform/time/monotonic_clock.h"
#include "ui/text_editing/text_words.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

constexpr int32_t kKeyBack = 8;
constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeyEscape = 27;
constexpr int32_t kKeyEnd = 35;
constexpr int32_t kKeyHome = 36;
constexpr int32_t kKeyLeft = 37;
constexpr int32_t kKeyRight = 39;
constexpr int32_t kKeyDelete = 46;

bool PlainCtrl(KeyMod mods) {
  return (mods & kModCtrl) && !(mods & kModAlt);
}

}  // namespace

int64_t MonotonicMilliseconds() {
  return platform::MonotonicMilliseconds();
}

TextBox::TextBox() {
  focusable = true;
  paddingTokens[0] = style_token::spaceM;
  paddingTokens[1] = style_token::spaceXS;
  paddingTokens[2] = style_token::spaceS;
  paddingTokens[3] = style_token::spaceXS;
  borderWidthToken = style_token::borderWidth;
  cornerRadiusToken = style_token::radiusMedium;
  backgroundToken = style_token::inputFill;
}

// --- Owner's API ---------------------------------------------------------------------------------

void TextBox::SetText(std::u16string value) {
  composition.clear();
  compositionSelectionStart = compositionSelectionLength = 0;
  history.Clear();
  if (value != text) {
    text = std::move(value);
    caret = anchor = text.size();
    replaceStart = replaceEnd = caret;
    NotifyChanged();
  }
  Invalidate(kDirtyPaint);
}

void TextBox::SetPlaceholder(std::u16string value) {
  if (value == placeholder) return;
  placeholder = std::move(value);
  Invalidate(kDirtyPaint);
}

void TextBox::SetHighlight(int32_t mode) {
  if (mode == emphasis) return;
  emphasis = mode;
  Invalidate(kDirtyPaint);
}

void TextBox::SelectAll() {
  anchor = 0;
  caret = text.size();
  history.BreakGroup();
  Invalidate(kDirtyPaint);
}

void TextBox::Record(bool mergeable) {
  history.Record(State(), mergeable, MonotonicMilliseconds());
}

void TextBox::EraseSelection() {
  const auto [start, end] = Selection();
  text.erase(start, end - start);
  caret = anchor = start;
}

void TextBox::InsertAtCaret(std::u16string_view insert) {
  text.insert(caret, insert);
  caret += insert.size();
  anchor = caret;
}

void TextBox::NotifyChanged() {
  ++revision;
  ellipsis_ = {};
  if (onChange) {
    auto callback = onChange;
    callback(text);
  }
  Invalidate(kDirtyPaint);
}

bool TextBox::Copy() {
  const auto [start, end] = Selection();
  if (start == end) return false;
  return platform::CopyTextToClipboard(std::u16string_view(text).substr(start, end - start));
}

bool TextBox::Cut() {
  if (readOnly) return false;
  if (!Copy()) return false;
  return DeleteSelection();
}

bool TextBox::DeleteSelection() {
  if (readOnly || caret == anchor) return false;
  Record(false);
  EraseSelection();
  NotifyChanged();
  return true;
}

bool TextBox::Paste() {
  if (readOnly) return false;
  const std::optional<std::u16string> clip = platform::ReadClipboardText();
  if (!clip) return false;
  const std::u16string insert = SingleLinePasteText(*clip);
  Record(false);
  EraseSelection();
  InsertAtCaret(insert);
  NotifyChanged();
  return true;
}

bool TextBox::UndoLocal() {
  if (!history.CanUndo()) return false;
  CancelComposition();
  TextEditSnapshot current = State();
  history.Undo(current);
  text = std::move(current.text);
  caret = current.caret;
  anchor = current.anchor;
  NotifyChanged();
  return true;
}

bool TextBox::Undo() {
  if (UndoLocal()) return true;
  if (undoExternally) {
    auto callback = undoExternally;
    return callback();
  }
  return false;
}

bool TextBox::Redo() {
  if (!history.CanRedo()) return false;
  CancelComposition();
  TextEditSnapshot current = State();
  history.Redo(current);
  text = std::move(current.text);
  caret = current.caret;
  anchor = current.anchor;
  NotifyChanged();
  return true;
}

void TextBox::MoveCaretTo(size_t index, bool extend) {
  caret = std::min(index, text.size());
  if (!extend) anchor = caret;
  history.BreakGroup();
  Invalidate(kDirtyPaint);
}

// --- Keys and characters -------------------------------------------------------------------------

bool TextBox::OnKeyDown(KeyEvent& e) {
  if (!Gate()) return false;
  const bool ctrl = PlainCtrl(e.modifiers);
  const bool shift = (e.modifiers & kModShift) != 0;
  if (e.key == kKeyEscape && onEscape) {
    auto callback = onEscape;
    if (callback()) return true;
  }
  if (ctrl) {
    switch (e.key) {
      case 'A':
        SelectAll();
        return true;
      case 'C':
        Copy();
        return true;
      case 'X':
        Cut();
        return true;
      case 'Y':
        if (!readOnly) Redo();
        return true;
      case 'Z':
        if (!readOnly) {
          if (shift) {
            Redo();
          } else {
            Undo();
          }
        }
        return true;
      default:
        break;
    }
  }
  if (readOnly && e.key != kKeyEnd && e.key != kKeyHome && e.key != kKeyLeft &&
      e.key != kKeyRight) {
    return false;
  }
  if (!ctrl && (e.key == kKeyBack || e.key == kKeyDelete)) {
    if (caret != anchor) {
      Record(true);
      EraseSelection();
      NotifyChanged();
      return true;
    }
    const bool back = e.key == kKeyBack;
    if (back ? caret == 0 : caret >= text.size()) return true;
    Record(true);
    const size_t from = back ? PreviousCodePoint(text, caret) : caret;
    const size_t to = back ? caret : NextCodePoint(text, caret);
    text.erase(from, to - from);
    caret = anchor = from;
    NotifyChanged();
    return true;
  }
  if (ctrl) {
    switch (e.key) {
      case kKeyLeft:
        MoveCaretTo(PreviousWordBoundary(text, caret), shift);
        return true;
      case kKeyRight:
        MoveCaretTo(NextWordBoundary(text, caret), shift);
        return true;
      case kKeyBack:
      case kKeyDelete: {
        if (caret != anchor) {
          DeleteSelection();
          return true;
        }
        const bool back = e.key == kKeyBack;
        if (back ? caret == 0 : caret >= text.size()) return true;
        Record(true);
        const size_t from = back ? PreviousWordBoundary(text, caret) : caret;
        const size_t to = back ? caret : NextWordBoundary(text, caret);
        text.erase(from, to - from);
        caret = anchor = from;
        NotifyChanged();
        return true;
      }
      case 'V':
        Paste();
        return true;
      default:
        break;
    }
  }
  switch (e.key) {
    case kKeyEnter:
      if (onSubmit) {
        auto callback = onSubmit;
        callback();
      }
      return true;
    case kKeyEnd:
      MoveCaretTo(text.size(), shift);
      return true;
    case kKeyHome:
      MoveCaretTo(0, shift);
      return true;
    case kKeyLeft:
      if (shift || caret == anchor) {
        MoveCaretTo(PreviousCodePoint(text, caret), shift);
      } else {
        MoveCaretTo(Selection().first, false);
      }
      return true;
    case kKeyRight:
      if (shift || caret == anchor) {
        MoveCaretTo(NextCodePoint(text, caret), shift);
      } else {
        MoveCaretTo(Selection().second, false);
      }
      return true;
    default:
      return false;
  }
}

bool TextBox::OnChar(KeyEvent& e) {
  if (readOnly || !Gate()) return false;
  const char16_t unit = static_cast<char16_t>(e.character);
  if (IsControlUnit(unit)) return true;
  Record(true);
  EraseSelection();
  InsertAtCaret(std::u16string_view(&unit, 1));
  NotifyChanged();
  return true;
}

bool KeyFilteredTextBox::OnKeyDown(KeyEvent& e) {
  if (keyFilter) {
    auto filter = keyFilter;
    if (filter(e)) return true;
  }
  return TextBox::OnKeyDown(e);
}

// --- Focus and context menu ----------------------------------------------------------------------

void TextBox::OnFocus() {
  Invalidate(kDirtyPaint);
}

void TextBox::OnBlur() {
  clearCaptured_ = clearPressedLook_ = dragSelecting_ = false;
  if (HasComposition()) {
    const std::u16string pending = composition;
    CommitText(pending);
  }
  Invalidate(kDirtyPaint);
  if (onBlur) {
    auto callback = onBlur;
    callback();
  }
}

bool TextBox::OnContextMenu(Point point) {
  if (!Gate()) return false;
  auto self = std::static_pointer_cast<TextBox>(shared_from_this());
  if (!Focus() || !IsEnabledInTree() || !IsVisibleInTree()) return false;
  const size_t index = IndexAtPoint(point);
  const auto [start, end] = Selection();
  if (index < start || index > end || start == end) {
    caret = anchor = std::min(index, text.size());
    history.BreakGroup();
  }
  bool external = false;
  if (!readOnly && !history.CanUndo() && canUndoExternally) {
    auto callback = canUndoExternally;
    external = callback();
    if (!Window() || !HasFocus() || !IsEnabledInTree() || !IsVisibleInTree()) return false;
  }
  const bool selection = caret != anchor;
  const bool clipboardText = !readOnly && platform::ReadClipboardText().has_value();
  const bool allSelected = anchor == 0 && caret == text.size();
  std::vector<MenuItem> rows;
  auto row = [&rows](int32_t id, const char16_t* label, bool on) {
    MenuItem item(id, label);
    item.enabled = on;
    rows.push_back(std::move(item));
  };
  row(1, u"Undo", !readOnly && (history.CanUndo() || external));
  row(2, u"Redo", !readOnly && history.CanRedo());
  rows.emplace_back();
  row(3, u"Cut", !readOnly && selection);
  row(4, u"Copy", selection);
  row(5, u"Paste", clipboardText);
  row(6, u"Delete", !readOnly && selection);
  rows.emplace_back();
  row(7, u"Select All", !text.empty() && !allSelected);
  std::weak_ptr<TextBox> weak = self;
  return ShowHostContextMenu(
      point, std::move(rows),
      [weak](int32_t id) {
        if (auto box = weak.lock()) box->RunMenuCommand(id);
      },
      false, Rect{point.x, point.y, 0, 0}, nullptr);
}

void TextBox::RunMenuCommand(int32_t id) {
  switch (id) {
    case 1:
      if (!readOnly) Undo();
      break;
    case 2:
      if (!readOnly) Redo();
      break;
    case 3:
      Cut();
      break;
    case 4:
      Copy();
      break;
    case 5:
      Paste();
      break;
    case 6:
      DeleteSelection();
      break;
    case 7:
      SelectAll();
      break;
    default:
      break;
  }
}

// --- Text input client ---------------------------------------------------------------------------

std::u16string TextBox::DisplayText() const {
  if (composition.empty()) return text;
  const size_t start = std::min(text.size(), replaceStart);
  const size_t end = std::max(start, std::min(text.size(), replaceEnd));
  std::u16string out;
  out.reserve(text.size() - (end - start) + composition.size());
  out.append(text, 0, start);
  out.append(composition);
  out.append(text, end, std::u16string::npos);
  return out;
}

void TextBox::SetComposition(std::u16string_view value, int32_t selectionStart,
                             int32_t selectionLength, int32_t replaceFrom, int32_t replaceLength) {
  if (!Editable()) return;
  if (replaceFrom >= 0) {
    replaceStart = std::min(static_cast<size_t>(replaceFrom), text.size());
    replaceEnd =
        replaceStart + std::min(text.size() - replaceStart,
                                static_cast<size_t>(std::max<int32_t>(replaceLength, 0)));
  } else if (composition.empty()) {
    std::tie(replaceStart, replaceEnd) = Selection();
  }
  composition.assign(value);
  compositionSelectionStart =
      std::min(composition.size(), static_cast<size_t>(std::max<int32_t>(selectionStart, 0)));
  compositionSelectionLength =
      std::min(composition.size() - compositionSelectionStart,
               static_cast<size_t>(std::max<int32_t>(selectionLength, 0)));
  Invalidate(kDirtyPaint);
}

void TextBox::CommitText(std::u16string_view value) {
  if (!Editable()) return;
  const std::u16string insert(value);
  Record(composition.empty());
  if (!composition.empty()) {
    const size_t start = std::min(text.size(), replaceStart);
    const size_t end = std::max(start, std::min(text.size(), replaceEnd));
    text.erase(start, end - start);
    caret = anchor = start;
    composition.clear();
  } else {
    EraseSelection();
  }
  InsertAtCaret(insert);
  replaceStart = replaceEnd = caret;
  compositionSelectionStart = compositionSelectionLength = 0;
  NotifyChanged();
}

void TextBox::CancelComposition() {
  if (composition.empty()) return;
  composition.clear();
  replaceStart = replaceEnd = caret;
  compositionSelectionStart = compositionSelectionLength = 0;
  Invalidate(kDirtyPaint);
}

void TextBox::ReplaceRange(size_t start, size_t length, std::u16string_view value) {
  if (!Editable()) return;
  Record(false);
  composition.clear();
  const size_t s = std::min(start, text.size());
  const size_t n = std::min(text.size() - s, length);
  text.replace(s, n, value);
  caret = anchor = replaceStart = replaceEnd = s + value.size();
  compositionSelectionStart = compositionSelectionLength = 0;
  NotifyChanged();
}

std::pair<size_t, size_t> TextBox::SelectionRange() const {
  if (!composition.empty()) {
    const size_t start = std::min(text.size(), replaceStart) + compositionSelectionStart;
    return {start, start + compositionSelectionLength};
  }
  return Selection();
}

size_t TextBox::LineBoundary(bool end) const {
  return TextLineBoundary(DisplayText(), std::min(caret, DisplayText().size()), end);
}

void TextBox::SetSelection(size_t newAnchor, size_t newCaret) {
  anchor = std::min(newAnchor, text.size());
  caret = std::min(newCaret, text.size());
  history.BreakGroup();
  Invalidate(kDirtyPaint);
}

std::pair<size_t, size_t> TextBox::CompositionRange() const {
  if (composition.empty()) return {SIZE_MAX, 0};
  return {replaceStart, composition.size()};
}

std::pair<size_t, size_t> TextBox::ReplacedRange() const {
  return {replaceStart, replaceEnd >= replaceStart ? replaceEnd - replaceStart : 0};
}

}  // namespace crl::ui
