#include <algorithm>
#include <cmath>
#include <memory>

#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/text_editing/text_box.h"
#include "ui/text_editing/text_words.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr char16_t kEllipsis[] = u"...";

// The clear button's glyph: a cross on a 24 x 24 view box.
constexpr char kClearGlyph[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"M18 6 6 18\"/><path d=\"m6 6 12 12\"/></svg>";

float BodySize() {
  return CurrentStyle().fontSize;
}

float LiteralWidth(std::u16string_view text, float size) {
  return MeasureTextCached(text, size, false, kUnbounded, kTextInterface, false, false).width;
}

float BoxLineHeight() {
  return std::max(MeasureLineHeight(BodySize(), false, kTextInterface, false), 1.0f);
}

bool Inside(const Rect& r, Point p) {
  return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height;
}

}  // namespace

MiddleEllipsisFit FitMiddleEllipsis(std::u16string_view text, float width, float size) {
  MiddleEllipsisFit fit;
  if (text.empty() || !(width > 0)) return fit;
  const float full = LiteralWidth(text, size);
  if (full <= width) {
    fit.shown.assign(text);
    fit.headCount = text.size();
    fit.headWidth = full;
    return fit;
  }
  const float dots = LiteralWidth(kEllipsis, size);
  fit.shown = kEllipsis;
  fit.ellipsisWidth = dots;
  if (width <= dots) return fit;
  size_t low = 0, high = text.size() - 1;
  while (low <= high) {
    const size_t m = low + (high - low) / 2;
    const size_t head = (m + 1) / 2, tail = m / 2;
    std::u16string candidate(text.substr(0, head));
    candidate += kEllipsis;
    candidate.append(text.substr(text.size() - tail));
    if (LiteralWidth(candidate, size) <= width) {
      fit.shown = std::move(candidate);
      fit.headCount = head;
      fit.tailCount = tail;
      fit.headWidth = LiteralWidth(text.substr(0, head), size);
      low = m + 1;
    } else {
      if (m == 0) break;
      high = m - 1;
    }
  }
  return fit;
}

const CaretStops& TextBox::Stops() const {
  const std::u16string display = DisplayText();
  if (!stops_.Matches(display, BodySize(), false, kTextInterface)) {
    stops_.Build(display, BodySize(), false, kTextInterface);
  }
  return stops_;
}

Rect TextBox::ClearButtonRect() const {
  if (!Gate() || readOnly || !clearButton || text.empty()) return {};
  const Style& s = CurrentStyle();
  const Rect c = ContentRect();
  const float w = std::min(std::max(s.rowHeight, s.iconSizeMedium), c.width);
  return {c.x + c.width - w, c.y, w, c.height};
}

Rect TextBox::TextRect() const {
  Rect r = ContentRect();
  if (!icon.empty()) {
    const float shift = CurrentStyle().iconSize + CurrentStyle().spaceM;
    r.x += shift;
    r.width = std::max(r.width - shift, 0.0f);
  }
  const Rect clear = ClearButtonRect();
  if (clear.width > 0) r.width = std::max(r.width - clear.width, 0.0f);
  return r;
}

float TextBox::PlaceholderWidth() const {
  if (placeholder.empty()) return 0;
  const auto pad = Padding();
  float w = MeasureTextCached(placeholder, BodySize(), false, kUnbounded, kTextInterface, true,
                              false)
                .width +
            pad[0] + pad[2] + 2 * BorderWidth();
  if (!icon.empty()) w += CurrentStyle().iconSize + CurrentStyle().spaceM;
  return w;
}

float TextBox::AlignmentOffset(float textWidth, float rectWidth) const {
  if (textWidth > rectWidth - 4) return 0;
  if (alignment == 1) return (rectWidth - textWidth) * 0.5f;
  if (alignment == 2) return rectWidth - textWidth;
  return 0;
}

size_t TextBox::IndexAtX(float x) const {
  const CaretStops& stops = Stops();
  if (stops.Length() == 0) return 0;
  const Rect r = TextRect();
  return stops.Nearest(x - r.x - AlignmentOffset(stops.Width(), r.width) + scrollOffset);
}

Rect TextBox::CharacterRect(size_t index) const {
  const CaretStops& stops = Stops();
  const Rect r = TextRect();
  float h = std::min(BoxLineHeight(), r.height);
  const float top = r.y + std::max((r.height - h) * 0.5f, 0.0f);
  h = std::max(h, 1.0f);
  const float x = r.x + AlignmentOffset(stops.Width(), r.width) +
                  stops.Prefix(std::min(index, stops.Length())) - scrollOffset;
  return {x, top, 1, h};
}

Rect TextBox::CaretRect() const {
  return CharacterRect(SelectionRange().second);
}

std::vector<Rect> TextBox::RangeRects(size_t start, size_t length) const {
  if (length == 0) return {};
  Rect first = CharacterRect(start);
  const Rect last = CharacterRect(start + length);
  first.width = std::max(last.x - first.x, 0.0f);
  return {first};
}

size_t TextBox::IndexUnderPointer(Point p, uint64_t revisionBefore) const {
  const Rect r = TextRect();
  const bool middle = overflowing && overflow == TextOverflow::kMiddleEllipsis &&
                      ellipsis_.tailCount != 0 && ellipsis_.headCount < text.size() &&
                      ellipsis_.rect == r && ellipsis_.size == BodySize() &&
                      revision == revisionBefore;
  if (!middle) return IndexAtX(p.x);
  const float x = p.x - r.x;
  if (x <= ellipsis_.headWidth + ellipsis_.ellipsisWidth * 0.5f) {
    return std::min(IndexAtX(p.x), ellipsis_.headCount);
  }
  CaretStops tail;
  const std::u16string_view rest = std::u16string_view(text).substr(text.size() - ellipsis_.tailCount);
  tail.Build(rest, BodySize(), false, kTextInterface);
  return text.size() - ellipsis_.tailCount +
         tail.Nearest(x - ellipsis_.headWidth - ellipsis_.ellipsisWidth);
}

// --- Pointer -------------------------------------------------------------------------------------

bool TextBox::OnPointerDown(PointerEvent& e) {
  if (e.button != 1) return false;
  auto self = shared_from_this();
  const uint64_t revisionBefore = revision;
  if (!Focus() || !Gate() || !IsVisibleInTree()) return false;
  if (Inside(ClearButtonRect(), e.position)) {
    clearCaptured_ = clearPressedLook_ = clearHovered_ = true;
    pressed = true;
  } else {
    caret = std::min(IndexUnderPointer(e.position, revisionBefore), text.size());
    if (!(e.modifiers & kModShift)) anchor = caret;
    history.BreakGroup();
    dragSelecting_ = true;
  }
  Invalidate(kDirtyPaint);
  return true;
}

bool TextBox::OnPointerMove(PointerEvent& e) {
  if (clearCaptured_) {
    const bool inside = Inside(ClearButtonRect(), e.position);
    if (inside != clearPressedLook_ || inside != clearHovered_) {
      clearPressedLook_ = clearHovered_ = inside;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (!dragSelecting_) {
    const bool inside = Inside(ClearButtonRect(), e.position);
    if (inside != clearHovered_) {
      clearHovered_ = inside;
      Invalidate(kDirtyPaint);
    }
    return false;
  }
  caret = std::min(IndexAtX(e.position.x), text.size());
  Invalidate(kDirtyPaint);
  return true;
}

bool TextBox::OnPointerUp(PointerEvent& e) {
  if (e.button != 1) return false;
  if (dragSelecting_) {
    dragSelecting_ = false;
    return true;
  }
  if (!clearCaptured_) return false;
  const bool lookWasOn = clearPressedLook_;
  clearCaptured_ = clearPressedLook_ = false;
  pressed = false;
  clearHovered_ = Inside(ClearButtonRect(), e.position);
  if (lookWasOn && clearHovered_) {
    if (!text.empty()) Record(false);
    text.clear();
    caret = anchor = 0;
    scrollOffset = 0;
    NotifyChanged();
  }
  Invalidate(kDirtyPaint);
  return true;
}

bool TextBox::OnPointerCaptureLost() {
  const bool any = clearCaptured_ || clearPressedLook_ || dragSelecting_ || pressed;
  clearCaptured_ = clearPressedLook_ = dragSelecting_ = false;
  pressed = false;
  if (any) Invalidate(kDirtyPaint);
  return any;
}

bool TextBox::OnPointerLeave(PointerEvent&) {
  if (clearHovered_ || clearPressedLook_) {
    clearHovered_ = clearPressedLook_ = false;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool TextBox::OnDoubleClick(PointerEvent& e) {
  if (e.button != 1 || !Gate()) return false;
  if (e.clickCount < 3 && !text.empty()) {
    const auto [start, end] = WordRangeAt(text, IndexAtX(e.position.x));
    anchor = start;
    caret = end;
  } else {
    anchor = 0;
    caret = text.size();
  }
  history.BreakGroup();
  Invalidate(kDirtyPaint);
  return true;
}

int32_t TextBox::GetCursor(Point point, KeyMod) {
  if (!Gate()) return 1;
  if (Inside(ClearButtonRect(), point)) return 2;
  return 3;
}

std::u16string_view TextBox::GetTooltipText(Point) const {
  if (!tooltipText.empty()) return tooltipText;
  if (overflowing && !text.empty()) return text;
  return {};
}

// --- Measure -------------------------------------------------------------------------------------

Size TextBox::GetMinimumSize() const {
  const Style& s = CurrentStyle();
  const auto pad = Padding();
  const float h = std::max({minimumSize.height,
                            BoxLineHeight() + pad[1] + pad[3] + 2 * BorderWidth() +
                                std::max(2 * UiScale(), 2.0f),
                            s.controlHeightLarge});
  return {minimumSize.width, h};
}

Size TextBox::OnMeasure(const SizeConstraints& c) {
  const Style& s = CurrentStyle();
  const auto pad = Padding();
  const float content = BoxLineHeight() + pad[1] + pad[3] + 2 * BorderWidth();
  const float preferredHeight =
      preferredSize.height > 0
          ? preferredSize.height
          : std::max(content + std::max(2 * std::round(UiScale()), 2.0f), s.controlHeightLarge);
  float height = std::max(content, preferredHeight);
  float width = preferredSize.width > 0 ? preferredSize.width : 200.0f;
  if (preferredSize.width <= 0 && !placeholder.empty()) {
    width = std::max(200.0f, PlaceholderWidth());
  }
  width = std::clamp(width, c.minWidth, std::max(c.minWidth, c.maxWidth));
  height = std::clamp(height, c.minHeight, std::max(c.minHeight, c.maxHeight));
  return {width, height};
}

// --- Paint ---------------------------------------------------------------------------------------

void TextBox::PaintBackground(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const bool gate = Gate();
  const bool focus = HasFocus();
  ChromeParams p;
  p.bounds = bounds;
  if (hovered) p.state |= kChromeHovered;
  if (!gate) p.state |= kChromeDisabled;
  if (focus) p.state |= kChromeFocused;
  p.fill = !gate ? s.inputFillDisabled : readOnly ? s.surface : s.inputFill;
  p.borderColor = !gate                  ? s.borderDisabled
                  : readOnly             ? s.borderStrong
                  : focus                ? s.focusRing
                  : hovered              ? s.borderStrong
                                         : s.border;
  p.borderWidth = (gate && !readOnly && focus) ? s.focusRingWidth : BorderWidth();
  p.cornerRadius = ResolveSizeToken(cornerRadiusToken, cornerRadius);
  p.elevation = (gate && !readOnly) ? 1 : 0;
  CurrentChromePainter().Paint(renderer, kChromeField, p);
  if (emphasis == 1) {
    renderer.DrawRoundedRect(bounds, p.cornerRadius, s.accent, s.focusRingWidth);
  }
}

void TextBox::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const bool gate = Gate();
  const bool focus = HasFocus();
  const Color textColour = !gate ? s.textDisabled : readOnly ? s.textAlternate : s.text;
  const Color placeholderColour = gate ? s.borderStrong : s.textDisabled;
  const float size = BodySize();
  const Rect content = ContentRect();
  if (!icon.empty()) {
    const float side = s.iconSize;
    renderer.DrawIcon(icon,
                      {content.x, content.y + (content.height - side) * 0.5f, side, side},
                      focus && gate ? s.textSecondary : placeholderColour);
  }
  const Rect r = TextRect();
  const float h = std::clamp(BoxLineHeight(), 1.0f, std::max(r.height, 1.0f));
  const float y = r.y + std::max((r.height - h) * 0.5f, 0.0f);
  const bool caretShown = gate && focus && showCaret && !readOnly;
  renderer.PushClip(r);
  std::u16string display = DisplayText();
  if (!display.empty()) {
    const CaretStops& stops = Stops();
    const bool composing = !composition.empty();
    const size_t caretIndex =
        composing ? std::min(text.size(), replaceStart) + compositionSelectionStart +
                        compositionSelectionLength
                  : caret;
    const float caretX = stops.Prefix(caretIndex);
    float full = stops.Width();
    overflowing = full > r.width - 4;
    float a = 0;
    bool leadingDots = false;
    float dotsWidth = 0;
    if (!overflowing) {
      scrollOffset = 0;
      a = std::max(AlignmentOffset(full, r.width), 0.0f);
    } else if (focus) {
      if (caretX - scrollOffset > r.width - 4) scrollOffset = caretX - r.width + 4;
      if (caretX < scrollOffset) scrollOffset = std::max(caretX - 4, 0.0f);
    } else if (overflow == TextOverflow::kLeadingEllipsis) {
      dotsWidth = LiteralWidth(kEllipsis, size) + s.spaceXS;
      scrollOffset = std::max(full - std::max(r.width - dotsWidth, 0.0f) + 4, 0.0f);
      leadingDots = true;
    } else if (overflow == TextOverflow::kMiddleEllipsis) {
      MiddleEllipsisFit fit = FitMiddleEllipsis(text, std::max(r.width - 4, 0.0f), size);
      display = std::move(fit.shown);
      ellipsis_ = {fit.headCount, fit.tailCount, fit.headWidth, fit.ellipsisWidth, r, size};
      full = LiteralWidth(display, size);
      scrollOffset = 0;
    } else {
      scrollOffset = 0;
    }
    auto prefix = [&](size_t i) {
      return display.size() == stops.Length() ? stops.Prefix(i) : 0.0f;
    };
    Rect selection;
    const auto [selStart, selEnd] = Selection();
    if (!composing && selStart != selEnd) {
      const float x0 = r.x + a + prefix(selStart) - scrollOffset;
      selection = {x0, y, std::max(prefix(selEnd) - prefix(selStart), 1.0f), h};
      ChromeParams p;
      p.bounds = selection;
      p.state = kChromeSelected;
      p.fill = s.accentMuted;
      p.fill.a *= 0.55f;
      CurrentChromePainter().Paint(renderer, kChromeSelection, p);
    }
    if (composing) {
      const size_t start = std::min(text.size(), replaceStart);
      const float x0 = r.x + a + prefix(start) - scrollOffset;
      renderer.FillRect(
          {x0, y + h - 2, std::max(prefix(start + composition.size()) - prefix(start), 1.0f), 1.5f},
          s.accent);
      if (compositionSelectionLength != 0) {
        const size_t c0 = start + compositionSelectionStart;
        ChromeParams p;
        p.bounds = {r.x + a + prefix(c0) - scrollOffset, y,
                    std::max(prefix(c0 + compositionSelectionLength) - prefix(c0), 1.0f), h};
        p.state = kChromeSelected;
        p.fill = s.accentMuted;
        p.fill.a *= 0.55f;
        CurrentChromePainter().Paint(renderer, kChromeSelection, p);
      }
    }
    const Rect textRect{r.x + a - scrollOffset, r.y, std::max(full + 4, r.width - a + scrollOffset),
                        r.height};
    renderer.DrawText(display, textRect, textColour, size, false, kAlignLeading, kAlignMiddle, false,
                      kTextInterface, false, true);
    if (selection.width > 0 && gate) {
      renderer.PushClip(selection);
      renderer.DrawText(display, textRect, s.textOnSelection, size, false, kAlignLeading,
                        kAlignMiddle, false, kTextInterface, false, true);
      renderer.PopClip();
    }
    if (leadingDots) {
      const Color back = !gate ? s.inputFillDisabled : readOnly ? s.surface : s.inputFill;
      renderer.FillRect({r.x, r.y, dotsWidth, r.height}, back);
      renderer.DrawText(kEllipsis, {r.x, r.y, dotsWidth, r.height}, textColour, size, false,
                        kAlignLeading, kAlignMiddle, false, kTextInterface, false, true);
    }
    if (caretShown) {
      ChromeParams p;
      p.bounds = {r.x + a + caretX - scrollOffset, y, 1, h};
      p.state = kChromeFocused;
      p.fill = s.accent;
      CurrentChromePainter().Paint(renderer, kChromeCaret, p);
    }
  } else {
    scrollOffset = 0;
    overflowing = false;
    if (!placeholder.empty()) {
      renderer.DrawText(placeholder, r, placeholderColour, size, false, alignment, kAlignMiddle,
                        true, kTextInterface, false, false);
    }
    if (caretShown) {
      const float offset = alignment == 1 ? r.width * 0.5f : alignment == 2 ? r.width : 0.0f;
      ChromeParams p;
      p.bounds = {r.x + offset + 1, y, 1, h};
      p.state = kChromeFocused;
      p.fill = s.accent;
      CurrentChromePainter().Paint(renderer, kChromeCaret, p);
    }
  }
  renderer.PopClip();
  const Rect clear = ClearButtonRect();
  if (clear.width > 0 && clear.height > 0) {
    const float g = std::min(std::max(std::min(clear.width, clear.height) - 2 * s.spaceXS, 1.0f),
                             s.iconSize);
    const Rect glyph{clear.x + (clear.width - g) * 0.5f, clear.y + (clear.height - g) * 0.5f, g, g};
    const Rect square{glyph.x - s.spaceXS, glyph.y - s.spaceXS, g + 2 * s.spaceXS,
                      g + 2 * s.spaceXS};
    if (clearPressedLook_) {
      renderer.FillRoundedRect(square, s.radiusSmall, s.selectionFill);
    } else if (clearHovered_) {
      renderer.FillRoundedRect(square, s.radiusSmall, s.hoverFill);
    }
    renderer.DrawIcon(kClearGlyph, glyph, clearHovered_ ? s.text : placeholderColour);
  }
}

}  // namespace crl::ui
