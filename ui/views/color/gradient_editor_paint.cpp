// Painting of the gradient editor: checkerboard, preview strip, midpoint diamonds, stop markers
// and the focus outline.

#include <algorithm>

#include "ui/render/renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/color/gradient_editor.h"

namespace crl::ui {

void GradientEditor::OnPaint(Renderer& r) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const Rect strip = StripRect();
  const float cell = 6 * s;
  const Color light{st.chromeSurface.r + (st.text.r - st.chromeSurface.r) * 0.16f,
                    st.chromeSurface.g + (st.text.g - st.chromeSurface.g) * 0.16f,
                    st.chromeSurface.b + (st.text.b - st.chromeSurface.b) * 0.16f,
                    st.chromeSurface.a + (st.text.a - st.chromeSurface.a) * 0.16f};
  for (int row = 0; static_cast<float>(row) * cell < strip.height; ++row) {
    for (int column = 0; strip.x + static_cast<float>(column) * cell < strip.x + strip.width; ++column) {
      const float x = strip.x + static_cast<float>(column) * cell, y = strip.y + static_cast<float>(row) * cell;
      r.FillRect({x, y, std::min(cell, strip.x + strip.width - x), std::min(cell, strip.y + strip.height - y)},
                 (row + column) % 2 == 0 ? light : st.chromeSurface);
    }
  }
  if (!preview_.empty()) {
    PixelBuffer buffer;
    buffer.pixels = preview_.data();
    buffer.width = static_cast<int32_t>(preview_.size());
    buffer.height = 1;
    buffer.version = previewGeneration_;
    buffer.ownerKey = reinterpret_cast<uint64_t>(preview_.data());
    buffer.alphaMode = 1;
    r.DrawPixelBuffer(buffer, strip);
  }
  r.DrawRect(strip, st.border, st.borderWidth);
  PaintLane(r, Lane::Opacity);
  PaintLane(r, Lane::Color);
  if (HasFocus()) r.DrawRoundedRect(bounds, st.radiusSmall, st.focusRing, s);
}

void GradientEditor::PaintLane(Renderer& r, Lane lane) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const Rect strip = StripRect();
  const auto count = static_cast<int32_t>(lane == Lane::Color ? ramp_.colorStops.size() : ramp_.opacityStops.size());
  for (int32_t i = 0; i < count; ++i) {
    Point c;
    if (!HandleCentre(lane, i, c)) continue;
    const float h = 3.5f * s;
    const Point diamond[4] = {{c.x, c.y - h}, {c.x + h, c.y}, {c.x, c.y + h}, {c.x - h, c.y}};
    const bool hot = hover_.kind == kMidpoint && hover_.lane == lane && hover_.index == i;
    r.FillPolygon(diamond, 4, hot ? st.accent : st.textSecondary);
  }
  for (int32_t i = 0; i < count; ++i) {
    const Point c = MarkerCentre(lane, i);
    const bool selected = selection_.lane == lane && selection_.index == i;
    const Color ink = selected ? st.accent : st.border;
    const float edge = lane == Lane::Opacity ? strip.y : strip.y + strip.height;
    r.DrawLine({c.x, edge}, c, ink, s);
    const bool fading = drag_.removeZone && drag_.mode == kStopMarker && drag_.lane == lane && drag_.index == i;
    Color fill{0, 0, 0, fading ? 0.35f : 1.0f};
    if (lane == Lane::Color) {
      const auto& stop = ramp_.colorStops[static_cast<size_t>(i)];
      fill.r = static_cast<float>(stop.red);
      fill.g = static_cast<float>(stop.green);
      fill.b = static_cast<float>(stop.blue);
    } else {
      fill.r = fill.g = fill.b =
          static_cast<float>(std::clamp(ramp_.opacityStops[static_cast<size_t>(i)].alpha / 100, 0.0, 1.0));
    }
    const Rect marker{c.x - 5 * s, c.y - 5 * s, 10 * s, 10 * s};
    r.FillRoundedRect(marker, 2 * s, fill);
    r.DrawRoundedRect(marker, 2 * s, ink, selected ? 2 * s : st.borderWidth);
  }
}

}  // namespace crl::ui
