#include "ui/core/drag_session.h"

#include <algorithm>
#include <cmath>

#include "ui/core/element.h"

namespace crl::ui {
namespace {

// The root is the element itself or one of its ancestors.
bool Holds(Element* root, Element* e) {
  if (!root || !e) return false;
  for (Element* x = e; x; x = x->Parent()) {
    if (x == root) return true;
  }
  return false;
}

}  // namespace

void DragSession::Begin(DragPayload payload, DragPainter painter, Point start) {
  auto s = std::make_shared<State>();
  s->owner = this;
  s->payload = std::move(payload);
  s->painter = std::move(painter);
  s->position = start;
  End();
  ++sessionCount_;
  state_ = std::move(s);
}

void DragSession::End() {
  if (!state_) return;
  lastPosition_ = state_->position;
  state_->owner = nullptr;
  state_->target.reset();
  state_->effect = 0;
  state_.reset();
}

const DragPayload& DragSession::Payload() const {
  static const DragPayload empty;
  return state_ ? state_->payload : empty;
}

Element* DragSession::Target() const {
  if (!state_) return nullptr;
  auto t = state_->target.lock();
  return t.get();
}

void DragSession::ValidateTarget(State& s, Element* root) {
  auto t = s.target.lock();
  if (!t || !Holds(root, t.get())) {
    s.target.reset();
    s.effect = 0;
  }
}

void DragSession::ForgetTargetOutside(Element* root) {
  if (state_) ValidateTarget(*state_, root);
}

DragSession::Found DragSession::FindTarget(State& s, Element* root, DragEvent& event) {
  if (!root) return {};
  Element* hit = root->HitTest(event.position);
  if (!hit || !s.owner) return {};
  std::weak_ptr<Element> candidate = hit->weak_from_this();
  if (candidate.expired()) return {};
  while (true) {
    std::shared_ptr<Element> c = candidate.lock();
    if (!c || !Holds(root, c.get())) return {};
    if (c == s.target.lock()) {
      const DropEffect effect = c->OnDragOver(event);
      if (s.owner && Holds(root, c.get())) return {c, effect};
      return {};
    }
    const bool entered = c->OnDragEnter(event);
    DropEffect effect = 0;
    if (s.owner && Holds(root, c.get())) effect = c->OnDragOver(event);
    else return {};
    if (entered || effect != 0) return {c, effect};
    c->OnDragLeave();
    if (!s.owner) return {};
    Element* up = c->Parent();
    if (!up) return {};
    candidate = up->weak_from_this();
  }
}

void DragSession::SetTarget(State& s, Element* root, const Found& found) {
  ValidateTarget(s, root);
  auto old = s.target.lock();
  if (found.element == old) return;
  s.target.reset();
  s.effect = 0;
  if (old) old->OnDragLeave();
  if (s.owner && found.element && Holds(root, found.element.get())) s.target = found.element;
}

DragSession::Found DragSession::Track(State& s, Element* root, DragEvent& event) {
  ValidateTarget(s, root);
  s.position = event.position;
  Found found = FindTarget(s, root, event);
  if (s.owner) SetTarget(s, root, found);
  return found;
}

DropEffect DragSession::Update(Element* root, Point point, uint32_t keys) {
  if (!state_) return 0;
  std::shared_ptr<State> s = state_;
  DragEvent event{point, &s->payload, keys};
  const Found found = Track(*s, root, event);
  if (!s->owner) return 0;
  s->effect = (found.element && found.element == s->target.lock()) ? found.effect : 0;
  return s->effect;
}

bool DragSession::Drop(Element* root, Point point, uint32_t keys, bool* endedElsewhere) {
  bool dummy = false;
  bool& elsewhere = endedElsewhere ? *endedElsewhere : dummy;
  elsewhere = false;
  if (!state_) return false;
  std::shared_ptr<State> s = state_;
  DragEvent event{point, &s->payload, keys};
  Track(*s, root, event);
  if (!s->owner) {
    elsewhere = true;
    return false;
  }
  std::shared_ptr<Element> target = s->target.lock();
  if (!target) {
    End();
    return false;
  }
  const bool taken = target->OnDrop(event);
  if (!s->owner) {
    elsewhere = true;
    return taken;
  }
  ValidateTarget(*s, root);
  const bool stillTarget = s->target.lock() == target;
  s->target.reset();
  s->effect = 0;
  if (stillTarget) target->OnDragLeave();
  if (s->owner) {
    End();
  } else {
    elsewhere = true;
  }
  return taken;
}

void DragSession::Cancel(Element* root) {
  if (!state_) return;
  std::shared_ptr<State> s = state_;
  ValidateTarget(*s, root);
  std::shared_ptr<Element> target = s->target.lock();
  End();
  if (target) target->OnDragLeave();
}

void DragSession::PaintDragVisual(Renderer& renderer) {
  if (IsActive() && state_->painter) state_->painter(renderer, state_->position);
}

bool MovedBeyond(Point a, Point b, float threshold) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy > threshold * threshold;
}

float EdgeScrollFactor(float low, float high, float c) {
  constexpr float zone = 24;
  if (c < low + zone) return -std::min(1.0f, (low + zone - c) / zone);
  if (c > high - zone) return std::min(1.0f, (c - (high - zone)) / zone);
  return 0;
}

Point AutoScrollDelta(const Rect& rect, Point point, double dt, int32_t axes) {
  if ((axes != 1 && axes != 2 && axes != 3) || !(rect.width > 0) || !(rect.height > 0) ||
      !(dt > 0)) {
    return {};
  }
  const double t = std::min(dt, 0.05);
  Point delta;
  if (axes & 1) {
    const float f = EdgeScrollFactor(rect.x, rect.x + rect.width, point.x);
    delta.x = static_cast<float>(f * std::fabs(f) * 1200.0 * t);
  }
  if (axes & 2) {
    const float f = EdgeScrollFactor(rect.y, rect.y + rect.height, point.y);
    delta.y = static_cast<float>(f * std::fabs(f) * 1200.0 * t);
  }
  return delta;
}

}  // namespace crl::ui
