#include "ui/dock/dockable_panel.h"

#include "ui/render/chrome_painter.h"
#include "ui/render/renderer.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"

namespace crl::ui::dock {

DockablePanel::DockablePanel(std::u16string panelId, std::u16string title)
    : panelId_(std::move(panelId)), title_(std::move(title)) {
  SetAutomationId(panelId_);
  SetAccessibleName(title_);
  clipChildren = true;
  Invalidate(kDirtyPaint);
  backgroundToken = style_token::chromeSurface;
}

void DockablePanel::SetTitle(std::u16string title) {
  title_ = std::move(title);
  SetAccessibleName(title_);
  Invalidate(kDirtyPaint);
}

void DockablePanel::SetLiteralTitle(bool literal) {
  if (literal == literalTitle_) return;
  literalTitle_ = literal;
  accessibleNameLiteral = literal;
  Invalidate(kDirtyPaint);
}

void DockablePanel::SetPlaying(bool playing) {
  if (playing == playing_) return;
  playing_ = playing;
  Invalidate(kDirtyPaint);
}

void DockablePanel::PaintBackground(Renderer& r) {
  if (PanelsTranslucent()) return;
  const Color color = ResolveColorToken(backgroundToken, backgroundColor);
  const float radius = CurrentStyle().dockPanelRadius;
  if (DockGutterWidth() > 0 && radius > 0.5f) {
    if (BareDockTabStrip()) {
      r.FillRoundedRect(bounds, radius, color);
    } else {
      // Only the bottom corners are rounded: the top edge meets the tab strip square.
      r.PushClip(bounds);
      r.FillRoundedRect({bounds.x, bounds.y - radius, bounds.width, bounds.height + radius}, radius,
                        color);
      r.PopClip();
    }
    return;
  }
  r.FillRect(bounds, color);
}

void DockablePanel::PaintOverlay(Renderer& r) {
  if (!ShowsFocusCue()) return;
  const Style& s = CurrentStyle();
  const float t = s.focusRingWidth;
  ChromeSurface ring;
  ring.bounds = {bounds.x + t / 2, bounds.y + t / 2, bounds.width - t, bounds.height - t};
  ring.borderWidth = t;
  ring.cornerRadius = s.radiusSmall;
  ring.borderColor = s.focusRing;
  CurrentChromePainter().PaintSurface(r, kChromeFocusBorder, ring);
}

}  // namespace crl::ui::dock
