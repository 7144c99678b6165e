// Painting of the tree's rows: selection and hover, press feedback, the working pulse, the
// disclosure arrows, colour dots, counts, status icons and labels.

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/colors/color.h"
#include "platform/time/monotonic_clock.h"
#include "ui/render/chrome_painter.h"
#include "ui/render/renderer.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/focus_ring.h"
#include "ui/views/common/view_text.h"
#include "ui/views/tree/tree_view.h"

namespace crl::ui {
namespace {

#define RHV_TREE_ICON(body)                                                                      \
  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 24 24\" fill=\"none\" "             \
  "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\">" \
  body "</svg>"
constexpr const char kClockIcon[] = RHV_TREE_ICON(
    "<circle cx=\"12\" cy=\"13\" r=\"8\"/><path d=\"M12 9v4l2 2M5 3 2 6M22 6l-3-3M6.38 18.7 4 21"
    "M17.64 18.67 20 21M9 2h6\"/>");
constexpr const char kSparkleIcon[] =
    RHV_TREE_ICON("<path d=\"M12 0Q12 12 24 12Q12 12 12 24Q12 12 0 12Q12 12 12 0Z\"/>");
constexpr const char kFailedIcon[] = RHV_TREE_ICON("<circle cx=\"12\" cy=\"12\" r=\"10\"/><path d=\"m9 9 6 6m0-6-6 6\"/>");
#undef RHV_TREE_ICON

constexpr int64_t kPulsePeriodMs = 1800;

}  // namespace

void TreeView::OnPaint(Renderer& r) {
  RowHeightNow();
  const Rect view = Viewport();
  r.PushClip(view);
  if (rowHeight_ > 0) {
    const auto first = static_cast<int64_t>(std::max(std::floor(offset_ / rowHeight_), 0.0f));
    const int64_t end = std::min(first + static_cast<int64_t>(view.height / rowHeight_) + 2,
                                 static_cast<int64_t>(rows_.size()));
    for (int64_t i = first; i < end; ++i) PaintRow(r, static_cast<int32_t>(i), RowRect(static_cast<int32_t>(i)));
  }
  r.PopClip();
  if (ShowsFocusCue()) PaintFocusRing(r, bounds);
}

void TreeView::PaintRow(Renderer& r, int32_t index, const Rect& rect) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  ChromePainter& painter = CurrentChromePainter();
  const Row& row = rows_[static_cast<size_t>(index)];
  const TreeNode& node = *row.node;
  const bool selected = IsRowSelected(index);
  ChromeSurface face;
  face.bounds = rect;
  if (selected) {
    face.state = kChromeSelected;
    face.fill = st.selectionFill;
    painter.PaintSurface(r, kChromeSelection, face);
  } else if (index == hoverRow_) {
    face.state = kChromeHovered;
    face.fill = st.hoverFill;
    painter.PaintSurface(r, kChromeSurfacePart, face);
  }
  if (pressing_ && pressedHot_ && node.id == pressedId_) {
    face.state = kChromePressed;
    face.fill = WithAlpha(st.accent, 0.14f);
    painter.PaintSurface(r, kChromeButtonDown, face);
  }
  if (node.status == 2) {
    const double phi = AnimationsEnabled() ? 2 * std::numbers::pi *
                                                 static_cast<double>(platform::MonotonicMilliseconds() % kPulsePeriodMs) /
                                                 kPulsePeriodMs
                                           : 0.0;
    r.FillRect(rect, WithAlpha(st.accent, 0.035f + 0.035f * static_cast<float>(0.5 + 0.5 * std::sin(phi))));
    r.FillRoundedRect({rect.x + s, rect.y + 4 * s, 3 * s, rect.height - 8 * s}, 1.5f * s, WithAlpha(st.accent, 0.72f));
  }
  const float x0 = rect.x + 8 * s + static_cast<float>(row.depth) * 14 * s;
  if (node.Expandable()) {
    ChromeSurface arrow;
    arrow.bounds = {x0 + 2 * s, rect.y + 5 * s, 10 * s, rect.height - 10 * s};
    arrow.state = selected ? kChromeSelected : 0;
    arrow.edge = node.expanded ? 4 : 6;
    arrow.borderColor = selected ? st.textOnSelection : st.textSecondary;
    arrow.borderWidth = st.borderWidth;
    painter.PaintSurface(r, kChromeDisclosureArrow, arrow);
  }
  float x = x0 + 14 * s;
  if (node.swatch.a > 0.01f) {
    r.FillCircle({x + 5 * s, rect.y + rect.height / 2}, 5 * s, node.swatch);
    x += 16 * s;
  }
  Rect text{x, rect.y, std::max(rect.x + rect.width - x - 8 * s, 0.0f), rect.height};
  if (node.count >= 0) {
    const std::string digits = std::to_string(node.count);
    const std::u16string countText(digits.begin(), digits.end());
    const float w = std::max(MeasureWith(&r, countText, st.smallFontSize, false, true).width + 8 * s, 28 * s);
    r.DrawText(countText, {rect.x + rect.width - 8 * s - w, rect.y, w, rect.height},
               selected ? st.textOnSelection : st.textMuted, st.smallFontSize, false, kAlignTrailing, kAlignMiddle,
               false, kTextInterface, false, true);
    text.width = std::max(text.width - w - 6 * s, 0.0f);
  }
  if (node.status >= 1 && node.status <= 3) {
    const float side = 14 * s;
    const Rect icon{text.x + text.width - side, rect.y + (rect.height - side) / 2, side, side};
    const char* svg = node.status == 1 ? kClockIcon : node.status == 2 ? kSparkleIcon : kFailedIcon;
    const Color color = node.status == 1 ? WithAlpha(st.textMuted, 0.76f)
                        : node.status == 2 ? WithAlpha(st.accent, 0.88f)
                                           : WithAlpha(st.error, 0.76f);
    r.DrawIcon(svg, icon, color);
    text.width = std::max(text.width - side - 6 * s, 0.0f);
  }
  const Color ink = selected ? st.textOnSelection : node.status == 1 ? st.textMuted : st.textSecondary;
  r.DrawText(node.label, text, ink, st.fontSize, selected, kAlignLeading, kAlignMiddle, true, kTextInterface, false,
             node.labelIsLiteral);
}

}  // namespace crl::ui
