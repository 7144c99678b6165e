#include "ui/core/splitter.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/render/chrome_painter.h"
#include "ui/render/cursor_kind.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {

// --- Splitter -----------------------------------------------------------------------------------

void Splitter::Rebuild() {
  ClearChildren();
  if (first) AddChild(first);
  if (second) AddChild(second);
}

void Splitter::SetFirst(std::shared_ptr<Element> pane) {
  if (pane == first) return;
  first = std::move(pane);
  Rebuild();
}

void Splitter::SetSecond(std::shared_ptr<Element> pane) {
  if (pane == second) return;
  second = std::move(pane);
  Rebuild();
}

void Splitter::SetRatio(float r) {
  ratio = std::clamp(r, 0.05f, 0.95f);
  Invalidate(kDirtyArrange);
}

Size Splitter::OnMeasure(const SizeConstraints& c) {
  return {c.maxWidth < kUnbounded ? c.maxWidth : 400.0f, c.maxHeight < kUnbounded ? c.maxHeight : 300.0f};
}

void Splitter::OnArrange(const Rect& r) {
  if (first && second) {
    const float L = orientation == 0 ? r.width : r.height;
    const float pos = std::max(std::min(L * ratio - barThickness / 2, L - minimumPane - barThickness), minimumPane);
    Rect a, b;
    if (orientation == 0) {
      barRect = {r.x + pos, r.y, barThickness, r.height};
      a = {r.x, r.y, pos, r.height};
      b = {barRect.Right(), r.y, std::max(r.Right() - barRect.Right(), 0.0f), r.height};
    } else {
      barRect = {r.x, r.y + pos, r.width, barThickness};
      a = {r.x, r.y, r.width, pos};
      b = {r.x, barRect.Bottom(), r.width, std::max(r.Bottom() - barRect.Bottom(), 0.0f)};
    }
    first->Measure({a.width, a.width, a.height, a.height});
    first->Arrange(a);
    second->Measure({b.width, b.width, b.height, b.height});
    second->Arrange(b);
    return;
  }
  barRect = {};
  if (Element* only = first ? first.get() : second.get()) {
    only->Measure({r.width, r.width, r.height, r.height});
    only->Arrange(r);
  }
}

bool Splitter::OnPointerDown(PointerEvent& e) {
  if (e.button != 1 || !RectContains(barRect, e.position)) return false;
  dragging = pressed = true;
  Invalidate(kDirtyPaint);
  return true;
}

bool Splitter::OnPointerMove(PointerEvent& e) {
  if (!dragging) return false;
  const Rect cr = ContentRect();
  const float r = orientation == 1 ? (e.position.y - cr.y) / cr.height : (e.position.x - cr.x) / cr.width;
  ratio = std::clamp(std::isfinite(r) ? r : ratio, 0.05f, 0.95f);
  Invalidate(kDirtyArrange);
  return true;
}

bool Splitter::OnPointerUp(PointerEvent& e) {
  if (e.button != 1 || !dragging) return false;
  dragging = pressed = false;
  Invalidate(kDirtyPaint);
  return true;
}

int32_t Splitter::GetCursor(Point p, KeyMod) {
  if (dragging || RectContains(barRect, p)) {
    return orientation == 1 ? kCursorResizeVertical : kCursorResizeHorizontal;
  }
  return kCursorArrow;
}

void Splitter::PaintOverlay(Renderer& r) {
  if (!first || !second) return;
  ChromeSurface bar;
  bar.bounds = barRect;
  bar.state = dragging ? 2 : 0;
  bar.edge = orientation == 0 ? 2 : 1;
  bar.fill = dragging ? CurrentStyle().accent : CurrentStyle().separator;
  CurrentChromePainter().PaintSurface(r, kChromeBar, bar);
}

// --- CommandBar ---------------------------------------------------------------------------------

CommandBar::CommandBar() {
  SetAutomationId(u"CommandBar");
  clipChildren = true;
  Invalidate(kDirtyPaint);
}

void CommandBar::SetItemPlacement(Element* child, int32_t placement, int32_t priority) {
  if (!child) return;
  items[child] = {placement, std::max(priority, 0), true};
  Invalidate(kDirtyAll);
}

void CommandBar::SetItemSize(float s) {
  itemSize = s;
  Invalidate(kDirtyAll);
}

void CommandBar::SetItemSpacing(float s) {
  itemSpacing = s;
  Invalidate(kDirtyAll);
}

void CommandBar::SetFillItemWidth(float w) {
  fillItemWidth = std::max(w, 0.0f);
  Invalidate(kDirtyAll);
}

void CommandBar::SetBarPadding(float l, float t, float r, float b) {
  barPadding[0] = l;
  barPadding[1] = t;
  barPadding[2] = r;
  barPadding[3] = b;
  Invalidate(kDirtyAll);
}

void CommandBar::SetTwoRows(bool on) {
  twoRows = on;
  Invalidate(kDirtyAll);
}

CommandBarItem CommandBar::ItemOf(const Element* e) const {
  auto it = items.find(e);
  return it == items.end() ? CommandBarItem{} : it->second;
}

float CommandBar::NaturalWidth(bool shownOnly) const {
  const float S = UiScale();
  const float a = itemSize * S, s = itemSpacing * S, fw = fillItemWidth * S;
  int n = 0, f = 0;
  for (const auto& child : Children()) {
    if (!child->visible) continue;
    const CommandBarItem item = ItemOf(child.get());
    if (shownOnly && !item.shown) continue;
    ++n;
    if (item.placement == 1) ++f;
  }
  return (barPadding[0] + barPadding[2]) * S + static_cast<float>(n - f) * a + static_cast<float>(f) * fw +
         (n >= 2 ? static_cast<float>(n - 1) * s : 0.0f);
}

float CommandBar::HeightForWidth(float width) {
  const float S = UiScale();
  const float a = itemSize * S, s = itemSpacing * S;
  const float pad = (barPadding[1] + barPadding[3]) * S;
  const bool two = twoRows && NaturalWidth(false) > width + 0.01f;
  return two ? pad + 2 * a + s : pad + a;
}

Size CommandBar::OnMeasure(const SizeConstraints& c) {
  const float S = UiScale();
  const float a = itemSize * S, fw = fillItemWidth * S;
  for (const auto& child : Children()) {
    if (!child->visible) continue;
    const float w = ItemOf(child.get()).placement == 1 ? fw : a;
    child->Measure({w, w, a, a});
  }
  const float W = NaturalWidth(false);
  const float K = c.maxWidth < 100000 ? c.maxWidth : W;
  return {c.maxWidth < 100000 ? c.maxWidth : W, HeightForWidth(K)};
}

void CommandBar::OnArrange(const Rect& r) {
  const float S = UiScale();
  const float a = itemSize * S, s = itemSpacing * S, fw = fillItemWidth * S;
  const float pl = barPadding[0] * S, pt = barPadding[1] * S, pr = barPadding[2] * S, pb = barPadding[3] * S;
  std::vector<Element*> visible;
  for (const auto& child : Children()) {
    if (!child->visible) continue;
    visible.push_back(child.get());
    items[child.get()].shown = true;
    if (items[child.get()].placement < 0) items[child.get()].placement = 2;
  }
  // Hides the shown item of the highest priority above 0 among those allowed, the last in child
  // order among equals; false when none can hide.
  auto hideOne = [&](auto allowed) {
    Element* pick = nullptr;
    int32_t best = 0;
    for (Element* e : visible) {
      const CommandBarItem& item = items[e];
      if (!item.shown || !allowed(item) || item.priority <= 0) continue;
      if (item.priority >= best) {
        best = item.priority;
        pick = e;
      }
    }
    if (!pick) return false;
    items[pick].shown = false;
    return true;
  };
  std::vector<Element*> start, fill, end;
  auto group = [&] {
    start.clear();
    fill.clear();
    end.clear();
    for (Element* e : visible) {
      const CommandBarItem& item = items[e];
      if (!item.shown) continue;
      (item.placement == 0 ? start : item.placement == 1 ? fill : end).push_back(e);
    }
  };
  const bool twoRowMode = twoRows && NaturalWidth(true) > r.width + 0.01f && pt + pb + 2 * a + s <= r.height + 0.01f;
  if (twoRowMode) {
    while (true) {
      group();
      const float m = static_cast<float>(end.size());
      const float need = pl + pr + m * a + (end.size() >= 2 ? (m - 1) * s : 0.0f);
      if (need <= r.width + 0.01f || !hideOne([](const CommandBarItem& i) { return i.placement == 2; })) break;
    }
    group();
    float x = r.x + pl;
    const float y1 = r.y + pt;
    for (Element* e : start) {
      e->Arrange({x, y1, a, a});
      x += a + s;
    }
    const float R = r.x + r.width - pr;
    const float k = static_cast<float>(fill.size());
    const float fillW = fill.empty() ? 0 : std::max((R - x - (k - 1) * s) / k, 0.0f);
    for (Element* e : fill) {
      e->Measure({fillW, fillW, a, a});
      e->Arrange({x, y1, fillW, a});
      x += fillW + s;
    }
    const float m = static_cast<float>(end.size());
    const float E = std::max(r.width - pl - pr, 0.0f) - (m - 1) * s;
    const float D = end.empty() ? 0 : std::min(std::max(E, 0.0f) / m, a);
    float right = R;
    for (auto it = end.rbegin(); it != end.rend(); ++it) {
      (*it)->Arrange({right - D, r.y + pt + a + s, D, a});
      right -= D + s;
    }
  } else {
    while (true) {
      group();
      const float n = static_cast<float>(start.size() + fill.size() + end.size());
      const float f = static_cast<float>(fill.size());
      const float need = (n - f) * a + pl + pr + f * fw + (n >= 2 ? (n - 1) * s : 0.0f);
      if (need <= r.width + 0.01f || !hideOne([](const CommandBarItem& i) { return i.placement != 1; })) break;
    }
    group();
    const float h = std::max(r.height - pt - pb, 0.0f);
    const float y = r.y + pt;
    float x = r.x + pl;
    for (Element* e : start) {
      e->Arrange({x, y, a, h});
      x += a + s;
    }
    const float R = r.x + r.width - pr;
    float right = R;
    for (auto it = end.rbegin(); it != end.rend(); ++it) {
      (*it)->Arrange({right - a, y, a, h});
      right -= a + s;
    }
    const float k = static_cast<float>(fill.size());
    const float gap = right + s - x;
    const float fillW = fill.empty() ? 0 : std::max((gap - s - (k - 1) * s) / k, 0.0f);
    for (Element* e : fill) {
      e->Measure({fillW, fillW, h, h});
      e->Arrange({x, y, fillW, h});
      x += fillW + s;
    }
  }
  for (Element* e : visible) {
    if (!items[e].shown) e->Arrange({r.x, r.y, 0, 0});
  }
}

}  // namespace crl::ui
