#include "ui/core/element_host.h"

#include "ui/core/element.h"
#include "ui/core/scroll_viewer.h"

namespace crl::ui {
ElementHost::ElementHost(std::weak_ptr<void> owner) : owner_(std::move(owner)) {}

ElementHost::~ElementHost() {
  if (root_) root_->SetHost(nullptr);
}

void ElementHost::SetRoot(std::shared_ptr<Element> root) {
  if (root_) root_->SetHost(nullptr);
  root_ = std::move(root);
  if (root_) root_->SetHost(this);
}

bool ElementHost::ContainsElement(const Element* element) const {
  return SubtreeContains(root_.get(), element);
}

Element* ElementHost::FocusedElement() const { return ContainsElement(focused) ? focused : nullptr; }

bool ElementHost::Usable(const Element* e, bool needVisible) const {
  return ContainsElement(e) && e->IsEnabledInTree() && (!needVisible || e->IsVisibleInTree());
}

bool ElementHost::ValidateElementStates() {
  auto owner = owner_.lock();
  if (!owner) return false;
  std::shared_ptr<Element> root = root_;
  const uint64_t changes = focusChanges;
  const uint64_t stamp = hostStamp;
  const uint64_t sessions = dragSession.SessionCount();
  auto checks = [&] {
    return !owner_.expired() && root_ == root && focusChanges == changes && hostStamp == stamp &&
           dragSession.SessionCount() == sessions;
  };
  if (hovered && !Usable(hovered, false)) {
    Element* former = hovered;
    hovered = nullptr;
    if (ContainsElement(former)) former->SetHovered(false);
    if (!checks()) return false;
  }
  if (pressed && !Usable(pressed, false)) {
    Element* former = pressed;
    pressed = nullptr;
    captureDepth = 0;
    if (ContainsElement(former)) former->OnPointerCaptureLost();
    if (!checks()) return false;
  }
  if (focused && !Usable(focused, true)) {
    Element* former = focused;
    focused = nullptr;
    if (ContainsElement(former)) former->SetFocused(false);
    if (!checks()) return false;
  }
  return true;
}

void ElementHost::SetFocus(Element* element) {
  auto owner = owner_.lock();
  if (!owner) return;
  std::shared_ptr<Element> root = root_;
  Element* candidate = ContainsElement(element) ? element : nullptr;
  if (!(candidate && candidate == focused && Usable(candidate, true))) ++focusChanges;
  const uint64_t changes = focusChanges;
  auto checks = [&] { return !owner_.expired() && root_ == root && focusChanges == changes; };
  if (!ValidateElementStates() || !checks()) return;
  Element* target = candidate && Usable(candidate, true) ? candidate : nullptr;
  if (target == focused) return;
  if (Element* old = focused) {
    focused = nullptr;
    old->SetFocused(false);
  }
  if (!checks() || !target || !Usable(target, true)) return;
  focused = target;
  target->SetFocused(true);
  if (!checks()) return;
  if (focused != target) {
    target->SetFocused(false);
  } else if (Usable(target, true)) {
    ScrollViewer::ScrollIntoView(target);
  } else {
    focused = nullptr;
    target->SetFocused(false);
  }
}

void ElementHost::ClearPendingContextMenu() {
  ++menuRequests;
  menuPending = false;
  menuPoint = {};
  menuItems.clear();
  menuKind = 0;
  menuAnchor = {};
  onMenuChoice = nullptr;
  std::shared_ptr<detail::MenuDismissal> old = std::move(menuDismissal);
  menuDismissal.reset();
  if (old) old->Fire();
}

void ElementHost::ShowContextMenu(Point point, std::vector<MenuItem> items,
                                  std::function<void(int32_t)> onChoice, uint8_t kind,
                                  Rect anchor, std::function<void()> onDismiss) {
  std::shared_ptr<detail::MenuDismissal> wrapper;
  if (onDismiss) wrapper = std::make_shared<detail::MenuDismissal>(std::move(onDismiss));
  if (owner_.expired() || (menuOpen && menuMarkA == menuMarkB)) {
    if (wrapper) wrapper->Drop();
    return;
  }
  const uint64_t markA = menuMarkA;
  const uint64_t requests = menuRequests;
  ClearPendingContextMenu();
  const bool checks = !owner_.expired() && menuMarkA == markA && menuRequests == requests + 1;
  if (!checks || items.empty()) {
    // Nothing is stored; the new request's dismissal runs once as its wrapper goes.
    return;
  }
  menuDismissal = std::move(wrapper);
  menuPending = true;
  menuPoint = point;
  menuItems = std::move(items);
  menuKind = kind;
  menuAnchor = anchor;
  onMenuChoice = std::move(onChoice);
}

bool ElementHost::BeginDrag(DragPayload payload, DragPainter painter) {
  auto owner = owner_.lock();
  if (!owner) return false;
  std::shared_ptr<Element> root = root_;
  if (dragSession.IsActive()) dragSession.Cancel(root.get());
  const uint64_t sessions = dragSession.SessionCount();
  if (owner_.expired() || root_ != root || dragSession.SessionCount() != sessions ||
      dragSession.IsActive()) {
    return false;
  }
  payload.internal = true;
  dragSession.Begin(std::move(payload), std::move(painter), lastPointer);
  return true;
}

}  // namespace crl::ui
