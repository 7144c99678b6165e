#include "ui/core/scroll_viewer.h"

#include <algorithm>
#include <cmath>

#include "ui/render/cursor_kind.h"
#include "ui/render/renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {

ScrollViewer::ScrollViewer() {
  clipChildren = true;
  Invalidate(kDirtyPaint);
  scrollBar = std::make_shared<ScrollBar>(0);
  scrollBar->onValueChanged = [this](float v) {
    StopMotion();
    pendingDelta = 0;
    offset.y = v;
    Invalidate(kDirtyArrange | kDirtyPaint);
  };
  AddChild(scrollBar);
}

float ScrollViewer::Gap() const { return ScrollBarThickness() + CurrentStyle().spaceM; }

float ScrollViewer::MaxY() const {
  return std::max(contentSize.height - ContentRect().height, 0.0f);
}

float ScrollViewer::MaxX() const {
  return std::max(contentSize.width - std::max(ContentRect().width - Gap(), 0.0f), 0.0f);
}

void ScrollViewer::Clamp() {
  offset.x = std::clamp(offset.x, 0.0f, MaxX());
  offset.y = std::clamp(offset.y, 0.0f, MaxY());
}

void ScrollViewer::StopMotion() {
  if (motion.running) {
    motion.Snap(offset.y);
    StopAnimating();
  }
}

void ScrollViewer::SetContent(std::shared_ptr<Element> c) {
  ClearChildren();
  pendingDelta = 0;
  content = std::move(c);
  if (content) AddChild(content);
  AddChild(scrollBar);
  Invalidate(kDirtyAll);
}

void ScrollViewer::ScrollTo(float x, float y) {
  StopMotion();
  offset = {x, y};
  pendingDelta = 0;
  Clamp();
  Invalidate(kDirtyArrange);
}

void ScrollViewer::ScrollBy(float dy) {
  if (std::fabs(dy) < 0.01f) return;
  StopMotion();
  pendingDelta += dy;
  Invalidate(kDirtyMeasure | kDirtyArrange);
}

Rect ScrollViewer::ViewportRect(const Element& e) {
  Rect r = e.ContentRect();
  r.width = std::max(r.width - (ScrollBarThickness() + CurrentStyle().spaceM), 0.0f);
  return r;
}

void ScrollViewer::ScrollRectIntoView(const Rect& q) {
  const Rect v = ContentRect();
  const float qBottom = q.y + q.height, vBottom = v.y + v.height;
  float d = 0;
  if (q.height > v.height) {
    if (qBottom <= v.y) d = qBottom - vBottom;
    else if (q.y >= vBottom) d = q.y - v.y;
  } else if (q.y < v.y) {
    d = q.y - v.y;
  } else if (qBottom > vBottom) {
    d = qBottom - vBottom;
  }
  if (d != 0) ScrollTo(offset.x, offset.y + d);
}

void ScrollViewer::ScrollIntoView(Element* element) {
  if (!element || !element->Parent()) return;
  const Rect q = element->bounds;
  for (Element* e = element->Parent(); e; e = e->Parent()) {
    if (auto* viewer = dynamic_cast<ScrollViewer*>(e)) viewer->ScrollRectIntoView(q);
  }
}

bool ScrollViewer::Advance(double seconds) {
  const bool moving = motion.Advance(seconds);
  offset.y = motion.current;
  Clamp();
  Invalidate(kDirtyArrange);
  return moving;
}

Size ScrollViewer::OnMeasure(const SizeConstraints& c) {
  const auto p = Padding();
  const float b = BorderWidth();
  const float hc = p[0] + p[2] + 2 * b, vc = p[1] + p[3] + 2 * b;
  if (content) {
    const float m = c.maxWidth > kUnbounded ? kUnbounded : std::max(c.maxWidth - hc - Gap(), 0.0f);
    contentSize = content->Measure({0, m, 0, kUnbounded});
  }
  return {c.maxWidth < kUnbounded ? c.maxWidth : hc + contentSize.width + Gap(),
          c.maxHeight < kUnbounded ? c.maxHeight : vc + contentSize.height};
}

void ScrollViewer::OnArrange(const Rect& r) {
  if (pendingDelta != 0) {
    offset.y += pendingDelta;
    pendingDelta = 0;
    motion.Snap(offset.y);
  }
  Clamp();
  if (content) {
    content->Arrange({r.x - offset.x, r.y - offset.y, std::max(r.width - Gap(), 0.0f),
                      contentSize.height});
  }
  const float t = ScrollBarThickness();
  scrollBar->Measure({t, t, r.height, r.height});
  scrollBar->Arrange({r.x + r.width - t, r.y, t, r.height});
  scrollBar->SetRange(contentSize.height, r.height);
  scrollBar->SetValue(offset.y, false);
}

bool ScrollViewer::OnPointerWheel(PointerEvent& e) {
  const float maxY = MaxY();
  if (maxY <= 0) {
    StopMotion();
    return false;
  }
  if (e.precise) {
    const float target = std::clamp(offset.y - e.pixelDelta[0], 0.0f, maxY);
    if (target == offset.y) {
      motion.Snap(target);
      return true;
    }
    offset.y = target;
    motion.Snap(target);
    Clamp();
    Invalidate(kDirtyArrange);
    return true;
  }
  if (!motion.running) motion.Snap(offset.y);
  const float base = motion.running ? motion.target : offset.y;
  const float target = std::clamp(base - e.wheelDelta[0] * 48.0f, 0.0f, maxY);
  if (target == offset.y && !motion.running) return true;
  motion.SetDuration(CurrentStyle().motionFast);
  motion.SetTarget(target);
  if (motion.running) {
    StartAnimating();
    return true;
  }
  offset.y = target;
  Clamp();
  Invalidate(kDirtyArrange);
  return true;
}

bool ScrollViewer::OnPointerDown(PointerEvent& e) {
  if (e.button != 3 || !content || !(contentSize.height > ContentRect().height)) return false;
  StopMotion();
  panning = true;
  panStartY = e.position.y;
  panStartOffset = offset.y;
  pressed = true;
  return true;
}

bool ScrollViewer::OnPointerMove(PointerEvent& e) {
  if (!panning) return false;
  ScrollTo(offset.x, panStartOffset - (e.position.y - panStartY));
  return true;
}

bool ScrollViewer::OnPointerUp(PointerEvent&) {
  if (!panning) return false;
  panning = false;
  pressed = false;
  return true;
}

bool ScrollViewer::OnPointerCaptureLost() {
  PointerEvent e;
  return OnPointerUp(e);
}

int32_t ScrollViewer::GetCursor(Point, KeyMod) { return panning ? kCursorGrabbing : 0; }

void ScrollArea::Attach(Element* element, int o) {
  target = element;
  orientation = o;
  scrollBar = std::make_shared<ScrollBar>(o == 1 ? 0 : 1);
  scrollBar->onValueChanged = [this](float v) {
    if (onScroll) onScroll(v);
  };
  if (element) element->AddChild(scrollBar);
}

void ScrollArea::SetRange(float content, float viewport) {
  if (scrollBar) scrollBar->SetRange(content, viewport);
}

void ScrollArea::SetValue(float value, bool notify) {
  if (scrollBar) scrollBar->SetValue(value, notify);
}

void ScrollArea::SetStep(float step) {
  if (scrollBar) scrollBar->lineStep = std::max(step, 1.0f);
}

bool ScrollArea::IsBarShown() const {
  return scrollBar && scrollBar->range - scrollBar->page > 0.5f;
}

bool ScrollArea::IsOverBar(Point p) const {
  return IsBarShown() && scrollBar->visible && RectContains(scrollBar->bounds, p);
}

Rect ScrollArea::ContentRect(const Rect& r) const {
  if (!IsBarShown()) return r;
  const float t = ScrollBarThickness();
  Rect out = r;
  if (orientation == 1) out.width = std::max(r.width - t, 0.0f);
  else out.height = std::max(r.height - t, 0.0f);
  return out;
}

Rect ScrollArea::Arrange(const Rect& r) {
  if (!scrollBar) return r;
  const bool shown = IsBarShown();
  scrollBar->SetVisible(shown);
  if (!shown) return r;
  const float t = ScrollBarThickness();
  const Rect bar = orientation == 1 ? Rect{r.x + r.width - t, r.y, t, r.height}
                                    : Rect{r.x, r.y + r.height - t, r.width, t};
  scrollBar->Measure({bar.width, bar.width, bar.height, bar.height});
  scrollBar->Arrange(bar);
  return ContentRect(r);
}

}  // namespace crl::ui
