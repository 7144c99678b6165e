#pragma once

#include <cstdint>
#include <memory>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// Part codes of window, element and dock chrome.
inline constexpr uint8_t kChromeSurfacePart = 1;  // surface or tab strip background
inline constexpr uint8_t kChromeFocusBorder = 6;
inline constexpr uint8_t kChromeBar = 7;  // bar or line
inline constexpr uint8_t kChromeTab = 20;
inline constexpr uint8_t kChromeCloseGlyph = 24;

// State flags of a chrome part.
inline constexpr uint16_t kChromeHovered = 0x01;
inline constexpr uint16_t kChromePressed = 0x02;
inline constexpr uint16_t kChromeDisabled = 0x08;
inline constexpr uint16_t kChromeActive = 0x10;

// One chrome part to paint.
struct ChromeSurface {
  Rect bounds;
  uint16_t state = 0;
  // 0 none, 1 horizontal line, 3 indicator on the top edge, 4 on the bottom edge (the splitter's
  // bar passes 1 or 2).
  uint8_t edge = 0;
  Color fill;
  Color borderColor;
  float borderWidth = 0;
  float cornerRadius = 0;
  float inset = 0;
  uint8_t surfaceStyle = 0;
};

// The theme's painter of chrome parts; one is current for the process.
class ChromePainter {
 public:
  virtual ~ChromePainter() = default;
  // Paints one part; answers the part's content rectangle.
  virtual Rect PaintSurface(Renderer& renderer, uint8_t part, const ChromeSurface& surface) = 0;
};

// The plain painter of the default themes.
class DefaultChromePainter : public ChromePainter {
 public:
  Rect PaintSurface(Renderer& renderer, uint8_t part, const ChromeSurface& surface) override;
};

// The current painter ("default" until a theme's chrome family replaces it).
ChromePainter& CurrentChromePainter();
// Installs a painter (null restores the default one).
void SetChromePainter(std::shared_ptr<ChromePainter> painter);

}  // namespace crl::ui
