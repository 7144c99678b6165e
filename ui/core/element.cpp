#include "ui/core/element.h"

#include <algorithm>
#include <cmath>

#include "ui/core/element_host.h"
#include "ui/render/chrome_painter.h"
#include "ui/render/renderer.h"
#include "ui/theme/decorations.h"
#include "ui/theme/style.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {

Element::Element() = default;

Element::~Element() {
  // The window forgets the whole subtree first, then the children lose their back links.
  if (window) ForgetSubtree(this);
  for (auto& child : children) {
    child->AttachToWindow(nullptr);
    child->parent = nullptr;
  }
  children.clear();
}

void Element::ForgetSubtree(Element* element) {
  window->ForgetElement(element);
  for (auto& child : element->children) ForgetSubtree(child.get());
}

void Element::AttachToWindow(ElementWindow* w) {
  window = w;
  for (auto& child : children) child->AttachToWindow(w);
}

// --- Tree -------------------------------------------------------------------------------------

void Element::AddChild(std::shared_ptr<Element> child) {
  InsertChild(children.size() + 1, std::move(child));
}

void Element::InsertChild(size_t index, std::shared_ptr<Element> child) {
  if (!child || child.get() == this) return;
  // Keep the child alive while it leaves its old parent, which may hold the last reference.
  std::shared_ptr<Element> keep = child;
  if (child->parent) child->parent->RemoveChild(child.get());
  child->parent = this;
  child->AttachToWindow(window);
  index = std::min(index, children.size());
  children.insert(children.begin() + static_cast<std::ptrdiff_t>(index), std::move(keep));
  dirty |= kDirtyAll;
  InvalidateParent(kDirtyAll);
  if (window) window->RequestRepaint(this);
}

void Element::Detach(Element* child) {
  if (window) ForgetSubtree(child);
  child->parent = nullptr;
  child->AttachToWindow(nullptr);
}

void Element::RemoveChild(Element* child) {
  auto it = std::find_if(children.begin(), children.end(),
                         [child](const auto& c) { return c.get() == child; });
  if (!child || it == children.end()) return;
  std::shared_ptr<Element> keep = *it;  // released after the bookkeeping
  Detach(child);
  children.erase(it);
  dirty |= kDirtyAll;
  InvalidateParent(kDirtyAll);
  if (window) window->RequestRepaint(this);
}

void Element::ClearChildren() {
  std::vector<std::shared_ptr<Element>> old;
  old.swap(children);
  for (auto& child : old) Detach(child.get());
  old.clear();
  dirty |= kDirtyAll;
  InvalidateParent(kDirtyAll);
  if (window) window->RequestRepaint(this);
}

std::shared_ptr<Element> Element::FindById(std::u16string_view id) {
  if (automationId == id) return shared_from_this();
  for (auto& child : children) {
    if (auto found = child->FindById(id)) return found;
  }
  return nullptr;
}

Element* Element::RootOf() {
  Element* e = this;
  while (e->parent) e = e->parent;
  return e;
}

bool SubtreeContains(const Element* root, const Element* target) {
  if (!root || !target) return false;
  if (root == target) return true;
  for (const auto& child : root->Children()) {
    if (SubtreeContains(child.get(), target)) return true;
  }
  return false;
}

bool Element::IsInSameTree(const Element* other) const {
  if (!other) return false;
  const Element* root = this;
  while (root->parent) root = root->parent;
  return SubtreeContains(root, other);
}

bool Element::IsVisibleInTree() const {
  for (const Element* e = this; e; e = e->parent) {
    if (!e->visible) return false;
  }
  return true;
}

bool Element::IsEnabledInTree() const {
  for (const Element* e = this; e; e = e->parent) {
    if (!e->enabled) return false;
  }
  return true;
}

// --- Invalidation -------------------------------------------------------------------------------

void Element::InvalidateFrom(uint32_t bits, Element* source) {
  dirty |= bits;
  if (parent) {
    uint32_t up;
    if (bits & kDirtyMeasure) {
      up = (layoutBoundary && source != this) ? (kDirtyArrange | kDirtyPaint) : kDirtyAll;
    } else if (bits & kDirtyArrange) {
      up = kDirtyArrange | kDirtyPaint;
    } else {
      up = kDirtyPaint;
    }
    parent->InvalidateFrom(up, source);
  }
  if (window) window->RequestRepaint(source);
}

void Element::Invalidate(uint32_t bits) { InvalidateFrom(bits, this); }

void Element::InvalidateParent(uint32_t bits) {
  if (parent) parent->InvalidateFrom(bits, this);
}

void Element::SetVisible(bool v) {
  if (visible == v) return;
  dirty |= kDirtyAll;
  visible = v;
  InvalidateParent(kDirtyAll);
  if (window) window->RequestRepaint(this);
}

void Element::SetEnabled(bool v) {
  if (enabled == v) return;
  enabled = v;
  OnEnabledChanged(v);
  dirty |= kDirtyPaint;
  InvalidateParent(kDirtyPaint);
  if (window) window->RequestRepaint(this);
}

void Element::SetEnabled(bool v, std::u16string reason) {
  disabledTooltip = v ? std::u16string() : std::move(reason);
  SetEnabled(v);
}

void Element::SetRespectsSafeArea(bool v) {
  if (respectsSafeArea == v) return;
  dirty |= kDirtyArrange;
  respectsSafeArea = v;
  InvalidateParent(kDirtyArrange | kDirtyPaint);
  if (window) window->RequestRepaint(this);
}

// --- Setters ------------------------------------------------------------------------------------

void Element::SetTooltip(std::u16string text) {
  if (tooltipText != text) tooltipText = std::move(text);
}

void Element::SetPreferredSize(Size size) {
  if (preferredSize == size) return;
  preferredSize = size;
  Invalidate(kDirtyMeasure);
}

void Element::SetFlex(float grow, float shrink, float basis) {
  flex[0] = grow;
  flex[1] = shrink;
  flex[2] = basis;
  Invalidate(kDirtyMeasure);
}

void Element::SetForegroundToken(int32_t token) {
  if (foregroundToken == token) return;
  foregroundToken = token;
  Invalidate(kDirtyPaint);
}

void Element::SetLayout(const ElementLayout& l) {
  if (layout == l) return;
  layout = l;
  Invalidate(kDirtyMeasure);
}

// --- Layout -------------------------------------------------------------------------------------

std::array<float, 4> Element::Padding() const {
  if (paddingTokens[0] == -1 && paddingTokens[2] == -1) {
    const float s = UiScale();
    return {padding[0] * s, padding[1] * s, padding[2] * s, padding[3] * s};
  }
  auto token = [](int32_t t) { return t == -1 ? 0.0f : ResolveSizeToken(t, 0); };
  const float h = token(paddingTokens[0]) + token(paddingTokens[1]);
  const float v = token(paddingTokens[2]) + token(paddingTokens[3]);
  return {h, v, h, v};
}

float Element::BorderWidth() const { return ResolveSizeToken(borderWidthToken, borderWidth); }

Rect Element::ContentRect() const {
  const auto p = Padding();
  const float b = BorderWidth();
  return {bounds.x + p[0] + b, bounds.y + p[1] + b,
          std::max(0.0f, bounds.width - p[0] - p[2] - 2 * b),
          std::max(0.0f, bounds.height - p[1] - p[3] - 2 * b)};
}

std::array<float, 4> Element::SafeAreaInsets() const {
  const Element* root = this;
  while (root->parent) root = root->parent;
  return {root->safeAreaInsets[0], root->safeAreaInsets[1], root->safeAreaInsets[2],
          root->safeAreaInsets[3]};
}

std::array<float, 4> SafeAreaOverlap(const Rect& r, Size size, const std::array<float, 4>& in) {
  const float L = in[0], T = in[1], R = in[2], B = in[3];
  float left = std::max(0.0f, L - r.x);
  float top = std::max(0.0f, T - r.y);
  float right = std::max(0.0f, r.x + r.width - (L + std::max(0.0f, size.width - L - R)));
  float bottom = std::max(0.0f, r.y + r.height - (T + std::max(0.0f, size.height - T - B)));
  if (std::max(r.width, 0.0f) < left + right && left + right > 0) {
    const float k = r.width / (left + right);
    left *= k;
    right *= k;
  }
  if (std::max(r.height, 0.0f) < top + bottom && top + bottom > 0) {
    const float k = r.height / (top + bottom);
    top *= k;
    bottom *= k;
  }
  return {left, top, right, bottom};
}

Size Element::Measure(const SizeConstraints& c) {
  if (!visible) {
    dirty &= ~kDirtyMeasure;
    desiredSize = {};
    return {};
  }
  Size s = OnMeasure(c);
  if (preferredSize.width > 0) s.width = preferredSize.width;
  if (preferredSize.height > 0) s.height = preferredSize.height;
  const Size m = GetMinimumSize();
  float w = std::max(std::min(s.width, maximumSize.width), m.width);
  float h = std::max(std::min(s.height, maximumSize.height), m.height);
  w = std::max(std::min(w, c.maxWidth), c.minWidth);
  h = std::max(std::min(h, c.maxHeight), c.minHeight);
  const Size result{w + margin[0] + margin[2], h + margin[1] + margin[3]};
  dirty &= ~kDirtyMeasure;
  desiredSize = result;
  return result;
}

void Element::Arrange(const Rect& r) {
  if (!visible) {
    bounds = {};
    dirty &= ~kDirtyArrange;
    return;
  }
  bounds = {r.x + margin[0], r.y + margin[1], std::max(0.0f, r.width - margin[0] - margin[2]),
            std::max(0.0f, r.height - margin[1] - margin[3])};
  Rect content = ContentRect();
  if (respectsSafeArea) {
    Element* root = RootOf();
    std::array<float, 4> insets;
    if (root == this) {
      insets = {safeAreaInsets[0], safeAreaInsets[1], safeAreaInsets[2], safeAreaInsets[3]};
    } else {
      insets = SafeAreaOverlap(bounds, {root->bounds.width, root->bounds.height},
                               root->SafeAreaInsets());
    }
    content.x += insets[0];
    content.y += insets[1];
    content.width = std::max(0.0f, content.width - insets[0] - insets[2]);
    content.height = std::max(0.0f, content.height - insets[1] - insets[3]);
  }
  OnArrange(content);
  dirty = (dirty & ~kDirtyArrange) | kDirtyPaint;
  InvalidateParent(kDirtyPaint);
  if (window) window->RequestRepaint(this);
}

Size Element::OnMeasure(const SizeConstraints& c) {
  const auto p = Padding();
  const float b = BorderWidth();
  const float hc = p[0] + p[2] + 2 * b;
  const float vc = p[1] + p[3] + 2 * b;
  SizeConstraints child;
  child.minWidth = 0;
  child.minHeight = 0;
  child.maxWidth = c.maxWidth > kUnbounded ? kUnbounded : std::max(0.0f, c.maxWidth - hc);
  child.maxHeight = c.maxHeight > kUnbounded ? kUnbounded : std::max(0.0f, c.maxHeight - vc);
  float w = 0, h = 0;
  for (auto& e : children) {
    if (!e->visible) continue;
    const Size s = e->Measure(child);
    w = std::max(w, s.width);
    h += s.height;
  }
  return {hc + w, vc + h};
}

void Element::ArrangeChildren(const Rect& r) {
  float y = r.y;
  for (auto& child : children) {
    if (!child->visible) continue;
    Size d = child->desiredSize;
    if ((child->dirty & kDirtyMeasure) || !(d.width > 0)) {
      d = child->Measure({0, r.width, 0, r.height});
    }
    const ElementLayout& a = child->layout;
    if (!a.anchored) {
      child->Arrange({r.x, y, r.width, d.height});
      y += d.height;
      continue;
    }
    const Size f = child->GetAnchoredMinimumSize();
    const float fw = a.fixedSize[0] >= 0 ? std::max(f.width, a.fixedSize[0]) : a.fixedSize[0];
    const float fh = a.fixedSize[1] >= 0 ? std::max(f.height, a.fixedSize[1]) : a.fixedSize[1];
    float x, width, yy, height;
    const float baseX = r.x + r.width * a.anchorMin[0];
    if (a.anchorMax[0] > a.anchorMin[0]) {
      x = baseX + a.offsets[0];
      width = r.x + r.width * a.anchorMax[0] - a.offsets[2] - x;
    } else {
      width = fw >= 0 ? fw : d.width;
      x = baseX + a.offsets[0] - a.offsets[2] - width * a.pivot[0];
    }
    const float baseY = r.y + r.height * a.anchorMin[1];
    if (a.anchorMax[1] > a.anchorMin[1]) {
      yy = baseY + a.offsets[1];
      height = r.y + r.height * a.anchorMax[1] - a.offsets[3] - yy;
    } else {
      height = fh >= 0 ? fh : d.height;
      yy = baseY + a.offsets[1] - a.offsets[3] - height * a.pivot[1];
    }
    width = std::max(0.0f, width);
    height = std::max(0.0f, height);
    child->Measure({width, width, height, height});
    child->Arrange({x, yy, width, height});
  }
}

// --- Painting -----------------------------------------------------------------------------------

void Element::PaintElement(Renderer& r) {
  if (!visible || lifted || !(bounds.width > 0) || !(bounds.height > 0)) return;
  float factor = 1;
  if (!enabled && (!parent || parent->IsEnabledInTree())) {
    factor = CurrentStyle().opacityDisabled;
  }
  r.PushOpacity(factor * opacity);
  PaintBackground(r);
  if (clipChildren) r.PushClip(bounds);
  OnPaint(r);
  PaintChildren(r);
  PaintOverlay(r);
  if (clipChildren) r.PopClip();
  r.PopOpacity();
  dirty &= ~kDirtyPaint;
}

void Element::PaintChildren(Renderer& r) {
  for (auto& child : children) child->PaintElement(r);
}

bool Element::IsOverGlass() const {
  for (const Element* e = parent; e; e = e->parent) {
    if (e->IsDockablePanel()) return PanelGlass().tint > 0.001f;
  }
  return false;
}

void Element::PaintBackground(Renderer& r) {
  Color fill = ResolveColorToken(backgroundToken, backgroundColor);
  const Color border = ResolveColorToken(borderColorToken, borderColor);
  const float width = BorderWidth();
  const float radius = ResolveSizeToken(cornerRadiusToken, cornerRadius);
  if (backgroundToken == style_token::chromeSurface && IsOverGlass()) fill = {0, 0, 0, 0};
  if (fill.a <= 0.001f && (width <= 0 || border.a <= 0.001f)) return;
  ChromeSurface s;
  s.bounds = bounds;
  s.state = IsEnabledInTree() ? 0 : kChromeDisabled;
  s.fill = fill;
  s.borderColor = border;
  s.borderWidth = width;
  s.cornerRadius = radius;
  s.surfaceStyle = surfaceStyle;
  CurrentChromePainter().PaintSurface(r, kChromeSurfacePart, s);
}

// --- Hit testing --------------------------------------------------------------------------------

Element* Element::HitTest(Point p) {
  if (!visible || !enabled || !hitTestable) return nullptr;
  if (!RectContains(bounds, p)) return nullptr;
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    if (Element* hit = (*it)->HitTest(p)) return hit;
  }
  return hitTarget ? this : nullptr;
}

Element* Element::ElementAt(Element* e, Point p) {
  if (!e || !e->visible || !e->hitTestable || !RectContains(e->bounds, p)) return nullptr;
  for (auto it = e->children.rbegin(); it != e->children.rend(); ++it) {
    if (Element* hit = ElementAt(it->get(), p)) return hit;
  }
  return e;
}

Point Element::ClickablePoint() const {
  const uint64_t count = AccessibleItemCount();
  for (uint64_t i = 0; i < count; ++i) {
    if (!IsAccessibleItemSelected(i)) continue;
    const Rect item = AccessibleItemRect(i);
    if (!(item.width > 0) || !(item.height > 0)) continue;
    const Rect overlap = IntersectRects(item, bounds);
    if (overlap.width > 0 && overlap.height > 0) {
      return {overlap.x + overlap.width / 2, overlap.y + overlap.height / 2};
    }
  }
  return {bounds.x + bounds.width / 2, bounds.y + bounds.height / 2};
}

// --- Focus --------------------------------------------------------------------------------------

ElementHost* Element::HostOf() const {
  for (const Element* e = this; e; e = e->parent) {
    if (e->host) return e->host;
  }
  return nullptr;
}

Element* Element::FocusedElement() const {
  if (window) return window->FocusedElement();
  if (ElementHost* h = HostOf()) return h->FocusedElement();
  return nullptr;
}

bool Element::HasFocus() const { return FocusedElement() == this; }

bool Element::Focus() {
  std::shared_ptr<Element> keep = weak_from_this().lock();
  if (window) {
    ElementWindow* w = window;
    w->SetFocus(this);
    return window == w && w->FocusedElement() == this;
  }
  if (ElementHost* h = HostOf()) {
    std::weak_ptr<void> life = h->Lifetime();
    h->SetFocus(this);
    return !life.expired() && HostOf() == h && h->FocusedElement() == this;
  }
  return false;
}

bool Element::Blur() {
  if (!HasFocus()) return false;
  if (window) {
    window->SetFocus(nullptr);
  } else if (ElementHost* h = HostOf()) {
    h->SetFocus(nullptr);
  }
  return true;
}

bool Element::ShowsFocusCue() const {
  if (!focused) return false;
  return window ? window->FocusVisible() : true;
}

void Element::SetFocused(bool v) {
  if (focused == v) return;
  focused = v;
  if (v) OnFocus();
  else OnBlur();
  dirty |= kDirtyPaint;
  InvalidateParent(kDirtyPaint);
  if (window) window->RequestRepaint(this);
}

void Element::SetHovered(bool v) {
  if (hovered == v) return;
  hovered = v;
  OnHoverChanged(v);
  dirty |= kDirtyPaint;
  InvalidateParent(kDirtyPaint);
  if (window) window->RequestRepaint(this);
}

// --- Host services ------------------------------------------------------------------------------

Renderer* Element::RendererOf() const {
  if (window) return window->GetRenderer();
  if (ElementHost* h = HostOf()) return h->GetRenderer();
  return nullptr;
}

bool Element::RequestFrame() {
  if (window) {
    window->RequestRepaint(nullptr);
    return true;
  }
  if (ElementHost* h = HostOf()) {
    h->RequestFrame();
    return true;
  }
  return false;
}

bool Element::RequestWindowFrame() {
  if (window) {
    window->RequestRepaint(nullptr);
    return true;
  }
  return HostOf() != nullptr;
}

bool Element::Announce(std::u16string_view text) {
  if (window) {
    if (text.empty()) return false;
    window->Announce(text);
    return true;
  }
  if (ElementHost* h = HostOf()) {
    h->Announce(std::u16string(text));
    return true;
  }
  return false;
}

bool Element::SetMenuChecked(int32_t id, bool checked) {
  if (window) {
    window->SetMenuChecked(id, checked);
    return true;
  }
  if (ElementHost* h = HostOf()) {
    h->SetMenuChecked(id, checked);
    return true;
  }
  return false;
}

bool Element::SetMenuEnabled(int32_t id, bool on) {
  if (window) {
    window->SetMenuEnabled(id, on);
    return true;
  }
  if (ElementHost* h = HostOf()) {
    h->SetMenuEnabled(id, on);
    return true;
  }
  return false;
}

bool Element::BeginDrag(DragPayload payload, DragPainter painter) {
  if (payload.Empty()) return false;
  if (window) {
    window->BeginDrag(std::move(payload), std::move(painter));
    return true;
  }
  if (ElementHost* h = HostOf()) {
    h->BeginDrag(std::move(payload), std::move(painter));
    return true;
  }
  return false;
}

bool Element::ShowHostContextMenu(Point point, std::vector<MenuItem> rows,
                                  std::function<void(int32_t)> chosen, bool flag, Rect anchor,
                                  std::function<void()> dismissed) {
  if ((chosen || dismissed) && !weak_from_this().expired()) {
    // The menu may outlive the element: its callbacks run only while the element exists.
    std::weak_ptr<Element> self = weak_from_this();
    if (chosen) {
      chosen = [self, inner = std::move(chosen)](int32_t id) {
        if (auto alive = self.lock()) inner(id);
      };
    }
    if (dismissed) {
      dismissed = [self, inner = std::move(dismissed)] {
        if (auto alive = self.lock()) inner();
      };
    }
  }
  if (window) {
    window->ShowContextMenu(point, std::move(rows), std::move(chosen), flag, anchor,
                            std::move(dismissed));
    return true;
  }
  if (ElementHost* h = HostOf()) {
    h->ShowContextMenu(point, std::move(rows), std::move(chosen), flag ? 1 : 0, anchor,
                       std::move(dismissed));
    return true;
  }
  if (dismissed) dismissed();
  return false;
}

bool Element::ShowSimpleContextMenu(Point point,
                                    std::vector<std::pair<int32_t, std::u16string>> items,
                                    std::function<void(int32_t)> chosen,
                                    std::function<void()> dismissed) {
  std::vector<MenuItem> rows;
  rows.reserve(items.size());
  for (auto& [id, label] : items) {
    MenuItem row(id, std::move(label));
    row.enabled = true;
    rows.push_back(std::move(row));
  }
  return ShowHostContextMenu(point, std::move(rows), std::move(chosen), false, {},
                             std::move(dismissed));
}

RootToken Element::CaptureRootToken() const {
  RootToken token;
  if (window) {
    token.window = window;
    token.root = window->RootElement();
  } else if (ElementHost* h = HostOf()) {
    token.host = h;
    token.root = h->Root();
    token.hostLife = h->Lifetime();
  }
  return token;
}

bool Element::IsRootTokenCurrent(const RootToken& token) const {
  if (token.window) {
    return window == token.window && token.window->RootElement() == token.root;
  }
  if (token.host) {
    if (token.hostLife.expired()) return false;
    return HostOf() == token.host && token.host->Root() == token.root;
  }
  return false;
}

}  // namespace crl::ui
