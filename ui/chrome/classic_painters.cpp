#include "ui/chrome/classic_painters.h"

#include <algorithm>
#include <cmath>

#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

constexpr std::string_view kUp[] = {"...#...", "..###..", ".#####.", "#######"};
constexpr std::string_view kDown[] = {"#######", ".#####.", "..###..", "...#..."};
constexpr std::string_view kLeft[] = {"...#", "..##", ".###", "####", ".###", "..##", "...#"};
constexpr std::string_view kRight[] = {"#...", "##..", "###.", "####", "###.", "##..", "#..."};
constexpr std::string_view kCross[] = {"#.....#", "##...##", ".##.##.", "..###..",
                                       ".##.##.", "##...##", "#.....#"};
constexpr std::string_view kCheck[] = {"......#", ".....##", "#...##.",
                                       "##.##..", ".###...", "..#...."};

template <size_t N>
constexpr int Rows(const std::string_view (&)[N]) {
  return static_cast<int>(N);
}

bool Visible(const Color& c) {
  return c.a > 0.001f;
}

Color Or(const Color& given, const Color& fallback) {
  return Visible(given) ? given : fallback;
}

float Round(float v) {
  return std::round(v);
}

// The rectangle snapped to whole pixels.
Rect Snap(const Rect& r) {
  const float x0 = Round(r.x), y0 = Round(r.y);
  return {x0, y0, std::max(Round(r.x + r.width) - x0, 0.0f),
          std::max(Round(r.y + r.height) - y0, 0.0f)};
}

Rect Inset(const Rect& r, float n) {
  return {r.x + n, r.y + n, r.width - 2 * n, r.height - 2 * n};
}

bool Empty(const Rect& r) {
  return !(r.width > 0) || !(r.height > 0);
}

// Drawing in whole pixels with plain rectangle fills.
struct Pen {
  Renderer& r;
  float u;
  const Style& style;

  void Fill(const Rect& rect, const Color& c) const {
    if (Visible(c) && !Empty(rect)) r.FillRect(rect, c);
  }
  void Frame(const Rect& b, float t, const Color& c) const {
    if (!(b.width > 0) || !(b.height > 0) || !(t > 0) || !Visible(c)) return;
    r.FillRect({b.x, b.y, b.width, t}, c);
    if (t < b.height) r.FillRect({b.x, b.y + b.height - t, b.width, t}, c);
    if (b.height - 2 * t > 0) {
      r.FillRect({b.x, b.y + t, t, b.height - 2 * t}, c);
      r.FillRect({b.x + b.width - t, b.y + t, t, b.height - 2 * t}, c);
    }
  }
  void Bevel(const Rect& b, float t, const Color& light, const Color& dark) const {
    if (!(b.width > 2 * t) || !(b.height > 2 * t) || !(t > 0)) return;
    if (Visible(light)) {
      r.FillRect({b.x, b.y, b.width - t, t}, light);
      r.FillRect({b.x, b.y + t, t, b.height - 2 * t}, light);
    }
    if (Visible(dark)) {
      r.FillRect({b.x + b.width - t, b.y, t, b.height}, dark);
      r.FillRect({b.x, b.y + b.height - t, b.width - t, t}, dark);
    }
  }
  void Raised(const Rect& b) const { Bevel(b, u, style.inputFill, style.separator); }
  void Sunken(const Rect& b, const Color& face) const { Bevel(b, u, style.separator, face); }
  void Pattern(const Rect& b, uint32_t kind, const Color& first, const Color& second) const {
    if (!Empty(b)) r.FillPattern(b, kind, first, second, u);
  }
  template <size_t N>
  void Glyph(const Rect& b, const std::string_view (&rows)[N], const Color& c) const {
    DrawPixelGlyph(r, b, rows, Rows(rows), c, u);
  }
  // The triangle of an arrow part's direction.
  void Arrow(const Rect& b, uint8_t side, const Color& c) const {
    if (side == 3) return Glyph(b, kUp, c);
    if (side == 4) return Glyph(b, kDown, c);
    if (side == 5) return Glyph(b, kLeft, c);
    Glyph(b, kRight, c);
  }
};

bool Has(const ChromeSurface& s, uint16_t flag) {
  return (s.state & flag) != 0;
}

// Glyph colour of arrows, close crosses and menu checks.
Color GlyphInk(const ChromeSurface& s, const Style& style) {
  return Has(s, kChromeDisabled) ? style.textDisabled : Or(s.borderColor, style.text);
}

// The last row of both tables: a plain surface with an optional frame.
Rect PaintPlainSurface(const Pen& pen, uint8_t part, const ChromeSurface& s, const Rect& b) {
  pen.Fill(b, s.fill);
  float t = 0;
  if (s.borderWidth > 0) {
    t = std::max(Round(s.borderWidth), pen.u);
    if (Visible(s.borderColor)) pen.Frame(b, t, s.borderColor);
  }
  return part <= kChromeCard ? Inset(b, t) : s.bounds;
}

// The parts both looks draw alike: glyphs, menu highlights, selections and plain surfaces.
Rect PaintSharedPart(const Pen& pen, uint8_t part, const ChromeSurface& s, const Rect& b) {
  const Style& style = pen.style;
  const Color ink = Has(s, kChromeDisabled) ? style.textDisabled : style.text;
  switch (part) {
    case kChromeCheckMark:
      pen.Glyph(b, kCross, ink);
      return s.bounds;
    case kChromeRadioDot:
      if (Visible(ink)) {
        pen.r.FillCircle({b.x + b.width / 2, b.y + b.height / 2}, std::min(b.width, b.height) / 4,
                         ink);
      }
      return s.bounds;
    case kChromeDisclosureArrow:
    case kChromeSubmenuArrow:
      pen.Arrow(b, s.edge, GlyphInk(s, style));
      return s.bounds;
    case kChromeCloseGlyph:
      pen.Glyph(Inset(b, 2 * pen.u), kCross, GlyphInk(s, style));
      return s.bounds;
    case kChromeMenuBarItem:
      if (Has(s, kChromeSelected)) pen.Fill(b, s.fill);
      return s.bounds;
    case kChromeMenuItemHighlight:
      pen.Fill(b, s.fill);
      return s.bounds;
    case kChromeMenuCheckMark:
      pen.Glyph(b, kCheck, GlyphInk(s, style));
      return s.bounds;
    case kChromeSelection:
      pen.Fill(b, Or(s.fill, style.selectionFill));
      return s.bounds;
    default:
      return PaintPlainSurface(pen, part, s, b);
  }
}

// Both classic captions: a one-unit frame and a centred title.
CaptionSpec ClassicCaption() {
  CaptionSpec spec;
  const float u = ClassicPixelUnit();
  spec.insetLeft = spec.insetTop = spec.insetRight = spec.insetBottom = u;
  spec.centreTitle = true;
  return spec;
}

Insets Uniform(float v) {
  return {v, v, v, v};
}

}  // namespace

float ClassicPixelUnit() {
  return std::max(Round(UiScale()), 1.0f);
}

void DrawPixelGlyph(Renderer& renderer, const Rect& rect, const std::string_view* rows,
                    int rowCount, const Color& color, float unit) {
  if (!rows || rowCount <= 0 || rows[0].empty() || !Visible(color)) return;
  const Rect b = Snap(rect);
  const float columns = static_cast<float>(rows[0].size());
  const float height = static_cast<float>(rowCount);
  float k = std::max(unit, 1.0f);
  while (k > 1 && (columns * k > b.width || height * k > b.height))
    k -= 1;
  const float ox = Round(b.x + (b.width - columns * k) / 2);
  const float oy = Round(b.y + (b.height - height * k) / 2);
  for (int i = 0; i < rowCount; ++i) {
    const std::string_view row = rows[i];
    for (size_t p = 0; p < row.size();) {
      if (row[p] != '#') {
        ++p;
        continue;
      }
      size_t j = p;
      while (j < row.size() && row[j] == '#')
        ++j;
      renderer.FillRect({ox + static_cast<float>(p) * k, oy + static_cast<float>(i) * k,
                         static_cast<float>(j - p) * k, k},
                        color);
      p = j;
    }
  }
}

// ---- The 16-bit desktop look ------------------------------------------------------------------

Size Win31ChromePainter::PressedContentOffset() const {
  const float u = ClassicPixelUnit();
  return {u, u};
}

Insets Win31ChromePainter::WindowFrameInsets() const {
  return Uniform(4 * ClassicPixelUnit());
}

CaptionSpec Win31ChromePainter::GetCaptionSpec() const {
  CaptionSpec spec = ClassicCaption();
  spec.menuButton = spec.minimizeButton = spec.maximizeButton = true;
  return spec;
}

Rect Win31ChromePainter::PaintSurface(Renderer& r, uint8_t part, const ChromeSurface& s) {
  const Rect b = Snap(s.bounds);
  if (b.width == 0 && b.height == 0) return s.bounds;
  const Style& style = CurrentStyle();
  const float u = ClassicPixelUnit();
  const Pen pen{r, u, style};
  const Color& face = style.background;
  const Color& border = style.border;
  const Color ink = Has(s, kChromeDisabled) ? style.textDisabled : style.text;
  const bool down = Has(s, kChromePressed) || Has(s, kChromeSelected);
  auto frame = [&](const Rect& rect) { pen.Frame(rect, u, border); };
  switch (part) {
    case kChromeWindowFrame: {
      if (s.fill.a > 0.001f && s.fill.a < 0.999f) {
        r.FillRect(b, s.fill);
        return b;
      }
      pen.Fill(b, face);
      frame(b);
      pen.Frame(Inset(b, u), 2 * u, face);
      // The sizing border needs room inside its 2u face band for a client of its own.
      if (Inset(b, 3 * u).width > 4 * u && Inset(b, 3 * u).height > 4 * u) {
        pen.Frame(Inset(b, 3 * u), u, border);
        pen.Fill(Inset(b, 4 * u), Or(s.fill, style.inputFill));
        return Inset(b, 4 * u);
      }
      return Inset(b, u);
    }
    case kChromeButton:
    case kChromeButtonDown: {
      Rect face_rect = b;
      const float extra = Has(s, kChromeDefault) ? u : 0;
      if (Has(s, kChromeDefault)) {
        frame(b);
        face_rect = Inset(b, u);
        if (Empty(face_rect)) return Inset(b, 3 * u);
      }
      pen.Fill(face_rect, Or(s.fill, face));
      frame(face_rect);
      if (part == kChromeButtonDown || down) {
        pen.Sunken(Inset(face_rect, u), face);
      } else {
        pen.Raised(Inset(face_rect, u));
      }
      return Inset(b, 2 * u + extra);
    }
    case kChromeField: {
      Color fill = Or(s.fill, style.inputFill);
      if (Has(s, kChromeSelected)) fill = style.inputFill;
      if (Has(s, kChromeDisabled)) fill = style.inputFillDisabled;
      pen.Fill(b, fill);
      frame(b);
      return Inset(b, u);
    }
    case kChromeCard:
      pen.Fill(b, Or(s.fill, face));
      frame(b);
      return Inset(b, u);
    case kChromeFocusBorder: {
      const Color c = Or(s.borderColor, style.text);
      if (!Visible(c)) return s.bounds;
      for (float x = b.x; x + u <= b.x + b.width; x += 2 * u) {
        r.FillRect({x, b.y, u, u}, c);
        r.FillRect({x, b.y + b.height - u, u, u}, c);
      }
      for (float y = b.y + u; y + u <= b.y + b.height - u; y += 2 * u) {
        r.FillRect({b.x, y, u, u}, c);
        r.FillRect({b.x + b.width - u, y, u, u}, c);
      }
      return s.bounds;
    }
    case kChromeBar: {
      const Color c = Or(s.borderColor, style.separator);
      if (s.edge == 2) {
        pen.Fill({b.x, b.y, u, b.height}, c);
        pen.Fill({b.x + u, b.y, u, b.height}, style.inputFill);
      } else if (s.edge == 1) {
        pen.Fill({b.x, b.y, b.width, u}, c);
        pen.Fill({b.x, b.y + u, b.width, u}, style.inputFill);
      } else {
        pen.Fill(b, s.fill);
      }
      return s.bounds;
    }
    case kChromeChevronUp:
    case kChromeChevronDown:
    case kChromeChevronLeft:
    case kChromeChevronRight:
      pen.Arrow(b, static_cast<uint8_t>(part - kChromeChevronUp + 3), ink);
      return s.bounds;
    case kChromeScrollThumb:
      pen.Fill(b, Or(s.fill, face));
      frame(b);
      if (Has(s, kChromeDefault)) frame(Inset(b, u));
      if (down) {
        pen.Sunken(Inset(b, u), face);
      } else {
        pen.Raised(Inset(b, u));
      }
      return s.bounds;
    case kChromeScrollTrack:
      pen.Pattern(b, 0, style.inputFill, face);
      return s.bounds;
    case kChromeSliderTrack:
    case kChromeProgressTrack:
      pen.Fill(b, Or(s.fill, style.separator));
      frame(b);
      pen.Bevel(Inset(b, u), u, style.separator, style.inputFill);
      return s.bounds;
    case kChromeSliderThumb:
      pen.Fill(b, Or(s.fill, face));
      frame(b);
      pen.Raised(Inset(b, u));
      return s.bounds;
    case kChromeProgressFill:
      pen.Fill(b, style.accent);
      return s.bounds;
    case kChromeTab: {
      const bool selected = Has(s, kChromeSelected);
      const float d = selected ? 0 : 2 * u;
      const float X = b.x, Y = b.y + d, W = b.width, H = b.height - d;
      if (!(W > 6 * u) || !(H > 4 * u)) return s.bounds;
      pen.Fill({X, Y, W, H}, s.fill);
      pen.Fill({X + 2 * u, Y, W - 4 * u, u}, border);
      pen.Fill({X + u, Y + u, u, u}, border);
      pen.Fill({X + W - 2 * u, Y + u, u, u}, border);
      pen.Fill({X, Y + 2 * u, u, H - 2 * u}, border);
      pen.Fill({X + W - u, Y + 2 * u, u, H - 2 * u}, border);
      pen.Fill({X + 2 * u, Y + u, W - 4 * u, u}, style.inputFill);
      pen.Fill({X + u, Y + 2 * u, u, H - 2 * u}, style.inputFill);
      pen.Fill({X + W - 2 * u, Y + 2 * u, u, H - 2 * u}, style.separator);
      if (!selected) pen.Fill({X, Y + H - u, W, u}, border);
      return s.bounds;
    }
    case kChromeCaret:
      pen.Fill(b, Or(s.fill, style.text));
      return s.bounds;
    case kChromeTooltip:
      pen.Fill(b, Or(s.fill, style.inputFill));
      frame(b);
      return Inset(b, u);
    case kChromeCaptionBar:
      pen.Fill(b, Or(s.fill, Has(s, kChromeWindowActive) ? style.accent : style.inactiveCaption));
      frame(b);
      pen.Fill({b.x, b.y + b.height - u, b.width, u}, border);
      return Inset(b, u);
    case kChromeCaptionClose:
    case kChromeCaptionMinimize:
    case kChromeCaptionMaximize:
    case kChromeCaptionRestore:
    case kChromeCaptionMenu: {
      pen.Fill(b, face);
      frame(b);
      if (down) {
        pen.Sunken(Inset(b, u), face);
      } else {
        pen.Raised(Inset(b, u));
      }
      const Rect area = Inset(b, 3 * u);
      if (Empty(area)) return s.bounds;
      const Color c = Has(s, kChromeDisabled) ? style.textDisabled : border;
      if (part == kChromeCaptionClose) pen.Glyph(area, kCross, c);
      if (part == kChromeCaptionMinimize) pen.Glyph(area, kDown, c);
      if (part == kChromeCaptionMaximize) pen.Glyph(area, kUp, c);
      if (part == kChromeCaptionRestore) {
        const float half = std::max(area.height / 2, u);
        pen.Glyph({area.x, area.y, area.width, half}, kUp, c);
        pen.Glyph({area.x, area.y + half, area.width, half}, kDown, c);
      }
      if (part == kChromeCaptionMenu) {
        const float mid = area.y + area.height / 2;
        pen.Fill({area.x, mid - u, area.width, 2 * u}, c);
        pen.Frame({area.x, mid - 2 * u, area.width, 4 * u}, u, c);
      }
      return s.bounds;
    }
    case kChromeCaptionTitle:
      pen.Fill(b, Or(s.fill, style.accent));
      return s.bounds;
    case kChromeDisabledOverlay:
      pen.Pattern(b, 0, Or(s.fill, face), {0, 0, 0, 0});
      return s.bounds;
    default:
      return PaintSharedPart(pen, part, s, b);
  }
}

// ---- The black-and-white look ----------------------------------------------------------------

Insets MacintoshChromePainter::PopupShadowOutsets() const {
  const float u = ClassicPixelUnit();
  return {0, 0, u, u};
}

Insets MacintoshChromePainter::WindowFrameInsets() const {
  const float u = ClassicPixelUnit();
  return {u, u, 2 * u, 2 * u};
}

CaptionSpec MacintoshChromePainter::GetCaptionSpec() const {
  CaptionSpec spec = ClassicCaption();
  spec.closeAtLeft = spec.maximizeButton = spec.plainCaption = true;
  return spec;
}

Rect MacintoshChromePainter::PaintSurface(Renderer& r, uint8_t part, const ChromeSurface& s) {
  const Rect b = Snap(s.bounds);
  if (b.width == 0 && b.height == 0) return s.bounds;
  const Style& style = CurrentStyle();
  const float u = ClassicPixelUnit();
  const Pen pen{r, u, style};
  const Color& paper = style.inputFill;
  const Color& border = style.border;
  const bool down = Has(s, kChromePressed) || Has(s, kChromeSelected);
  auto frame = [&](const Rect& rect) { pen.Frame(rect, u, border); };
  switch (part) {
    case kChromeWindowFrame:
    case kChromeCard: {
      const Rect body{b.x, b.y, b.width - u, b.height - u};
      if (part == kChromeCard || (b.width > u && b.height > u)) {
        pen.Fill({b.x + body.width, b.y + u, u, body.height}, border);
        pen.Fill({b.x + u, b.y + body.height, body.width, u}, border);
      }
      pen.Fill(body, Or(s.fill, paper));
      frame(body);
      return Inset(body, u);
    }
    case kChromeButton:
    case kChromeButtonDown: {
      const Color c = Or(s.fill, paper);
      const float radius = 0.3f * std::min(b.width, b.height);
      r.FillRoundedRect(b, radius, c);
      const bool sameAsBorder = c.a > 0.95f && std::fabs(c.r - border.r) <= 0.02f &&
                                std::fabs(c.g - border.g) <= 0.02f &&
                                std::fabs(c.b - border.b) <= 0.02f;
      if (!sameAsBorder) r.DrawRoundedRect(Inset(b, u / 2), radius, border, u);
      if (Has(s, kChromeDefault))
        r.DrawRoundedRect(Inset(b, -2 * u), radius + 2 * u, border, 2 * u);
      return Inset(b, 2 * u);
    }
    case kChromeField: {
      Color fill = Or(s.fill, paper);
      if (Has(s, kChromeSelected)) fill = paper;
      if (Has(s, kChromeDisabled)) fill = style.inputFillDisabled;
      pen.Fill(b, fill);
      frame(b);
      return Inset(b, u);
    }
    case kChromeFocusBorder: {
      const Rect inner = Inset(b, u);
      if (!Empty(inner)) {
        r.DrawRoundedRect(inner, 0.3f * std::min(inner.width, inner.height),
                          Or(s.borderColor, border), 2 * u);
      }
      return s.bounds;
    }
    case kChromeBar: {
      const Color c = Or(s.borderColor, border);
      if (s.edge == 2) {
        const float x = Round(b.x + b.width / 2) + u / 2;
        r.DrawLine({x, b.y}, {x, b.y + b.height}, c, u);
      } else if (s.edge == 1) {
        const float y = Round(b.y + b.height / 2) + u / 2;
        r.DrawLine({b.x, y}, {b.x + b.width, y}, c, u);
      } else {
        pen.Fill(b, s.fill);
      }
      return s.bounds;
    }
    case kChromeChevronUp:
    case kChromeChevronDown:
    case kChromeChevronLeft:
    case kChromeChevronRight: {
      Color c = down ? paper : Or(s.borderColor, style.text);
      if (Has(s, kChromeDisabled)) c = style.textDisabled;
      pen.Arrow(b, static_cast<uint8_t>(part - kChromeChevronUp + 3), c);
      return s.bounds;
    }
    case kChromeScrollThumb:
      pen.Fill(b, Or(s.fill, paper));
      frame(b);
      return s.bounds;
    case kChromeScrollTrack:
      pen.Pattern(b, 0, border, paper);
      frame(b);
      return s.bounds;
    case kChromeSliderTrack:
    case kChromeSliderThumb:
    case kChromeProgressTrack:
      pen.Fill(b, paper);
      frame(b);
      return s.bounds;
    case kChromeProgressFill:
      pen.Fill(b, border);
      return s.bounds;
    case kChromeTab:
      pen.Fill(b, s.fill);
      frame(b);
      if (Visible(s.fill)) {
        const float y = s.edge == 3 ? b.y + b.height - u : b.y;
        pen.Fill({b.x + u, y, std::max(b.width - 2 * u, 0.0f), u}, s.fill);
      }
      return s.bounds;
    case kChromeCaret:
      pen.Fill(b, Or(s.fill, border));
      return s.bounds;
    case kChromeTooltip:
      pen.Fill(b, Or(s.fill, paper));
      frame(b);
      return Inset(b, u);
    case kChromeCaptionBar:
      if (Has(s, kChromeWindowActive)) {
        pen.Pattern(b, 3, border, paper);
      } else {
        pen.Fill(b, Or(s.fill, paper));
      }
      frame(b);
      return Inset(b, u);
    case kChromeCaptionClose:
    case kChromeCaptionMinimize:
    case kChromeCaptionMaximize:
    case kChromeCaptionRestore: {
      const float side = std::min(b.width, b.height) - 2 * u;
      if (side <= 2 * u) return s.bounds;
      const Rect box{Round(b.x + (b.width - side) / 2), Round(b.y + (b.height - side) / 2), side,
                     side};
      Color c = down ? style.textOnAccent : Or(s.borderColor, border);
      if (Has(s, kChromeDisabled)) c = style.textDisabled;
      pen.Fill(box, down ? border : paper);
      pen.Frame(box, u, c);
      if (part == kChromeCaptionMaximize || part == kChromeCaptionRestore) {
        const float inner = std::max(side / 2, 2 * u);
        pen.Frame({box.x + u, box.y + u, inner, inner}, u, c);
      }
      return s.bounds;
    }
    case kChromeCaptionMenu:
      return s.bounds;
    case kChromeCaptionTitle:
      pen.Fill(b, Or(s.fill, paper));
      return s.bounds;
    case kChromeDisabledOverlay:
      pen.Pattern(b, 0, Or(s.fill, paper), {0, 0, 0, 0});
      return s.bounds;
    default:
      return PaintSharedPart(pen, part, s, b);
  }
}

}  // namespace crl::ui
