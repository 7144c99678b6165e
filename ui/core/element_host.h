#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ui/core/drag_session.h"
#include "ui/core/ui_records.h"

namespace crl::ui {

class Element;
class Renderer;

namespace detail {
// Holds one dismissal callback; firing takes it out and calls it, so it runs at most once, and a
// record released unfired fires on destruction.
class MenuDismissal {
 public:
  explicit MenuDismissal(std::function<void()> callback) : callback_(std::move(callback)) {}
  ~MenuDismissal() { Fire(); }
  MenuDismissal(const MenuDismissal&) = delete;
  MenuDismissal& operator=(const MenuDismissal&) = delete;
  void Fire() {
    auto callback = std::move(callback_);
    callback_ = nullptr;
    if (callback) callback();
  }
  // Released without calling the callback.
  void Drop() { callback_ = nullptr; }

 private:
  std::function<void()> callback_;
};
}  // namespace detail

// A surface that owns an element tree outside any native window and plays the window's part for
// it: hover, capture and focus, context-menu requests, drags, announcements and menu states. The
// component that owns the host paints the tree, shows its menus and feeds it input.
class ElementHost {
 public:
  // `owner` keeps the host alive; every operation stops once it is gone.
  explicit ElementHost(std::weak_ptr<void> owner);
  virtual ~ElementHost();

  void SetRoot(std::shared_ptr<Element> root);
  const std::shared_ptr<Element>& Root() const { return root_; }
  // Expires when the host is destroyed.
  std::weak_ptr<void> Lifetime() const { return life_; }
  virtual Renderer* GetRenderer() { return renderer_; }
  void SetRenderer(Renderer* renderer) { renderer_ = renderer; }

  bool ContainsElement(const Element* element) const;
  Element* FocusedElement() const;
  bool ValidateElementStates();
  void SetFocus(Element* element);
  void Announce(std::u16string text) { announcements.push_back(std::move(text)); }
  void RequestFrame() { ++frameRequests; }
  void SetMenuChecked(int32_t id, bool checked) { menuChecked[id] = checked; }
  void SetMenuEnabled(int32_t id, bool on) { menuEnabled[id] = on; }
  void ShowContextMenu(Point point, std::vector<MenuItem> items,
                       std::function<void(int32_t)> onChoice, uint8_t kind, Rect anchor,
                       std::function<void()> onDismiss);
  void ClearPendingContextMenu();
  bool BeginDrag(DragPayload payload, DragPainter painter);

  // Bookkeeping read and written by the owning component.
  uint64_t hostStamp = 0;
  uint64_t focusChanges = 0;
  uint64_t menuMarkA = 0;
  uint64_t menuMarkB = 0;
  bool menuOpen = false;
  uint64_t menuRequests = 0;
  uint64_t frameRequests = 0;
  bool menuPending = false;
  Point menuPoint;
  std::vector<MenuItem> menuItems;
  uint8_t menuKind = 0;
  Rect menuAnchor;
  std::vector<std::u16string> announcements;
  std::map<int32_t, bool> menuChecked;
  std::map<int32_t, bool> menuEnabled;
  std::function<void(int32_t)> onMenuChoice;
  std::shared_ptr<detail::MenuDismissal> menuDismissal;
  DragSession dragSession;
  Element* hovered = nullptr;
  Element* pressed = nullptr;
  int32_t captureDepth = 0;
  Element* focused = nullptr;
  Point lastPointer;

 private:
  bool Usable(const Element* e, bool needVisible) const;

  std::weak_ptr<void> owner_;
  std::shared_ptr<Element> root_;
  std::shared_ptr<int> life_ = std::make_shared<int>(0);
  Renderer* renderer_ = nullptr;
};

}  // namespace crl::ui
