// How a dock host looks: the wallpaper, each group's panel backdrop, tab strip, tabs with their
// close glyphs and overflow button, the split bars, and the overlay of drop previews and the
// modal scrim.

#include <algorithm>
#include <string>

#include "ui/dock/dock_host.h"
#include "ui/dock/dockable_panel.h"
#include "ui/render/chrome_painter.h"
#include "ui/render/renderer.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/window/window.h"

namespace crl::ui::dock {
namespace {

constexpr const char kChevron[] =
    "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "
    "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">"
    "<path d=\"m6 9 6 6 6-6\"/></svg>";

bool Visible(const Color& c) { return c.a > 0.001f; }

}  // namespace

void DockHost::FillPanelBackdrop(Renderer& r, const Rect& rect, float radius, const Color& color) {
  const PanelGlassValues glass = PanelGlass();
  r.FillRoundedRect(rect, radius, WithAlpha(color, color.a * (1 - glass.tint)));
  if (glass.frost > 0.001f && glass.tint > 0.001f) {
    const bool light = RelativeLuminance(CurrentStyle().chromeSurface) > 0.25;
    r.FillRoundedRect(rect, radius, light ? Color{1, 1, 1, glass.frost * glass.tint * 0.8f}
                                          : Color{0, 0, 0, glass.frost * glass.tint * 0.8f});
  }
}

void DockHost::OnPaint(Renderer& r) {
  if (!root_) return;
  if (auto* w = dynamic_cast<crl::ui::Window*>(Window())) {
    const Rect tab = PanelTabRect(FocusedPanelId());
    w->SetCounter("dock_focused_tab_x", tab.x);
    w->SetCounter("dock_focused_tab_y", tab.y);
    w->SetCounter("dock_focused_tab_width", tab.width);
    w->SetCounter("dock_focused_tab_height", tab.height);
    w->SetCounter("dock_maximized", maximized_ ? 1 : 0);
  }
  const std::string decoration = ActiveDecorationId();
  if (!decoration.empty() && !HighContrastEnabled()) {
    r.PushClip(bounds);
    r.DrawDecoration(WallpaperSpansWindow() ? WallpaperRect(*this) : bounds, decoration, 0);
    r.PopClip();
  }
  DockNode::ForEachNode(root_.get(), [&](DockNode& n) { PaintGroup(r, n); });
}

void DockHost::PaintGroup(Renderer& r, DockNode& node) {
  const float scale = UiScale();
  const Style& s = CurrentStyle();
  const bool gutters = DockGutterWidth() > 0;
  const bool bare = BareDockTabStrip();
  const std::string decoration = ActiveDecorationId();
  if (node.IsSplit()) {
    if (gutters || !decoration.empty()) return;
    ChromeSurface bar;
    bar.bounds = node.splitBarRect;
    bar.fill = s.background;
    CurrentChromePainter().PaintSurface(r, kChromeBar, bar);
    return;
  }
  if (!Window() && node.tabWidths.size() != node.panelIds.size()) LayoutNode(&node, node.bounds);
  const Rect clip = TabStripClip(&node);
  const Rect area = bare ? node.contentRect : node.bounds;
  const float radius = gutters ? s.dockPanelRadius : 0.0f;
  const float strip = node.tabStripRect.height;
  const float inner = std::min(strip * 0.5f, s.dockPanelRadius);
  if (gutters || PanelsTranslucent()) {
    const PanelGlassValues glass = PanelGlass();
    if (glass.blur > 0.01f && !decoration.empty() && !HighContrastEnabled()) {
      r.PushClip(area);
      r.DrawDecoration(WallpaperSpansWindow() ? WallpaperRect(*this) : bounds, decoration, glass.blur);
      r.PopClip();
    }
    if (gutters) r.DrawElevationShadow(area, radius, 3, s.shadow);
    FillPanelBackdrop(r, area, radius, s.chromeSurface);
    if (gutters && s.borderWidth > 0 && Visible(s.border)) {
      r.DrawRoundedRect(area, radius, s.border, s.borderWidth);
    }
  } else if (!bare) {
    ChromeSurface back;
    back.bounds = node.tabStripRect;
    back.fill = s.surface;
    back.surfaceStyle = 1;
    CurrentChromePainter().PaintSurface(r, kChromeSurfacePart, back);
  }
  if (!gutters) {
    ChromeSurface line;
    line.bounds = {node.tabStripRect.x, node.tabStripRect.Bottom() - 0.5f, node.tabStripRect.width, 0};
    line.edge = 1;
    line.borderColor = s.border;
    line.borderWidth = s.borderWidth;
    CurrentChromePainter().PaintSurface(r, kChromeBar, line);
  }
  r.PushClip(clip);
  const size_t count = std::min(node.tabRects.size(), node.panelIds.size());
  for (size_t i = 0; i < count; ++i) {
    const Rect& t = node.tabRects[i];
    if (t.Right() <= clip.x || t.x >= clip.Right()) continue;
    const std::u16string& id = node.panelIds[i];
    const bool active = static_cast<int32_t>(i) == node.active;
    const bool hovered = &node == hoveredGroup_ && static_cast<int32_t>(i) == hoveredTab_;
    const Color tabColor = s.tabPaletteCount > 0
                               ? s.tabPalette[(s.tabPaletteCount + i % s.tabPaletteCount) % s.tabPaletteCount]
                               : s.accent;
    if (bare) {
      const Rect backdrop{t.x, t.y, t.width, t.height + inner};
      FillPanelBackdrop(r, backdrop, inner, active ? s.chromeSurface : hovered ? s.hoverFill : s.background);
      if (active && s.borderWidth > 0 && Visible(s.border)) r.DrawRoundedRect(backdrop, inner, s.border, s.borderWidth);
    }
    ChromeSurface tab;
    tab.bounds = t;
    tab.state = active ? kChromeActive : hovered ? kChromeHovered : 0;
    tab.edge = gutters ? 4 : 3;
    if (bare || PanelsTranslucent()) tab.fill = {};
    else if (gutters) tab.fill = hovered && !active ? s.hoverFill : Color{};
    else tab.fill = active ? s.chromeSurface : hovered ? s.hoverFill : Color{};
    tab.borderColor = tabColor;
    tab.borderWidth = active ? 2 * s.borderWidth : 0;
    CurrentChromePainter().PaintSurface(r, kChromeTab, tab);
    if (!gutters) {
      r.DrawLine({t.Right() - 0.5f, t.y + 4 * scale}, {t.Right() - 0.5f, t.Bottom() - 4 * scale}, s.border,
                 s.borderWidth);
    }
    const bool literal = PanelTitleIsLiteral(id);
    const std::u16string title = PanelTitle(id);
    const bool showClose = (active || hovered) && manager_->Capabilities(id).canClose &&
                           TabShowsCloseButton(t, title, literal);
    const float p = std::min(t.width * 0.15f, 12 * scale);
    const float right = showClose ? 24 * scale : p;
    Color titleColor = active ? s.text : s.textSecondary;
    if (auto panel = manager_->FindPanel(id); panel && panel->Playing()) {
      titleColor = PlayingTitleColor(s, playingPulseTime_);
    }
    r.DrawText(title, {t.x + p, t.y, std::max(t.width - p - right, 0.0f), t.height}, titleColor,
               s.smallFontSize, active, 0, 1, node.panelIds.size() == 1, 0, false, literal);
    if (showClose) {
      const bool held = closePressed_ && closeHovered_ && closePanelId_ == id;
      const bool over = hovered && hoveredClose_;
      ChromeSurface glyph;
      glyph.bounds = {t.Right() - 16 * scale, t.y + (t.height - 14 * scale) * 0.5f + 4 * scale, 6 * scale, 6 * scale};
      glyph.borderWidth = 1.4f * scale;
      glyph.state = held ? kChromePressed : over ? kChromeHovered : 0;
      glyph.borderColor = held || over ? s.error : s.textMuted;
      CurrentChromePainter().PaintSurface(r, kChromeCloseGlyph, glyph);
    }
  }
  r.PopClip();
  if (node.overflowButtonRect.width > 0) {
    const Rect& b = node.overflowButtonRect;
    const bool held = overflowPressed_ && overflowHovered_ && overflowGroup_ == &node;
    const bool over = overflowGroup_ == &node;
    const Color fill = held ? s.selectionFill : over ? s.hoverFill : bare ? s.background : s.surface;
    if (bare) {
      r.PushClip(node.tabStripRect);
      FillPanelBackdrop(r, {b.x, b.y, b.width, b.height + inner}, inner, fill);
      r.PopClip();
    } else {
      r.FillRect(b, fill);
      r.DrawLine({b.x - 0.5f, b.y + 4 * scale}, {b.x - 0.5f, b.Bottom() - 4 * scale}, s.border, s.borderWidth);
    }
    const float icon = 14 * scale;
    r.DrawIcon(kChevron, {b.x + (b.width - icon) / 2, b.y + (b.height - icon) / 2, icon, icon},
               held || over ? s.text : s.textMuted);
  }
}

void DockHost::PaintOverlay(Renderer& r) {
  const float scale = UiScale();
  const Style& s = CurrentStyle();
  if (Blocked()) {
    r.FillRect(bounds, s.modalScrim);
    return;
  }
  if (dropZone_ == kZoneNone && !dropFade_.running) return;
  float b = 1;
  Rect rect = DropPreviewRect(dropPreviewGroup_, dropZone_);
  Rect outline = dropPreviewGroup_ ? dropPreviewGroup_->bounds : bounds;
  if (dropFade_.running) {
    b = dropFade_.current;
    if (b <= 0.001f) return;
    if (dropZone_ == kZoneNone) {
      rect = fadingPreviewRect_;
      outline = fadingGroupRect_;
    }
  }
  if (rect.width > 1 && rect.height > 1) {
    const float inset = 4 * scale * (1 - b);
    const Rect shown{rect.x + inset, rect.y + inset, rect.width - 2 * inset, rect.height - 2 * inset};
    r.FillRect(shown, WithAlpha(s.dropIndicator, 0.22f * b));
    r.DrawRect(shown, WithAlpha(s.dropIndicator, b), 2 * s.borderWidth);
  }
  if (outline.width > 1 && outline.height > 1) {
    const float e = s.borderWidth;
    r.DrawRect({outline.x + e, outline.y + e, outline.width - 2 * e, outline.height - 2 * e},
               WithAlpha(s.dropIndicator, 0.5f * b), e);
  }
}

}  // namespace crl::ui::dock
