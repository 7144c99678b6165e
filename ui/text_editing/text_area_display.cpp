#include <algorithm>
#include <cmath>

#include "ui/render/chrome_painter.h"
#include "ui/text_editing/text_area.h"
#include "ui/text_editing/text_box.h"
#include "ui/text_editing/text_words.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {

Color TextArea::TextColour(const Style& s) const {
  if (!Gate()) return s.textDisabled;
  if (hasTextColour) return textColourOverride;
  return readOnly ? s.textAlternate : s.text;
}

bool TextArea::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return false;
  auto self = shared_from_this();
  Focus();
  const Point p = TextPointOf(e.position);
  const size_t index = IndexAtTextPoint(p.x, p.y);
  if (e.clickCount >= 3) {
    const VisualLine& l = Lines()[LineOfIndex(index)];
    anchor = l.start;
    caret = l.start + l.length;
    history.BreakGroup();
    EnsureCaretVisible();
    return true;
  }
  caret = std::min(index, text.size());
  if (!(e.modifiers & kModShift)) anchor = caret;
  history.BreakGroup();
  EnsureCaretVisible();
  dragSelecting_ = true;
  lastPointer_ = e.position;
  pressed = true;
  preferredX = -1;
  return true;
}

bool TextArea::OnPointerMove(PointerEvent& e) {
  if (!dragSelecting_) return false;
  lastPointer_ = e.position;
  const Point p = TextPointOf(e.position);
  caret = std::min(IndexAtTextPoint(p.x, p.y), text.size());
  history.BreakGroup();
  EnsureCaretVisible();
  return true;
}

bool TextArea::OnPointerUp(PointerEvent&) {
  if (!dragSelecting_) return false;
  dragSelecting_ = false;
  pressed = false;
  return true;
}

bool TextArea::OnPointerCaptureLost() {
  PointerEvent none;
  return OnPointerUp(none);
}

bool TextArea::OnDoubleClick(PointerEvent& e) {
  if (e.button != 1) return false;
  const Point p = TextPointOf(e.position);
  const size_t index = IndexAtTextPoint(p.x, p.y);
  if (e.clickCount > 2) {
    const VisualLine& l = Lines()[LineOfIndex(index)];
    anchor = l.start;
    caret = l.start + l.length;
  } else {
    anchor = WordStartBefore(text, index);
    caret = WordEndAfter(text, index);
  }
  history.BreakGroup();
  preferredX = -1;
  EnsureCaretVisible();
  return true;
}

bool TextArea::OnPointerWheel(PointerEvent& e) {
  UpdateScrollMetrics();
  const float h = LineHeightValue();
  auto delta = [&](int axis) {
    return e.precise ? -e.pixelDelta[axis] : -e.wheelDelta[axis] * h * 3;
  };
  bool scrolled = false;
  const float dx = delta(1), dy = delta(0);
  if (dx != 0 && horizontalBar->range > horizontalBar->page + 0.5f) {
    const float before = horizontalBar->value;
    horizontalBar->SetValue(before + dx, false);
    scrollX = horizontalBar->value;
    scrolled = scrolled || scrollX != before;
  }
  if (dy != 0 && verticalBar->range > verticalBar->page + 0.5f) {
    const float before = verticalBar->value;
    verticalBar->SetValue(before + dy, false);
    scrolled = scrolled || verticalBar->value != before;
  }
  if (scrolled) Invalidate(kDirtyPaint);
  return scrolled;
}

int32_t TextArea::GetCursor(Point, KeyMod) {
  return Gate() ? 3 : 1;
}

Size TextArea::OnMeasure(const SizeConstraints& c) {
  const auto pad = Padding();
  const float width = std::min(240 * UiScale(), c.maxWidth);
  const float height = std::min(pad[1] + pad[3] + LineHeightValue() * minimumLines + 2 * BorderWidth(),
                                c.maxHeight);
  return {std::max(width, c.minWidth), std::max(height, c.minHeight)};
}

void TextArea::OnArrange(const Rect& content) {
  ArrangeChildren(content);
  UpdateScrollMetrics();
  const float t = ScrollBarThickness();
  const bool showV = verticalBar->range > verticalBar->page + 0.5f;
  const bool showH = horizontalBar->range > horizontalBar->page + 0.5f;
  verticalBar->visible = showV;
  horizontalBar->visible = showH;
  verticalBar->Arrange(showV ? Rect{content.x + content.width - t, content.y, t,
                                    std::max(content.height - (showH ? t : 0), 0.0f)}
                             : Rect{});
  horizontalBar->Arrange(showH ? Rect{content.x, content.y + content.height - t,
                                      std::max(content.width - t, 0.0f), t}
                               : Rect{});
}

void TextArea::PaintBackground(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const bool gate = Gate();
  const bool focus = HasFocus();
  ChromeParams p;
  p.bounds = bounds;
  if (hovered) p.state |= kChromeHovered;
  if (!gate) p.state |= kChromeDisabled;
  if (focus) p.state |= kChromeFocused;
  p.fill = !gate ? s.inputFillDisabled : readOnly ? s.surface : flat ? Color{} : s.inputFill;
  if (backgroundToken >= 0) p.fill = ResolveColorToken(backgroundToken, p.fill);
  p.borderColor = !gate ? s.borderDisabled : readOnly ? s.borderStrong : focus ? s.focusRing : s.border;
  if (borderColorToken >= 0) p.borderColor = ResolveColorToken(borderColorToken, p.borderColor);
  p.borderWidth = BorderWidth();
  p.cornerRadius = ResolveSizeToken(cornerRadiusToken, cornerRadius);
  p.elevation = (gate && !readOnly && !flat) ? 1 : 0;
  CurrentChromePainter().Paint(renderer, kChromeField, p);
}

void TextArea::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const Rect box = ViewportRect();
  EnsureLayout();
  UpdateScrollMetrics();
  const float size = FontSize();
  const float h = LineHeightValue();
  const Color colour = TextColour(s);
  if (paintsText && text.empty() && composition.empty() && !placeholder.empty()) {
    renderer.DrawText(placeholder, box, Gate() ? s.borderStrong : s.textDisabled, size, Bold(),
                      textAlignment, textVerticalAlignment, false, Role(), italic, false);
    return;
  }
  const std::u16string display = DisplayText();
  Rect clip = box;
  if (verticalBar->visible) clip.width = std::max(clip.width - ScrollBarThickness(), 0.0f);
  renderer.PushClip(clip);
  const float v = verticalBar->value;
  const float top = TopOffset();
  const size_t count = lines_.size();
  const size_t first = static_cast<size_t>(std::max(std::trunc((v - top) / h), 0.0f));
  const float lastRow = std::trunc((box.height + v - top) / h);
  const size_t last = std::min(lastRow < 0 ? 0 : static_cast<size_t>(lastRow), count - 1);
  const auto [selStart, selEnd] = Selection();
  for (size_t i = first; i <= last && i < count; ++i) {
    const VisualLine& l = lines_[i];
    const float ox = LineOffsetX(i) + box.x - scrollX;
    const float oy = top + box.y + h * static_cast<float>(i) - v;
    const size_t lineEnd = l.start + l.length;
    Rect selection;
    if (composition.empty() && selStart != selEnd &&
        std::max(selStart, l.start) < std::min(lineEnd, selEnd) + (selEnd > lineEnd ? 1 : 0)) {
      const size_t a = std::max(selStart, l.start), b = std::min(selEnd, lineEnd);
      float w = std::max(LineSpanWidth(i, a, b), 1.0f);
      if (selEnd > lineEnd) w += 4;
      selection = {ox + LineSpanWidth(i, l.start, a), oy, w, h};
      ChromeParams p;
      p.bounds = selection;
      p.state = kChromeSelected;
      p.fill = s.selectionFill;
      CurrentChromePainter().Paint(renderer, kChromeSelection, p);
    }
    const std::u16string_view lineText = std::u16string_view(display).substr(l.start, l.length);
    if (paintsText && !lineText.empty()) {
      Color lineColourValue = colour;
      if (lineColour) {
        if (auto c = lineColour(lineText, s)) lineColourValue = *c;
      }
      const Rect r{ox, oy, std::max(LineSpanWidth(i, l.start, lineEnd) + 8, 1.0f), h};
      renderer.DrawText(lineText, r, lineColourValue, size, Bold(), kAlignLeading, kAlignMiddle,
                        false, Role(), italic, true);
      if (selection.width > 0 && Gate()) {
        renderer.PushClip(selection);
        renderer.DrawText(lineText, r, s.textOnSelection, size, Bold(), kAlignLeading,
                          kAlignMiddle, false, Role(), italic, true);
        renderer.PopClip();
      }
    } else if (!paintsText && !composition.empty()) {
      const size_t cs = std::min(text.size(), replaceStart), ce = cs + composition.size();
      const size_t a = std::max(cs, l.start), b = std::min(ce, lineEnd);
      if (a < b) {
        renderer.DrawText(std::u16string_view(display).substr(a, b - a),
                          {ox + LineSpanWidth(i, l.start, a), oy, LineSpanWidth(i, a, b) + 8, h},
                          colour, size, Bold(), kAlignLeading, kAlignMiddle, false, Role(), italic,
                          true);
      }
    }
  }
  if (!composition.empty()) {
    const size_t cs = std::min(text.size(), replaceStart), ce = cs + composition.size();
    const size_t la = LineOfIndex(cs), lb = LineOfIndex(ce);
    if (la == lb) {
      const Point a = CaretPosition(cs), b = CaretPosition(ce);
      const float y = box.y + a.y - v + h - 2;
      renderer.DrawLine({box.x + a.x - scrollX, y}, {box.x + b.x - scrollX, y}, s.accent, 1);
    }
  }
  const bool blinkOn = !AnimationsEnabled() || MonotonicMilliseconds() % 1200 < 700;
  if (Gate() && !readOnly && HasFocus() && selStart == selEnd && blinkOn) {
    const size_t index = composition.empty() ? caret : SelectionRange().second;
    const Point p = CaretPosition(index);
    ChromeParams cp;
    cp.bounds = {box.x + p.x - scrollX, box.y + p.y - v, 1, h};
    cp.state = kChromeFocused;
    cp.fill = colour;
    CurrentChromePainter().Paint(renderer, kChromeCaret, cp);
  }
  renderer.PopClip();
}

}  // namespace crl::ui
