#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/colors/color.h"
#include "ui/core/ui_records.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {

class Element;
class ElementHost;
class Renderer;

// Dirty bits of an element.
inline constexpr uint32_t kDirtyMeasure = 1;
inline constexpr uint32_t kDirtyArrange = 2;
inline constexpr uint32_t kDirtyPaint = 4;
inline constexpr uint32_t kDirtyAll = 7;

// A bound of 1e8 or more means an unbounded axis.
inline constexpr float kUnbounded = 1e8f;

// What an element tree asks of the native window that shows it. The top-level window implements
// it; elements never know which window class they are in.
class ElementWindow {
 public:
  virtual ~ElementWindow() = default;
  // Coalesced into one frame; `source` names the requester in test mode (may be null).
  virtual void RequestRepaint(Element* source) = 0;
  // The element left the tree: focus, saved focus, hover and capture that name it are dropped
  // without calling the element.
  virtual void ForgetElement(const Element* element) = 0;
  virtual Element* FocusedElement() const = 0;
  virtual void SetFocus(Element* element) = 0;
  // Keyboard navigation is in use: focus cues are shown.
  virtual bool FocusVisible() const = 0;
  virtual bool ContainsElement(const Element* element) const = 0;
  virtual std::shared_ptr<Element> RootElement() const = 0;
  virtual Renderer* GetRenderer() = 0;
  virtual void Announce(std::u16string_view text) = 0;
  virtual void SetMenuChecked(int32_t commandId, bool checked) = 0;
  virtual void SetMenuEnabled(int32_t commandId, bool enabled) = 0;
  virtual void ShowContextMenu(Point point, std::vector<MenuItem> rows,
                               std::function<void(int32_t)> chosen, bool flag, Rect anchor,
                               std::function<void()> dismissed) = 0;
  virtual void BeginDrag(DragPayload payload, DragPainter painter) = 0;
  // Runs one menu of a menu bar modally; a kMenuSession* result (closed without a window).
  virtual int32_t ShowMenuBarMenu(Element& /*menuBar*/, int32_t /*index*/, bool /*fromKeyboard*/) {
    return 0;
  }
};

// A snapshot of where an element is shown, to tell later whether it still is.
struct RootToken {
  ElementWindow* window = nullptr;
  ElementHost* host = nullptr;
  std::shared_ptr<Element> root;
  std::weak_ptr<void> hostLife;
};

// The base of every view, control, panel, dialog and container of the interface. Elements are
// always owned by shared references; the parent owns its children, and the parent, window and
// host links are plain back references that the tree operations keep correct.
class Element : public std::enable_shared_from_this<Element> {
 public:
  Element();
  virtual ~Element();
  Element(const Element&) = delete;
  Element& operator=(const Element&) = delete;

  // --- Virtual operations, in slot order ---------------------------------------------------
  virtual uint64_t AccessibleItemCount() const { return 0; }
  virtual std::u16string AccessibleItemName(uint64_t) const { return {}; }
  virtual bool IsAccessibleItemNameLiteral(uint64_t) const { return false; }
  virtual Rect AccessibleItemRect(uint64_t) const { return {}; }
  virtual bool IsAccessibleItemClipped(uint64_t) const { return false; }
  virtual bool IsAccessibleItemSelected(uint64_t) const { return false; }
  virtual bool IsAccessibleItemEnabled(uint64_t) const { return true; }
  virtual uint8_t AccessibleItemKind(uint64_t) const { return 0; }
  virtual void InvokeAccessibleItem(uint64_t) {}
  virtual Point ClickablePoint() const;
  virtual bool IsCaptionDragArea() const { return false; }
  virtual bool IsCaptionInteractive() const { return false; }
  virtual Element* HitTest(Point point);
  virtual bool OnPointerEnter(PointerEvent&) { return false; }
  virtual bool OnPointerLeave(PointerEvent&) { return false; }
  virtual bool OnPointerMove(PointerEvent&) { return false; }
  virtual bool OnPointerDown(PointerEvent&) { return false; }
  virtual bool OnPointerUp(PointerEvent&) { return false; }
  virtual bool OnPointerWheel(PointerEvent&) { return false; }
  virtual bool OnPointerCaptureLost() { return false; }
  virtual bool HasPointerTargetAt(Point) const { return false; }
  virtual bool NavigatesItems() const { return false; }
  virtual bool OnCaptureTick(Point, KeyMod) { return false; }
  virtual bool OnDoubleClick(PointerEvent&) { return false; }
  virtual bool OnKeyDown(KeyEvent&) { return false; }
  virtual bool OnKeyUp(KeyEvent&) { return false; }
  virtual bool OnChar(KeyEvent&) { return false; }
  virtual bool AcceptsTextInput() const { return false; }
  virtual bool HasSelectionFlag() const { return false; }
  virtual void OnFocus() {}
  virtual void OnBlur() {}
  virtual void OnEnabledChanged(bool) {}
  virtual void OnHoverChanged(bool) {}
  virtual bool OnDragEnter(DragEvent&) { return false; }
  virtual void OnDragLeave() {}
  virtual DropEffect OnDragOver(DragEvent&) { return 0; }
  virtual bool OnDrop(DragEvent&) { return false; }
  virtual bool OnContextMenu(Point) { return false; }
  virtual int32_t GetCursorWithModifiers(Point point, KeyMod mods) { return GetCursor(point, mods); }
  virtual int32_t GetCursor(Point, KeyMod) { return 0; }
  virtual std::u16string_view GetTooltipText(Point) const { return tooltipText; }
  virtual int32_t GetTooltipKind(Point) const { return tooltipKind; }
  virtual Size GetMinimumSize() const { return minimumSize; }
  virtual Size GetAnchoredMinimumSize() const { return {}; }
  virtual Size OnMeasure(const SizeConstraints& constraints);
  virtual void OnArrange(const Rect& content) { ArrangeChildren(content); }
  virtual void OnPaint(Renderer&) {}
  virtual void PaintBackground(Renderer& renderer);
  virtual void PaintOverlay(Renderer&) {}
  virtual void PaintChildren(Renderer& renderer);
  virtual void ArrangeChildren(const Rect& content);

  // --- Tree ---------------------------------------------------------------------------------
  void AddChild(std::shared_ptr<Element> child);
  void InsertChild(size_t index, std::shared_ptr<Element> child);
  void RemoveChild(Element* child);
  void ClearChildren();
  std::shared_ptr<Element> FindById(std::u16string_view id);
  Element* RootOf();
  bool IsInSameTree(const Element* other) const;
  bool IsVisibleInTree() const;
  bool IsEnabledInTree() const;
  Element* Parent() const { return parent; }
  ElementWindow* Window() const { return window; }
  const std::vector<std::shared_ptr<Element>>& Children() const { return children; }
  // Points this element and its whole subtree at a window (the window does this for its root).
  void AttachToWindow(ElementWindow* w);
  void SetHost(ElementHost* h) { host = h; }

  // --- Invalidation and layout ------------------------------------------------------------
  void Invalidate(uint32_t bits);
  void SetVisible(bool v);
  void SetEnabled(bool v);
  void SetEnabled(bool v, std::u16string reason);
  void SetRespectsSafeArea(bool v);
  Size Measure(const SizeConstraints& constraints);
  void Arrange(const Rect& rect);
  Rect ContentRect() const;
  // Resolved padding: left, top, right, bottom.
  std::array<float, 4> Padding() const;
  float BorderWidth() const;
  std::array<float, 4> SafeAreaInsets() const;
  Point ToLocal(Point p) const { return {p.x - bounds.x, p.y - bounds.y}; }
  Point ToWindow(Point p) const { return {p.x + bounds.x, p.y + bounds.y}; }

  // --- Setters ------------------------------------------------------------------------------
  void SetAutomationId(std::u16string id) { automationId = std::move(id); }
  void SetAccessibleName(std::u16string name) { accessibleName = std::move(name); }
  void SetTooltip(std::u16string text);
  void SetPreferredSize(Size size);
  void SetFlex(float grow, float shrink, float basis);
  void SetForegroundToken(int32_t token);
  void SetLayout(const ElementLayout& layout);

  // --- Painting, hit testing, focus ---------------------------------------------------------
  void PaintElement(Renderer& renderer);
  static Element* ElementAt(Element* element, Point point);
  bool HasFocus() const;
  Element* FocusedElement() const;
  bool Focus();
  bool Blur();
  bool ShowsFocusCue() const;
  void SetFocused(bool v);
  void SetHovered(bool v);
  // Whether the element has a dockable-panel ancestor and panel glass is on.
  bool IsOverGlass() const;
  // Dockable panels answer true; the background of panels over glass is left out.
  virtual bool IsDockablePanel() const { return false; }

  // --- Host services ----------------------------------------------------------------------
  ElementHost* HostOf() const;
  Renderer* RendererOf() const;
  bool RequestFrame();
  bool RequestWindowFrame();
  bool Announce(std::u16string_view text);
  bool SetMenuChecked(int32_t commandId, bool checked);
  bool SetMenuEnabled(int32_t commandId, bool enabled);
  bool BeginDrag(DragPayload payload, DragPainter painter);
  bool ShowHostContextMenu(Point point, std::vector<MenuItem> rows,
                           std::function<void(int32_t)> chosen, bool flag, Rect anchor,
                           std::function<void()> dismissed);
  bool ShowSimpleContextMenu(Point point,
                             std::vector<std::pair<int32_t, std::u16string>> items,
                             std::function<void(int32_t)> chosen,
                             std::function<void()> dismissed);
  RootToken CaptureRootToken() const;
  bool IsRootTokenCurrent(const RootToken& token) const;

  // --- Fields (in record order) -------------------------------------------------------------
  Color backgroundColor{0, 0, 0, 0};
  int32_t backgroundToken = -1;
  Color foregroundColor{0, 0, 0, -1};
  int32_t foregroundToken = -1;
  int32_t contrastToken = -1;
  Color borderColor{0, 0, 0, 1};
  int32_t borderColorToken = -1;
  float borderWidth = 0;
  int32_t borderWidthToken = -1;
  float cornerRadius = 0;
  int32_t cornerRadiusToken = -1;
  float padding[4] = {0, 0, 0, 0};
  int32_t paddingTokens[4] = {-1, -1, -1, -1};
  float margin[4] = {0, 0, 0, 0};
  uint8_t surfaceStyle = 0;
  float opacity = 1;
  float textSize = 0;
  int32_t textSizeToken = -1;
  uint8_t textWeight = 0;
  int32_t textAlignment = 0;
  int32_t textVerticalAlignment = 1;
  ElementLayout layout;
  float safeAreaInsets[4] = {0, 0, 0, 0};
  bool respectsSafeArea = false;
  Size preferredSize;
  Size minimumSize;
  Size maximumSize{1e9f, 1e9f};
  float flex[3] = {0, 1, -1};
  bool layoutBoundary = false;
  Rect bounds;
  Size desiredSize;
  uint32_t dirty = kDirtyAll;
  bool visible = true;
  bool enabled = true;
  bool focusable = false;
  bool hitTestable = true;
  bool hitTarget = true;
  bool focused = false;
  bool tabStop = true;
  bool focusScope = false;
  bool hovered = false;
  bool pressed = false;
  bool clipChildren = false;
  // Set by a choreography that draws the element itself, above the rest: its parent then skips it.
  bool lifted = false;
  std::u16string automationId;
  std::u16string accessibleName;
  bool accessibleNameLiteral = false;
  std::u16string tooltipText;
  int32_t tooltipKind = 0;
  std::u16string disabledTooltip;

 protected:
  // The propagation of an invalidation started at `source`.
  void InvalidateFrom(uint32_t bits, Element* source);
  void InvalidateParent(uint32_t bits);

 private:
  friend class ElementHost;
  void Detach(Element* child);
  void ForgetSubtree(Element* element);

  Element* parent = nullptr;
  ElementWindow* window = nullptr;
  ElementHost* host = nullptr;
  std::vector<std::shared_ptr<Element>> children;
};

// Whether `element` is `root` or lies in its subtree (depth first, each child's subtree before the
// next child); false for none.
bool SubtreeContains(const Element* root, const Element* element);

// The part of the root's safe-area insets that falls inside `rect`, for a root of `rootSize`.
std::array<float, 4> SafeAreaOverlap(const Rect& rect, Size rootSize,
                                     const std::array<float, 4>& insets);

// Tab order and modal layers.
void CollectTabStops(Element* element, const Element* excluded, std::vector<Element*>& list);
Element* NextTabStop(Element* root, Element* current, bool backwards);
Element* TopFocusScope(Element* element);

// Whether a key event goes to the focused text input rather than to shortcuts.
bool IsTextEntryKey(const Element* focused, const KeyEvent& key);
// The keyboard layout's answer to "does this key with Ctrl+Alt (and Shift) type a character?";
// the window layer installs it. Without one, no key does.
void SetAltGrCharacterQuery(std::function<bool(int32_t key, bool shift)> query);

// The tooltip for the element under a window point.
TooltipInfo TooltipAt(Element* root, Element* hover, Point point);

// Line boundary of a text from a caret: forward, the first line break at or after the caret (or
// the end); backward, just after the nearest line break before it (or 0).
size_t TextLineBoundary(std::u16string_view text, size_t caret, bool forward);

}  // namespace crl::ui
