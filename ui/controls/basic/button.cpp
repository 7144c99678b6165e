#include "ui/controls/basic/button.h"

#include <algorithm>

#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {

const char kMoreGlyph[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"white\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<circle cx=\"12\" cy=\"12\" r=\"1\"/><circle cx=\"19\" cy=\"12\" r=\"1\"/>"
    "<circle cx=\"5\" cy=\"12\" r=\"1\"/></svg>";

namespace {

constexpr int32_t kButtonEnter = 13, kButtonSpace = 32, kButtonDown = 40;

float ClampTo(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

struct Emphasis {
  Color rest, hover, pressed;
};

Emphasis EmphasisColors(bool destructive) {
  const Style& s = CurrentStyle();
  if (!destructive) return {s.accent, s.accentHover, s.accentPressed};
  return {s.error, MixColor(s.error, s.text, 0.18f), MixColor(s.error, s.background, 0.25f)};
}

float IconGap() {
  const Style& s = CurrentStyle();
  return s.spaceS + s.spaceXS;
}

}  // namespace

Button::Button(std::u16string caption) : text(std::move(caption)) {
  paddingTokens[0] = style_token::spaceL;
  paddingTokens[2] = style_token::spaceS;
  paddingTokens[3] = style_token::spaceXS;
  cornerRadiusToken = style_token::radiusMedium;
  Invalidate(kDirtyMeasure);
}

void Button::SetText(std::u16string caption) {
  if (caption == text) return;
  text = std::move(caption);
  Invalidate(kDirtyMeasure);
}

void Button::SetAccent(bool on) {
  if (on == primary) return;
  primary = on;
  Invalidate(kDirtyPaint);
}

void Button::SetIconSvg(const char* svg) {
  if (svg == iconSvg) return;
  iconSvg = svg;
  Invalidate(kDirtyPaint);
}

void Button::SetChecked(bool on) {
  if (on) toggle = true;
  if (on == checked) return;
  checked = on;
  Invalidate(kDirtyPaint);
}

bool Button::Usable() const { return enabled && (!Parent() || Parent()->IsEnabledInTree()); }

void Button::Activate() {
  if (toggle) checked = !checked;
  if (onClick) {
    auto callback = onClick;
    callback();
  }
}

bool Button::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !Usable()) return false;
  BeginPress();
  return true;
}

bool Button::OnPointerUp(PointerEvent& e) {
  if (e.button != 1) return false;
  const PressEnd end = EndPress();
  if (end.wasDown && RectContains(bounds, e.position) && Usable()) {
    // The click may destroy the button: keep it alive until the call returns.
    const auto self = weak_from_this().lock();
    Activate();
  }
  return true;
}

bool Button::OnKeyDown(KeyEvent& e) {
  const bool activating = e.key == kButtonEnter || e.key == kButtonSpace ||
                          (e.key == kButtonDown && activatesOnDown);
  if (!activating || !Usable()) return false;
  const auto self = weak_from_this().lock();
  Activate();
  return true;
}

void Button::OnHoverChanged(bool isHovered) {
  hover.SetDuration(CurrentStyle().motionFast);
  hover.SetTarget(isHovered ? 1.0f : 0.0f);
  if (hover.running) StartAnimating();
}

bool Button::Advance(double seconds) {
  const bool moving = hover.Advance(seconds);
  Invalidate(kDirtyPaint);
  return moving;
}

Size Button::OnMeasure(const SizeConstraints& c) {
  const Style& s = CurrentStyle();
  const auto pad = Padding();
  const float size = ControlFontSize(*this);
  float width = MeasureTextCached(text, size, true, 1000000, kTextInterface, true, false).width +
                pad[0] + pad[2] + s.spaceM;
  if (iconSvg) width += s.iconSize + (text.empty() ? 0 : IconGap());
  const float height = preferredSize.height > 0 ? preferredSize.height : s.toolButtonSize;
  if (preferredSize.width > 0) width = preferredSize.width;
  return {ClampTo(width, c.minWidth, c.maxWidth), ClampTo(height, c.minHeight, c.maxHeight)};
}

void Button::PaintBackground(Renderer& renderer) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const bool usable = Usable();
  const bool accentButtons = painter.AccentButtons();
  const bool on = toggle && checked;
  const Emphasis emphasis = EmphasisColors(destructive);
  Color fill;
  if (!usable) {
    fill = s.inputFillDisabled;
  } else if (pressedInside || on) {
    if (accentButtons) fill = primary ? emphasis.pressed : s.selectionFill;
    else fill = painter.InvertsPressed() ? emphasis.rest : s.background;
  } else {
    Color rest, hot;
    if (accentButtons) {
      rest = primary ? emphasis.rest : s.surface;
      hot = primary ? emphasis.hover : s.hoverFill;
    } else {
      rest = s.background;
      hot = s.hoverFill;
    }
    if (hover.running) fill = MixColor(rest, hot, hover.current);
    else fill = hovered ? hot : rest;
  }
  ChromeParams face;
  face.bounds = bounds;
  if (hovered || !usable) face.state |= kChromeHovered;
  if (!usable) face.state |= kChromeDisabled;
  if (pressedInside) face.state |= kChromePressed;
  if (on) face.state |= kChromeSelected;
  if (primary) face.state |= kChromeDefault;
  // The element record's own border colour defaults to opaque black with no width: only a width
  // makes it the button's own.
  const bool ownBorder =
      borderColorToken != -1 || (borderColor.a > 0.001f && borderWidth > 0);
  Color border;
  if (!usable) border = s.borderDisabled;
  else if (ownBorder) border = ResolveColorToken(borderColorToken, borderColor);
  else if (!primary || !accentButtons) border = s.border;
  else border = Color{0, 0, 0, 0};
  float width = 0;
  if (IsVisibleColor(border)) {
    const float own = BorderWidth();
    width = ownBorder && own > 0 ? own : s.borderWidth;
  }
  face.fill = fill;
  face.borderColor = border;
  face.borderWidth = width;
  face.cornerRadius = ResolveSizeToken(cornerRadiusToken, cornerRadius);
  face.elevation = usable && !pressedInside && !on ? 1 : 0;
  painter.Paint(renderer, pressedInside || on ? kChromeButtonDown : kChromeButton, face);
  if (usable && (ShowsFocusCue() || forceFocusRing)) {
    ChromeParams ring;
    ring.bounds = {bounds.x + 1, bounds.y + 1, bounds.width - 2, bounds.height - 2};
    ring.state = kChromeFocused;
    ring.borderColor = primary && accentButtons
                           ? PickContrastingColor(emphasis.pressed, s.textOnAccent, s.text)
                           : s.focusRing;
    ring.borderWidth = s.focusRingWidth;
    ring.cornerRadius = face.cornerRadius;
    painter.Paint(renderer, kChromeFocusBorder, ring);
  }
}

Color Button::ContentColor() const {
  const Style& s = CurrentStyle();
  const ChromePainter& painter = CurrentChromePainter();
  const bool down = pressedInside || (toggle && checked);
  if (!Usable()) return s.textDisabled;
  if (!painter.AccentButtons()) return painter.InvertsPressed() && down ? s.textOnAccent : s.text;
  if (primary) return down ? s.text : s.textOnAccent;
  return down ? s.textOnSelection : s.text;
}

void Button::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  const ChromePainter& painter = CurrentChromePainter();
  const Size shift = pressedInside ? painter.PressedContentOffset() : Size{0, 0};
  const Color color = ContentColor();
  const float icon = s.iconSize;
  if (iconSvg && text.empty()) {
    renderer.DrawIcon(iconSvg,
                      {bounds.x + (bounds.width - icon) / 2 + shift.width,
                       bounds.y + (bounds.height - icon) / 2 + shift.height, icon, icon},
                      color);
    return;
  }
  const float size = ControlFontSize(*this);
  Rect content = ContentRect();
  const float needed =
      MeasureTextCached(text, size, true, 1000000, kTextInterface, true, false).width +
      (iconSvg ? icon + IconGap() : 0);
  if (content.width < needed) {
    const float side = std::max((bounds.width - needed) / 2, s.spaceS);
    if ((bounds.width - content.width) / 2 > side) {
      content.x = bounds.x + side;
      content.width = std::max(bounds.width - 2 * side, 0.0f);
    }
  }
  content.x += shift.width;
  content.y += shift.height;
  if (iconSvg) {
    renderer.DrawIcon(iconSvg, {content.x, content.y + (content.height - icon) / 2, icon, icon},
                      color);
    const float used = icon + IconGap();
    content.x += used;
    content.width = std::max(content.width - used, 0.0f);
  }
  renderer.DrawText(text, content, color, size, true, kAlignCentre, kAlignMiddle, true,
                    kTextInterface, false, false);
  if (!Usable() && content.width > 0 && content.height > 0) {
    ChromeParams overlay;
    overlay.bounds = content;
    overlay.state = kChromeDisabled;
    overlay.fill = s.inputFillDisabled;
    CurrentChromePainter().Paint(renderer, kChromeDisabledOverlay, overlay);
  }
}

IconButton::IconButton(std::u16string caption, float size)
    : Button(std::move(caption)), iconSize(size) {
  cornerRadiusToken = style_token::radiusSmall;
}

Size IconButton::OnMeasure(const SizeConstraints& c) {
  const float side = iconSize * UiScale();
  const float width = preferredSize.width > 0 ? preferredSize.width : side;
  const float height = preferredSize.height > 0 ? preferredSize.height : side;
  return {ClampTo(width, c.minWidth, c.maxWidth), ClampTo(height, c.minHeight, c.maxHeight)};
}

}  // namespace crl::ui
