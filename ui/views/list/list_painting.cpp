// Painting of the list: header, empty text, rows with the owner's decorations, cells, focus ring
// and the feedback of flashes and drops. Only the rows in view are visited.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/colors/color.h"
#include "platform/language/translate.h"
#include "platform/time/monotonic_clock.h"
#include "ui/core/scroll_bar.h"
#include "ui/render/chrome_painter.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/views/common/chip.h"
#include "ui/views/common/focus_ring.h"
#include "ui/views/common/marquee.h"
#include "ui/views/list/list_view.h"

namespace crl::ui {
namespace {

constexpr float kVisible = 0.01f;
constexpr int64_t kBusyPeriodMs = 1800;
constexpr float kShimmerPeriod = 2.2f;
constexpr float kShimmerBand = 64;
constexpr int kShimmerSlices = 6;

bool Shows(const Color& c) { return c.a > kVisible; }

Rect Indented(const Rect& r, float by) {
  return {r.x + by, r.y, std::max(r.width - by, 0.0f), r.height};
}

void PaintPart(Renderer& r, uint8_t part, const Rect& bounds, uint16_t state, const Color& fill) {
  if (!Shows(fill)) return;
  ChromeSurface surface;
  surface.bounds = bounds;
  surface.state = state;
  surface.fill = fill;
  CurrentChromePainter().PaintSurface(r, part, surface);
}

}  // namespace

float ShimmerPosition(float t, float period, float span, float band) {
  if (!(period > 0)) return 0;
  float f = std::fmod(t, period) / period;
  if (f < 0) f += 1;
  return (span + band) * f - band;
}

std::u16string ElideStart(Renderer& r, const std::u16string& text, float width, float size,
                          bool literal) {
  auto fits = [&](std::u16string_view candidate) {
    return r.MeasureText(candidate, size, false, 1e6f, kTextInterface, false, literal).width <=
           std::max(width, 0.0f);
  };
  if (text.empty() || fits(text)) return text;
  size_t low = 0, high = text.size();
  while (low < high) {
    const size_t candidate = (low + high + 1) / 2;
    if (fits(u"..." + text.substr(text.size() - candidate))) {
      low = candidate;
    } else {
      high = candidate - 1;
    }
  }
  return u"..." + text.substr(text.size() - low);
}

void ListView::OnPaint(Renderer& r) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const Rect c = ContentRect();
  const float header = HeaderHeight();
  const std::vector<float> widths = LayoutColumnWidths();
  const float x0 = c.x + kCellInset * s;
  r.PushClip(c);
  PaintHeader(r, widths);
  const Rect area{c.x, c.y + header, c.width, std::max(c.height - header, 0.0f)};
  r.PushClip(area);
  if (rowCount_ == 0 && !emptyText_.empty()) {
    r.DrawText(emptyText_,
               {c.x + kCellInset * s, c.y + header, std::max(c.width - 2 * kCellInset * s, 0.0f), area.height},
               st.textMuted, st.fontSize, false, kAlignCentre, kAlignMiddle, true, kTextInterface,
               false, false);
  }
  animationFrameWanted_ = false;
  const float h = RowHeight();
  if (h > 0 && rowCount_ > 0) {
    const auto first = static_cast<int64_t>(std::max(std::floor(scrollOffset_ / h), 0.0f));
    const int64_t end = std::min(static_cast<int64_t>(c.height / h) +
                                     static_cast<int64_t>(scrollOffset_ / h) + 2,
                                 static_cast<int64_t>(rowCount_));
    for (int64_t row = first; row < end; ++row) {
      const Rect rect = RowRect(static_cast<int32_t>(row));
      if (rect.y + rect.height < area.y || rect.y > c.y + c.height) continue;
      PaintRow(r, static_cast<int32_t>(row), rect, widths, x0);
    }
  }
  r.PopClip();
  r.PopClip();
  if (ShowsFocusCue()) PaintFocusRing(r, bounds);
  PaintFeedback(r);
  if (rubberBand_.visible) {
    // The band is held in window points, so rows scrolled under it show as swept in.
    r.PushClip(area);
    const Point a = rubberBand_.start, b = rubberBand_.current;
    DrawMarquee(r, {std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)});
    r.PopClip();
  }
}

void ListView::PaintHeader(Renderer& r, const std::vector<float>& widths) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const Rect c = ContentRect();
  const float header = HeaderHeight();
  PaintPart(r, kChromeSurfacePart, {c.x, c.y, c.width, header}, 0, st.surface);
  ChromeSurface divider;
  divider.bounds = {c.x, c.y + header, c.width, 0};
  divider.edge = 1;
  divider.borderColor = st.separator;
  divider.borderWidth = 1;
  CurrentChromePainter().PaintSurface(r, kChromeBar, divider);
  float x = c.x + kCellInset * s;
  for (size_t j = 0; j < columns_.size() && j < widths.size(); ++j) {
    const float w = widths[j];
    if (!(w > 0)) continue;
    const Column& column = columns_[j];
    if (headerPress_.dragging && static_cast<int32_t>(j) == headerPress_.column) {
      PaintPart(r, kChromeButtonDown, {x, c.y, w, header}, kChromePressed, st.hoverFill);
    }
    std::u16string title = platform::Translate(column.title);
    if (!sortKey.empty() && column.key == sortKey) title += sortAscending ? u" \u25B2" : u" \u25BC";
    r.DrawText(title, {x, c.y, std::max(w - kCellInset * s, 0.0f), header}, st.textSecondary,
               st.smallFontSize, true, kAlignLeading, kAlignMiddle, true, kTextInterface, false,
               true);
    const bool shownAfter =
        std::any_of(widths.begin() + static_cast<std::ptrdiff_t>(j) + 1, widths.end(),
                    [](float later) { return later > 0; });
    if (shownAfter) {
      r.DrawLine({x + w, c.y + 6 * s}, {x + w, c.y + header - 6 * s}, st.separator, 1);
    }
    x += w;
  }
  if (!headerPress_.dragging) return;
  // Where the dragged column would land.
  const int32_t target = HeaderDropIndex(headerPress_.currentX, widths);
  float at = c.x + kCellInset * s;
  for (int32_t j = 0; j < target && static_cast<size_t>(j) < widths.size(); ++j) at += widths[static_cast<size_t>(j)];
  r.DrawLine({at, c.y + 2 * s}, {at, c.y + header - 2 * s}, st.accent, 2 * s);
}

void ListView::PaintRow(Renderer& r, int32_t row, const Rect& rect,
                        const std::vector<float>& widths, float x0) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const auto index = static_cast<size_t>(row);
  const bool selected = IsRowSelected(row);
  if (selected) {
    PaintPart(r, kChromeSelection, rect,
              static_cast<uint16_t>(kChromeSelected | (row == hoverRow_ ? kChromeHovered : 0)),
              st.selectionFill);
  } else if (row == hoverRow_) {
    PaintPart(r, kChromeSurfacePart, rect, kChromeHovered, st.hoverFill);
  } else {
    const Color tint = rowTint ? rowTint(index) : Color{0, 0, 0, 0};
    if (Shows(tint)) {
      PaintPart(r, kChromeSurfacePart, rect, 0, tint);
    } else if (row % 2 == 1) {
      PaintPart(r, kChromeSurfacePart, rect, 0, WithAlpha(st.background, 0.35f));
    }
  }
  const RowActivity activity = rowActivity ? rowActivity(index) : RowActivity{};
  if (Shows(activity.color) && activity.progress >= 0) {
    const float fill = rect.width * std::clamp(activity.progress, 0.0f, 1.0f);
    if (fill > 0) r.FillRect({rect.x, rect.y, fill, rect.height}, WithAlpha(activity.color, 0.16f));
  }
  const bool shimmering = activity.active && AnimationsEnabled();
  if (shimmering) animationFrameWanted_ = true;
  if (rowBusy && rowBusy(index)) PaintBusyPulse(r, rect);
  if (rowMarkerColor) {
    const Color marker = rowMarkerColor(index);
    if (Shows(marker)) {
      r.FillRoundedRect({rect.x + s, rect.y + 4 * s, 4 * s, rect.height - 8 * s}, 2 * s, marker);
    }
  }
  const RowTree tree = rowTree ? rowTree(index) : RowTree{};
  if (tree.guide != 0) {
    const float xi = x0 + s * tree.indent;
    const float e = s * std::max(tree.expanderWidth, 0.0f);
    const float gx = xi + std::max(e / 2 - s, 0.0f);
    const Color color = Shows(tree.guideColor) ? tree.guideColor : WithAlpha(st.textSecondary, 0.72f);
    const float middle = rect.y + rect.height / 2;
    r.DrawLine({gx, tree.expander != 0 ? middle : rect.y},
               {gx, tree.guide == 2 ? middle : rect.y + rect.height}, color, 1.25f * s);
    if (tree.expander == 0) r.DrawLine({gx, middle}, {xi + std::max(e - 2 * s, 0.0f), middle}, color, 1.25f * s);
  }
  float x = x0;
  for (size_t j = 0; j < columns_.size() && j < widths.size(); ++j) {
    if (!(widths[j] > 0)) continue;
    if (tree.spanAllColumns) {
      if (j == 0) {
        float all = 0;
        for (const float w : widths) all += w;
        PaintCell(r, row, 0, {x, rect.y, all - kCellInset * s, rect.height}, tree, activity, shimmering);
      }
      break;
    }
    PaintCell(r, row, j, {x, rect.y, widths[j] - kCellInset * s, rect.height}, tree, activity,
              shimmering);
    x += widths[j];
  }
}

void ListView::PaintBusyPulse(Renderer& r, const Rect& rect) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const double phi = AnimationsEnabled()
                         ? 2 * std::numbers::pi *
                               static_cast<double>(platform::MonotonicMilliseconds() % kBusyPeriodMs) /
                               kBusyPeriodMs
                         : 0.0;
  const auto wave = [](double angle) { return static_cast<float>(0.5 + 0.5 * std::sin(angle)); };
  r.FillRect(rect, WithAlpha(st.accent, 0.08f + 0.05f * wave(phi)));
  r.FillRoundedRect({rect.x + s, rect.y + 3 * s, 3 * s, rect.height - 6 * s}, 1.5f * s,
                    WithAlpha(st.accent, 0.75f));
  const float bar = scrollArea_.IsBarShown() ? ScrollBarThickness() : 0.0f;
  for (int j = 0; j < 3; ++j) {
    const float b = 5 * s + 8 * s * wave(1.9 * j + 1.7 * phi);
    r.FillRoundedRect({rect.x + rect.width - bar - 18 * s + 4 * s * static_cast<float>(j),
                       rect.y + (rect.height - b) / 2, 2.5f * s, b},
                      1.2f * s, st.accent);
  }
}

void ListView::PaintCell(Renderer& r, int32_t row, size_t j, Rect cell, const RowTree& tree,
                         const RowActivity& activity, bool shimmering) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const auto index = static_cast<size_t>(row);
  const Column& column = columns_[j];
  const float cellX = cell.x;
  cell.width = std::max(cell.width, 0.0f);
  std::u16string text = cellText ? cellText(index, column.key) : std::u16string();
  const bool literal = cellTextKind && cellTextKind(index, column.key) != kTextInterface;
  const bool muted = cellMuted && cellMuted(index, column.key);
  const bool selected = IsRowSelected(row);
  const bool rowIsMuted = rowMuted && rowMuted(index);
  Color ink = selected ? st.textOnSelection : muted ? st.textMuted : j == 0 ? st.text : st.textSecondary;
  bool overridden = false;
  auto takeOverride = [&](const Color& own) {
    if (!Shows(own)) return;
    ink = own;
    overridden = true;
  };
  if (j == 0 && firstColumnTextColor) takeOverride(firstColumnTextColor(index));
  if (cellTextColor) takeOverride(cellTextColor(index, column.key));
  if (selected) {
    ink = st.textOnSelection;
  } else if (j == 0 && rowIsMuted && !muted && !overridden) {
    ink = st.textSecondary;
  }
  if (j == 0 && rowTree) {
    if (tree.expander != 0) {
      ChromeSurface arrow;
      arrow.bounds = {cell.x + s * tree.indent + 2 * s, cell.y + 5 * s,
                      s * std::max(tree.expanderWidth, 0.0f) - 4 * s, cell.height - 10 * s};
      arrow.state = selected ? kChromeSelected : 0;
      arrow.edge = tree.expander == 2 ? 4 : 6;
      arrow.borderColor = ink;
      arrow.borderWidth = st.borderWidth;
      CurrentChromePainter().PaintSurface(r, kChromeDisclosureArrow, arrow);
    }
    cell = Indented(cell, s * (tree.expanderWidth + tree.indent));
  }
  if (j == 0 && rowBadges) {
    const float chipHeight = 16 * s;
    for (const RowBadge& badge : rowBadges(index)) {
      const float width = MeasureChipWidth(badge.text, st.smallFontSize, badge.literal);
      DrawChip(r, {cell.x, cell.y + (cell.height - chipHeight) / 2, width, chipHeight}, badge.text,
               badge.color, false, kAlignCentre, st.smallFontSize, badge.leadingBar, badge.literal);
      cell = Indented(cell, width + 5 * s);
    }
  }
  if (cellLeadingIcon) {
    const CellLeadingIcon icon = cellLeadingIcon(index, column.key);
    if (icon.svg) {
      const float side = 18 * s;
      const Rect box{cell.x, cell.y + (cell.height - side) / 2, side, side};
      if (icon.boxed) {
        ChromeSurface frame;
        frame.bounds = box;
        frame.fill = st.inputFill;
        frame.borderColor = st.border;
        frame.borderWidth = st.borderWidth;
        frame.cornerRadius = st.radiusSmall;
        CurrentChromePainter().PaintSurface(r, kChromeField, frame);
      }
      const float pad = (icon.boxed ? 4 : 2) * s;
      const Color color = Shows(icon.color) ? icon.color : icon.boxed ? st.textSecondary : ink;
      r.DrawIcon(icon.svg, {box.x + pad, box.y + pad, side - 2 * pad, side - 2 * pad}, color);
      cell = Indented(cell, side + 4 * s);
    }
  }
  if (column.elideStart) text = ElideStart(r, text, cell.width, st.fontSize, literal);
  const bool bold = j == 0 && !rowIsMuted;
  r.DrawText(text, cell, ink, st.fontSize, bold, kAlignLeading, kAlignMiddle, true, kTextInterface,
             false, literal);
  if (j != 0 || !shimmering || selected || !Shows(activity.color) || text.empty()) return;
  const float band = kShimmerBand * s;
  const float tau = static_cast<float>(platform::MonotonicMilliseconds() % 100000) / 1000.0f;
  const float start =
      cellX + ShimmerPosition(0.17f * static_cast<float>(row) + tau, kShimmerPeriod, cell.width, band);
  for (int k = 0; k < kShimmerSlices; ++k) {
    const float intensity = static_cast<float>(
        (1 - std::cos(std::numbers::pi * (2 * k + 1) / kShimmerSlices)) / 2);
    if (intensity <= 0.02f) continue;
    const float left = std::max(start + band * static_cast<float>(k) / kShimmerSlices, cell.x);
    const float right =
        std::min(start + band * static_cast<float>(k + 1) / kShimmerSlices, cell.x + cell.width);
    if (right <= left) continue;
    r.PushClip({left, cell.y, right - left, cell.height});
    r.DrawText(text, cell, WithAlpha(activity.color, intensity * activity.color.a), st.fontSize,
               bold, kAlignLeading, kAlignMiddle, true, kTextInterface, false, literal);
    r.PopClip();
  }
}

void ListView::PaintFeedback(Renderer& r) {
  const Style& st = CurrentStyle();
  const float s = UiScale();
  const Rect view = ListViewport();
  const float h = RowHeight();
  auto rowBand = [&](int32_t row) {
    return Rect{view.x, view.y - scrollOffset_ + static_cast<float>(row) * h, view.width, h};
  };
  auto inView = [&](const Rect& band) {
    return band.y + band.height > view.y && band.y < view.y + view.height;
  };
  for (const RowFlash& flash : rowFlashes) {
    if (flash.row < 0 || flash.row >= static_cast<int64_t>(rowCount_) || !(flash.value.current > 0.001f)) {
      continue;
    }
    const Rect band = rowBand(flash.row);
    if (inView(band)) r.FillRect(band, WithAlpha(st.accent, flash.value.current * 0.35f));
  }
  if (dropTargetRow >= 0 && dropTargetRow < static_cast<int64_t>(rowCount_)) {
    const Rect band = rowBand(dropTargetRow);
    if (inView(band)) {
      r.FillRect(band, WithAlpha(st.accent, 0.16f));
      r.DrawRect(band, WithAlpha(st.accent, 0.8f), 1.5f * s);
    }
  }
  const int32_t insertion = reorderSource_ >= 0 ? reorderInsertion_ : dropInsertionIndex;
  if (insertion >= 0) {
    const float y = view.y - scrollOffset_ + static_cast<float>(insertion) * h;
    if (y >= view.y - 1 && y <= view.y + view.height + 1) {
      r.FillRect({view.x, y - s, view.width, 2 * s}, st.accent);
      r.FillRoundedRect({view.x, y - 3 * s, 3 * s, 6 * s}, 1.5f * s, st.accent);
    }
  }
}

}  // namespace crl::ui
