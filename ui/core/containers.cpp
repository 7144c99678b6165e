#include "ui/core/containers.h"

#include <algorithm>

#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

struct Chrome {
  float h;
  float v;
};

Chrome ChromeOf(const Element& e) {
  const auto p = e.Padding();
  const float b = e.BorderWidth();
  return {p[0] + p[2] + 2 * b, p[1] + p[3] + 2 * b};
}

}  // namespace

// --- StackPanel --------------------------------------------------------------------------------

StackPanel::StackPanel(Orientation o) : orientation(o) {
  clipChildren = false;
  Invalidate(kDirtyPaint);
}

void StackPanel::SetOrientation(Orientation o) {
  orientation = o;
  Invalidate(kDirtyAll);
}

void StackPanel::SetSpacing(float s) {
  spacing = s;
  spacingTokens[0] = spacingTokens[1] = -1;
  Invalidate(kDirtyAll);
}

void StackPanel::SetSpacingToken(int32_t token) {
  spacingTokens[0] = token;
  spacingTokens[1] = -1;
  Invalidate(kDirtyAll);
}

void StackPanel::SetSpacingTokens(int32_t a, int32_t b) {
  spacingTokens[0] = a;
  spacingTokens[1] = b;
  Invalidate(kDirtyAll);
}

float StackPanel::Spacing() const {
  if (spacingTokens[0] == -1) return spacing * UiScale();
  float gap = ResolveSizeToken(spacingTokens[0], 0);
  if (spacingTokens[1] != -1) gap += ResolveSizeToken(spacingTokens[1], 0);
  return gap;
}

Size StackPanel::OnMeasure(const SizeConstraints& c) {
  const Chrome ch = ChromeOf(*this);
  const bool horizontal = orientation == 0;
  const float gap = Spacing();
  const SizeConstraints childC{0, std::max(c.maxWidth - ch.h, 0.0f), 0,
                               std::max(c.maxHeight - ch.v, 0.0f)};
  float main = 0, cross = 0;
  int n = 0;
  std::vector<Element*> measured;
  for (const auto& child : Children()) {
    if (!child->visible) continue;
    const Size s = child->Measure(childC);
    main += horizontal ? s.width : s.height;
    cross = std::max(cross, horizontal ? s.height : s.width);
    measured.push_back(child.get());
    ++n;
  }
  const float gaps = n >= 2 ? (n - 1) * gap : 0;
  main += gaps;
  if (horizontal) {
    const float available = std::max(c.maxWidth - ch.h, 0.0f);
    if (c.maxWidth < 100000 && main > available + 0.01f) {
      float S = 0;
      for (Element* e : measured) {
        if (e->flex[1] > 0) S += e->flex[1] * e->desiredSize.width;
      }
      if (S > 0) {
        const float oldMain = main;
        main = gaps;
        cross = 0;
        for (Element* e : measured) {
          Size s = e->desiredSize;
          if (e->flex[1] > 0) {
            const float margins = e->margin[0] + e->margin[2];
            float w = e->flex[1] * s.width / S * (available - oldMain) + s.width;
            w = std::max(w, e->GetMinimumSize().width + margins);
            s = e->Measure({0, std::max(w - margins, 0.0f), 0, std::max(c.maxHeight - ch.v, 0.0f)});
          }
          main += s.width;
          cross = std::max(cross, s.height);
        }
      }
    }
  }
  Size r = horizontal ? Size{main + ch.h, cross + ch.v} : Size{cross + ch.h, main + ch.v};
  r.width = std::max(std::min(r.width, c.maxWidth), c.minWidth);
  r.height = std::max(std::min(r.height, c.maxHeight), c.minHeight);
  return r;
}

void StackPanel::OnArrange(const Rect& r) {
  const bool horizontal = orientation == 0;
  const float gap = Spacing();
  std::vector<Element*> shown;
  float total = 0, G = 0, S = 0;
  for (const auto& child : Children()) {
    if (!child->visible) continue;
    shown.push_back(child.get());
    const float d = horizontal ? child->desiredSize.width : child->desiredSize.height;
    total += d;
    G += child->flex[0];
    if (child->flex[1] > 0) S += child->flex[1] * d;
  }
  if (shown.size() >= 2) total += (shown.size() - 1) * gap;
  const float diff = (horizontal ? r.width : r.height) - total;
  float cursor = horizontal ? r.x : r.y;
  const float E = horizontal ? r.height : r.width;
  for (Element* child : shown) {
    const float d = horizontal ? child->desiredSize.width : child->desiredSize.height;
    float f = d;
    if (diff > 0 && G > 0 && child->flex[0] > 0) {
      f = d + child->flex[0] / G * diff;
    } else if (diff < 0 && child->flex[1] > 0 && S > 0) {
      const Size m = child->GetMinimumSize();
      const float minMain = horizontal ? m.width + child->margin[0] + child->margin[2]
                                       : m.height + child->margin[1] + child->margin[3];
      f = std::max(d + child->flex[1] * d / S * diff, minMain);
    }
    const float e = horizontal ? child->desiredSize.height : child->desiredSize.width;
    float offset = 0, size = e;
    switch (crossAlignment) {
      case 0: break;
      case 1: offset = (E - e) / 2; break;
      case 2: offset = E - e; break;
      default: size = E; break;
    }
    if (horizontal) child->Arrange({cursor, r.y + offset, f, size});
    else child->Arrange({r.x + offset, cursor, size, f});
    cursor += f + gap;
  }
}

// --- AnchorPanel -------------------------------------------------------------------------------

AnchorPanel::AnchorPanel() { SetAutomationId(u"AnchorPanel"); }

void AnchorPanel::SetUnboundedSize(float width, float height) {
  if (unboundedSize.width == width && unboundedSize.height == height) return;
  unboundedSize = {width, height};
  Invalidate(kDirtyMeasure);
}

Size AnchorPanel::OnMeasure(const SizeConstraints& c) {
  const SizeConstraints childC{0, c.maxWidth > kUnbounded ? 0 : c.maxWidth, 0,
                               c.maxHeight > kUnbounded ? 0 : c.maxHeight};
  for (const auto& child : Children()) {
    if (child->visible) child->Measure(childC);
  }
  return {c.maxWidth <= kUnbounded
              ? c.maxWidth
              : std::max({minimumSize.width, unboundedSize.width, 1.0f}),
          c.maxHeight <= kUnbounded
              ? c.maxHeight
              : std::max({minimumSize.height, unboundedSize.height, 1.0f})};
}

// --- DockPanel ---------------------------------------------------------------------------------

void DockPanel::SetDock(Element* child, int32_t side) {
  docks[child] = side;
  Invalidate(kDirtyAll);
}

Size DockPanel::OnMeasure(const SizeConstraints& c) {
  const Chrome ch = ChromeOf(*this);
  return {c.maxWidth < kUnbounded ? c.maxWidth : ch.h, c.maxHeight < kUnbounded ? c.maxHeight : ch.v};
}

void DockPanel::OnArrange(const Rect& r) {
  Rect w = r;
  Element* fill = nullptr;
  for (const auto& child : Children()) {
    if (!child->visible) continue;
    auto it = docks.find(child.get());
    const int32_t side = it == docks.end() ? 4 : it->second;
    if (side == 5) continue;
    if (side < 0 || side > 3) {
      fill = child.get();
      continue;
    }
    const Size d = child->Measure({0, w.width, 0, w.height});
    float s;
    switch (side) {
      case 0:
        s = std::min(d.width, w.width);
        child->Arrange({w.x, w.y, s, w.height});
        w.x += s;
        w.width -= s;
        break;
      case 1:
        s = std::min(d.height, w.height);
        child->Arrange({w.x, w.y, w.width, s});
        w.y += s;
        w.height -= s;
        break;
      case 2:
        s = std::min(d.width, w.width);
        child->Arrange({w.x + w.width - s, w.y, s, w.height});
        w.width -= s;
        break;
      default:
        s = std::min(d.height, w.height);
        child->Arrange({w.x, w.y + w.height - s, w.width, s});
        w.height -= s;
        break;
    }
  }
  if (fill) {
    fill->Measure({w.width, w.width, w.height, w.height});
    fill->Arrange(w);
  }
  OnDockArranged(r);
}

// --- Grid --------------------------------------------------------------------------------------

void Grid::SetColumns(std::vector<GridTrack> tracks) {
  columns = std::move(tracks);
  Invalidate(kDirtyAll);
}

void Grid::SetRows(std::vector<GridTrack> tracks) {
  rows = std::move(tracks);
  Invalidate(kDirtyAll);
}

void Grid::SetCell(Element* child, int32_t column, int32_t row, int32_t cs, int32_t rs) {
  cells[child] = {column, row, cs, rs};
  Invalidate(kDirtyAll);
}

void Grid::SetSpacing(float c, float r) {
  columnSpacing = c;
  rowSpacing = r;
  Invalidate(kDirtyAll);
}

GridCell Grid::CellOf(const Element* e) const {
  auto it = cells.find(e);
  return it == cells.end() ? GridCell{} : it->second;
}

std::vector<float> Grid::TrackSizes(bool columnsAxis, float L) {
  const std::vector<GridTrack>& tracks = columnsAxis ? columns : rows;
  const float spacingValue = columnsAxis ? columnSpacing : rowSpacing;
  const size_t n = tracks.size();
  const float gaps = n >= 2 ? (n - 1) * spacingValue : 0;
  std::vector<float> sizes(n, 0);
  float total = 0, W = 0;
  for (size_t i = 0; i < n; ++i) {
    const GridTrack& t = tracks[i];
    if (t.kind == 1) {
      sizes[i] = t.value;
      total += t.value;
    } else if (t.kind == 2) {
      W += std::max(t.value, 0.001f);
    } else {
      float largest = 0;
      for (const auto& child : Children()) {
        if (!child->visible) continue;
        const GridCell cell = CellOf(child.get());
        if ((columnsAxis ? cell.column : cell.row) != static_cast<int32_t>(i)) continue;
        if (!(child->desiredSize.width > 0) && !(child->desiredSize.height > 0)) {
          const float m = L > 0 ? L : kUnbounded;
          child->Measure({0, m, 0, m});
        }
        largest = std::max(largest, columnsAxis ? child->desiredSize.width : child->desiredSize.height);
      }
      sizes[i] = largest;
      total += largest;
    }
  }
  const float remaining = std::max(L - total - gaps, 0.0f);
  for (size_t i = 0; i < n; ++i) {
    if (tracks[i].kind == 2) sizes[i] = std::max(tracks[i].value, 0.001f) / W * remaining;
  }
  return sizes;
}

Size Grid::OnMeasure(const SizeConstraints& c) {
  const Chrome ch = ChromeOf(*this);
  const bool boundedW = c.maxWidth < kUnbounded, boundedH = c.maxHeight < kUnbounded;
  const float aw = boundedW ? std::max(c.maxWidth - ch.h, 0.0f) : kUnbounded;
  const float ah = boundedH ? std::max(c.maxHeight - ch.v, 0.0f) : kUnbounded;
  for (const auto& child : Children()) {
    if (child->visible) child->Measure({0, aw, 0, ah});
  }
  const auto cols = TrackSizes(true, boundedW ? aw : 0);
  const auto rws = TrackSizes(false, boundedH ? ah : 0);
  float t = 0, v = 0;
  for (float s : cols) t += s;
  for (float s : rws) v += s;
  if (cols.size() >= 2) t += (cols.size() - 1) * columnSpacing;
  if (rws.size() >= 2) v += (rws.size() - 1) * rowSpacing;
  auto hasStar = [](const std::vector<GridTrack>& tracks) {
    return std::any_of(tracks.begin(), tracks.end(), [](const GridTrack& x) { return x.kind == 2; });
  };
  if (hasStar(columns)) t = boundedW ? aw : (t <= 0 ? 200 : t);
  if (hasStar(rows)) v = boundedH ? ah : (v <= 0 ? 200 : v);
  return {t + ch.h, v + ch.v};
}

void Grid::OnArrange(const Rect& r) {
  const auto cols = TrackSizes(true, r.width);
  const auto rws = TrackSizes(false, r.height);
  auto span = [](const std::vector<float>& sizes, float gap, int32_t start, int32_t count,
                 float& pos, float& len) {
    pos = 0;
    len = 0;
    const int32_t n = static_cast<int32_t>(sizes.size());
    for (int32_t i = 0; i < std::min(start, n); ++i) pos += sizes[i] + gap;
    for (int32_t i = std::max(start, 0); i < std::min(start + count, n); ++i) {
      len += sizes[i];
      if (i > start) len += gap;
    }
  };
  for (const auto& child : Children()) {
    if (!child->visible) continue;
    const GridCell cell = CellOf(child.get());
    float x, w, y, h;
    span(cols, columnSpacing, cell.column, cell.columnSpan, x, w);
    span(rws, rowSpacing, cell.row, cell.rowSpan, y, h);
    child->Measure({w, w, h, h});
    child->Arrange({r.x + x, r.y + y, w, h});
  }
}

}  // namespace crl::ui
