#pragma once

#include <memory>

#include "ui/core/element.h"
#include "ui/core/motion.h"
#include "ui/core/scroll_bar.h"

namespace crl::ui {

// One content element in a viewport with a vertical scroll bar, smooth wheel scrolling,
// pixel-precise touchpad scrolling and middle-button panning.
class ScrollViewer : public Element, public MotionTarget {
 public:
  ScrollViewer();

  void SetContent(std::shared_ptr<Element> content);
  void ScrollTo(float x, float y);
  void ScrollBy(float dy);
  void ScrollRectIntoView(const Rect& rect);
  // For every scroll viewer among the element's ancestors, nearest first.
  static void ScrollIntoView(Element* element);
  static Rect ViewportRect(const Element& element);

  bool Advance(double seconds) override;
  bool OnPointerMove(PointerEvent& e) override;
  bool OnPointerDown(PointerEvent& e) override;
  bool OnPointerUp(PointerEvent& e) override;
  bool OnPointerWheel(PointerEvent& e) override;
  bool OnPointerCaptureLost() override;
  int32_t GetCursor(Point point, KeyMod mods) override;
  Size OnMeasure(const SizeConstraints& c) override;
  void OnArrange(const Rect& r) override;

  std::shared_ptr<Element> content;
  std::shared_ptr<ScrollBar> scrollBar;
  Point offset;
  float pendingDelta = 0;
  MotionValue motion;
  bool panning = false;
  float panStartY = 0;
  float panStartOffset = 0;
  Size contentSize;

 private:
  float Gap() const;
  float MaxY() const;
  float MaxX() const;
  void Clamp();
  void StopMotion();
};

// A scroll bar attached to a view that scrolls its own content.
class ScrollArea {
 public:
  void Attach(Element* element, int orientation);
  void SetRange(float content, float viewport);
  void SetValue(float value, bool notify);
  void SetStep(float step);
  bool IsBarShown() const;
  bool IsOverBar(Point point) const;
  Rect Arrange(const Rect& rect);
  Rect ContentRect(const Rect& rect) const;

  std::function<void(float)> onScroll;
  Element* target = nullptr;
  std::shared_ptr<ScrollBar> scrollBar;
  int orientation = 1;
};

}  // namespace crl::ui
