#include "ui/controls/basic/control_style.h"

#include <algorithm>
#include <cmath>

#include "ui/render/chrome_painter.h"
#include "ui/text/text_engine.h"
#include "ui/text/text_fitting.h"
#include "ui/theme/style.h"

namespace crl::ui {

double ContrastRatio(const Color& a, const Color& b) {
  const double la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

Color PickContrastingColor(const Color& background, const Color& first, const Color& second) {
  const double r1 = ContrastRatio(first, background);
  const double r2 = ContrastRatio(second, background);
  const Color& better = r2 > r1 ? second : first;
  if (std::max(r1, r2) >= 4.5) return better;
  return RelativeLuminance(background) > 0.18 ? Color{0, 0, 0, 1} : Color{1, 1, 1, 1};
}

Color MixColor(const Color& a, const Color& b, float t) {
  return Color{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
               a.a + (b.a - a.a) * t};
}

float ControlFontSize(const Element& element) {
  if (element.textSizeToken != -1) return ResolveSizeToken(element.textSizeToken, 0);
  if (element.textSize > 0) return element.textSize;
  return CurrentStyle().fontSize;
}

Color ControlTextColor(const Element& element, const Color& fallback) {
  Color color = fallback;
  if (element.foregroundToken != -1) {
    color = ResolveColorToken(element.foregroundToken, fallback);
  } else if (element.foregroundColor.a >= 0) {
    color = element.foregroundColor;
  }
  if (element.contrastToken != -1) {
    const Color background = ResolveColorToken(element.contrastToken, color);
    if (ContrastRatio(color, background) < 4.5) color = CurrentStyle().text;
  }
  return color;
}

void DrawWrappedText(Renderer& renderer, std::u16string_view text, const Rect& rect,
                     const Color& color, float size, bool bold, int32_t horizontal, bool literal) {
  if (text.empty() || rect.width <= 0 || rect.height <= 0) return;
  const float line = std::max(MeasureLineHeight(size, bold, kTextInterface, false), 1.0f);
  float y = rect.y;
  for (const std::u16string& row :
       FitTextToWidth(text, rect.width, size, bold, kTextInterface, !literal)) {
    if (y + line > rect.y + rect.height + 0.5f) break;
    renderer.DrawText(row, {rect.x, y, rect.width, line}, color, size, bold, horizontal,
                      kAlignMiddle, false, kTextInterface, false, true);
    y += line;
  }
}

bool WheelNotches(const PointerEvent& e, KeyMod mask, double& remainder, KeyMod& modifiers,
                  int64_t& notches) {
  notches = 0;
  const KeyMod combo = e.modifiers & mask;
  if (e.precise) {
    const double delta = e.pixelDelta[0] / 48.0 * 120.0;
    if (delta == 0) {
      remainder = 0;
      return false;
    }
    if (combo != modifiers) remainder = 0;
    remainder += delta;
    notches = static_cast<int64_t>(std::trunc(remainder / 120));
    remainder -= 120.0 * static_cast<double>(notches);
  } else {
    if (e.wheelDelta[0] == 0) {
      remainder = 0;
      return false;
    }
    remainder = 0;
    notches = e.wheelDelta[0] > 0 ? 1 : -1;
  }
  modifiers = combo;
  return true;
}

void PaintFocusBorder(Renderer& renderer, const Rect& rect, float cornerRadius, float alpha) {
  const Style& s = CurrentStyle();
  ChromeParams ring;
  ring.bounds = rect;
  ring.state = kChromeFocused;
  ring.borderColor = s.focusRing;
  if (alpha >= 0) ring.borderColor.a = alpha;
  ring.borderWidth = s.focusRingWidth;
  ring.cornerRadius = cornerRadius;
  CurrentChromePainter().Paint(renderer, kChromeFocusBorder, ring);
}

}  // namespace crl::ui
