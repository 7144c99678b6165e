#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "ui/chrome/chrome_registry.h"
#include "ui/core/element.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {

enum class CaptionPart : uint8_t {
  None = 0,
  WindowMenu = 1,
  Minimize = 2,
  Maximize = 3,
  Restore = 4,
  Close = 5
};

// Hit codes of a window's frame that name a caption button (the numbers the system used).
inline constexpr int32_t kHitSysMenu = 3;
inline constexpr int32_t kHitMinButton = 8;
inline constexpr int32_t kHitMaxButton = 9;
inline constexpr int32_t kHitClose = 20;

// The caption button a frame hit code names; a maximized window's maximize button restores.
CaptionPart CaptionPartFromHitTest(int32_t hitCode, bool maximized);

// The title bar a window draws itself when the theme asks for its own frame: background, title
// and the window-menu, minimize, maximize (or restore) and close buttons through the theme's
// chrome painter. It tracks hover and press on its buttons and reports a chosen one.
class PaintedCaption : public Element {
 public:
  struct Button {
    CaptionPart part = CaptionPart::None;
    Rect rect;
    std::u16string name;
  };

  PaintedCaption(std::function<bool()> isActive, std::function<bool()> isMaximized,
                 std::function<std::u16string()> title, std::function<void(CaptionPart)> onAction);

  // Rectangles of the caption, its buttons and its title, in window units.
  CaptionLayout Layout() const;
  // Close first, then maximize or restore, minimize and window menu; right and bottom edges
  // belong to the neighbour.
  CaptionPart PartAt(Point point) const;
  // The buttons that exist, in the order window menu, minimize, maximize or restore, close.
  std::vector<Button> CaptionButtons() const;
  void SetHotPart(CaptionPart part);
  void SetHotAndPressed(CaptionPart part);
  // Ends a press with the pointer over `part`: the pressed part when it is that part, else None.
  CaptionPart EndPress(CaptionPart part);
  CaptionPart HotPart() const { return hotPart_; }
  CaptionPart PressedPart() const { return pressedPart_; }

  uint64_t AccessibleItemCount() const override;
  std::u16string AccessibleItemName(uint64_t index) const override;
  Rect AccessibleItemRect(uint64_t index) const override;
  uint8_t AccessibleItemKind(uint64_t) const override { return kAccessibleItemButton; }
  void InvokeAccessibleItem(uint64_t index) override;
  bool OnPointerLeave(PointerEvent& e) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnPaint(Renderer& renderer) override;

  // Accessible items of this kind are buttons.
  static constexpr uint8_t kAccessibleItemButton = 1;

 private:
  bool IsActive() const { return !isActive_ || isActive_(); }
  bool IsMaximized() const { return isMaximized_ && isMaximized_(); }

  std::function<bool()> isActive_;
  std::function<bool()> isMaximized_;
  std::function<std::u16string()> title_;
  std::function<void(CaptionPart)> onAction_;
  CaptionPart hotPart_ = CaptionPart::None;
  CaptionPart pressedPart_ = CaptionPart::None;
};

// The root a window installs when it has a painted caption or a menu bar: caption at the top,
// menu bar below it, content in the rest, inside the theme's window frame.
class HostedWindowRoot : public Element {
 public:
  HostedWindowRoot(std::shared_ptr<Element> caption, std::shared_ptr<Element> menuBar,
                   std::shared_ptr<Element> content);

  const std::shared_ptr<Element>& Caption() const { return caption_; }
  const std::shared_ptr<Element>& MenuBar() const { return menuBar_; }
  const std::shared_ptr<Element>& Content() const { return content_; }

  Size OnMeasure(const SizeConstraints& constraints) override;
  void OnArrange(const Rect& rect) override;
  void OnPaint(Renderer& renderer) override;

 private:
  std::shared_ptr<Element> caption_, menuBar_, content_;
};

}  // namespace crl::ui
