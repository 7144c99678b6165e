#include "ui/controls/basic/label.h"

#include <algorithm>

#include "ui/chrome/chrome_registry.h"
#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/text/text_fitting.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr int32_t kCheckEnter = 13, kCheckSpace = 32;

float Clamped(float v, float lo, float hi) { return std::max(lo, std::min(v, hi)); }

}  // namespace

// --- Label ---------------------------------------------------------------------------------------

Label::Label(std::u16string value) : text(std::move(value)) {}

void Label::SetText(std::u16string value) {
  if (value == text) return;
  text = std::move(value);
  Invalidate(preferredSize.width > 0 && !wrap ? kDirtyPaint : kDirtyMeasure);
}

void Label::SetWrap(bool on) {
  if (on == wrap) return;
  wrap = on;
  Invalidate(kDirtyMeasure);
}

void Label::SetLiteral(bool on) {
  if (on == verbatim) return;
  verbatim = on;
  Invalidate(kDirtyMeasure);
}

Size Label::OnMeasure(const SizeConstraints& c) {
  const float border = BorderWidth();
  const auto pad = Padding();
  const float size = ControlFontSize(*this);
  const bool bold = textWeight != 0;
  const float wrapWidth = wrap && c.maxWidth > 0 && c.maxWidth < 100000
                              ? std::max(c.maxWidth - pad[0] - pad[2] - 2 * border, 1.0f)
                              : 1000000.0f;
  Size measured = MeasureTextCached(text, size, bold, wrapWidth, kTextInterface, !verbatim, false);
  if (!(measured.height > 0)) measured.height = MeasureLineHeight(size, bold, kTextInterface, false);
  const float width =
      preferredSize.width > 0 ? preferredSize.width : measured.width + pad[0] + pad[2] + 2 * border;
  const float height = preferredSize.height > 0 ? preferredSize.height
                                                : measured.height + pad[1] + pad[3] + 2 * border;
  return {Clamped(width, c.minWidth, c.maxWidth), Clamped(height, c.minHeight, c.maxHeight)};
}

void Label::OnPaint(Renderer& renderer) {
  const Rect content = ContentRect();
  const Color color = ControlTextColor(*this, CurrentStyle().text);
  const float size = ControlFontSize(*this);
  const bool bold = textWeight != 0;
  if (wrap) {
    DrawWrappedText(renderer, text, content, color, size, bold, textAlignment, verbatim);
  } else if (numericCells) {
    DrawNumericText(renderer, text, content, color, size, bold, textAlignment, kTextInterface,
                    false);
  } else {
    renderer.DrawText(text, content, color, size, bold, textAlignment, textVerticalAlignment, true,
                      kTextInterface, false, verbatim);
  }
}

// --- IconGlyph -----------------------------------------------------------------------------------

IconGlyph::IconGlyph(const char* icon, float side) : svg(icon), size(side) {}

Size IconGlyph::OnMeasure(const SizeConstraints& c) {
  const float side = size * UiScale();
  return {Clamped(side, c.minWidth, c.maxWidth), Clamped(side, c.minHeight, c.maxHeight)};
}

void IconGlyph::OnPaint(Renderer& renderer) {
  if (!svg) return;
  const float side = std::min(bounds.width, bounds.height);
  if (side <= 0) return;
  renderer.DrawIcon(svg,
                    {bounds.x + (bounds.width - side) / 2, bounds.y + (bounds.height - side) / 2,
                     side, side},
                    ControlTextColor(*this, CurrentStyle().textMuted));
}

// --- CheckBox ------------------------------------------------------------------------------------

CheckBox::CheckBox(std::u16string caption) : text(std::move(caption)) { focusable = true; }

void CheckBox::SetChecked(bool on) {
  if (on == checked) return;
  checked = on;
  Invalidate(kDirtyPaint);
}

void CheckBox::Flip() {
  checked = !checked;
  Invalidate(kDirtyPaint);
  if (onChange) {
    const auto self = weak_from_this().lock();
    auto callback = onChange;
    callback(checked);
  }
}

bool CheckBox::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !Usable()) return false;
  Focus();
  BeginPress();
  return true;
}

bool CheckBox::OnPointerUp(PointerEvent& e) {
  if (e.button != 1 || !pointerDown) return false;
  const PressEnd end = EndPress();
  if (end.wasInside && RectContains(bounds, e.position) && Usable()) Flip();
  return true;
}

bool CheckBox::OnKeyDown(KeyEvent& e) {
  if ((e.key != kCheckSpace && e.key != kCheckEnter) || !Usable()) return false;
  Flip();
  return true;
}

Size CheckBox::OnMeasure(const SizeConstraints& c) {
  const Style& s = CurrentStyle();
  const float width =
      MeasureTextCached(text, s.fontSize, false, kUnbounded, kTextInterface, true, false).width +
      s.rowHeight;
  return {Clamped(width, c.minWidth, c.maxWidth), Clamped(s.rowHeight, c.minHeight, c.maxHeight)};
}

void CheckBox::OnPaint(Renderer& renderer) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  const bool usable = Usable();
  const float side = s.iconSize;
  const Rect box{bounds.x, bounds.y + (bounds.height - side) / 2, side, side};
  Color fill, border;
  if (usable) {
    if (pressedInside) fill = checked ? s.accentPressed : s.selectionFill;
    else if (checked) fill = s.accent;
    else fill = hovered ? s.hoverFill : s.inputFill;
    if (checked || pressedInside) border = checked ? s.accent : s.focusRing;
    else border = hovered ? s.textMuted : s.border;
  } else {
    fill = checked ? s.textFaint : s.inputFillDisabled;
    border = s.borderDisabled;
  }
  uint16_t state = 0;
  if (checked) state |= kChromeSelected;
  if (!usable) state |= kChromeDisabled;
  if (hovered) state |= kChromeHovered;
  if (pressedInside) state |= kChromePressed;
  ChromeParams frame;
  frame.bounds = box;
  frame.state = state;
  frame.fill = fill;
  frame.borderColor = border;
  frame.borderWidth = s.borderWidth;
  frame.cornerRadius = s.radiusSmall;
  painter.Paint(renderer, kChromeField, frame);
  if (checked) {
    ChromeParams mark;
    mark.bounds = box;
    mark.state = state;
    mark.borderColor =
        usable ? PickContrastingColor(fill, s.textOnAccent, s.text) : s.inputFillDisabled;
    painter.Paint(renderer, kChromeCheckMark, mark);
  }
  const float captionX = box.x + side + s.spaceM;
  const Rect caption{captionX, bounds.y, std::max(bounds.x + bounds.width - captionX, 0.0f),
                     bounds.height};
  renderer.DrawText(text, caption, usable ? s.text : s.textDisabled, s.fontSize, false,
                    kAlignLeading, kAlignMiddle, true, kTextInterface, false, false);
  if (usable && ShowsFocusCue()) {
    PaintFocusBorder(renderer,
                     {bounds.x + 0.5f, bounds.y + 0.5f, bounds.width - 1, bounds.height - 1},
                     s.radiusSmall);
  } else if (!usable && caption.width > 0 && caption.height > 0) {
    ChromeParams overlay;
    overlay.bounds = caption;
    overlay.state = kChromeDisabled;
    overlay.fill = s.background;
    painter.Paint(renderer, kChromeDisabledOverlay, overlay);
  }
}

// --- Separator -----------------------------------------------------------------------------------

Separator::Separator(int32_t orientation) : vertical(orientation) {}

Size Separator::OnMeasure(const SizeConstraints& c) {
  const float thickness = CurrentStyle().borderWidth;
  const float available = vertical ? c.maxHeight : c.maxWidth;
  const float length = lengthToken != -1  ? ResolveSizeToken(lengthToken, 0)
                       : available < kUnbounded ? available
                                                : 100.0f;
  const Size wanted = vertical ? Size{thickness, length} : Size{length, thickness};
  return {Clamped(wanted.width, c.minWidth, c.maxWidth),
          Clamped(wanted.height, c.minHeight, c.maxHeight)};
}

void Separator::OnPaint(Renderer& renderer) {
  ChromeParams line;
  line.bounds = bounds;
  line.fill = CurrentStyle().separator;
  line.borderColor = Color{0, 0, 0, 0};
  CurrentChromePainter().Paint(renderer, kChromeBar, line);
}

// --- Panel and SettingsGroup ---------------------------------------------------------------------

Panel::Panel() : StackPanel(1) {
  backgroundToken = style_token::chromeSurface;
  for (int32_t& t : paddingTokens) t = -1;
  paddingTokens[0] = style_token::spaceM;
  paddingTokens[2] = style_token::spaceM;
  cornerRadiusToken = style_token::radiusMedium;
  borderColorToken = style_token::border;
  borderWidthToken = style_token::borderWidth;
  clipChildren = true;
}

SettingsGroup::SettingsGroup(std::u16string titleText, std::u16string descriptionText)
    : StackPanel(1) {
  SetAutomationId(u"SettingsGroup");
  SetSpacingToken(style_token::spaceM);
  paddingTokens[0] = style_token::spaceL;
  paddingTokens[2] = style_token::spaceL;
  backgroundToken = style_token::surface;
  borderColorToken = style_token::border;
  borderWidthToken = style_token::borderWidth;
  cornerRadiusToken = style_token::radiusMedium;
  title = std::make_shared<Label>();
  title->textSizeToken = style_token::smallFontSize;
  title->foregroundToken = style_token::textSecondary;
  AddChild(title);
  description = std::make_shared<Label>();
  description->textSizeToken = style_token::smallFontSize;
  description->foregroundToken = style_token::textTertiary;
  description->wrap = true;
  AddChild(description);
  if (title->text != titleText) title->SetText(std::move(titleText));
  if (description->text != descriptionText) description->SetText(std::move(descriptionText));
  SyncHeader();
}

void SettingsGroup::SetDescription(std::u16string text) {
  if (text == description->text) return;
  description->SetText(std::move(text));
  SyncHeader();
}

void SettingsGroup::SyncHeader() {
  title->SetVisible(!title->text.empty());
  description->SetVisible(!description->text.empty());
  SetAccessibleName(!title->text.empty() ? title->text : description->text);
  Invalidate(kDirtyMeasure);
}

void SettingsGroup::PaintBackground(Renderer& renderer) {
  ChromeParams card;
  card.bounds = bounds;
  card.state = IsEnabledInTree() ? 0 : kChromeDisabled;
  card.fill = ResolveColorToken(backgroundToken, backgroundColor);
  card.borderColor = ResolveColorToken(borderColorToken, borderColor);
  card.borderWidth = BorderWidth();
  card.cornerRadius = ResolveSizeToken(cornerRadiusToken, cornerRadius);
  card.elevation = 2;
  CurrentChromePainter().Paint(renderer, kChromeSurfacePart, card);
}

void SettingsGroup::PaintOverlay(Renderer& renderer) {
  const float width = BorderWidth();
  const Color color = ResolveColorToken(borderColorToken, borderColor);
  if (width <= 0 || !IsVisibleColor(color)) return;
  StrokeSurfaceOutline(renderer, bounds, ResolveSizeToken(cornerRadiusToken, cornerRadius), color,
                       width, 2);
}

}  // namespace crl::ui
