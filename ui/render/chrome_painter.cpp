#include "ui/render/chrome_painter.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {

namespace chrome_glyph {
#define CRL_GLYPH(body)                                                                            \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "                 \
  "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" body \
  "</svg>"
const char kCheck[] = CRL_GLYPH("<path d=\"M20 6 9 17l-5-5\"/>");
const char kChevronUp[] = CRL_GLYPH("<path d=\"m18 15-6-6-6 6\"/>");
const char kChevronDown[] = CRL_GLYPH("<path d=\"m6 9 6 6 6-6\"/>");
const char kChevronLeft[] = CRL_GLYPH("<path d=\"m15 18-6-6 6-6\"/>");
const char kChevronRight[] = CRL_GLYPH("<path d=\"m9 18 6-6-6-6\"/>");
const char kClose[] = CRL_GLYPH("<path d=\"M18 6 6 18\"/><path d=\"m6 6 12 12\"/>");
const char kMinimize[] = CRL_GLYPH("<path d=\"M5 12h14\"/>");
const char kMaximize[] = CRL_GLYPH("<rect width=\"18\" height=\"18\" x=\"3\" y=\"3\" rx=\"2\"/>");
const char kRestore[] = CRL_GLYPH(
    "<rect width=\"14\" height=\"14\" x=\"8\" y=\"8\" rx=\"2\" ry=\"2\"/>"
    "<path d=\"M4 16c-1.1 0-2-.9-2-2V4c0-1.1.9-2 2-2h10c1.1 0 2 .9 2 2\"/>");
const char kWindowMenu[] =
    CRL_GLYPH("<path d=\"M4 6h16\"/><path d=\"M4 12h16\"/><path d=\"M4 18h16\"/>");
const char kFolder[] = CRL_GLYPH(
    "<path d=\"M20 20a2 2 0 0 0 2-2V8a2 2 0 0 0-2-2h-7.9a2 2 0 0 1-1.69-.9L9.6 3.9A2 2 0 0 0 "
    "7.93 3H4a2 2 0 0 0-2 2v13a2 2 0 0 0 2 2Z\"/>");
#undef CRL_GLYPH
}  // namespace chrome_glyph

namespace {

std::shared_ptr<ChromePainter>& Current() {
  static std::shared_ptr<ChromePainter> painter = std::make_shared<DefaultChromePainter>();
  return painter;
}

bool Visible(const Color& c) {
  return c.a > 0.001f;
}

// Moves a colour toward white (amount > 0) or black (< 0) on R, G and B, alpha kept.
Color Shade(const Color& c, float amount) {
  auto ch = [amount](float v) { return amount > 0 ? v + (1 - v) * amount : v * (1 + amount); };
  return {ch(c.r), ch(c.g), ch(c.b), c.a};
}

float Luminance(const Color& c) {
  return 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
}

void Fill(Renderer& r, const Rect& rect, float radius, const Color& fill) {
  if (!Visible(fill)) return;
  if (radius > 0.5f) {
    r.FillRoundedRect(rect, radius, fill);
  } else {
    r.FillRect(rect, fill);
  }
}

void Outline(Renderer& r, const Rect& rect, float radius, const Color& stroke, float width) {
  if (!(width > 0) || !Visible(stroke)) return;
  if (radius > 0.5f) {
    r.DrawRoundedRect(rect, radius, stroke, width);
  } else {
    r.DrawRect(rect, stroke, width);
  }
}

Rect Inset(const Rect& r, float d) {
  return {r.x + d, r.y + d, std::max(r.width - 2 * d, 0.0f), std::max(r.height - 2 * d, 0.0f)};
}

Rect CentredSquare(const Rect& r, float side) {
  return {r.x + (r.width - side) / 2, r.y + (r.height - side) / 2, side, side};
}

void CaptionGlyph(Renderer& r, uint8_t part, const ChromeSurface& s, const char* glyph) {
  const Style& style = CurrentStyle();
  const Rect plate = Inset(s.bounds, style.spaceS);
  const bool hovered = s.state & kChromeHovered, pressed = s.state & kChromePressed;
  if (hovered || pressed) {
    Color plateColor;
    if (part == kChromeCaptionClose) {
      plateColor = WithAlpha(style.error, pressed ? 0.86f : 0.68f);
    } else {
      plateColor = pressed ? style.selectionFill : style.hoverFill;
    }
    r.FillRoundedRect(plate, style.radiusSmall, plateColor);
  }
  const float side = std::min({plate.width, plate.height, 0.42f * style.rowHeight});
  r.DrawIcon(glyph, CentredSquare(plate, side), s.borderColor);
}

const char* ChevronFor(uint8_t side) {
  switch (side) {
    case 3:
      return chrome_glyph::kChevronUp;
    case 4:
      return chrome_glyph::kChevronDown;
    case 5:
      return chrome_glyph::kChevronLeft;
    default:
      return chrome_glyph::kChevronRight;
  }
}

}  // namespace

CaptionSpec ChromePainter::GetCaptionSpec() const {
  CaptionSpec spec;
  spec.menuButton = spec.minimizeButton = spec.maximizeButton = spec.closeAtRight = true;
  spec.titlePadding = CurrentStyle().spaceL;
  const float inset = std::max(CurrentStyle().borderWidth, 0.0f);
  spec.insetLeft = spec.insetTop = spec.insetRight = spec.insetBottom = inset;
  return spec;
}

Rect DefaultChromePainter::PaintSurface(Renderer& r, uint8_t part, const ChromeSurface& s) {
  const Rect& b = s.bounds;
  const Style& style = CurrentStyle();
  switch (part) {
    case kChromeWindowFrame:
    case kChromeSurfacePart:
    case kChromeButton:
    case kChromeButtonDown:
    case kChromeField:
    case kChromeCard:
    case kChromeFocusBorder:
    case kChromeTooltip:
      if (s.elevation > 0 && Visible(s.fill)) {
        if (part == kChromeSurfacePart) {
          PaintElevationShadow(r, b, s.cornerRadius, s.elevation, style.shadow);
        }
        Fill(r, b, s.cornerRadius, s.fill);
        PaintSurfaceLighting(r, b, s.cornerRadius, s.fill, s.elevation);
        PaintBevelEdges(r, b, s.cornerRadius, s.borderColor, s.borderWidth, s.elevation);
      } else {
        Fill(r, b, s.cornerRadius, s.fill);
        Outline(r, b, s.cornerRadius, s.borderColor, s.borderWidth);
      }
      break;
    case kChromeBar:
      if (s.borderWidth > 0 && Visible(s.borderColor) && s.edge != 0) {
        const Point end = s.edge == 1 ? Point{b.x + b.width, b.y} : Point{b.x, b.y + b.height};
        r.DrawLine({b.x, b.y}, end, s.borderColor, s.borderWidth);
      } else {
        Fill(r, b, s.cornerRadius, s.fill);
        Outline(r, b, s.cornerRadius, s.borderColor, s.borderWidth);
      }
      break;
    case kChromeCheckMark:
    case kChromeMenuCheckMark:
      r.DrawIcon(chrome_glyph::kCheck, b, s.borderColor);
      break;
    case kChromeRadioDot:
      if (Visible(s.fill)) r.FillRoundedRect(b, std::min(b.width, b.height) / 2, s.fill);
      Outline(r, b, s.cornerRadius, s.borderColor, s.borderWidth);
      break;
    case kChromeChevronUp:
      r.DrawIcon(chrome_glyph::kChevronUp, b, s.borderColor);
      break;
    case kChromeChevronDown:
      r.DrawIcon(chrome_glyph::kChevronDown, b, s.borderColor);
      break;
    case kChromeChevronLeft:
      r.DrawIcon(chrome_glyph::kChevronLeft, b, s.borderColor);
      break;
    case kChromeChevronRight:
      r.DrawIcon(chrome_glyph::kChevronRight, b, s.borderColor);
      break;
    case kChromeTab:
      Fill(r, b, s.cornerRadius, s.fill);
      if ((s.state & kChromeSelected) && s.borderWidth > 0 && Visible(s.borderColor)) {
        const float k = std::max(s.inset, 0.0f);
        const float y = s.edge == 3 ? b.y : b.y + b.height - s.borderWidth;
        r.FillRect({b.x + k, y, std::max(b.width - 2 * k, 0.0f), s.borderWidth}, s.borderColor);
      }
      break;
    case kChromeCaret:
      r.DrawLine({b.x, b.y}, {b.x, b.y + b.height}, s.fill, std::max(b.width, 1.0f));
      break;
    case kChromeDisclosureArrow:
    case kChromeSubmenuArrow:
      r.DrawIcon(ChevronFor(s.edge), b, s.borderColor);
      break;
    case kChromeCloseGlyph:
      r.DrawIcon(chrome_glyph::kClose, CentredSquare(b, std::min(b.width, b.height)),
                 s.borderColor);
      break;
    case kChromeCaptionBar: {
      Fill(r, b, s.cornerRadius, s.fill);
      if (s.state & kChromeWindowActive) {
        r.FillRect({b.x, b.y, b.width, std::max(2 * style.borderWidth, 1.0f)}, style.accent);
      }
      const float t = std::max(style.borderWidth, 1.0f);
      r.FillRect({b.x, b.y + b.height - t, b.width, t}, style.separator);
      break;
    }
    case kChromeCaptionClose:
      CaptionGlyph(r, part, s, chrome_glyph::kClose);
      break;
    case kChromeCaptionMinimize:
      CaptionGlyph(r, part, s, chrome_glyph::kMinimize);
      break;
    case kChromeCaptionMaximize:
      CaptionGlyph(r, part, s, chrome_glyph::kMaximize);
      break;
    case kChromeCaptionRestore:
      CaptionGlyph(r, part, s, chrome_glyph::kRestore);
      break;
    case kChromeCaptionMenu:
      CaptionGlyph(r, part, s, chrome_glyph::kWindowMenu);
      break;
    case kChromeCaptionTitle:
    case kChromeDisabledOverlay:
      break;
    default:  // tracks, thumbs, progress, selections, menu highlights
      Fill(r, b, s.cornerRadius, s.fill);
      Outline(r, b, s.cornerRadius, s.borderColor, s.borderWidth);
      break;
  }
  switch (part) {
    case kChromeWindowFrame:
    case kChromeSurfacePart:
    case kChromeButton:
    case kChromeButtonDown:
    case kChromeField:
    case kChromeCard:
    case kChromeTooltip:
    case kChromeCaptionBar:
      return Inset(b, s.borderWidth);
    default:
      return b;
  }
}

void DefaultChromePainter::PaintElevationShadow(Renderer& r, const Rect& rect, float radius,
                                                int elevation, const Color& color) {
  const LightingSpec spec = LightingSpecFor(elevation);
  if (!(spec.shadowOpacity > 0.001f) || !(spec.shadowBlur > 0) || !(rect.width > 0) ||
      !(rect.height > 0)) {
    return;
  }
  const LightDirection light =
      LightDirectionFor(rect.x, rect.y, rect.width, rect.height, elevation);
  if (!(light.strength > 0)) return;
  const float a =
      std::clamp(spec.shadowOpacity * (color.a > 0.001f ? color.a / 0.35f : 1.0f), 0.0f, 0.95f);
  if (a <= 0.002f) return;
  const float backdrop = 255.0f * Luminance(CurrentStyle().chromeSurface);
  if (backdrop * a < 1) return;  // invisible over this backdrop
  const double t = 1.0 - a;
  const double s = std::clamp(0.6 / std::max(1.0, t * backdrop), 0.004, 0.5);
  const int n = std::clamp(static_cast<int>(std::log(t) / std::log(1 - s)), 2, 28);
  const float layerAlpha = static_cast<float>(1.0 - std::pow(t, 1.0 / n));
  const float ox = rect.x - light.x * spec.shadowOffset;
  const float oy = rect.y - light.y * spec.shadowOffset;
  const double r0 = std::sqrt(1.0 / n);
  for (int i = 1; i <= n; ++i) {
    const double u = std::sqrt(static_cast<double>(i) / n);
    const float w =
        1 - r0 <= 0.0001 ? 0.0f : static_cast<float>((1 - u) / (1 - r0) * spec.shadowBlur);
    r.FillRoundedRect({ox - w, oy - w, rect.width + 2 * w, rect.height + 2 * w}, radius + w,
                      {color.r, color.g, color.b, layerAlpha});
  }
}

void DefaultChromePainter::PaintSurfaceLighting(Renderer& r, const Rect& rect, float radius,
                                                const Color& fill, int elevation) {
  const LightingSpec spec = LightingSpecFor(elevation);
  if (!(spec.topSheen > 0 || spec.bottomShade > 0 || spec.highlightBand > 0 ||
        spec.edgeGrain > 0) ||
      !(rect.width > 1) || !(rect.height > 1) || !(fill.a >= 0.99f)) {
    return;
  }
  const LightDirection light =
      LightDirectionFor(rect.x, rect.y, rect.width, rect.height, elevation);
  if (!(light.strength > 0)) return;
  const float up = std::clamp(-light.y, 0.0f, 1.0f);
  const float bw = std::max(
      1.0f, std::min(0.42f * rect.height, 80.0f * std::clamp(spec.bandPosition, 0.36f, 0.8f)));
  const float headroom = std::clamp(
      std::max(std::max({fill.r, fill.g, fill.b}), 1 - std::min({fill.r, fill.g, fill.b})), 0.08f,
      1.0f);
  const float merge = (0.6f / 255) / headroom, drawMin = (0.5f / 255) / headroom;
  const int n = std::clamp(static_cast<int>(std::lround(rect.height / 2)), 8, 512);
  const float step = rect.height / static_cast<float>(n);
  auto value = [&](int i) {
    const float y = (static_cast<float>(i) + 0.5f) * step;
    const float top = std::exp(-(y / 36) * (y / 36)) * spec.topSheen;
    const float bottom =
        std::exp(-((rect.height - y) / 36) * ((rect.height - y) / 36)) * spec.bottomShade;
    const float centre = std::min(rect.height, 64.0f) * light.bandCentre;
    const float band = std::exp(-((y - centre) / bw) * ((y - centre) / bw)) * spec.highlightBand;
    return (top - bottom) * up + band;
  };
  auto drawBand = [&](int first, int end, float lo, float hi) {
    const float c = (lo + hi) / 2;
    if (std::fabs(c) < drawMin) return;
    const Rect band{rect.x, rect.y + first * step, rect.width, (end - first) * step};
    const Color colour = Shade(fill, c);
    r.PushClip(band);
    if (band.y >= rect.y + radius && band.y + band.height <= rect.y + rect.height - radius) {
      r.FillRect(band, colour);
    } else {
      Fill(r, rect, radius, colour);
    }
    r.PopClip();
  };
  int first = 0;
  float lo = value(0), hi = lo;
  for (int i = 1; i < n; ++i) {
    const float v = value(i);
    if (std::max(hi, v) - std::min(lo, v) <= merge) {
      lo = std::min(lo, v);
      hi = std::max(hi, v);
      continue;
    }
    drawBand(first, i, lo, hi);
    first = i;
    lo = hi = v;
  }
  drawBand(first, n, lo, hi);

  if (spec.edgeGrain > 0.001f) {
    const Rect inner = Inset(rect, 0.7f * radius);
    if (inner.width >= 2 && inner.height >= 2) {
      const float l = std::clamp(Luminance(fill), 0.0f, 1.0f);
      const float cell = 1.0f / std::max(1.0f, r.Dpi() / 96.0f);
      r.FillPattern(inner, 4,
                    {1, 1, 1, std::clamp(spec.edgeGrain / std::max(1 - l, 0.06f), 0.0f, 1.0f)},
                    {0, 0, 0, 0}, cell);
      r.FillPattern(inner, 5,
                    {0, 0, 0, std::clamp(spec.edgeGrain / std::max(l, 0.06f), 0.0f, 1.0f)},
                    {0, 0, 0, 0}, cell);
    }
  }
}

void DefaultChromePainter::PaintBevelEdges(Renderer& r, const Rect& rect, float radius,
                                           const Color& stroke, float width, int elevation) {
  const bool outlined = width > 0 && Visible(stroke);
  if (outlined) Outline(r, rect, radius, stroke, width);
  const LightingSpec spec = LightingSpecFor(elevation);
  const LightDirection light =
      LightDirectionFor(rect.x, rect.y, rect.width, rect.height, elevation);
  if (!(spec.bevelStrength > 0 || spec.sheenStrength > 0) || !(rect.width > 1) ||
      !(rect.height > 1) || !(light.strength > 0)) {
    return;
  }
  const float rr = std::min(radius, std::min(rect.width, rect.height) / 2);
  const float s = std::max(width, 1.0f);
  const float k = spec.bevelStrength;
  if (outlined && k > 0) {
    const float d = std::min(std::max(rr, width), std::max(width, rect.height / 2));
    if (std::fabs(light.y) > 0.02f) {
      const float amount = std::fabs(light.y) * k;
      const bool fromAbove = -light.y > 0;
      r.PushClip({rect.x - s, rect.y - s, rect.width + 2 * s, s + d});
      Outline(r, rect, radius, Shade(stroke, fromAbove ? amount : -amount), width);
      r.PopClip();
      r.PushClip({rect.x - s, rect.y + rect.height - d, rect.width + 2 * s, d + s});
      Outline(r, rect, radius, Shade(stroke, fromAbove ? -amount : amount), width);
      r.PopClip();
    }
    if (std::fabs(light.x) > 0.02f && rect.y + d < rect.y + rect.height - d) {
      const float amount = std::fabs(light.x) * k;
      const bool fromLeft = -light.x > 0;
      r.DrawLine({rect.x, rect.y + d}, {rect.x, rect.y + rect.height - d},
                 Shade(stroke, fromLeft ? amount : -amount), width);
      r.DrawLine({rect.x + rect.width, rect.y + d}, {rect.x + rect.width, rect.y + rect.height - d},
                 Shade(stroke, fromLeft ? -amount : amount), width);
    }
  }
  const float h = spec.sheenStrength;
  const float v = std::clamp(-light.y, 0.0f, 1.0f);
  if (h > 0 && v > 0) {
    const float insets[3] = {rr + 3, rr + 1.5f, rr};
    const float alphas[3] = {v * h, 0.45f * v * h, 0.18f * v * h};
    for (int i = 0; i < 3; ++i) {
      const float y = rect.y + s + static_cast<float>(i);
      if (y + 1 >= rect.y + rect.height) break;
      const float w = rect.width - 2 * insets[i];
      if (!(w > 0)) continue;
      r.FillRect({rect.x + insets[i], y, w, 1}, {1, 1, 1, alphas[i]});
    }
  }
}

void DefaultChromePainter::PaintFolderTile(Renderer& r, const Rect& rect) {
  if (rect.width < 8 || rect.height < 8) return;
  const Style& style = CurrentStyle();
  const float scale = UiScale();
  const float side = std::min(0.42f * std::min(rect.width, rect.height), 18 * scale);
  const Rect tile{rect.x + 4 * scale, rect.y + 4 * scale, side, side};
  r.FillRoundedRect(tile, style.radiusSmall, WithAlpha(style.modalScrim, 0.72f));
  r.DrawRoundedRect(tile, style.radiusSmall, style.border, style.borderWidth);
  r.DrawIcon(chrome_glyph::kFolder, CentredSquare(tile, std::max(side - 6 * scale, 8.0f)),
             style.notice);
}

Rect DefaultChromePainter::PaintStackedCard(Renderer& r, const Rect& rect) {
  const Style& style = CurrentStyle();
  const float c = 3 * UiScale();
  Rect front = rect;
  auto card = [&](const Rect& b) {
    r.FillRoundedRect(b, style.radiusSmall, style.surface);
    r.DrawRoundedRect(b, style.radiusSmall, style.border, style.borderWidth);
  };
  if (rect.width >= 4 * c && rect.height >= 4 * c) {
    card({rect.x + c, rect.y + c, rect.width - c, rect.height - c});
    front = {rect.x, rect.y, rect.width - c, rect.height - c};
  }
  card(front);
  return front;
}

ChromePainter& CurrentChromePainter() {
  return *Current();
}

void SetChromePainter(std::shared_ptr<ChromePainter> painter) {
  Current() = painter ? std::move(painter) : std::make_shared<DefaultChromePainter>();
}

}  // namespace crl::ui
