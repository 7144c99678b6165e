#pragma once

#include <string_view>

#include "ui/geometry/geometry.h"
#include "ui/render/chrome_painter.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// The classic looks work in whole device pixels: the unit is the UI scale rounded to a whole
// number, at least 1.
float ClassicPixelUnit();

// A 16-bit desktop look: silver faces, black frames, white and grey bevels, navy captions,
// dotted focus rectangles and a thick sizing border, all in hard-edged rectangles.
class Win31ChromePainter : public ChromePainter {
 public:
  Rect PaintSurface(Renderer& renderer, uint8_t part, const ChromeSurface& surface) override;
  bool FixedScrollThumb() const override { return true; }
  Size PressedContentOffset() const override;
  Insets WindowFrameInsets() const override;
  CaptionSpec GetCaptionSpec() const override;
  bool AccentButtons() const override { return false; }
  bool ClassicLook() const override { return true; }
};

// A black-and-white classic look: white faces, one-pixel frames with hard drop shadows,
// round-cornered buttons with a thick ring around the default one, a striped active title bar,
// close and zoom boxes, inverted pressed states.
class MacintoshChromePainter : public ChromePainter {
 public:
  Rect PaintSurface(Renderer& renderer, uint8_t part, const ChromeSurface& surface) override;
  bool FixedScrollThumb() const override { return true; }
  bool HidesIdleScrollBar() const override { return true; }
  Insets PopupShadowOutsets() const override;
  Insets WindowFrameInsets() const override;
  CaptionSpec GetCaptionSpec() const override;
  bool AccentButtons() const override { return false; }
  bool InvertsPressed() const override { return true; }
  bool ClassicLook() const override { return true; }
};

// A small bitmap glyph ("#" ink, "." empty; rows top to bottom) drawn centred in the rectangle
// at the largest whole scale up to the pixel unit that fits, one rectangle per run of ink.
void DrawPixelGlyph(Renderer& renderer, const Rect& rect, const std::string_view* rows,
                    int rowCount, const Color& color, float unit);

}  // namespace crl::ui
