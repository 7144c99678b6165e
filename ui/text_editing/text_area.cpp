#include "ui/text_editing/text_area.h"

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>

#include "platform/clipboard/clipboard.h"
#include "platform/text/char_class.h"
#include "ui/text/text_engine.h"
#include "ui/text_editing/text_box.h"
#include "ui/text_editing/text_words.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kAreaBack = 8, kAreaTab = 9, kAreaEnter = 13, kAreaPageUp = 33,
                  kAreaPageDown = 34, kAreaEnd = 35, kAreaHome = 36, kAreaLeft = 37, kAreaUp = 38,
                  kAreaRight = 39, kAreaDown = 40, kAreaDelete = 46;

bool AreaCtrl(KeyMod mods) {
  return (mods & kModCtrl) && !(mods & kModAlt);
}

}  // namespace

TextArea::TextArea() {
  focusable = true;
  accessibleName = u"Text";
  paddingTokens[0] = style_token::spaceM;
  paddingTokens[2] = style_token::spaceS;
  paddingTokens[3] = style_token::spaceXS;
  padding[1] = 0;
  borderWidthToken = style_token::borderWidth;
  cornerRadiusToken = style_token::radiusSmall;
  verticalBar = std::make_shared<ScrollBar>(0);
  horizontalBar = std::make_shared<ScrollBar>(1);
  AddChild(verticalBar);
  AddChild(horizontalBar);
  verticalBar->onValueChanged = [this](float) { Invalidate(kDirtyPaint); };
  horizontalBar->onValueChanged = [this](float value) {
    scrollX = value;
    Invalidate(kDirtyPaint);
  };
}

// --- Font and layout -----------------------------------------------------------------------------

TextKind TextArea::Role() const {
  if (fontRole > 1) return fontRole;
  return monospace ? kTextMono : kTextInterface;
}

float TextArea::FontSize() const {
  if (textSizeToken >= 0) return ResolveSizeToken(textSizeToken, textSize);
  if (textSize > 0) return textSize;
  return monospace ? CurrentStyle().monoFontSize : CurrentStyle().fontSize;
}

float TextArea::LineHeightValue() const {
  if (lineHeight > 0) return lineHeight;
  return std::max(std::ceil(MeasureLineHeight(FontSize(), Bold(), Role(), italic)), 1.0f);
}

std::u16string TextArea::DisplayText() const {
  if (composition.empty()) return text;
  const size_t start = std::min(text.size(), replaceStart);
  const size_t end = std::max(start, std::min(text.size(), replaceEnd));
  std::u16string out(text, 0, start);
  out += composition;
  out.append(text, end, std::u16string::npos);
  return out;
}

void TextArea::EnsureLayout() {
  const float available = std::max(ContentRect().width - ScrollBarThickness(), 0.0f);
  if (layoutValid_ && (!wrap || std::fabs(available - layoutWidth_) < 0.5f)) return;
  lines_.clear();
  lineParagraph_.clear();
  paragraphStarts_.clear();
  paragraphStops_.clear();
  layoutWidth_ = available;
  widest_ = 0;
  const std::u16string display = DisplayText();
  const float size = FontSize();
  size_t start = 0;
  while (true) {
    const size_t end = std::min(display.find(u'\n', start), display.size());
    const size_t paragraph = paragraphStarts_.size();
    paragraphStarts_.push_back(start);
    paragraphStops_.emplace_back();
    CaretStops& stops = paragraphStops_.back();
    stops.Build(std::u16string_view(display).substr(start, end - start), size, Bold(), Role());
    const size_t length = end - start;
    if (!wrap || available <= 0) {
      lines_.push_back({start, length, false});
      lineParagraph_.push_back(paragraph);
      widest_ = std::max(widest_, stops.Width());
    } else {
      size_t from = 0;
      bool first = true;
      do {
        const size_t remaining = length - from;
        size_t count = remaining;
        if (remaining > 1 && stops.Prefix(length) - stops.Prefix(from) > available) {
          size_t lo = 1, hi = remaining;
          while (lo < hi) {
            const size_t probe = lo + (hi - lo + 1) / 2;
            if (stops.Prefix(from + probe) - stops.Prefix(from) <= available) {
              lo = probe;
            } else {
              hi = probe - 1;
            }
          }
          count = lo;
          for (size_t k = count; k > 1; --k) {
            if (platform::IsWhiteSpaceUnit(display[start + from + k - 1])) {
              count = k;
              break;
            }
          }
        }
        lines_.push_back({start + from, count, !first});
        lineParagraph_.push_back(paragraph);
        widest_ = std::max(widest_, stops.Prefix(from + count) - stops.Prefix(from));
        from += count;
        first = false;
      } while (from < length);
    }
    if (end >= display.size()) break;
    start = end + 1;
  }
  layoutValid_ = true;
}

const std::vector<TextArea::VisualLine>& TextArea::Lines() {
  EnsureLayout();
  return lines_;
}

size_t TextArea::LineOfIndex(size_t index) {
  EnsureLayout();
  for (size_t i = 0; i < lines_.size(); ++i) {
    const size_t end = lines_[i].start + lines_[i].length;
    if (index < end) return index < lines_[i].start && i > 0 ? i - 1 : i;
    if (index == end) {
      if (i + 1 < lines_.size() && lines_[i + 1].continuation) continue;
      return i;
    }
  }
  return lines_.empty() ? 0 : lines_.size() - 1;
}

float TextArea::LineSpanWidth(size_t line, size_t from, size_t to) {
  EnsureLayout();
  if (line >= lines_.size()) return 0;
  const size_t paragraph = lineParagraph_[line];
  const size_t base = paragraphStarts_[paragraph];
  const CaretStops& stops = paragraphStops_[paragraph];
  return stops.Prefix(to - base) - stops.Prefix(from - base);
}

float TextArea::LineOffsetX(size_t line) {
  EnsureLayout();
  if (line >= lines_.size()) return 0;
  const float barWidth = verticalBar && verticalBar->visible ? ScrollBarThickness() : 0;
  const float lineWidth = LineSpanWidth(line, lines_[line].start, lines_[line].start + lines_[line].length);
  const float free = std::max(ContentRect().width - barWidth - lineWidth, 0.0f);
  if (textAlignment == 1) return free * 0.5f;
  if (textAlignment == 2) return free;
  return 0;
}

float TextArea::TopOffset() {
  EnsureLayout();
  const float h = LineHeightValue();
  const float free =
      std::max(std::max(ContentRect().height, h) - h * static_cast<float>(lines_.size()), 0.0f);
  if (textVerticalAlignment == 1) return free * 0.5f;
  if (textVerticalAlignment == 2) return free;
  return 0;
}

Point TextArea::CaretPosition(size_t index) {
  const size_t line = LineOfIndex(index);
  if (line >= lines_.size()) return {0, TopOffset()};
  const size_t clamped = std::clamp(index, lines_[line].start, lines_[line].start + lines_[line].length);
  return {LineOffsetX(line) + LineSpanWidth(line, lines_[line].start, clamped),
          LineHeightValue() * static_cast<float>(line) + TopOffset()};
}

size_t TextArea::IndexAtTextPoint(float x, float y) {
  EnsureLayout();
  if (lines_.empty()) return 0;
  const float h = LineHeightValue();
  const float row = std::floor((y - TopOffset()) / h);
  const size_t line = row <= 0 ? 0
                      : row >= static_cast<float>(lines_.size() - 1)
                          ? lines_.size() - 1
                          : static_cast<size_t>(row);
  const VisualLine& l = lines_[line];
  const size_t paragraph = lineParagraph_[line];
  const size_t base = paragraphStarts_[paragraph];
  const CaretStops& stops = paragraphStops_[paragraph];
  const float target = x - LineOffsetX(line) + stops.Prefix(l.start - base);
  const size_t i = stops.NearestIn(target, l.start - base, l.start - base + l.length);
  return std::min(text.size(), base + i);
}

Rect TextArea::ViewportRect() const {
  Rect c = ContentRect();
  const float h = LineHeightValue();
  if (h > c.height) c = {c.x, bounds.y + (bounds.height - h) * 0.5f, c.width, h};
  return c;
}

Point TextArea::TextPointOf(Point window) const {
  const Rect v = ViewportRect();
  return {window.x - v.x + scrollX, window.y - v.y + (verticalBar ? verticalBar->value : 0)};
}

// --- Scrolling -----------------------------------------------------------------------------------

void TextArea::UpdateScrollMetrics() {
  EnsureLayout();
  const Rect c = ContentRect();
  const float h = LineHeightValue();
  verticalBar->SetRange(h * static_cast<float>(lines_.size()), std::max(c.height, h));
  verticalBar->lineStep = std::max(h, 1.0f);
  horizontalBar->SetRange(wrap ? 0 : widest_ + 4, std::max(c.width - ScrollBarThickness(), 0.0f));
  horizontalBar->lineStep = 24;
  horizontalBar->SetValue(scrollX, false);
  scrollX = horizontalBar->value;
}

void TextArea::EnsureCaretVisible() {
  UpdateScrollMetrics();
  const size_t index = composition.empty()
                           ? caret
                           : std::min(text.size(), replaceStart) + compositionSelectionStart +
                                 compositionSelectionLength;
  const Point p = CaretPosition(index);
  const Rect c = ContentRect();
  const float h = LineHeightValue();
  const float visible = std::max(c.height, h);
  const float v = verticalBar->value;
  if (p.y < v) {
    verticalBar->SetValue(p.y, false);
  } else if (p.y + h > v + visible) {
    verticalBar->SetValue(p.y + h - visible, false);
  }
  if (!wrap) {
    const float w = std::max(c.width - ScrollBarThickness(), 0.0f);
    float x = scrollX;
    if (p.x < x) {
      x = p.x;
    } else if (p.x > x + w - 2) {
      x = p.x - w + 2;
    }
    horizontalBar->SetValue(std::max(x, 0.0f), false);
    scrollX = horizontalBar->value;
  }
  Invalidate(kDirtyPaint);
}

bool TextArea::AutoScrollDrag(double seconds) {
  if (!dragSelecting_ || !(seconds > 0)) return false;
  UpdateScrollMetrics();
  const Rect r = ViewportRect();
  const float dt = static_cast<float>(std::min(seconds, 0.05));
  // Within 24 units of an edge (or past it) the speed rises with the square of the depth.
  auto axis = [dt](float p, float lo, float hi) {
    const float zone = 24;
    float f = 0;
    if (p < lo + zone) f = -std::min((lo + zone - p) / zone, 1.0f);
    if (p > hi - zone) f = std::min((p - (hi - zone)) / zone, 1.0f);
    return f * std::fabs(f) * 1200 * dt;
  };
  const float dy = axis(lastPointer_.y, r.y, r.y + r.height);
  const float dx = wrap ? 0 : axis(lastPointer_.x, r.x, r.x + r.width);
  bool moved = false;
  if (dy != 0 && verticalBar->range > verticalBar->page + 0.5f) {
    const float before = verticalBar->value;
    verticalBar->SetValue(before + dy, false);
    moved = verticalBar->value != before;
  }
  if (dx != 0 && horizontalBar->range > horizontalBar->page + 0.5f) {
    const float before = horizontalBar->value;
    horizontalBar->SetValue(before + dx, false);
    scrollX = horizontalBar->value;
    moved = moved || scrollX != before;
  }
  if (!moved) return false;
  const Point p = TextPointOf(lastPointer_);
  caret = std::min(IndexAtTextPoint(p.x, p.y), text.size());
  history.BreakGroup();
  EnsureCaretVisible();
  return true;
}

// --- Owner's API ---------------------------------------------------------------------------------

void TextArea::SetText(std::u16string value, bool notify) {
  if (value == text) return;
  text = std::move(value);
  caret = std::min(caret, text.size());
  anchor = std::min(anchor, text.size());
  history.Clear();
  layoutValid_ = false;
  Invalidate(kDirtyAll);
  if (notify && onChange) {
    auto callback = onChange;
    callback(text);
  }
}

void TextArea::SetSelectionRange(size_t newAnchor, size_t newCaret) {
  anchor = std::min(newAnchor, text.size());
  caret = std::min(newCaret, text.size());
  history.BreakGroup();
  preferredX = -1;
  EnsureCaretVisible();
}

void TextArea::SetPlaceholder(std::u16string value) {
  placeholder = std::move(value);
  Invalidate(kDirtyPaint);
}

void TextArea::SetMinimumLines(float lines) {
  minimumLines = std::max(lines, 1.0f);
  Invalidate(kDirtyAll);
}

void TextArea::SetWrap(bool on) {
  if (on == wrap) return;
  wrap = on;
  scrollX = 0;
  layoutValid_ = false;
  Invalidate(kDirtyAll);
}

void TextArea::SetLineHeight(float height) {
  height = std::max(height, 0.0f);
  if (std::fabs(height - lineHeight) < 0.01f) return;
  lineHeight = height;
  layoutValid_ = false;
  Invalidate(kDirtyAll);
}

void TextArea::SetItalic(bool on) {
  if (on == italic) return;
  italic = on;
  layoutValid_ = false;
  Invalidate(kDirtyAll);
}

void TextArea::SetReadOnly(bool on) {
  if (on == readOnly) return;
  if (on) CancelComposition();
  readOnly = on;
  Invalidate(kDirtyPaint);
}

void TextArea::SelectAll() {
  anchor = 0;
  caret = text.size();
  history.BreakGroup();
  preferredX = -1;
  EnsureCaretVisible();
}

void TextArea::Record(bool mergeable) {
  history.Record(State(), mergeable, MonotonicMilliseconds());
}

void TextArea::EraseSelection() {
  const auto [start, end] = Selection();
  text.erase(start, end - start);
  caret = anchor = start;
}

void TextArea::Changed() {
  layoutValid_ = false;
  Invalidate(kDirtyAll);
  EnsureCaretVisible();
  if (onChange) {
    auto callback = onChange;
    callback(text);
  }
}

void TextArea::InsertText(std::u16string_view insert) {
  if (readOnly) return;
  EraseSelection();
  text.insert(caret, insert);
  caret += insert.size();
  anchor = caret;
  preferredX = -1;
  Changed();
}

bool TextArea::Copy() {
  const auto [start, end] = Selection();
  if (start == end) return false;
  return platform::CopyTextToClipboard(std::u16string_view(text).substr(start, end - start));
}

bool TextArea::Cut() {
  if (readOnly || !Copy()) return false;
  return DeleteSelection();
}

bool TextArea::DeleteSelection() {
  if (readOnly || caret == anchor) return false;
  Record(false);
  EraseSelection();
  Changed();
  return true;
}

bool TextArea::Paste() {
  if (readOnly) return false;
  const std::optional<std::u16string> clip = platform::ReadClipboardText();
  if (!clip) return false;
  Record(false);
  InsertText(MultiLinePasteText(*clip));
  return true;
}

bool TextArea::Undo() {
  TextEditSnapshot current = State();
  if (!history.Undo(current)) return false;
  text = std::move(current.text);
  caret = current.caret;
  anchor = current.anchor;
  Changed();
  return true;
}

bool TextArea::Redo() {
  TextEditSnapshot current = State();
  if (!history.Redo(current)) return false;
  text = std::move(current.text);
  caret = current.caret;
  anchor = current.anchor;
  Changed();
  return true;
}

void TextArea::MoveCaret(size_t index, bool extend) {
  caret = std::min(index, text.size());
  if (!extend) anchor = caret;
  history.BreakGroup();
  EnsureCaretVisible();
}

// --- Keys ----------------------------------------------------------------------------------------

bool TextArea::OnKeyDown(KeyEvent& e) {
  const bool ctrl = AreaCtrl(e.modifiers);
  const bool shift = (e.modifiers & kModShift) != 0;
  if (ctrl) {
    switch (e.key) {
      case kAreaEnter:
        return false;
      case 'A':
        SelectAll();
        return true;
      case 'C':
        Copy();
        return true;
      case 'V':
        if (readOnly) return false;
        Paste();
        return true;
      case 'X':
        if (!readOnly) Cut();
        return true;
      case 'Z':
        if (shift) {
          Redo();
        } else {
          Undo();
        }
        return true;
      case 'Y':
        Redo();
        return true;
      default:
        break;
    }
  }
  switch (e.key) {
    case kAreaBack:
    case kAreaDelete: {
      if (readOnly) return true;
      Record(true);
      if (caret != anchor) {
        EraseSelection();
      } else if (e.key == kAreaBack && caret > 0) {
        const size_t from = ctrl ? WordStartBefore(text, caret) : PreviousCodePoint(text, caret);
        text.erase(from, caret - from);
        caret = anchor = from;
      } else if (e.key == kAreaDelete && caret < text.size()) {
        const size_t to = ctrl ? WordEndAfter(text, caret) : NextCodePoint(text, caret);
        text.erase(caret, to - caret);
      }
      preferredX = -1;
      Changed();
      return true;
    }
    case kAreaTab:
      if (!acceptsTab || readOnly) return false;
      Record(true);
      InsertText(u"\t");
      return true;
    case kAreaEnter:
      if (readOnly) return true;
      if (!acceptsReturn) return false;
      Record(false);
      InsertText(u"\n");
      return true;
    case kAreaHome:
    case kAreaEnd: {
      preferredX = -1;
      if (ctrl) {
        MoveCaret(e.key == kAreaHome ? 0 : text.size(), shift);
      } else {
        const VisualLine& l = Lines()[LineOfIndex(caret)];
        MoveCaret(e.key == kAreaHome ? l.start : l.start + l.length, shift);
      }
      return true;
    }
    case kAreaLeft:
      preferredX = -1;
      MoveCaret(ctrl ? WordStartBefore(text, caret) : PreviousCodePoint(text, caret), shift);
      return true;
    case kAreaRight:
      preferredX = -1;
      MoveCaret(ctrl ? WordEndAfter(text, caret) : NextCodePoint(text, caret), shift);
      return true;
    case kAreaUp:
    case kAreaDown: {
      const size_t line = LineOfIndex(caret);
      if (preferredX < 0) preferredX = CaretPosition(caret).x;
      if (e.key == kAreaUp && line == 0) {
        preferredX = -1;
        MoveCaret(0, shift);
        return true;
      }
      if (e.key == kAreaDown && line + 1 >= lines_.size()) {
        preferredX = -1;
        MoveCaret(text.size(), shift);
        return true;
      }
      const size_t target = e.key == kAreaUp ? line - 1 : line + 1;
      const float keep = preferredX;
      const size_t index = IndexAtTextPoint(
          keep, TopOffset() + LineHeightValue() * (static_cast<float>(target) + 0.5f));
      MoveCaret(index, shift);
      preferredX = keep;
      return true;
    }
    case kAreaPageUp:
    case kAreaPageDown: {
      const Point p = CaretPosition(caret);
      const float page = std::max(ViewportRect().height, 1.0f);
      const float y = p.y + LineHeightValue() * 0.5f + (e.key == kAreaPageUp ? -page : page);
      preferredX = -1;
      MoveCaret(IndexAtTextPoint(p.x, y), shift);
      return true;
    }
    default:
      return false;
  }
}

bool TextArea::OnChar(KeyEvent& e) {
  if (readOnly) return false;
  const char16_t unit = static_cast<char16_t>(e.character);
  if (IsControlUnit(unit)) return false;
  Record(true);
  InsertText(std::u16string_view(&unit, 1));
  return true;
}

// --- Focus and menu ------------------------------------------------------------------------------

void TextArea::OnFocus() {
  Invalidate(kDirtyPaint);
}

void TextArea::OnBlur() {
  CancelComposition();
  dragSelecting_ = false;
  Invalidate(kDirtyPaint);
}

bool TextArea::OnContextMenu(Point point) {
  if (!Gate()) return false;
  auto self = std::static_pointer_cast<TextArea>(shared_from_this());
  Focus();
  const size_t index = IndexAtPoint(point);
  const auto [start, end] = Selection();
  if (index < start || index > end || start == end) {
    caret = anchor = index;
    history.BreakGroup();
    EnsureCaretVisible();
  }
  const bool selection = caret != anchor;
  std::vector<MenuItem> rows;
  auto row = [&rows](int32_t id, const char16_t* label, bool on) {
    MenuItem item(id, label);
    item.enabled = on;
    rows.push_back(std::move(item));
  };
  row(1, u"Undo", !readOnly && history.CanUndo());
  row(2, u"Redo", !readOnly && history.CanRedo());
  rows.emplace_back();
  row(3, u"Cut", !readOnly && selection);
  row(4, u"Copy", selection);
  row(5, u"Paste", !readOnly && platform::ReadClipboardText().has_value());
  row(6, u"Delete", !readOnly && selection);
  rows.emplace_back();
  row(7, u"Select All", !text.empty() && !(anchor == 0 && caret == text.size()));
  std::weak_ptr<TextArea> weak = self;
  return ShowHostContextMenu(
      point, std::move(rows),
      [weak](int32_t id) {
        if (auto area = weak.lock()) area->RunMenuCommand(id);
      },
      false, Rect{point.x, point.y, 0, 0}, nullptr);
}

void TextArea::RunMenuCommand(int32_t id) {
  switch (id) {
    case 1:
      Undo();
      break;
    case 2:
      Redo();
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

// --- Composition and the input client ------------------------------------------------------------

void TextArea::SetComposition(std::u16string_view value, int32_t selectionStart,
                              int32_t selectionLength, int32_t replaceFrom, int32_t replaceLength) {
  if (readOnly || !Gate()) return;
  if (replaceFrom >= 0) {
    replaceStart = std::min(static_cast<size_t>(replaceFrom), text.size());
    replaceEnd = replaceStart + std::min(text.size() - replaceStart,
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
  layoutValid_ = false;
  Invalidate(kDirtyAll);
  EnsureCaretVisible();
}

void TextArea::CommitText(std::u16string_view value) {
  if (readOnly || !Gate()) {
    CancelComposition();
    return;
  }
  const std::u16string insert(value);
  Record(composition.empty());
  if (!composition.empty()) {
    const size_t start = std::min(text.size(), replaceStart);
    const size_t end = std::max(start, std::min(text.size(), replaceEnd));
    text.erase(start, end - start);
    caret = anchor = start;
    composition.clear();
  }
  EraseSelection();
  text.insert(caret, insert);
  caret += insert.size();
  anchor = caret;
  replaceStart = replaceEnd = caret;
  compositionSelectionStart = compositionSelectionLength = 0;
  Changed();
}

void TextArea::CancelComposition() {
  if (composition.empty()) return;
  composition.clear();
  compositionSelectionStart = compositionSelectionLength = 0;
  layoutValid_ = false;
  Invalidate(kDirtyAll);
  EnsureCaretVisible();
}

void TextArea::ReplaceRange(size_t start, size_t length, std::u16string_view value) {
  if (readOnly || !Gate()) return;
  Record(false);
  composition.clear();
  const size_t s = std::min(start, text.size());
  const size_t n = std::min(text.size() - s, length);
  text.replace(s, n, value);
  caret = anchor = replaceStart = replaceEnd = s + value.size();
  compositionSelectionStart = compositionSelectionLength = 0;
  Changed();
}

std::pair<size_t, size_t> TextArea::SelectionRange() const {
  if (!composition.empty()) {
    const size_t start = std::min(text.size(), replaceStart) + compositionSelectionStart;
    return {start, start + compositionSelectionLength};
  }
  return Selection();
}

size_t TextArea::LineBoundary(bool end) const {
  auto* self = const_cast<TextArea*>(this);
  const size_t line = self->LineOfIndex(caret);
  if (line >= self->lines_.size()) return 0;
  const VisualLine& l = self->lines_[line];
  return end ? l.start + l.length : l.start;
}

void TextArea::SetSelection(size_t newAnchor, size_t newCaret) {
  anchor = std::min(newAnchor, text.size());
  caret = std::min(newCaret, text.size());
  history.BreakGroup();
  EnsureCaretVisible();
}

Rect TextArea::CharacterRect(size_t index) const {
  auto* self = const_cast<TextArea*>(this);
  const Rect v = ViewportRect();
  const Point p = self->CaretPosition(std::min(index, DisplayText().size()));
  return {p.x + v.x - scrollX, p.y + v.y - verticalBar->value, 1, LineHeightValue()};
}

Rect TextArea::CaretRect() const {
  return CharacterRect(composition.empty() ? caret : SelectionRange().second);
}

size_t TextArea::IndexAtPoint(Point point) const {
  auto* self = const_cast<TextArea*>(this);
  const Point p = TextPointOf(point);
  return self->IndexAtTextPoint(p.x, p.y);
}

size_t TextArea::IndexAtX(float x) const {
  auto* self = const_cast<TextArea*>(this);
  const Rect v = ViewportRect();
  return self->IndexAtTextPoint(x - v.x + scrollX, self->CaretPosition(caret).y);
}

std::vector<Rect> TextArea::RangeRects(size_t start, size_t length) const {
  auto* self = const_cast<TextArea*>(this);
  const size_t total = DisplayText().size();
  const size_t s = std::min(start, total);
  const size_t e = s + std::min(total - s, length);
  std::vector<Rect> out;
  if (s == e) return out;
  self->EnsureLayout();
  const Rect v = ViewportRect();
  const float h = LineHeightValue();
  const float top = self->TopOffset();
  for (size_t line = self->LineOfIndex(s); line < self->lines_.size(); ++line) {
    const VisualLine& l = self->lines_[line];
    if (l.start >= e && line != self->LineOfIndex(s)) break;
    const size_t a = std::max(s, l.start);
    const size_t b = std::min(l.start + l.length, e);
    if (b < a) continue;
    out.push_back({self->LineOffsetX(line) + v.x + self->LineSpanWidth(line, l.start, a) - scrollX,
                   v.y + top + h * static_cast<float>(line) - verticalBar->value,
                   std::max(self->LineSpanWidth(line, a, b), 0.0f), h});
  }
  return out;
}

// --- Copy on click -------------------------------------------------------------------------------

void CopyOnClickTextArea::OnFocus() {
  SelectAll();
}

bool CopyOnClickTextArea::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return false;
  if (onClick) {
    auto callback = onClick;
    callback(e);
  }
  Focus();
  return true;
}

}  // namespace crl::ui
