#include "ui/dock/dock_host.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "platform/language/localized_format.h"
#include "platform/language/translate.h"
#include "platform/language/ui_language.h"
#include "platform/text/text_conversion.h"
#include "ui/dock/dockable_panel.h"
#include "ui/render/cursor_kind.h"
#include "ui/render/renderer.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"
#include "ui/window/window.h"

namespace crl::ui::dock {
namespace {

float S() { return UiScale(); }

bool Inside(const Rect& r, Point p) { return RectContains(r, p); }

// A stand-in for text measurement without a renderer: the hosts of windowless tests.
float EstimateTitle(std::u16string_view title) {
  return static_cast<float>(title.size()) * 7 * S();
}

}  // namespace

Rect WallpaperRect(const DockHost& host) {
  const Element* root = const_cast<DockHost&>(host).RootOf();
  if (root && root->bounds.width > 1 && root->bounds.height > 1) return root->bounds;
  return host.bounds;
}

DockHost::DockHost() : DockHost(nullptr) {}

DockHost::DockHost(DockManager* manager) {
  if (!manager) {
    ownedManager_ = std::make_unique<DockManager>();
    manager = ownedManager_.get();
  }
  manager_ = manager;
  if (!manager_->mainHost) manager_->mainHost = this;
  Init();
}

void DockHost::Init() {
  SetAutomationId(u"DockHost");
  backgroundToken = style_token::background;
  chromeLayer_ = std::make_shared<ChromeLayer>(this);
  AddChild(chromeLayer_);
}

DockHost::~DockHost() {
  StopAnimating();
  if (manager_ && manager_->mainHost == this) manager_->mainHost = nullptr;
}

bool DockHost::Blocked() const { return manager_->IsHostBlocked(this); }

void DockHost::ResetHover() {
  hoveredGroup_ = nullptr;
  hoveredTab_ = -1;
  overflowGroup_ = nullptr;
  hoveredClose_ = false;
}

// --- Layout -------------------------------------------------------------------------------------

Size DockHost::OnMeasure(const SizeConstraints& c) {
  return {c.maxWidth > kUnbounded ? 800.0f : c.maxWidth, c.maxHeight > kUnbounded ? 600.0f : c.maxHeight};
}

void DockHost::SyncTabMeasurementsToTheme() {
  measuredStyleRevision_ = StyleRevision();
  measuredLanguageRevision_ = platform::LanguageRevision();
  measuredFontSize_ = CurrentStyle().smallFontSize;
  DockNode::ForEachGroup(root_.get(), [](DockNode& g) { g.tabWidths.clear(); });
}

float DockHost::MeasureTab(std::u16string_view id) const {
  const std::u16string title = PanelTitle(id);
  float width;
  Renderer* r = Window() ? Window()->GetRenderer() : nullptr;
  if (r) {
    width = r->MeasureText(title, CurrentStyle().smallFontSize, true, 1000000, 0, false,
                           PanelTitleIsLiteral(id))
                .width;
  } else {
    width = EstimateTitle(title);
  }
  return std::max(width + 42 * S(), 60 * S());
}

void DockHost::LayoutNode(DockNode* node, const Rect& r) {
  if (!node) return;
  node->bounds = r;
  const Style& style = CurrentStyle();
  if (node->IsSplit()) {
    const float gutter = DockGutterWidth();
    const float bar = gutter > 0 ? std::max(gutter, style.splitBarThickness) : 5 * S();
    const float length = node->vertical ? r.height : r.width;
    const float available = std::max(length - bar, 0.0f);
    const float first = std::max(std::min(available * node->ratio, available), 0.0f);
    if (!node->vertical) {
      node->splitBarRect = {r.x + first, r.y, bar, r.height};
      LayoutNode(node->first.get(), {r.x, r.y, first, r.height});
      LayoutNode(node->second.get(), {r.x + first + bar, r.y, available - first, r.height});
    } else {
      node->splitBarRect = {r.x, r.y + first, r.width, bar};
      LayoutNode(node->first.get(), {r.x, r.y, r.width, first});
      LayoutNode(node->second.get(), {r.x, r.y + first + bar, r.width, available - first});
    }
    return;
  }
  const float strip = std::min(style.dockTabHeight, r.height);
  node->tabStripRect = {r.x, r.y, r.width, strip};
  node->contentRect = {r.x, r.y + strip, r.width, std::max(r.height - strip, 0.0f)};
  const float inset = BareDockTabStrip() ? std::min(strip * 0.5f, style.dockPanelRadius) : 0.0f;
  const size_t count = node->panelIds.size();
  if (node->tabWidths.size() != count) node->tabWidths.clear();
  std::vector<float> widths(count);
  float total = 0;
  for (size_t i = 0; i < count; ++i) {
    if (Window()) widths[i] = MeasureTab(node->panelIds[i]);
    else if (node->tabWidths.size() == count) widths[i] = node->tabWidths[i];
    else widths[i] = std::max(static_cast<float>(PanelTitle(node->panelIds[i]).size()) * 7 * S() +
                                  2 * 12 * S() + 14 * S(),
                              60 * S());
    total += widths[i];
  }
  const float c = std::max(r.width - 2 * inset, 0.0f);
  float scroll = node->tabScroll;
  if (count == 1 && total + 22 * S() + 0.5f >= c) {
    widths[0] = c;
    total = c;
    node->tabScroll = 0;
    scroll = 0;
    node->revealActiveTab = false;
  }
  node->tabWidths = widths;
  node->tabsWidth = total;
  if (total > c + 0.5f) {
    node->overflowButtonRect = {r.x + inset + c - 22 * S(), r.y, 22 * S(), strip};
  } else {
    node->overflowButtonRect = {};
  }
  const float visible = std::max(node->overflowButtonRect.width > 0
                                     ? node->overflowButtonRect.x - (r.x + inset)
                                     : r.width - 2 * inset,
                                 0.0f);
  const float maxScroll = std::max(total - visible, 0.0f);
  if (node->revealActiveTab) {
    const int32_t a = std::max(std::min(node->active, static_cast<int32_t>(count) - 1), 0);
    float left = 0;
    for (int32_t i = 0; i < a && i < static_cast<int32_t>(count); ++i) left += widths[static_cast<size_t>(i)];
    const float w = count > 0 ? widths[static_cast<size_t>(a)] : 0;
    scroll = std::max(left + w - visible, std::min(left, node->tabScroll));
    node->revealActiveTab = false;
  }
  node->tabScroll = std::max(std::min(scroll, maxScroll), 0.0f);
  node->tabRects.clear();
  float x = r.x + inset - node->tabScroll;
  for (float w : widths) {
    node->tabRects.push_back({x, r.y, w, strip});
    x += w;
  }
}

void DockHost::OnArrange(const Rect& r) {
  chromeLayer_->Measure({r.width, r.width, r.height, r.height});
  chromeLayer_->Arrange(r);
  if (!root_) return;
  if (measuredStyleRevision_ != StyleRevision() ||
      measuredLanguageRevision_ != platform::LanguageRevision() ||
      measuredFontSize_ != CurrentStyle().smallFontSize) {
    SyncTabMeasurementsToTheme();
  }
  const float g = DockGutterWidth();
  Rect tree = r;
  if (g > 0) tree = {r.x + g, r.y + g, std::max(r.width - 2 * g, 0.0f), std::max(r.height - 2 * g, 0.0f)};
  LayoutNode(root_.get(), tree);
  if (auto* w = dynamic_cast<crl::ui::Window*>(Window())) {
    if (root_->IsSplit()) {
      w->SetCounter("dock_root_split_ratio", root_->ratio);
      w->SetCounter("dock_root_split_x", root_->splitBarRect.x);
      w->SetCounter("dock_root_split_y", root_->splitBarRect.y);
      w->SetCounter("dock_root_split_width", root_->splitBarRect.width);
      w->SetCounter("dock_root_split_height", root_->splitBarRect.height);
      w->SetCounter("dock_root_split_vertical", root_->vertical ? 1 : 0);
    } else {
      w->SetCounter("dock_root_split_ratio", -1);
      for (const char* n : {"dock_root_split_x", "dock_root_split_y", "dock_root_split_width",
                            "dock_root_split_height", "dock_root_split_vertical"}) {
        w->SetCounter(n, 0);
      }
    }
  }
  DockNode::ForEachGroup(root_.get(), [&](DockNode& group) {
    const std::u16string id = DockNode::ActivePanelId(&group);
    if (id.empty()) return;
    if (auto panel = manager_->FindPanel(id); panel && panel->visible) {
      const Rect c = group.contentRect;
      panel->Measure({c.width, c.width, c.height, c.height});
      panel->Arrange(c);
    }
  });
}

Element* DockHost::HitTest(Point p) {
  if (Blocked()) return visible && RectContains(bounds, p) ? this : nullptr;
  return Element::HitTest(p);
}

// --- Queries ------------------------------------------------------------------------------------

std::vector<DockHost::TabRef> DockHost::CollectTabs() const {
  std::vector<TabRef> tabs;
  DockNode::ForEachGroup(root_.get(), [&](DockNode& g) {
    for (size_t i = 0; i < g.panelIds.size(); ++i) tabs.push_back({&g, i});
  });
  return tabs;
}

bool DockHost::ContainsGroup(const DockNode* group) const {
  bool found = false;
  DockNode::ForEachGroup(root_.get(), [&](DockNode& g) { found |= &g == group; });
  return found;
}

Rect DockHost::TabStripClip(const DockNode* g) const {
  const float strip = g->tabStripRect.height;
  const float inset = BareDockTabStrip() ? std::min(strip * 0.5f, CurrentStyle().dockPanelRadius) : 0.0f;
  Rect clip{g->tabStripRect.x + inset, g->tabStripRect.y, std::max(g->tabStripRect.width - 2 * inset, 0.0f),
            strip};
  if (g->overflowButtonRect.width > 0) clip.width = std::max(g->overflowButtonRect.x - clip.x, 0.0f);
  return clip;
}

bool DockHost::TabShowsCloseButton(const Rect& tab, std::u16string_view title, bool literal) const {
  if (tab.width <= 0) return false;
  float titleWidth;
  if (Renderer* r = Window() ? Window()->GetRenderer() : nullptr) {
    titleWidth = r->MeasureText(title, CurrentStyle().smallFontSize, true, 1000000, 0, false, literal).width;
  } else {
    titleWidth = EstimateTitle(title);
  }
  return titleWidth <= tab.width - std::min(tab.width * 0.15f, 12 * S()) - 24 * S() + 0.5f;
}

DockHost::TabHit DockHost::TabAt(Point p) const {
  TabHit hit;
  bool done = false;
  DockNode::ForEachGroup(root_.get(), [&](DockNode& g) {
    if (done || !Inside(g.tabStripRect, p)) return;
    if (g.overflowButtonRect.width > 0 && Inside(g.overflowButtonRect, p)) return;
    done = true;
    hit.group = &g;
    const Rect clip = TabStripClip(&g);
    for (size_t i = 0; i < g.tabRects.size() && i < g.panelIds.size(); ++i) {
      const Rect visible = IntersectRects(g.tabRects[i], clip);
      if (!(visible.width > 0) || !Inside(visible, p)) continue;
      hit.index = static_cast<int32_t>(i);
      hit.visibleRect = visible;
      const std::u16string& id = g.panelIds[i];
      if (manager_->Capabilities(id).canClose &&
          TabShowsCloseButton(visible, PanelTitle(id), PanelTitleIsLiteral(id))) {
        const Rect& t = g.tabRects[i];
        const Rect square{t.x + t.width - 14 * S() - 6 * S() - 2 * S(),
                          t.y + (t.height - 14 * S()) * 0.5f - 2 * S(), 18 * S(), 18 * S()};
        hit.onClose = Inside(square, p);
      }
      return;
    }
  });
  return hit;
}

DockNode* DockHost::SplitBarAt(Point p) const {
  DockNode* found = nullptr;
  DockNode::ForEachNode(root_.get(), [&](DockNode& n) {
    if (!found && n.IsSplit() && Inside(n.splitBarRect, p)) found = &n;
  });
  return found;
}

DockNode* DockHost::OverflowAt(Point p) const {
  DockNode* found = nullptr;
  DockNode::ForEachGroup(root_.get(), [&](DockNode& g) {
    if (!found && g.overflowButtonRect.width > 0 && Inside(g.overflowButtonRect, p)) found = &g;
  });
  return found;
}

DockNode* DockHost::GroupAt(Point p) const {
  DockNode* found = nullptr;
  DockNode::ForEachGroup(root_.get(), [&](DockNode& g) {
    if (!found && Inside(g.bounds, p)) found = &g;
  });
  return found;
}

float DockHost::MinimumWidth(const DockNode* n) const {
  if (!n) return 0;
  const float bar = CurrentStyle().splitBarThickness;
  if (n->IsSplit()) {
    const float a = MinimumWidth(n->first.get()), b = MinimumWidth(n->second.get());
    return n->vertical ? std::max(a, b) : a + bar + b;
  }
  if (n->panelIds.size() != 1) return 80 * S();
  if (auto panel = manager_->FindPanel(n->panelIds[0]); panel && panel->MinimumSize().width > 0) {
    return panel->MinimumSize().width;
  }
  const float tab = Window() ? MeasureTab(n->panelIds[0]) : 0.0f;
  return std::max(tab, 80 * S());
}

float DockHost::MinimumHeight(const DockNode* n) const {
  if (!n) return 0;
  const float bar = CurrentStyle().splitBarThickness;
  if (n->IsSplit()) {
    const float a = MinimumHeight(n->first.get()), b = MinimumHeight(n->second.get());
    return n->vertical ? a + bar + b : std::max(a, b);
  }
  if (n->panelIds.size() == 1) {
    if (auto panel = manager_->FindPanel(n->panelIds[0]); panel && panel->MinimumSize().height > 0) {
      return panel->MinimumSize().height;
    }
  }
  return 80 * S();
}

// --- Accessible tabs ----------------------------------------------------------------------------

uint64_t DockHost::AccessibleItemCount() const { return CollectTabs().size(); }

std::u16string DockHost::AccessibleItemName(uint64_t i) const {
  const auto tabs = CollectTabs();
  if (i >= tabs.size()) return {};
  const std::u16string& id = tabs[i].group->panelIds[tabs[i].index];
  std::u16string title = PanelTitle(id);
  auto panel = manager_->FindPanel(id);
  if (panel && panel->Playing()) {
    if (!PanelTitleIsLiteral(id)) title = platform::Translate(title);
    return platform::FormatLocalized(u"{0}, playing", {title});
  }
  return title;
}

bool DockHost::IsAccessibleItemNameLiteral(uint64_t i) const {
  const auto tabs = CollectTabs();
  if (i >= tabs.size()) return false;
  const std::u16string& id = tabs[i].group->panelIds[tabs[i].index];
  auto panel = manager_->FindPanel(id);
  return (panel && panel->Playing()) || PanelTitleIsLiteral(id);
}

Rect DockHost::AccessibleItemRect(uint64_t i) const {
  const auto tabs = CollectTabs();
  if (i >= tabs.size() || tabs[i].index >= tabs[i].group->tabRects.size()) return {};
  return IntersectRects(tabs[i].group->tabRects[tabs[i].index], TabStripClip(tabs[i].group));
}

bool DockHost::IsAccessibleItemClipped(uint64_t i) const {
  const auto tabs = CollectTabs();
  if (i >= tabs.size() || tabs[i].index >= tabs[i].group->tabRects.size()) return false;
  const Rect full = tabs[i].group->tabRects[tabs[i].index];
  const Rect clipped = AccessibleItemRect(i);
  return full.width - clipped.width > 0.5f || full.height - clipped.height > 0.5f;
}

bool DockHost::IsAccessibleItemSelected(uint64_t i) const {
  const auto tabs = CollectTabs();
  return i < tabs.size() && static_cast<int32_t>(tabs[i].index) == tabs[i].group->active;
}

// --- Drop targets -------------------------------------------------------------------------------

DockZone DockHost::DropZoneAt(DockNode* group, Point p, bool allowCentre) const {
  const Rect R = group ? group->bounds : bounds;
  if (R.width <= 0 || R.height <= 0) return kZoneNone;
  const float u = (p.x - R.x) / R.width, v = (p.y - R.y) / R.height;
  if (u < 0 || u > 1 || v < 0 || v > 1) return kZoneNone;
  if (allowCentre && u > 0.35f && u < 0.65f && v > 0.35f && v < 0.65f) return kZoneCenter;
  const float m = std::min(std::min(u, 1 - u), std::min(v, 1 - v));
  if (m == u) return kZoneLeft;
  if (m == 1 - u) return kZoneRight;
  if (m == v) return kZoneTop;
  return kZoneBottom;
}

Rect DockHost::DropPreviewRect(DockNode* group, DockZone zone) const {
  const Rect R = group ? group->bounds : bounds;
  switch (zone) {
    case kZoneLeft: return {R.x, R.y, R.width / 2, R.height};
    case kZoneTop: return {R.x, R.y, R.width, R.height / 2};
    case kZoneRight: return {R.x + R.width / 2, R.y, R.width / 2, R.height};
    case kZoneBottom: return {R.x, R.y + R.height / 2, R.width, R.height / 2};
    case kZoneCenter: return group ? group->contentRect : bounds;
    default: return {};
  }
}

int32_t DockHost::TabInsertIndexAt(DockNode* group, float x) const {
  if (!group || !group->IsGroup()) return -1;
  for (size_t i = 0; i < group->tabRects.size(); ++i) {
    if (group->tabRects[i].x + group->tabRects[i].width * 0.5f > x) return static_cast<int32_t>(i);
  }
  return static_cast<int32_t>(group->panelIds.size());
}

void DockHost::SetDropPreview(DockNode* group, DockZone zone) {
  if (group == dropPreviewGroup_ && zone == dropZone_) return;
  const float fast = CurrentStyle().motionFast;
  if (dropZone_ != kZoneNone && zone == kZoneNone) {
    fadingPreviewRect_ = DropPreviewRect(dropPreviewGroup_, dropZone_);
    fadingGroupRect_ = dropPreviewGroup_ ? dropPreviewGroup_->bounds : bounds;
    dropFade_.SetDuration(fast);
    dropFade_.SetTarget(0);
    if (dropFade_.running) StartAnimating();
    else fadingPreviewRect_ = {};
  } else if (dropZone_ == kZoneNone && zone != kZoneNone) {
    dropFade_.Snap(0);
    dropFade_.SetDuration(fast);
    dropFade_.SetTarget(1);
    if (dropFade_.running) StartAnimating();
  }
  dropPreviewGroup_ = group;
  dropZone_ = zone;
  Invalidate(kDirtyPaint);
  if (windowHost_) windowHost_->RequestRepaint();
}

bool DockHost::Advance(double dt) {
  const bool moving = dropFade_.Advance(dt);
  if (!moving) fadingPreviewRect_ = {};
  Invalidate(kDirtyPaint);
  if (windowHost_) windowHost_->RequestRepaint();
  return moving;
}

// --- Pointer ------------------------------------------------------------------------------------

bool DockHost::OnPointerDown(PointerEvent& e) {
  if (Blocked()) return true;
  if (e.button != 1) return false;
  if (DockNode* split = SplitBarAt(e.position)) {
    splitDrag_ = split;
    splitDragStartRatio_ = split->ratio;
    splitDragPress_ = e.position;
    return true;
  }
  if (DockNode* overflow = OverflowAt(e.position)) {
    overflowPressed_ = overflowHovered_ = true;
    overflowGroup_ = overflow;
    Invalidate(kDirtyPaint);
    return true;
  }
  const TabHit hit = TabAt(e.position);
  if (!hit.group || hit.index < 0) return false;
  const std::u16string id = hit.group->panelIds[static_cast<size_t>(hit.index)];
  if (hit.onClose) {
    closePressed_ = closeHovered_ = true;
    closePanelId_ = id;
    Invalidate(kDirtyPaint);
    return true;
  }
  const bool wasFocused = FocusedPanelId() == id;
  const bool changed = hit.group->active != hit.index;
  hit.group->active = hit.index;
  hit.group->revealActiveTab = true;
  if (manager_->Capabilities(id).canMove) {
    tabPressed_ = true;
    pressedTabPanelId_ = id;
    tabPressPoint_ = e.position;
  }
  if (changed) {
    SyncPanels();
    if (manager_->onActivePanelChanged) manager_->onActivePanelChanged();
  }
  if (!wasFocused) FocusPanel(id);
  Invalidate(changed ? kDirtyAll : kDirtyPaint);
  return true;
}

bool DockHost::OnPointerMove(PointerEvent& e) {
  if (Blocked()) return true;
  if (overflowPressed_) {
    DockNode* over = OverflowAt(e.position);
    const bool hovered = over != nullptr;
    if (hovered == overflowHovered_ && (!over || over == overflowGroup_)) return true;
    overflowHovered_ = hovered;
    if (over) overflowGroup_ = over;
    Invalidate(kDirtyPaint);
    return true;
  }
  if (closePressed_) {
    const TabHit hit = TabAt(e.position);
    const bool hovered = hit.group && hit.index >= 0 && hit.onClose &&
                         hit.group->panelIds[static_cast<size_t>(hit.index)] == closePanelId_;
    if (hovered != closeHovered_) {
      closeHovered_ = hovered;
      Invalidate(kDirtyPaint);
    }
    return true;
  }
  if (splitDrag_) {
    const float T = CurrentStyle().splitBarThickness;
    float span, delta, lower, upper;
    if (splitDrag_->vertical) {
      span = std::max(splitDrag_->bounds.height - T, 1.0f);
      delta = (e.position.y - splitDragPress_.y) / span;
      lower = MinimumHeight(splitDrag_->first.get()) / span;
      upper = 1 - MinimumHeight(splitDrag_->second.get()) / span;
    } else {
      span = std::max(splitDrag_->bounds.width - T, 1.0f);
      delta = (e.position.x - splitDragPress_.x) / span;
      lower = MinimumWidth(splitDrag_->first.get()) / span;
      upper = 1 - MinimumWidth(splitDrag_->second.get()) / span;
    }
    if (lower > upper) lower = upper = 0.5f;
    splitDrag_->ratio = std::max(std::min(splitDragStartRatio_ + delta, upper), lower);
    Invalidate(kDirtyArrange);
    return true;
  }
  if (tabPressed_ && !tabDragging_) {
    const float dx = e.position.x - tabPressPoint_.x, dy = e.position.y - tabPressPoint_.y;
    // Squared: a move of more than 4 DIPs at every UI scale.
    if (dx * dx + dy * dy > 16) {
      tabDragging_ = manager_->BeginPanelDrag(this, pressedTabPanelId_, tabPressPoint_);
      if (!tabDragging_) {
        tabPressed_ = false;
        pressedTabPanelId_.clear();
      }
    }
  }
  if (tabDragging_) {
    manager_->UpdatePanelDrag(e.position, e.modifiers);
    return true;
  }
  const TabHit hit = TabAt(e.position);
  DockNode* group = hit.index >= 0 ? hit.group : nullptr;
  DockNode* over = OverflowAt(e.position);
  if (group != hoveredGroup_ || hit.index != hoveredTab_ || hit.onClose != hoveredClose_ ||
      over != overflowGroup_) {
    hoveredGroup_ = group;
    hoveredTab_ = hit.index;
    hoveredClose_ = hit.onClose;
    overflowGroup_ = over;
    Invalidate(kDirtyPaint);
  }
  return false;
}

bool DockHost::OnPointerUp(PointerEvent& e) {
  if (Blocked()) return true;
  if (overflowPressed_) {
    if (e.button == 1) {
      DockNode* over = OverflowAt(e.position);
      overflowPressed_ = overflowHovered_ = false;
      Invalidate(kDirtyPaint);
      if (over) OpenTabOverflowMenu(over);
    }
    return true;
  }
  if (closePressed_) {
    if (e.button != 1) return true;
    const bool hovered = closeHovered_;
    const std::u16string id = closePanelId_;
    closePressed_ = closeHovered_ = false;
    closePanelId_.clear();
    Invalidate(kDirtyPaint);
    if (hovered) ClosePanel(id);
    return true;
  }
  if (splitDrag_) {
    splitDrag_ = nullptr;
    if (manager_->onLayoutChanged) manager_->onLayoutChanged();
    Invalidate(kDirtyArrange);
    return true;
  }
  if (tabDragging_) {
    const bool result = manager_->EndPanelDrag(e.position, e.modifiers);
    tabPressed_ = tabDragging_ = false;
    pressedTabPanelId_.clear();
    return result;
  }
  if (tabPressed_) {
    tabPressed_ = false;
    pressedTabPanelId_.clear();
    return true;
  }
  return false;
}

bool DockHost::OnPointerCaptureLost() {
  bool abandoned = false;
  bool undoSplit = false;
  if (closePressed_ || overflowPressed_) abandoned = true;
  closePressed_ = closeHovered_ = overflowPressed_ = overflowHovered_ = false;
  closePanelId_.clear();
  if (splitDrag_) {
    splitDrag_->ratio = splitDragStartRatio_;
    splitDrag_ = nullptr;
    abandoned = undoSplit = true;
  }
  if (tabPressed_ || tabDragging_) {
    if (tabDragging_) manager_->CancelPanelDrag();
    tabPressed_ = tabDragging_ = false;
    pressedTabPanelId_.clear();
    if (dropZone_ != kZoneNone) SetDropPreview(nullptr, kZoneNone);
    abandoned = true;
  }
  Invalidate(undoSplit ? kDirtyArrange : kDirtyPaint);
  return abandoned || Blocked();
}

bool DockHost::OnCaptureTick(Point p, KeyMod mods) {
  if (!tabDragging_) return false;
  manager_->UpdatePanelDrag(p, mods);
  return true;
}

bool DockHost::OnPointerWheel(PointerEvent& e) {
  if (Blocked()) return true;
  DockNode* target = nullptr;
  DockNode::ForEachGroup(root_.get(), [&](DockNode& g) {
    if (!target && Inside(g.tabStripRect, e.position)) target = &g;
  });
  if (!target || target->overflowButtonRect.width <= 0) return false;
  float delta;
  if (e.precise) delta = e.pixelDelta[1] != 0 ? e.pixelDelta[1] : e.pixelDelta[0];
  else delta = e.wheelDelta[0] * 60;
  if (delta == 0) return false;
  const Rect clip = TabStripClip(target);
  const float scroll = std::max(std::min(target->tabScroll - delta, target->tabsWidth - clip.width), 0.0f);
  if (scroll != target->tabScroll) {
    target->tabScroll = scroll;
    Invalidate(kDirtyArrange);
  }
  return true;
}

bool DockHost::OnDoubleClick(PointerEvent& e) {
  if (Blocked()) return true;
  if (DockNode* split = SplitBarAt(e.position)) {
    split->ratio = 0.5f;
    if (manager_->onLayoutChanged) manager_->onLayoutChanged();
    Invalidate(kDirtyArrange);
    return true;
  }
  const TabHit hit = TabAt(e.position);
  if (hit.group && !hit.onClose) {
    return ToggleMaximizePanel(DockNode::ActivePanelId(hit.group));
  }
  return false;
}

bool DockHost::OnContextMenu(Point p) {
  if (Blocked()) return true;
  const TabHit hit = TabAt(p);
  if (!hit.group || hit.index < 0 || !Window()) return false;
  const std::u16string id = hit.group->panelIds[static_cast<size_t>(hit.index)];
  const PanelCapabilities caps = manager_->Capabilities(id);
  std::vector<MenuItem> rows;
  if (windowHost_) rows.emplace_back(1, u"Dock Panel");
  if (!windowHost_) {
    MenuItem floatRow(2, u"Float Panel");
    floatRow.enabled = caps.canMove && caps.canFloat;
    rows.push_back(floatRow);
  }
  rows.emplace_back(3, maximized_ ? u"Restore Panel" : u"Maximize Panel");
  MenuItem close(4, u"Close Panel");
  close.enabled = caps.canClose;
  rows.push_back(close);
  DockManager* manager = manager_;
  std::weak_ptr<Element> self = weak_from_this();
  Window()->ShowContextMenu(p, std::move(rows), [self, manager, id](int32_t command) {
    auto alive = self.lock();
    if (!alive) return;
    auto* host = static_cast<DockHost*>(alive.get());
    switch (command) {
      case 1: manager->DockBack(id); break;
      case 2: host->FloatPanel(id); break;
      case 3: host->ToggleMaximizePanel(id); break;
      case 4: host->ClosePanel(id); break;
      default: break;
    }
  }, false, {}, {});
  return true;
}

int32_t DockHost::GetCursor(Point p, KeyMod) {
  if (Blocked()) return kCursorArrow;
  DockNode* split = splitDrag_ ? splitDrag_ : SplitBarAt(p);
  if (split) return split->vertical ? kCursorResizeVertical : kCursorResizeHorizontal;
  if (OverflowAt(p)) return kCursorHand;
  const TabHit hit = TabAt(p);
  if (hit.group && hit.index >= 0) return kCursorHand;
  return kCursorArrow;
}

void DockHost::OpenTabOverflowMenu(DockNode* group) {
  if (!group) return;
  std::vector<MenuItem> rows;
  for (size_t i = 0; i < group->panelIds.size(); ++i) {
    MenuItem row(static_cast<int32_t>(i) + 1, PanelTitle(group->panelIds[i]), {},
                 static_cast<int32_t>(i) == group->active);
    row.translate = !PanelTitleIsLiteral(group->panelIds[i]);
    rows.push_back(std::move(row));
  }
  const Rect b = group->overflowButtonRect;
  std::weak_ptr<Element> self = weak_from_this();
  ShowHostContextMenu({b.x, b.y + b.height}, std::move(rows), [this, group](int32_t id) {
    ApplyTabChoice(group, id);
  }, false, b, {});
}

void DockHost::ApplyTabChoice(DockNode* group, int32_t id) {
  if (id <= 0 || !ContainsGroup(group) || static_cast<size_t>(id) > group->panelIds.size()) return;
  const std::u16string panel = group->panelIds[static_cast<size_t>(id - 1)];
  DockNode::ActivatePanel(root_.get(), panel);
  SyncPanels();
  if (manager_->onActivePanelChanged) manager_->onActivePanelChanged();
  Invalidate(kDirtyAll);
  FocusPanel(panel);
}

// --- Panel operations ---------------------------------------------------------------------------

std::shared_ptr<DockablePanel> DockHost::FindPanel(std::u16string_view id) const {
  return manager_->FindPanel(id);
}

std::u16string DockHost::PanelTitle(std::u16string_view id) const {
  if (auto panel = manager_->FindPanel(id)) return panel->Title();
  if (manager_->registry) {
    if (const PanelEntry* e = manager_->registry->Find(id)) return e->title;
  }
  return std::u16string(id);
}

bool DockHost::PanelTitleIsLiteral(std::u16string_view id) const {
  if (auto panel = manager_->FindPanel(id)) return panel->LiteralTitle();
  if (manager_->registry) {
    if (const PanelEntry* e = manager_->registry->Find(id)) return e->literalTitle;
  }
  return false;
}

bool DockHost::ContainsPanel(std::u16string_view id) const {
  if (maximized_ && savedTree_) return DockNode::ContainsPanel(savedTree_.get(), id);
  return DockNode::ContainsPanel(root_.get(), id);
}

std::shared_ptr<DockablePanel> DockHost::AttachPanel(std::u16string_view id) {
  auto panel = manager_->GetOrCreatePanel(id);
  if (!panel) return nullptr;
  if (panel->Parent() != this) AddChild(panel);
  if (panel->WindowHost() != windowHost_) {
    panel->SetWindowHostReference(windowHost_);
    panel->OnWindowHostChanged(windowHost_);
  }
  return panel;
}

void DockHost::SyncPanels() {
  std::vector<std::u16string> ids;
  DockNode::CollectPanels(root_.get(), ids);
  for (const auto& id : ids) AttachPanel(id);
  if (!Children().empty() && Children().back() != chromeLayer_) {
    RemoveChild(chromeLayer_.get());
    AddChild(chromeLayer_);
  }
  std::vector<std::u16string> active;
  DockNode::ForEachGroup(root_.get(), [&](DockNode& g) {
    std::u16string id = DockNode::ActivePanelId(&g);
    if (!id.empty()) active.push_back(std::move(id));
  });
  const auto children = Children();
  for (const auto& child : children) {
    if (!child->IsDockablePanel()) continue;
    auto* panel = static_cast<DockablePanel*>(child.get());
    const bool show = std::find(active.begin(), active.end(), panel->PanelId()) != active.end();
    if (!show && panel->visible) panel->OnHidden();
    panel->SetVisible(show);
  }
}

void DockHost::NotifyLayoutChanged() {
  ResetHover();
  SyncPanels();
  Invalidate(kDirtyAll);
  if (manager_->onLayoutChanged) manager_->onLayoutChanged();
  if (manager_->onActivePanelChanged) manager_->onActivePanelChanged();
}

void DockHost::OpenPanel(std::u16string_view idView, bool focus) {
  const std::u16string id(idView);
  if (!manager_->registry || !manager_->registry->Find(id)) return;
  const std::u16string previous = focus ? std::u16string() : FocusedPanelId();
  if (DockNode* group = DockNode::FindGroup(root_.get(), id)) {
    const bool wasActive = DockNode::ActivePanelId(group) == id;
    const bool previousInGroup =
        !previous.empty() && std::find(group->panelIds.begin(), group->panelIds.end(), previous) != group->panelIds.end();
    DockNode::ActivatePanel(root_.get(), id);
    if (!wasActive) {
      SyncPanels();
      if (manager_->onActivePanelChanged) manager_->onActivePanelChanged();
      Invalidate(kDirtyAll);
    } else {
      Invalidate(kDirtyPaint);
    }
    if (focus || previousInGroup) FocusPanel(id);
    return;
  }
  if (maximized_ && savedTree_ && DockNode::ContainsPanel(savedTree_.get(), id)) {
    ToggleMaximizePanel(u"");
    if (DockNode::ContainsPanel(root_.get(), id)) OpenPanel(id, focus);
    return;
  }
  if (manager_->IsPanelFloating(id)) {
    if (focus) manager_->RevealFloatingPanel(id);
    return;
  }
  const std::u16string neighbour = manager_->ClosedPanelNeighbour(id);
  DockZone zone = kZoneRight;
  DockNode* target = nullptr;
  if (root_ && !neighbour.empty() && DockNode::ContainsPanel(root_.get(), neighbour)) {
    target = DockNode::FindGroup(root_.get(), neighbour);
    zone = manager_->ClosedPanelZone(id);
    if (zone == kZoneCenter || zone == kZoneNone) {
      zone = manager_->Capabilities(id).canTab ? kZoneCenter : kZoneRight;
    }
  }
  if (root_) {
    DockNode::InsertPanel(root_, id, target, zone);
    if (zone != kZoneCenter) {
      const float ratio = manager_->ClosedPanelRatio(id);
      if (DockNode* parent = DockNode::FindParent(root_.get(), DockNode::FindGroup(root_.get(), id));
          parent && ratio > 0 && ratio < 1) {
        parent->ratio = ratio;
      }
    }
  } else {
    zone = kZoneCenter;
    DockNode::InsertPanel(root_, id, nullptr, kZoneCenter);
  }
  if (zone == kZoneCenter) manager_->RestoreTabPosition(DockNode::FindGroup(root_.get(), id), id);
  NotifyLayoutChanged();
  DockNode::ActivatePanel(root_.get(), id);
  SyncPanels();
  DockNode* group = DockNode::FindGroup(root_.get(), id);
  const bool previousInGroup =
      group && !previous.empty() &&
      std::find(group->panelIds.begin(), group->panelIds.end(), previous) != group->panelIds.end();
  if (focus || previousInGroup) FocusPanel(id);
}

void DockHost::ClosePanel(std::u16string_view idView) {
  const std::u16string id(idView);
  if (closePanelId_ == id) {
    closePressed_ = closeHovered_ = false;
    closePanelId_.clear();
  }
  if (maximized_ && savedTree_ && DockNode::ContainsPanel(savedTree_.get(), id) &&
      !DockNode::ContainsPanel(root_.get(), id)) {
    ToggleMaximizePanel(u"");
  }
  if (!DockNode::ContainsPanel(root_.get(), id) || !manager_->Capabilities(id).canClose) return;
  std::vector<std::u16string> all;
  DockNode::CollectPanels(root_.get(), all);
  if (all.size() < 2) {
    if (windowHost_ && manager_->CloseFloatingWindow(windowHost_)) windowHost_->Close();
    return;
  }
  const bool wasFocused = FocusedPanelId() == id;
  DockNode* group = DockNode::FindGroup(root_.get(), id);
  const auto it = std::find(group->panelIds.begin(), group->panelIds.end(), id);
  const size_t index = static_cast<size_t>(it - group->panelIds.begin());
  std::u16string candidate;
  if (index + 1 < group->panelIds.size()) {
    candidate = group->panelIds[index + 1];
    manager_->RememberClosedPanel(id, candidate, true, kZoneCenter, 0.5f);
  } else if (index > 0) {
    candidate = group->panelIds[index - 1];
    manager_->RememberClosedPanel(id, candidate, false, kZoneCenter, 0.5f);
  } else if (DockNode* parent = DockNode::FindParent(root_.get(), group)) {
    const bool isFirst = parent->first.get() == group;
    DockNode* sibling = isFirst ? parent->second.get() : parent->first.get();
    candidate = sibling && sibling->IsGroup() ? DockNode::ActivePanelId(sibling) : std::u16string();
    if (candidate.empty()) {
      std::vector<std::u16string> ids;
      DockNode::CollectPanels(sibling, ids);
      if (!ids.empty()) candidate = ids.front();
    }
    if (!candidate.empty()) {
      const DockZone zone = parent->vertical ? (isFirst ? kZoneTop : kZoneBottom)
                                             : (isFirst ? kZoneLeft : kZoneRight);
      manager_->RememberClosedPanel(id, candidate, isFirst, zone, parent->ratio);
    }
  }
  if (DockNode::RemovePanel(root_, id)) {
    NotifyLayoutChanged();
    if (wasFocused) {
      std::u16string next = candidate;
      if (next.empty() || !DockNode::ContainsPanel(root_.get(), next)) next = FirstActivePanelId(root_.get());
      if (!next.empty()) FocusPanel(next);
    }
  }
}

bool DockHost::TogglePanel(std::u16string_view id) { return manager_->TogglePanel(id); }

bool DockHost::FloatPanel(std::u16string_view id) {
  PanelWindowPlacement placement;
  auto panel = manager_->FindPanel(id);
  if (auto* w = dynamic_cast<crl::ui::Window*>(Window()); w && panel) {
    const Rect r = w->ElementScreenRect(panel.get());
    placement.x = static_cast<int32_t>(std::lround(r.x + 28));
    placement.y = static_cast<int32_t>(std::lround(r.y + 28));
    placement.width = static_cast<int32_t>(std::lround(std::clamp(r.width, 480.0f, 960.0f)));
    placement.height = static_cast<int32_t>(
        std::lround(std::clamp(r.height + CurrentStyle().dockTabHeight, 320.0f, 900.0f)));
  }
  return manager_->FloatPanel(this, id, placement);
}

bool DockHost::ToggleMaximizePanel(std::u16string_view id) {
  if (maximized_) {
    if (savedTree_) root_ = std::move(savedTree_);
    maximized_ = false;
    maximizedPanelId_.clear();
    ResetHover();
    SyncPanels();
    Invalidate(kDirtyAll);
    return true;
  }
  if (!root_ || id.empty()) return false;
  DockNode* group = DockNode::FindGroup(root_.get(), id);
  if (!group) return false;
  DockNodePtr alone = DockNode::Clone(group);
  savedTree_ = DockNode::Clone(root_.get());
  maximizedPanelId_ = std::u16string(id);
  root_ = std::move(alone);
  DockNode::ActivatePanel(root_.get(), id);
  maximized_ = true;
  ResetHover();
  SyncPanels();
  Invalidate(kDirtyAll);
  return true;
}

bool DockHost::ToggleMaximizeFocusedPanel() {
  if (maximized_) return ToggleMaximizePanel(u"");
  const std::u16string id = FocusedPanelId();
  return !id.empty() && ToggleMaximizePanel(id);
}

void DockHost::SetLayout(DockNodePtr root) {
  manager_->CancelPanelDrag();
  const std::u16string focusedId = FocusedPanelId();
  maximized_ = false;
  savedTree_.reset();
  maximizedPanelId_.clear();
  if (manager_->mainHost == this) manager_->RemoveMainPanelsFromFloating(root.get());
  root_ = std::move(root);
  ResetHover();
  splitDrag_ = nullptr;
  closePressed_ = closeHovered_ = false;
  closePanelId_.clear();
  overflowPressed_ = overflowHovered_ = false;
  dropPreviewGroup_ = nullptr;
  dropZone_ = kZoneNone;
  dropFade_.Snap(0);
  fadingPreviewRect_ = {};
  SyncPanels();
  if (manager_->onActivePanelChanged) manager_->onActivePanelChanged();
  if (!focusedId.empty()) {
    std::u16string next;
    if (DockNode* g = DockNode::FindGroup(root_.get(), focusedId)) next = DockNode::ActivePanelId(g);
    if (next.empty()) next = FirstActivePanelId(root_.get());
    if (!next.empty()) FocusPanel(next);
  }
  Invalidate(kDirtyAll);
}

void DockHost::FocusPanel(std::u16string_view id) {
  auto panel = manager_->FindPanel(id);
  if (!panel) return;
  panel->OnActivated();
  if (panel->focusable) panel->Focus();
}

std::u16string DockHost::FocusedPanelId() const {
  const Element* focused = nullptr;
  if (Window()) {
    focused = Window()->FocusedElement();
  } else {
    std::function<const Element*(const Element*)> find = [&](const Element* e) -> const Element* {
      if (e->focused) return e;
      for (const auto& c : e->Children()) {
        if (const Element* f = find(c.get())) return f;
      }
      return nullptr;
    };
    focused = find(this);
  }
  for (const Element* e = focused; e; e = e->Parent()) {
    if (e->IsDockablePanel()) return static_cast<const DockablePanel*>(e)->PanelId();
  }
  return {};
}

void DockHost::PushFocusHistory() {
  const std::u16string id = FocusedPanelId();
  if (id.empty() || (!focusHistory_.empty() && focusHistory_.back() == id)) return;
  focusHistory_.push_back(id);
  if (focusHistory_.size() > 16) focusHistory_.erase(focusHistory_.begin());
}

bool DockHost::FocusPreviousPanel() {
  const std::u16string current = FocusedPanelId();
  while (!focusHistory_.empty()) {
    const std::u16string id = focusHistory_.back();
    focusHistory_.pop_back();
    if (id.empty() || id == current) continue;
    OpenPanel(id, true);
    FocusPanel(id);
    return true;
  }
  return false;
}

void DockHost::TickPanels(double dt) {
  bool playing = false;
  const auto children = Children();
  for (const auto& child : children) {
    if (!child->IsDockablePanel()) continue;
    auto* panel = static_cast<DockablePanel*>(child.get());
    playing |= panel->Playing();
    if (!panel->visible) continue;
    auto* w = dynamic_cast<crl::ui::Window*>(Window());
    const auto start = std::chrono::steady_clock::now();
    panel->Tick(dt);
    if (w) {
      w->RaiseCounter("panel_tick_max_ms_" + platform::NarrowText(panel->PanelId()),
                      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
  }
  if (playing) {
    playingPulseTime_ += dt;
    const auto step = static_cast<int64_t>(std::floor(playingPulseTime_ / 0.1));
    if (step != playingPulseStep_) {
      playingPulseStep_ = step;
      (chromeLayer_ ? static_cast<Element*>(chromeLayer_.get()) : this)->Invalidate(kDirtyPaint);
    }
  } else {
    playingPulseStep_ = 0;
  }
  if (!windowHost_) manager_->PruneClosedWindows();
}

void DockHost::SetWindowHost(DockWindowHost* host) {
  if (host == windowHost_) return;
  windowHost_ = host;
  for (const auto& child : Children()) {
    if (!child->IsDockablePanel()) continue;
    auto* panel = static_cast<DockablePanel*>(child.get());
    if (panel->WindowHost() != host) {
      panel->SetWindowHostReference(host);
      panel->OnWindowHostChanged(host);
    }
  }
}

void DockHost::ActivateWindow() {
  if (windowHost_) windowHost_->Activate();
  else if (auto* w = dynamic_cast<crl::ui::Window*>(Window())) w->ShowAndActivate();
}

Point DockHost::ClientToScreen(Point p) const {
  if (windowHost_) return windowHost_->ClientToScreen(p);
  if (auto* w = dynamic_cast<crl::ui::Window*>(Window())) {
    const Rect r = w->DipRectToScreen({p.x, p.y, 0, 0});
    return {r.x, r.y};
  }
  return p;
}

Point DockHost::ScreenToClient(Point p) const {
  if (windowHost_) return windowHost_->ScreenToClient(p);
  if (auto* w = dynamic_cast<crl::ui::Window*>(Window())) return w->ScreenToDips(p);
  return p;
}

bool DockHost::ContainsScreenPoint(Point p) const { return RectContains(bounds, ScreenToClient(p)); }

bool DockHost::IsTopmostAt(Point) const {
  // Without overlapping top-level windows of ours under the pointer, the host's window is the
  // one there; the window manager's stacking is not asked.
  return true;
}

Rect DockHost::PanelScreenRect(std::u16string_view id) const {
  auto panel = manager_->FindPanel(id);
  if (!panel) return {};
  if (auto* w = dynamic_cast<crl::ui::Window*>(Window())) return w->ElementScreenRect(panel.get());
  const Point a = ClientToScreen({panel->bounds.x, panel->bounds.y});
  const Point b = ClientToScreen({panel->bounds.Right(), panel->bounds.Bottom()});
  return {a.x, a.y, b.x - a.x, b.y - a.y};
}

Rect DockHost::PanelTabRect(std::u16string_view id) const {
  DockNode* g = DockNode::FindGroup(root_.get(), id);
  if (!g) return {};
  const auto it = std::find(g->panelIds.begin(), g->panelIds.end(), id);
  const size_t i = static_cast<size_t>(it - g->panelIds.begin());
  if (i >= g->tabRects.size()) return {};
  return IntersectRects(g->tabRects[i], TabStripClip(g));
}

}  // namespace crl::ui::dock
