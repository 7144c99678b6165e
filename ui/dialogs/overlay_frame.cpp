#include "ui/dialogs/overlay_frame.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

#include "ui/chrome/chrome_registry.h"
#include "ui/controls/basic/control_style.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

std::unordered_map<const Element*, std::weak_ptr<Element>>& SavedFocus() {
  thread_local std::unordered_map<const Element*, std::weak_ptr<Element>> table;
  return table;
}

float LargestInset(const Insets& i) { return std::max({i.left, i.top, i.right, i.bottom}); }

void PaintClassicCard(Renderer& renderer, const Rect& card, std::u16string_view title) {
  const Style& s = CurrentStyle();
  ChromePainter& painter = CurrentChromePainter();
  ChromeParams frame;
  frame.bounds = card;
  frame.state = kChromeActive;
  frame.fill = s.background;
  frame.borderColor = s.border;
  frame.borderWidth = s.borderWidth;
  const Rect client = painter.Paint(renderer, kChromeWindowFrame, frame);
  const float band = std::min(client.height, s.titleBarHeight);
  if (band <= 0) return;
  const CaptionSpec spec = painter.GetCaptionSpec();
  const Color captionFill = spec.plainCaption ? s.background : s.accent;
  const Color titleFill = spec.plainCaption ? s.surface : s.accent;
  const Color titleText = spec.plainCaption ? s.text : s.textOnAccent;
  const Rect caption{client.x, client.y, client.width, band};
  ChromeParams bar;
  bar.bounds = caption;
  bar.state = kChromeActive;
  bar.fill = captionFill;
  painter.Paint(renderer, kChromeCaptionBar, bar);
  const CaptionLayout layout = LayoutCaptionButtons(caption, band, s.captionButtonWidth, spec);
  auto part = [&](uint8_t code, const Rect& r, const Color& fill) {
    if (r.width <= 0) return;
    ChromeParams p;
    p.bounds = r;
    p.state = kChromeActive;
    p.fill = fill;
    painter.Paint(renderer, code, p);
  };
  part(kChromeCaptionMenu, layout.menuButton, captionFill);
  part(kChromeCaptionClose, layout.closeButton, captionFill);
  const Rect titleRect = CaptionTitleRect(layout, spec, title);
  ChromeParams titlePart;
  titlePart.bounds = titleRect;
  titlePart.state = kChromeActive;
  titlePart.fill = titleFill;
  painter.Paint(renderer, kChromeCaptionTitle, titlePart);
  if (!title.empty() && titleRect.width > 0) {
    renderer.DrawText(title, titleRect, titleText, s.fontSize, true,
                      spec.centreTitle ? kAlignCentre : kAlignLeading, kAlignMiddle, true,
                      kTextInterface, false, false);
  }
}

}  // namespace

void OpenOverlay(Element& overlay, bool& open) {
  if (open) return;
  Element* focused = overlay.FocusedElement();
  if (focused && !SubtreeContains(&overlay, focused)) {
    SavedFocus()[&overlay] = focused->weak_from_this();
  }
  open = true;
  overlay.SetVisible(true);
  overlay.Invalidate(kDirtyAll);
}

bool RestoreOverlayFocus(Element& overlay) {
  auto& table = SavedFocus();
  const auto it = table.find(&overlay);
  if (it == table.end()) return false;
  const std::shared_ptr<Element> saved = it->second.lock();
  table.erase(it);
  return saved && saved->Window() && saved->Window() == overlay.Window() && saved->Focus();
}

bool CloseOverlay(Element& overlay, bool& open) {
  if (!open) return false;
  open = false;
  overlay.SetVisible(false);
  overlay.Invalidate(kDirtyAll);
  RestoreOverlayFocus(overlay);
  return true;
}

bool CloseOverlayAndNotify(Element& overlay, bool& open, const std::function<void()>& onClosed) {
  const auto keep = overlay.weak_from_this().lock();
  if (!CloseOverlay(overlay, open)) return false;
  if (onClosed) {
    auto callback = onClosed;
    callback();
  }
  return true;
}

Size OverlayMeasure(const SizeConstraints& c) {
  return {c.maxWidth >= kUnbounded ? 800.0f : c.maxWidth,
          c.maxHeight >= kUnbounded ? 600.0f : c.maxHeight};
}

Element* OverlayHitTest(Element& overlay, bool open, Point point) {
  if (!open || !overlay.visible || !RectContains(overlay.bounds, point)) return nullptr;
  const auto& children = overlay.Children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Element* hit = (*it)->HitTest(point)) return hit;
  }
  return &overlay;
}

void PaintOverlayScrim(Renderer& renderer, const Element& overlay, bool open) {
  if (open) renderer.FillRect(overlay.bounds, CurrentStyle().modalScrim);
}

float DialogTitleAreaHeight() {
  const Style& s = CurrentStyle();
  const ChromePainter& painter = CurrentChromePainter();
  if (painter.ClassicLook()) {
    return s.titleBarHeight + LargestInset(painter.WindowFrameInsets()) + s.spaceS;
  }
  return s.spaceL + s.titleFontSize + s.spaceM;
}

DialogChromeInsets CurrentDialogChromeInsets() {
  const ChromePainter& painter = CurrentChromePainter();
  if (!painter.ClassicLook()) return {};
  return {CurrentStyle().titleBarHeight, LargestInset(painter.WindowFrameInsets())};
}

void PaintDialogCardFrame(Renderer& renderer, const Rect& card, std::u16string_view title) {
  ChromePainter& painter = CurrentChromePainter();
  if (painter.ClassicLook()) {
    PaintClassicCard(renderer, card, title);
    return;
  }
  const Style& s = CurrentStyle();
  const Insets out = painter.PopupShadowOutsets();
  ChromeParams p;
  p.bounds = {card.x - out.left, card.y - out.top, card.width + out.left + out.right,
              card.height + out.top + out.bottom};
  p.fill = s.surface;
  p.borderColor = s.border;
  p.borderWidth = s.borderWidth;
  p.cornerRadius = s.radiusLarge;
  painter.Paint(renderer, kChromeCard, p);
}

bool PaintDialogCardHeading(Renderer& renderer, const Rect& card, std::u16string_view title,
                            const Rect& titleRect, bool literal) {
  PaintDialogCardFrame(renderer, card, title);
  const Style& s = CurrentStyle();
  if (CurrentChromePainter().ClassicLook() && s.titleBarHeight > 0) return false;
  renderer.DrawText(title, titleRect, s.text, s.titleFontSize, true, kAlignLeading, kAlignMiddle,
                    true, kTextInterface, false, literal);
  return true;
}

Rect DialogTitleRect(const Rect& card) {
  return {card.x + 20, card.y + 14, card.width - 40, 28};
}

void PaintDialogCloseBox(Renderer& renderer, const Rect& rect, bool focused) {
  const Style& s = CurrentStyle();
  ChromeParams glyph;
  glyph.bounds = {rect.x + s.spaceS, rect.y + s.spaceS, rect.width - 2 * s.spaceS,
                  rect.height - 2 * s.spaceS};
  glyph.state = focused ? kChromeFocused : 0;
  glyph.borderColor = s.textSecondary;
  glyph.borderWidth = s.borderWidth;
  CurrentChromePainter().Paint(renderer, kChromeCloseGlyph, glyph);
  if (!focused) return;
  PaintFocusBorder(renderer,
                   {rect.x - s.spaceXS, rect.y - s.spaceXS, rect.width + 2 * s.spaceXS,
                    rect.height + 2 * s.spaceXS},
                   s.radiusSmall);
}

// --- DialogCard ----------------------------------------------------------------------------------

DialogCard::DialogCard() {
  backgroundToken = style_token::surface;
  borderColorToken = style_token::border;
  borderWidthToken = style_token::borderWidth;
  cornerRadiusToken = style_token::radiusLarge;
}

void DialogCard::SetTitle(std::u16string text) {
  if (text == title) return;
  title = text;
  SetAccessibleName(std::move(text));
  Invalidate(kDirtyPaint);
}

void DialogCard::SetAnchor(std::weak_ptr<Element> element, float inset) {
  anchor = std::move(element);
  anchorInset = inset;
  anchorManaged = true;
  UpdateChromeLayout();
}

void DialogCard::SetAnchorElement(std::weak_ptr<Element> element) {
  anchor = std::move(element);
  anchorManaged = false;
  UpdateChromeLayout();
}

void DialogCard::SetBody(std::weak_ptr<Element> element, float gap) {
  body = std::move(element);
  bodyGap = gap;
  UpdateChromeLayout();
}

void DialogCard::UpdateChromeLayout() {
  const Style& s = CurrentStyle();
  const float scale = UiScale();
  if (const auto title_ = anchor.lock()) {
    title_->SetVisible(!CurrentChromePainter().ClassicLook());
    if (anchorManaged) {
      ElementLayout l;
      l.anchorMin[0] = 0;
      l.anchorMin[1] = 0;
      l.anchorMax[0] = 1;
      l.anchorMax[1] = 0;
      l.offsets[0] = anchorInset * scale;
      l.offsets[1] = s.spaceL;
      l.offsets[2] = anchorInset * scale;
      l.offsets[3] = 0;
      l.anchored = true;
      l.fixedSize[0] = -1;
      l.fixedSize[1] = s.spaceS + s.titleFontSize;
      title_->SetLayout(l);
    }
  }
  if (const auto content = body.lock()) {
    ElementLayout l = content->layout;
    l.offsets[1] = DialogTitleAreaHeight() + bodyGap * scale;
    content->SetLayout(l);
  }
}

Size DialogCard::OnMeasure(const SizeConstraints& c) {
  UpdateChromeLayout();
  return AnchorPanel::OnMeasure(c);
}

void DialogCard::PaintBackground(Renderer& renderer) {
  if (CurrentChromePainter().ClassicLook()) {
    PaintClassicCard(renderer, bounds, title);
    return;
  }
  ChromeParams p;
  p.bounds = bounds;
  p.state = IsEnabledInTree() ? 0 : kChromeDisabled;
  p.fill = ResolveColorToken(backgroundToken, backgroundColor);
  p.borderColor = ResolveColorToken(borderColorToken, borderColor);
  p.borderWidth = BorderWidth();
  p.cornerRadius = ResolveSizeToken(cornerRadiusToken, cornerRadius);
  p.elevation = 4;
  CurrentChromePainter().Paint(renderer, kChromeSurfacePart, p);
}

Size CenterInParent(Element& child, const Rect& parent, Size desired, float margin) {
  const float width =
      std::max(std::min(desired.width > 0 ? desired.width : 0, parent.width - 2 * margin), 0.0f);
  const float height =
      std::max(std::min(desired.height > 0 ? desired.height : 0, parent.height - 2 * margin), 0.0f);
  ElementLayout l;
  l.anchorMin[0] = l.anchorMax[0] = 0.5f;
  l.anchorMin[1] = l.anchorMax[1] = 0.5f;
  l.pivot[0] = l.pivot[1] = 0.5f;
  l.anchored = true;
  l.fixedSize[0] = width;
  l.fixedSize[1] = height;
  child.SetLayout(l);
  return {width, height};
}

}  // namespace crl::ui
