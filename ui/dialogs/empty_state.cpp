#include "ui/dialogs/empty_state.h"

#include <algorithm>
#include <cmath>

#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

float WrappedHeight(std::u16string_view text, float size, float width) {
  if (text.empty() || width <= 0) return 0;
  return MeasureTextCached(text, size, false, width, kTextInterface, true, false).height;
}

float LineOf(float size) { return MeasureLineHeight(size, false, kTextInterface, false); }

float CardInset() {
  const Style& s = CurrentStyle();
  return s.spaceXL + s.spaceM;
}

float ButtonHeight(const Button& button) {
  return std::max(button.preferredSize.height, 34 * UiScale());
}

}  // namespace

EmptyState::EmptyState(std::u16string messageText, std::u16string hintText)
    : message(std::move(messageText)), hint(std::move(hintText)) {
  SetAutomationId(u"EmptyState");
  clipChildren = true;
  actionButton = std::make_shared<Button>();
  actionButton->SetAutomationId(u"EmptyStateAction");
  actionButton->SetAccent(true);
  actionButton->focusable = true;
  actionButton->visible = false;
  AddChild(actionButton);
  UpdateName();
}

void EmptyState::UpdateName() { SetAccessibleName(!title.empty() ? title : message); }

void EmptyState::SetHeading(std::u16string text) {
  if (text == title) return;
  title = std::move(text);
  UpdateName();
  Invalidate(kDirtyArrange | kDirtyPaint);
}

void EmptyState::SetText(std::u16string messageText, std::u16string hintText) {
  if (messageText == message && hintText == hint) return;
  message = std::move(messageText);
  hint = std::move(hintText);
  UpdateName();
  Invalidate(kDirtyArrange | kDirtyPaint);
}

void EmptyState::SetCardLook(bool on) {
  if (on == cardLook) return;
  cardLook = on;
  Invalidate(kDirtyAll);
}

void EmptyState::SetAction(std::u16string label, std::function<void()> action) {
  actionButton->SetText(label);
  actionButton->SetAccessibleName(label);
  const bool shown = !label.empty() && action;
  actionButton->onClick = std::move(action);
  actionButton->SetVisible(shown);
  Invalidate(kDirtyAll);
}

float EmptyState::FloorToLines(float height, float lineHeight) {
  if (lineHeight <= 0) return height;
  return std::max(std::floor(height / lineHeight + 0.02f), 0.0f) * lineHeight;
}

float EmptyState::ContentHeight(float width) const {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  const float a = CardInset();
  const float textWidth = std::max(width - 2 * a, 0.0f);
  const float m = WrappedHeight(message, s.fontSize, textWidth);
  const float h = WrappedHeight(hint, s.smallFontSize, textWidth);
  const float g = m > 0 && h > 0 ? 8 * scale : 0;
  const float b = ButtonShown() ? ButtonHeight(*actionButton) : 0;
  const float gap = ButtonShown() ? 12 * scale : 20 * scale;
  const float t = title.empty() ? 0 : 41 * scale;
  return std::max(a + t + 23 * scale + m + g + h + gap + b, 190 * scale);
}

int32_t EmptyState::GetCursor(Point point, KeyMod) {
  return ButtonShown() && RectContains(actionButton->bounds, point) ? 2 : 0;
}

Size EmptyState::OnMeasure(const SizeConstraints& c) {
  const float scale = UiScale();
  if (cardLook) {
    const float maxWidth = std::max(c.maxWidth, c.minWidth);
    const float width = std::max(std::min(420 * scale, maxWidth), c.minWidth);
    const float height = std::max(std::min(ContentHeight(width), c.maxHeight), c.minHeight);
    return {width, height};
  }
  return {std::max(c.minWidth, std::min(240 * scale, c.maxWidth)),
          std::max(c.minHeight, std::min(80 * scale, c.maxHeight))};
}

bool EmptyState::LayoutCentered(float horizontal, float vertical) {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  messageRect = hintRect = Rect{};
  const Rect area{bounds.x + horizontal, bounds.y + vertical, bounds.width - 2 * horizontal,
                  bounds.height - 2 * vertical};
  cardRect = area;
  if (area.width <= 0 || area.height <= 0) return false;
  float m = WrappedHeight(message, s.fontSize, area.width);
  float h = WrappedHeight(hint, s.smallFontSize, area.width);
  const float gap = m > 0 && h > 0 ? 6 * scale : 0;
  float buttonHeight = 0, block = 0;
  if (ButtonShown()) {
    buttonHeight = std::min(ButtonHeight(*actionButton), area.height);
    block = buttonHeight + 12 * scale;
  }
  const bool fits = m + gap + h + block <= area.height + 0.5f;
  if (!fits) {
    const float room = std::max(area.height - block, 0.0f);
    m = FloorToLines(std::min(m, room), LineOf(s.fontSize));
    h = FloorToLines(std::max(room - m - gap, 0.0f), LineOf(s.smallFontSize));
  }
  const float texts = m + (m > 0 && h > 0 ? gap : 0) + h;
  float y = area.y + (fits ? std::max((area.height - (texts + block)) / 2, 0.0f) : 0);
  if (m > 0) {
    messageRect = {area.x, y, area.width, m};
    y += m;
  }
  if (h > 0) {
    if (m > 0) y += gap;
    hintRect = {area.x, y, area.width, h};
    y += h;
  }
  if (ButtonShown()) {
    const Size desired = actionButton->Measure({0, area.width, buttonHeight, buttonHeight});
    const float width = desired.width > area.width
                            ? area.width
                            : std::max(desired.width, std::min(156 * scale, area.width));
    float top = fits ? y + 12 * scale : area.y + area.height - buttonHeight;
    top = std::clamp(top, area.y, std::max(area.y, area.y + area.height - buttonHeight));
    const Rect place{area.x + (area.width - width) / 2, top, width, buttonHeight};
    actionButton->Measure({place.width, place.width, place.height, place.height});
    actionButton->Arrange(place);
  }
  return fits;
}

void EmptyState::LayoutCardText(const Rect& textRect, float top, float bottom) {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  messageRect = hintRect = Rect{};
  float y = top + (title.empty() ? 0 : 41 * scale);
  float m = WrappedHeight(message, s.fontSize, textRect.width);
  float h = WrappedHeight(hint, s.smallFontSize, textRect.width);
  const float gap = m > 0 && h > 0 ? 8 * scale : 0;
  const float room = std::max(bottom - y, 0.0f);
  if (m + gap + h > room) {
    m = FloorToLines(std::min(m, room), LineOf(s.fontSize));
    h = FloorToLines(std::max(room - m - gap, 0.0f), LineOf(s.smallFontSize));
  }
  if (m > 0) {
    messageRect = {textRect.x, y, textRect.width, m};
    y += m + gap;
  }
  if (h > 0) hintRect = {textRect.x, y, textRect.width, h};
}

void EmptyState::ArrangeCard(const Rect& r) {
  const float scale = UiScale();
  const float a = CardInset();
  const float cw = std::min(std::max(r.width - 2 * a, 0.0f), 420 * scale);
  const float ch = std::min(ContentHeight(cw), std::max(r.height - 2 * a, 0.0f));
  const float lowest = r.y + r.height - a - ch;
  float top = r.y + 0.42f * (r.height - ch);
  if (top > lowest) top = lowest;
  if (top < r.y + a) top = r.y + a;
  cardRect = {r.x + (r.width - cw) / 2, top, cw, ch};
  float textBottom = top + ch - 20 * scale;
  if (ButtonShown()) {
    const float bh = std::min(ButtonHeight(*actionButton), ch);
    const float most = std::max(cw - 2 * a, 0.0f);
    const Size desired = actionButton->Measure({0, most, bh, bh});
    const float width = std::min(std::max(desired.width, std::min(most, 156 * scale)), most);
    const float buttonTop = std::max(top + ch - a - bh, top);
    const Rect place{cardRect.x + (cw - width) / 2, buttonTop, width, bh};
    actionButton->Measure({place.width, place.width, place.height, place.height});
    actionButton->Arrange(place);
    textBottom = buttonTop - 12 * scale;
  }
  LayoutCardText({cardRect.x + a, top + 23 * scale, std::max(cw - 2 * a, 0.0f), 0},
                 top + 23 * scale, textBottom);
}

void EmptyState::OnArrange(const Rect& r) {
  if (cardLook) {
    ArrangeCard(r);
    return;
  }
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  const float horizontal = r.width < 320 * scale ? s.spaceM : s.spaceXL;
  const float vertical = r.height < 480 * scale ? s.spaceM : s.spaceXL;
  if (!LayoutCentered(horizontal, vertical) &&
      (horizontal > s.spaceS + 0.01f || vertical > s.spaceS + 0.01f)) {
    LayoutCentered(s.spaceS, s.spaceS);
  }
}

void EmptyState::OnPaint(Renderer& renderer) {
  if (cardRect.width <= 0 || cardRect.height <= 0) return;
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  if (cardLook) {
    ChromeParams card;
    card.bounds = cardRect;
    card.fill = s.surface;
    card.borderColor = s.border;
    card.borderWidth = s.borderWidth;
    card.cornerRadius = s.radiusLarge;
    card.elevation = 2;
    CurrentChromePainter().Paint(renderer, kChromeSurfacePart, card);
    const float a = CardInset();
    if (!title.empty()) {
      renderer.DrawText(title,
                        {cardRect.x + a, cardRect.y + 23 * scale, cardRect.width - 2 * a, 32 * scale},
                        s.text, s.titleFontSize, true, kAlignCentre, kAlignMiddle, true,
                        kTextInterface, false, false);
    }
    DrawWrappedText(renderer, message, messageRect, s.textSecondary, s.fontSize, false,
                    kAlignCentre, false);
  } else {
    DrawWrappedText(renderer, message, messageRect, s.textMuted, s.fontSize, false, kAlignCentre,
                    false);
  }
  DrawWrappedText(renderer, hint, hintRect, s.textTertiary, s.smallFontSize, false, kAlignCentre,
                  false);
}

}  // namespace crl::ui
