#include "ui/accessibility/accessible_queries.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/language/translate.h"
#include "ui/core/element.h"
#include "ui/core/scroll_bar.h"
#include "ui/views/list/list_view.h"
#include "ui/views/tabs/tab_bar.h"
#include "ui/views/tree/tree_view.h"

namespace crl::ui {
namespace {

// Item indexes past what a view can hold name no item.
int32_t ItemIndex(uint64_t i) {
  return i > static_cast<uint64_t>(INT32_MAX) ? -1 : static_cast<int32_t>(i);
}

const AccessibleRangeProvider* RangeOf(const Element* e) {
  return dynamic_cast<const AccessibleRangeProvider*>(e);
}

}  // namespace

bool IsElementInteractive(Element* root, Element* element) {
  if (!root || !root->visible || !element) return false;
  Element* layer = TopFocusScope(root);
  if (!layer) layer = root;
  bool passedLayer = false;
  for (Element* e = element; e; e = e->Parent()) {
    if (!e->visible) return false;
    if (e == layer) passedLayer = true;
    if (e == root) {
      if (!passedLayer) return false;
      return element->IsEnabledInTree();
    }
  }
  return false;
}

uint64_t AccessibleItemCountOf(const Element* e) {
  if (const auto* list = dynamic_cast<const ListView*>(e)) return list->RowCount();
  if (const auto* tabs = dynamic_cast<const TabBar*>(e)) return tabs->TabCount();
  if (const auto* tree = dynamic_cast<const TreeView*>(e)) return tree->RowCount();
  return e ? e->AccessibleItemCount() : 0;
}

std::u16string AccessibleItemNameOf(const Element* e, uint64_t i) {
  const auto index = ItemIndex(i);
  if (const auto* list = dynamic_cast<const ListView*>(e)) return list->RowAccessibleName(index);
  if (const auto* tabs = dynamic_cast<const TabBar*>(e)) return tabs->TabAccessibleName(index);
  if (const auto* tree = dynamic_cast<const TreeView*>(e)) return tree->RowAccessibleName(index);
  return e ? e->AccessibleItemName(i) : std::u16string();
}

bool AccessibleItemNamesLocalizedOf(const Element* e, uint64_t i) {
  // Lists and trees build their row names from translated parts; tab titles are English keys.
  if (dynamic_cast<const ListView*>(e) || dynamic_cast<const TreeView*>(e)) return true;
  if (dynamic_cast<const TabBar*>(e)) return false;
  return e && e->IsAccessibleItemNameLiteral(i);
}

Rect AccessibleItemRectOf(const Element* e, uint64_t i) {
  const auto index = ItemIndex(i);
  if (const auto* list = dynamic_cast<const ListView*>(e)) return list->AccessibleRowRect(index);
  if (const auto* tabs = dynamic_cast<const TabBar*>(e)) return tabs->TabRect(index);
  if (const auto* tree = dynamic_cast<const TreeView*>(e)) return tree->RowRect(index);
  return e ? e->AccessibleItemRect(i) : Rect{};
}

bool IsAccessibleItemSelectedOf(const Element* e, uint64_t i) {
  const auto index = ItemIndex(i);
  if (const auto* list = dynamic_cast<const ListView*>(e)) return list->IsAccessibleRowSelected(index);
  if (const auto* tabs = dynamic_cast<const TabBar*>(e)) return tabs->IsTabSelected(index);
  if (const auto* tree = dynamic_cast<const TreeView*>(e)) return tree->IsRowSelected(index);
  return e && e->IsAccessibleItemSelected(i);
}

bool IsAccessibleItemContainer(const Element* e) { return AccessibleItemCountOf(e) != 0; }

bool AccessibleItemsMultiSelect(const Element* e) { return dynamic_cast<const ListView*>(e) != nullptr; }

void SelectAccessibleItem(Element* e, uint64_t i, bool add, bool remove) {
  const auto index = ItemIndex(i);
  if (auto* list = dynamic_cast<ListView*>(e)) {
    list->SelectAccessibleRow(index, add, remove);
  } else if (auto* tabs = dynamic_cast<TabBar*>(e)) {
    tabs->SelectTab(index);
  } else if (auto* tree = dynamic_cast<TreeView*>(e)) {
    tree->SelectRow(index);
  }
  // Other elements have nothing to select.
}

void InvokeAccessibleItemOf(Element* e, uint64_t i) {
  if (auto* list = dynamic_cast<ListView*>(e)) {
    list->ActivateRow(ItemIndex(i));
  } else if (dynamic_cast<TabBar*>(e) || dynamic_cast<TreeView*>(e)) {
    SelectAccessibleItem(e, i, false, false);
  } else if (e) {
    e->InvokeAccessibleItem(i);
  }
}

bool ScrollAccessibleItemIntoView(Element* e, uint64_t i) {
  if (auto* list = dynamic_cast<ListView*>(e)) {
    list->ScrollRowIntoView(ItemIndex(i), 0);
    return true;
  }
  return false;
}

std::vector<int32_t> SelectedAccessibleItems(const Element* e) {
  if (const auto* list = dynamic_cast<const ListView*>(e)) return list->SelectedRows();
  if (const auto* tabs = dynamic_cast<const TabBar*>(e)) {
    return tabs->TabCount() > 0 ? std::vector<int32_t>{tabs->SelectedIndex()} : std::vector<int32_t>{};
  }
  if (const auto* tree = dynamic_cast<const TreeView*>(e)) {
    const int32_t row = tree->SelectedRow();
    return row >= 0 ? std::vector<int32_t>{row} : std::vector<int32_t>{};
  }
  return {};
}

int32_t AccessibleRoleOf(const Element* e, int64_t index, bool isRoot) {
  if (!e) return kRoleGroup;
  if (index >= 0) {
    if (dynamic_cast<const TabBar*>(e)) return kRoleTabItem;
    if (dynamic_cast<const TreeView*>(e)) return kRoleTreeItem;
    const uint8_t kind = e->AccessibleItemKind(static_cast<uint64_t>(index));
    if (kind == 1) return kRoleButton;
    if (kind == 2) return kRoleTabItem;
    return kRoleListItem;
  }
  if (const AccessibleRangeProvider* r = RangeOf(e)) return r->AccessibleRangeRole();
  if (dynamic_cast<const ScrollBar*>(e)) return kRoleScrollBar;
  if (dynamic_cast<const ListView*>(e)) return kRoleList;
  if (dynamic_cast<const TabBar*>(e)) return kRoleTabList;
  if (dynamic_cast<const TreeView*>(e)) return kRoleTree;
  return isRoot ? kRoleWindow : kRoleGroup;
}

std::u16string AccessibleName(const Element* e, int64_t index, bool isRoot) {
  if (!e) return {};
  if (index >= 0) {
    const auto i = static_cast<uint64_t>(index);
    std::u16string name = AccessibleItemNameOf(e, i);
    return AccessibleItemNamesLocalizedOf(e, i) ? name : platform::Translate(name);
  }
  if (!e->accessibleName.empty()) {
    return e->accessibleNameLiteral ? e->accessibleName : platform::Translate(e->accessibleName);
  }
  if (!e->tooltipText.empty()) return platform::Translate(e->tooltipText);
  if (!e->automationId.empty()) return e->automationId;
  // The framework's own display name, not the running program's.
  if (isRoot) return u"Corlane";
  return {};
}

std::u16string AccessibleHelpText(const Element* e) {
  if (!e) return {};
  if (!e->IsEnabledInTree() && !e->disabledTooltip.empty()) return platform::Translate(e->disabledTooltip);
  if (!e->tooltipText.empty()) {
    std::u16string t = platform::Translate(e->tooltipText);
    return t != AccessibleName(e, -1, false) ? t : std::u16string();
  }
  return {};
}

AccessibleRange AccessibleRangeOf(const Element* e) {
  AccessibleRange r;
  if (!e) return r;
  if (const AccessibleRangeProvider* p = RangeOf(e)) {
    r = p->AccessibleRangeSnapshot();
    r.valid = true;
    return r;
  }
  if (const auto* bar = dynamic_cast<const ScrollBar*>(e)) {
    r.value = bar->value;
    r.minimum = 0;
    r.maximum = std::max(bar->range - bar->page, 0.0f);
    r.smallChange = bar->lineStep;
    r.largeChange = bar->page;
    r.valid = true;
  }
  return r;
}

bool CanSetAccessibleValue(const Element* e) {
  const AccessibleRangeProvider* p = RangeOf(e);
  return p && e->IsEnabledInTree() && !p->AccessibleRangeSnapshot().readOnly && p->CanSetAccessibleRange();
}

bool SetAccessibleRangeValue(Element* e, double value) {
  auto* p = dynamic_cast<AccessibleRangeProvider*>(e);
  if (!p || !CanSetAccessibleValue(e) || !std::isfinite(value)) return false;
  const AccessibleRange r = p->AccessibleRangeSnapshot();
  if (value < r.minimum) value = r.minimum;
  if (value > r.maximum) value = r.maximum;
  return p->SetAccessibleRangeValue(value);
}

Hsva RgbToHsv(const Color& c) {
  const double r = c.r, g = c.g, b = c.b;
  const double mx = std::max({r, g, b}), mn = std::min({r, g, b}), d = mx - mn;
  Hsva out;
  out.v = mx;
  out.s = mx > 0 ? d / mx : 0;
  out.a = c.a;
  if (d <= 0.000001) {
    out.h = 0;
  } else if (mx == r) {
    out.h = 60 * std::fmod((g - b) / d, 6.0);
  } else if (mx == g) {
    out.h = 60 * ((b - r) / d + 2);
  } else {
    out.h = 60 * ((r - g) / d + 4);
  }
  if (out.h < 0) out.h += 360;
  return out;
}

Color HsvToRgb(const Hsva& in) {
  const double h = std::fmod(std::fmod(in.h, 360.0) + 360.0, 360.0);
  const double s = std::clamp(in.s, 0.0, 1.0), v = std::clamp(in.v, 0.0, 1.0);
  const double C = s * v, m = v - C;
  const double X = C * (1 - std::fabs(std::fmod(h / 60, 2.0) - 1));
  double r, g, b;
  if (h < 60) { r = C; g = X; b = 0; }
  else if (h < 120) { r = X; g = C; b = 0; }
  else if (h < 180) { r = 0; g = C; b = X; }
  else if (h < 240) { r = 0; g = X; b = C; }
  else if (h < 300) { r = X; g = 0; b = C; }
  else { r = C; g = 0; b = X; }
  return {static_cast<float>(r + m), static_cast<float>(g + m), static_cast<float>(b + m),
          static_cast<float>(in.a)};
}

}  // namespace crl::ui
