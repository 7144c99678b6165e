#pragma once

#include <cstdint>
#include <memory>

#include "ui/core/ui_records.h"

namespace crl::ui {

class Element;
class Renderer;

// The in-window drag of one window or hosted tree: finds the element under the pointer that
// wants the payload, tells elements when the drag enters, moves over and leaves them, delivers
// the drop and paints the drag visual. Elements may start, cancel or end sessions from inside
// their drag callbacks; the session then stops calling further elements.
class DragSession {
 public:
  DragSession() = default;
  ~DragSession() { End(); }
  DragSession(const DragSession&) = delete;
  DragSession& operator=(const DragSession&) = delete;

  void Begin(DragPayload payload, DragPainter painter, Point start);
  DropEffect Update(Element* root, Point point, uint32_t keys);
  bool Drop(Element* root, Point point, uint32_t keys, bool* endedElsewhere);
  void Cancel(Element* root);
  void End();
  bool IsActive() const { return state_ && state_->owner; }
  DropEffect Effect() const { return state_ ? state_->effect : 0; }
  Point Position() const { return state_ ? state_->position : lastPosition_; }
  const DragPayload& Payload() const;
  Element* Target() const;
  void ForgetTargetOutside(Element* root);
  void PaintDragVisual(Renderer& renderer);
  uint64_t SessionCount() const { return sessionCount_; }

 private:
  struct State {
    DragSession* owner = nullptr;
    DragPayload payload;
    DragPainter painter;
    std::weak_ptr<Element> target;
    Point position;
    DropEffect effect = 0;
  };
  struct Found {
    std::shared_ptr<Element> element;
    DropEffect effect = 0;
  };

  static void ValidateTarget(State& s, Element* root);
  static Found FindTarget(State& s, Element* root, DragEvent& event);
  static void SetTarget(State& s, Element* root, const Found& found);
  // The common start of Update and Drop: the pointer moves, the target is searched and set.
  static Found Track(State& s, Element* root, DragEvent& event);

  std::shared_ptr<State> state_;
  Point lastPosition_;
  uint64_t sessionCount_ = 0;
};

// True when the distance between the points exceeds the threshold (equal is not beyond).
bool MovedBeyond(Point a, Point b, float threshold);
// -1 .. 1: how deep a coordinate lies in the 24-unit edge zones of [low, high].
float EdgeScrollFactor(float low, float high, float coordinate);
// The distance to scroll this frame while dragging near a viewport's edges. Axes 1 horizontal,
// 2 vertical, 3 both.
Point AutoScrollDelta(const Rect& rect, Point point, double dt, int32_t axes);

}  // namespace crl::ui
