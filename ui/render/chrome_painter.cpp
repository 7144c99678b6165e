#include "ui/render/chrome_painter.h"

#include <algorithm>
#include <utility>

namespace crl::ui {
namespace {

std::shared_ptr<ChromePainter>& Current() {
  static std::shared_ptr<ChromePainter> painter = std::make_shared<DefaultChromePainter>();
  return painter;
}

bool Visible(const Color& c) { return c.a > 0.001f; }

}  // namespace

Rect DefaultChromePainter::PaintSurface(Renderer& r, uint8_t part, const ChromeSurface& s) {
  const Rect& b = s.bounds;
  switch (part) {
    case kChromeSurfacePart:
      if (Visible(s.fill)) {
        if (s.cornerRadius > 0) r.FillRoundedRect(b, s.cornerRadius, s.fill);
        else r.FillRect(b, s.fill);
      }
      if (s.borderWidth > 0 && Visible(s.borderColor)) {
        if (s.cornerRadius > 0) r.DrawRoundedRect(b, s.cornerRadius, s.borderColor, s.borderWidth);
        else r.DrawRect(b, s.borderColor, s.borderWidth);
      }
      break;
    case kChromeFocusBorder:
      r.DrawRoundedRect(b, s.cornerRadius, s.borderColor, s.borderWidth);
      break;
    case kChromeBar:
      if (s.edge == 1 && s.borderWidth > 0) {
        r.DrawLine({b.x, b.y}, {b.x + b.width, b.y}, s.borderColor, s.borderWidth);
      } else {
        r.FillRect(b, s.fill);
      }
      break;
    case kChromeTab:
      if (Visible(s.fill)) r.FillRect(b, s.fill);
      if ((s.state & kChromeActive) && s.borderWidth > 0) {
        const float w = std::max(b.width - 2 * s.inset, 0.0f);
        const float y = s.edge == 3 ? b.y : b.y + b.height - s.borderWidth;
        r.FillRect({b.x + s.inset, y, w, s.borderWidth}, s.borderColor);
      }
      break;
    case kChromeCloseGlyph: {
      const float side = std::min(b.width, b.height);
      const float x = b.x + (b.width - side) / 2;
      const float y = b.y + (b.height - side) / 2;
      r.DrawLine({x, y}, {x + side, y + side}, s.borderColor, s.borderWidth);
      r.DrawLine({x + side, y}, {x, y + side}, s.borderColor, s.borderWidth);
      break;
    }
    default:
      break;
  }
  return b;
}

ChromePainter& CurrentChromePainter() { return *Current(); }

void SetChromePainter(std::shared_ptr<ChromePainter> painter) {
  Current() = painter ? std::move(painter) : std::make_shared<DefaultChromePainter>();
}

}  // namespace crl::ui
