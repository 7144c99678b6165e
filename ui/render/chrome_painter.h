#pragma once

#include <cstdint>
#include <memory>

#include "platform/colors/color.h"
#include "ui/geometry/geometry.h"
#include "ui/render/renderer.h"

namespace crl::ui {

// Part codes of window, element and dock chrome: what a painter can draw.
inline constexpr uint8_t kChromeWindowFrame = 0;
inline constexpr uint8_t kChromeSurfacePart = 1;  // surface or tab strip background
inline constexpr uint8_t kChromeButton = 2;
inline constexpr uint8_t kChromeButtonDown = 3;
inline constexpr uint8_t kChromeField = 4;
inline constexpr uint8_t kChromeCard = 5;
inline constexpr uint8_t kChromeFocusBorder = 6;
inline constexpr uint8_t kChromeBar = 7;  // bar or line (a separator)
inline constexpr uint8_t kChromeCheckMark = 8;
inline constexpr uint8_t kChromeRadioDot = 9;
inline constexpr uint8_t kChromeChevronUp = 10;
inline constexpr uint8_t kChromeChevronDown = 11;
inline constexpr uint8_t kChromeChevronLeft = 12;
inline constexpr uint8_t kChromeChevronRight = 13;
inline constexpr uint8_t kChromeScrollThumb = 14;
inline constexpr uint8_t kChromeScrollTrack = 15;
inline constexpr uint8_t kChromeSliderTrack = 16;
inline constexpr uint8_t kChromeSliderThumb = 17;
inline constexpr uint8_t kChromeProgressTrack = 18;
inline constexpr uint8_t kChromeProgressFill = 19;
inline constexpr uint8_t kChromeTab = 20;
inline constexpr uint8_t kChromeSelection = 21;
inline constexpr uint8_t kChromeCaret = 22;
inline constexpr uint8_t kChromeDisclosureArrow = 23;
inline constexpr uint8_t kChromeCloseGlyph = 24;
inline constexpr uint8_t kChromeMenuBarItem = 25;
inline constexpr uint8_t kChromeMenuItemHighlight = 26;
inline constexpr uint8_t kChromeMenuCheckMark = 27;
inline constexpr uint8_t kChromeSubmenuArrow = 28;
inline constexpr uint8_t kChromeTooltip = 29;
inline constexpr uint8_t kChromeCaptionBar = 30;
inline constexpr uint8_t kChromeCaptionClose = 31;
inline constexpr uint8_t kChromeCaptionMinimize = 32;
inline constexpr uint8_t kChromeCaptionMaximize = 33;
inline constexpr uint8_t kChromeCaptionRestore = 34;
inline constexpr uint8_t kChromeCaptionMenu = 35;
inline constexpr uint8_t kChromeCaptionTitle = 36;
inline constexpr uint8_t kChromeDisabledOverlay = 37;

// State flags of a chrome part.
inline constexpr uint16_t kChromeHovered = 0x01;
inline constexpr uint16_t kChromePressed = 0x02;
inline constexpr uint16_t kChromeFocused = 0x04;
inline constexpr uint16_t kChromeDisabled = 0x08;
inline constexpr uint16_t kChromeActive = 0x10;  // selected: checked, on, open or current
inline constexpr uint16_t kChromeSelected = 0x10;
inline constexpr uint16_t kChromeDefault = 0x20;
inline constexpr uint16_t kChromeWindowActive = 0x40;  // the caption of the active window

// One chrome part to paint.
struct ChromeSurface {
  Rect bounds;
  uint16_t state = 0;
  // 0 none, 1 horizontal, 2 vertical, 3 up or top, 4 down or bottom, 5 left, other right:
  // separators read the orientation, arrows the direction, tabs 3 as a bar on the top edge.
  uint8_t edge = 0;
  Color fill;
  Color borderColor;
  float borderWidth = 0;
  float cornerRadius = 0;
  float inset = 0;
  uint8_t surfaceStyle = 0;
  uint8_t elevation = 0;  // 0 to 4: lighting level of the default painter
};
using ChromeParams = ChromeSurface;

// How a painted caption is laid out.
struct CaptionSpec {
  bool menuButton = false, closeAtLeft = false, minimizeButton = false, maximizeButton = false,
       closeAtRight = false, centreTitle = false, plainCaption = false;
  float titlePadding = 0;
  float insetLeft = 0, insetTop = 0, insetRight = 0, insetBottom = 0;
};

struct Insets {
  float left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const Insets&, const Insets&) = default;
};

// The theme's painter of chrome parts; one is current for the process.
class ChromePainter {
 public:
  virtual ~ChromePainter() = default;
  // Paints one part; answers the part's content rectangle.
  virtual Rect PaintSurface(Renderer& renderer, uint8_t part, const ChromeSurface& surface) = 0;
  Rect Paint(Renderer& renderer, uint8_t part, const ChromeParams& params) {
    return PaintSurface(renderer, part, params);
  }
  // Scroll thumbs of a fixed length instead of one proportional to the visible fraction.
  virtual bool FixedScrollThumb() const { return false; }
  // A scroll bar with nothing to scroll paints nothing.
  virtual bool HidesIdleScrollBar() const { return false; }
  // How far a pressed button's label moves.
  virtual Size PressedContentOffset() const { return {0, 0}; }
  // Room popups, tooltips and cards add around themselves for a hard shadow.
  virtual Insets PopupShadowOutsets() const { return {}; }
  // The frame hosted windows and dialogs drawn as windows reserve around their content.
  virtual Insets WindowFrameInsets() const { return {}; }
  virtual CaptionSpec GetCaptionSpec() const;
  // Emphasised buttons take the accent fill and the text-on-accent colour.
  virtual bool AccentButtons() const { return true; }
  // Pressed buttons and arrows are drawn inverted.
  virtual bool InvertsPressed() const { return false; }
  // Dialogs as small captioned windows, plain outlines instead of lit bevels.
  virtual bool ClassicLook() const { return false; }
};

// The flat painter of the modern themes: rounded faces in the caller's colours, line glyphs, and
// for surfaces that ask for an elevation a soft shadow, lighting bands, lit bevels and grain.
class DefaultChromePainter : public ChromePainter {
 public:
  Rect PaintSurface(Renderer& renderer, uint8_t part, const ChromeSurface& surface) override;

  static void PaintElevationShadow(Renderer& renderer, const Rect& rect, float radius,
                                   int elevation, const Color& color);
  static void PaintSurfaceLighting(Renderer& renderer, const Rect& rect, float radius,
                                   const Color& fill, int elevation);
  static void PaintBevelEdges(Renderer& renderer, const Rect& rect, float radius,
                              const Color& stroke, float width, int elevation);
  static void PaintFolderTile(Renderer& renderer, const Rect& rect);
  static Rect PaintStackedCard(Renderer& renderer, const Rect& rect);
};

// The line glyphs of the flat look (SVG texts that live for the program).
namespace chrome_glyph {
extern const char kCheck[], kChevronUp[], kChevronDown[], kChevronLeft[], kChevronRight[], kClose[],
    kMinimize[], kMaximize[], kRestore[], kWindowMenu[], kFolder[];
}  // namespace chrome_glyph

// The current painter ("default" until a theme's chrome family replaces it).
ChromePainter& CurrentChromePainter();
// Installs a painter (null restores the default one).
void SetChromePainter(std::shared_ptr<ChromePainter> painter);

}  // namespace crl::ui
