// Painting of the strip: tab backgrounds, stop buttons, unsaved dots, titles, close crosses, the
// overflow button, the reorder bar and the focus ring.

#include <algorithm>

#include "platform/colors/color.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/focus_ring.h"
#include "ui/views/strip/document_strip.h"

namespace crl::ui {
namespace {

#define RHV_STRIP_ICON(body)                                                                     \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "             \
  "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" \
  body "</svg>"
constexpr const char kStopIcon[] = RHV_STRIP_ICON("<rect x=\"3\" y=\"3\" width=\"18\" height=\"18\" rx=\"2\"/>");
constexpr const char kCrossIcon[] = RHV_STRIP_ICON("<path d=\"M6 6 18 18M18 6 6 18\"/>");
constexpr const char kOverflowChevron[] = RHV_STRIP_ICON("<path d=\"m6 9 6 6 6-6\"/>");
#undef RHV_STRIP_ICON


Rect Centred(const Rect& box, float side) {
  return {box.x + (box.width - side) / 2, box.y + (box.height - side) / 2, side, side};
}

void PaintPressedButton(Renderer& r, const Rect& box) {
  const Style& st = CurrentStyle();
  ChromeSurface face;
  face.bounds = box;
  face.state = kChromePressed;
  face.fill = st.selectionFill;
  face.cornerRadius = st.radiusSmall;
  CurrentChromePainter().PaintSurface(r, kChromeButton, face);
}

}  // namespace

void DocumentStrip::OnPaint(Renderer& r) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const Rect c = ContentRect();
  r.FillRect(c, st.background);
  const bool active = IsEnabledInTree();
  const float button = ButtonSize();
  for (const Slot& slot : layout_) {
    if (slot.hidden || !(slot.tab.width > 0.5f)) continue;
    const Entry& e = entries_[slot.entry];
    const auto index = static_cast<int32_t>(slot.entry);
    const bool isActive = e.id == activeId_;
    const bool pressedHere = pressedHot_ && pressedId_ == e.id;
    if (pressedHere && pressedPart_ == kMiddlePress) {
      r.FillRect(slot.tab, st.selectionFill);
    } else if (isActive) {
      r.FillRect(slot.tab, st.chromeSurface);
    } else if (index == hoverIndex_) {
      r.FillRect(slot.tab, st.hoverFill);
    }
    float textX = slot.tab.x + kSpacing * s;
    if (e.playing) {
      if (pressedHere && pressedPart_ == kStopButton) PaintPressedButton(r, slot.stop);
      r.DrawIcon(kStopIcon, Centred(slot.stop, 13 * s), st.playingTitleBright);
      textX = slot.stop.x + slot.stop.width + st.spaceXS;
    }
    if (e.unsaved) {
      r.FillCircle({textX + st.spaceS / 2, slot.tab.y + slot.tab.height / 2}, st.spaceS / 2, st.accent);
      textX += 2 * st.spaceS;
    }
    const float textEnd = slot.tab.x + slot.tab.width - (e.closable ? button : 0.0f);
    const Color ink = !active ? st.textDisabled
                              : e.playing ? st.playingTitleBright
                                          : isActive ? st.text : st.textMuted;
    r.DrawText(e.title, {textX, slot.tab.y, std::max(textEnd - textX, 0.0f), slot.tab.height}, ink,
               st.fontSize, isActive || e.playing, kAlignLeading, kAlignMiddle, true, kTextInterface,
               false, false);
    const bool crossPressed = pressedHere && pressedPart_ == kCloseCross;
    if (e.closable && (isActive || index == hoverIndex_ || crossPressed)) {
      if (crossPressed) PaintPressedButton(r, slot.close);
      r.DrawIcon(kCrossIcon, Centred(slot.close, 12 * s), isActive ? st.text : st.textSecondary);
    }
  }
  if (overflowShown_) {
    const bool down = pressedPart_ == kOverflow && pressedHot_;
    if (down) PaintPressedButton(r, overflowRect_);
    r.DrawIcon(kOverflowChevron,
               {overflowRect_.x + 6 * s, overflowRect_.y + 8 * s,
                std::max(overflowRect_.width - 12 * s, 0.0f), std::max(overflowRect_.height - 16 * s, 0.0f)},
               down ? st.text : st.textSecondary);
  }
  if (reordering_ && dropIndex_ >= 0) {
    float x = c.x + c.width - (overflowShown_ ? overflowRect_.width : 0.0f);
    float lastEnd = -1;
    bool found = false;
    for (const Slot& slot : layout_) {
      if (slot.hidden) continue;
      if (static_cast<int32_t>(slot.entry) == dropIndex_) {
        x = slot.tab.x;
        found = true;
        break;
      }
      lastEnd = slot.tab.x + slot.tab.width;
    }
    if (!found && static_cast<size_t>(dropIndex_) < entries_.size() && lastEnd >= 0) x = lastEnd;
    if (!found && static_cast<size_t>(dropIndex_) >= entries_.size() && lastEnd >= 0 && !overflowShown_) {
      x = lastEnd;
    }
    r.FillRect({x - 1, c.y, 2, c.height}, st.accent);
  }
  if (active && ShowsFocusCue()) PaintFocusRing(r, c);
}

}  // namespace crl::ui
