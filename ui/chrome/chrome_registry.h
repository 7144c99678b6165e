#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "ui/geometry/geometry.h"
#include "ui/render/chrome_painter.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// The painters every theme can name ("default", "win31", "macintosh"), in registration order;
// the current one follows the current theme preset and changes with every theme change. Built
// on first use (at the latest by the first window), never torn down. UI thread.
void EnsureChromePainters();
// Registers another painter under a name (a later entry of the same name is never chosen).
void RegisterChromePainter(std::string name, std::shared_ptr<ChromePainter> painter);
// Picks the painter the current theme names, or "default" when it names none or an unknown one.
void RefreshChromePainter();
const std::string& CurrentChromePainterName();

// Where a painted caption's buttons and title go. A button the CaptionSpec leaves out is all
// zeros. The non-client hit test and the painted caption use the same layout.
struct CaptionLayout {
  Rect caption, inner, menuButton, minimizeButton, maximizeButton, closeButton, title;
};
CaptionLayout LayoutCaptionButtons(const Rect& rect, float captionHeight, float buttonWidth,
                                   const CaptionSpec& spec);
// Where the caption's title text goes (centred titles are measured bold at the body size).
Rect CaptionTitleRect(const CaptionLayout& layout, const CaptionSpec& spec,
                      std::u16string_view title);
// The outline of a card or tile: the lit bevel of the flat look, a plain stroke in classic looks.
void StrokeSurfaceOutline(Renderer& renderer, const Rect& rect, float radius, const Color& color,
                          float width, int elevation);

}  // namespace crl::ui
