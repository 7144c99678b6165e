#include "ui/accessibility/accessible_queries.h"

#include <algorithm>
#include <cmath>

#include "platform/language/translate.h"
#include "ui/core/element.h"
#include "ui/core/scroll_bar.h"

namespace crl::ui {
namespace {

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

uint64_t AccessibleItemCountOf(const Element* e) { return e ? e->AccessibleItemCount() : 0; }

std::u16string AccessibleItemNameOf(const Element* e, uint64_t i) {
  return e ? e->AccessibleItemName(i) : std::u16string();
}

Rect AccessibleItemRectOf(const Element* e, uint64_t i) { return e ? e->AccessibleItemRect(i) : Rect{}; }

bool IsAccessibleItemSelectedOf(const Element* e, uint64_t i) {
  return e && e->IsAccessibleItemSelected(i);
}

bool IsAccessibleItemContainer(const Element* e) { return e && e->AccessibleItemCount() != 0; }

void SelectAccessibleItem(Element*, uint64_t, bool, bool) {
  // Only the item views of the toolkit select items; other elements have nothing to select.
}

std::vector<int32_t> SelectedAccessibleItems(const Element*) { return {}; }

int32_t AccessibleRoleOf(const Element* e, int64_t index, bool isRoot) {
  if (!e) return kRoleGroup;
  if (index >= 0) {
    const uint8_t kind = e->AccessibleItemKind(static_cast<uint64_t>(index));
    if (kind == 1) return kRoleButton;
    if (kind == 2) return kRoleTabItem;
    return kRoleListItem;
  }
  if (const AccessibleRangeProvider* r = RangeOf(e)) return r->AccessibleRangeRole();
  if (dynamic_cast<const ScrollBar*>(e)) return kRoleScrollBar;
  return isRoot ? kRoleWindow : kRoleGroup;
}

std::u16string AccessibleName(const Element* e, int64_t index, bool isRoot) {
  if (!e) return {};
  if (index >= 0) {
    const auto i = static_cast<uint64_t>(index);
    std::u16string name = AccessibleItemNameOf(e, i);
    return e->IsAccessibleItemNameLiteral(i) ? name : platform::Translate(name);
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
