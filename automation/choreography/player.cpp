#include "automation/choreography/player.h"

#include <algorithm>
#include <cmath>

#include "automation/choreography/ticks.h"
#include "platform/time/tick_math.h"
#include "ui/core/element.h"

namespace crl::ui::choreo {
namespace {

bool ReplayedBySeek(EventKind kind) {
  switch (kind) {
    case EventKind::Lift:
    case EventKind::Drop:
    case EventKind::Show:
    case EventKind::Hide:
    case EventKind::Focus:
    case EventKind::Maximize:
    case EventKind::PointerMove:
      return true;
    default:
      return false;
  }
}

}  // namespace

std::string_view PlayerStateName(PlayerState state) {
  switch (state) {
    case PlayerState::Ready:
      return "ready";
    case PlayerState::Playing:
      return "playing";
    case PlayerState::Paused:
      return "paused";
    case PlayerState::Finished:
      return "finished";
    default:
      return "empty";
  }
}

Player::Player(PlayerHooks hooks) : hooks_(std::move(hooks)) {}

Player::~Player() {
  DropAllLifts();
}

Rect Player::Viewport() const {
  return hooks_.viewport ? hooks_.viewport() : Rect{};
}

Rect Player::ReferenceOf(const PlanTarget& target) const {
  if (target.kind != TargetKind::Element) return Viewport();
  const std::shared_ptr<Element> element = target.element.lock();
  return element ? element->bounds : Rect{};
}

void Player::Unload() {
  playheadSyncOn_ = false;
  playheadSyncTick_ = 0;
  playheadSyncValue_ = 0;
  DropAllLifts();
  plan_ = Plan{};
  loaded_ = false;
  state_ = PlayerState::Empty;
  position_ = 0;
  nextEvent_ = 0;
  skippedEvents_ = 0;
}

bool Player::Load(Plan plan) {
  Unload();
  plan_ = std::move(plan);
  lastError_.clear();
  for (const Event& event : plan_.setupEvents) {
    if (hooks_.onEvent && !hooks_.onEvent(event)) {
      plan_.warnings.push_back("setup step refused: " + (event.text.empty() ? "step" : event.text));
    }
  }
  if (!plan_.setupEvents.empty() && hooks_.relayout) hooks_.relayout();
  if (!ResolveTargets()) {
    plan_ = Plan{};
    return false;
  }
  PlanKeepInView();
  PlanPointerPath();
  loaded_ = true;
  state_ = PlayerState::Ready;
  position_ = 0;
  nextEvent_ = 0;
  skippedEvents_ = 0;
  return true;
}

bool Player::ResolveTargets() {
  std::string unresolved;
  for (PlanTarget& target : plan_.targets) {
    if (target.kind != TargetKind::Element) continue;
    std::shared_ptr<Element> element =
        hooks_.resolveTarget ? hooks_.resolveTarget(target.name) : nullptr;
    target.element = element;
    if (!element) unresolved += (unresolved.empty() ? "" : ", ") + target.name;
  }
  if (!unresolved.empty()) {
    lastError_ = "unresolved targets: " + unresolved;
    return false;
  }
  const auto shown = [&](const std::string& name) {
    const auto isShow = [&](const Event& event) {
      return event.kind == EventKind::Show && event.text == name;
    };
    return std::any_of(plan_.events.begin(), plan_.events.end(), isShow) ||
           std::any_of(plan_.setupEvents.begin(), plan_.setupEvents.end(), isShow);
  };
  for (const PlanTarget& target : plan_.targets) {
    if (target.kind != TargetKind::Element) continue;
    const std::shared_ptr<Element> element = target.element.lock();
    if ((element->IsVisibleInTree() && HasArea(element->bounds)) || shown(target.name)) continue;
    plan_.warnings.push_back(target.name +
                             " is not on screen and nothing in this file shows it, so it will "
                             "perform against nothing");
  }
  return true;
}

bool Player::Reresolve() {
  if (!loaded_ || !ResolveTargets()) return false;
  PlanKeepInView();
  PlanPointerPath();
  Apply(position_);
  return true;
}

void Player::PlanKeepInView() {
  const Rect v = Viewport();
  if (!HasArea(v)) return;
  const std::int64_t frame = FrameDuration(plan_.fps);
  for (PlanTarget& target : plan_.targets) {
    if (target.kind != TargetKind::Element || !target.keepInView) continue;
    const std::shared_ptr<Element> element = target.element.lock();
    if (!element || !HasArea(element->bounds)) continue;
    const Rect e = element->bounds;
    double shiftX = 0;
    double shiftY = 0;
    if (target.viewMode == 0) {
      shiftX = (v.x + v.width / 2) - (e.x + e.width / 2);
      shiftY = (v.y + v.height / 2) - (e.y + e.height / 2);
    } else {
      double g = 1;
      if (frame > 0 && target.keepInViewAt <= plan_.duration) {
        for (std::int64_t tick = target.keepInViewAt; tick <= plan_.duration; tick += frame) {
          g = std::max(g, target.Track(Channel::Scale).ValueAt(tick) *
                              std::max(target.Track(Channel::ScaleX).ValueAt(tick),
                                       target.Track(Channel::ScaleY).ValueAt(tick)));
        }
      }
      const double m = std::min(0.25 * std::min(v.width, v.height), 22.0);
      const double f = std::min({g, (v.width - 2 * m) / e.width, (v.height - 2 * m) / e.height});
      const double grow = f - 1;
      const auto shift = [&](double vStart, double vSize, double eStart, double eSize) {
        const double low = eStart - grow * eSize / 2 - m;
        if (vStart > low) return vStart - low;
        const double high = eStart + eSize + grow * eSize / 2 + m;
        return high > vStart + vSize ? (vStart + vSize) - high : 0.0;
      };
      shiftX = shift(v.x, v.width, e.x, e.width);
      shiftY = shift(v.y, v.height, e.y, e.height);
    }
    if (shiftX == 0 && shiftY == 0) continue;
    ChannelTrack& x = target.Track(Channel::X);
    ChannelTrack& y = target.Track(Channel::Y);
    x.AddSpring(target.keepInViewAt, shiftX, target.keepInViewResponse, target.keepInViewDamping);
    y.AddSpring(target.keepInViewAt, shiftY, target.keepInViewResponse, target.keepInViewDamping);
    if (target.returnAt != kNoTick) {
      x.AddSpring(target.returnAt, 0, target.returnResponse, target.returnDamping);
      y.AddSpring(target.returnAt, 0, target.returnResponse, target.returnDamping);
    }
  }
}

void Player::PlanPointerPath() {
  PlanTarget* pointer = nullptr;
  for (PlanTarget& target : plan_.targets) {
    if (target.name == "pointer") {
      pointer = &target;
      break;
    }
  }
  if (pointer == nullptr) return;
  const Rect v = Viewport();
  bool started = false;
  for (const Event& event : plan_.events) {
    if (event.kind != EventKind::PointerMove && event.kind != EventKind::ButtonDown) continue;
    const std::optional<Point> centre = VisibleCenter(event.text);
    if (!centre) continue;
    ChannelTrack& x = pointer->Track(Channel::X);
    ChannelTrack& y = pointer->Track(Channel::Y);
    if (!started) {
      started = true;
      Point start{centre->x, centre->y + 64};
      if (HasArea(v)) {
        const float left = centre->x - v.x;
        const float right = v.x + v.width - centre->x;
        const float top = centre->y - v.y;
        const float bottom = v.y + v.height - centre->y;
        const float nearest = std::min({left, right, top, bottom});
        if (left == nearest) {
          start = {v.x - 64, centre->y};
        } else if (right == nearest) {
          start = {v.x + v.width + 64, centre->y};
        } else if (top == nearest) {
          start = {centre->x, v.y - 64};
        } else {
          start = {centre->x, v.y + v.height + 64};
        }
      }
      x.SetAt(0, start.x);
      y.SetAt(0, start.y);
    }
    if (event.kind == EventKind::ButtonDown) {
      x.SetAt(event.time, centre->x);
      y.SetAt(event.time, centre->y);
    } else {
      const float response =
          event.glide > 0 ? static_cast<float>(TicksToSeconds(event.glide)) : 0.45f;
      x.AddSpring(event.time, centre->x, response, 0.82f);
      y.AddSpring(event.time, centre->y, response, 0.82f);
    }
  }
}

void Player::Play(std::int64_t startTick) {
  if (!loaded_) return;
  if (startTick >= 0) Seek(startTick);
  state_ = PlayerState::Playing;
  StartAnimating();
  if (hooks_.requestRepaint) hooks_.requestRepaint();
}

void Player::Pause() {
  if (state_ != PlayerState::Playing) return;
  state_ = PlayerState::Paused;
  StopAnimating();
}

void Player::Stop() {
  DropAllLifts();
  if (!loaded_) return;
  state_ = PlayerState::Ready;
  position_ = 0;
  nextEvent_ = 0;
  playheadSyncOn_ = false;
  if (hooks_.requestRepaint) hooks_.requestRepaint();
}

void Player::Seek(std::int64_t tick) {
  if (!loaded_) return;
  tick = std::clamp<std::int64_t>(tick, 0, plan_.duration);
  skippedEvents_ = 0;
  nextEvent_ = 0;
  FireDue(tick, true);
  position_ = tick;
  Apply(position_);
}

void Player::Step(int frames) {
  if (!loaded_ || frames == 0) return;
  const std::int64_t target = std::clamp<std::int64_t>(
      position_ + static_cast<std::int64_t>(frames) * FrameDuration(plan_.fps), 0, plan_.duration);
  if (target < position_) {
    Seek(target);
    return;
  }
  FireDue(target, false);
  position_ = target;
  Apply(position_);
  if (position_ >= plan_.duration) state_ = PlayerState::Finished;
}

bool Player::Advance(double seconds) {
  if (state_ != PlayerState::Playing) return false;
  const std::int64_t next = std::min(position_ + SecondsToTicksRounded(seconds), plan_.duration);
  FireDue(next, false);
  position_ = next;
  Apply(position_);
  if (hooks_.requestRepaint) hooks_.requestRepaint();
  if (position_ < plan_.duration) return true;
  state_ = PlayerState::Finished;
  return false;
}

void Player::FireDue(std::int64_t until, bool replayOnly) {
  while (nextEvent_ < plan_.events.size() && plan_.events[nextEvent_].time <= until) {
    const Event& event = plan_.events[nextEvent_++];
    if (replayOnly && !ReplayedBySeek(event.kind)) {
      ++skippedEvents_;
      continue;
    }
    Fire(event);
  }
}

void Player::Fire(const Event& event) {
  switch (event.kind) {
    case EventKind::Lift:
    case EventKind::Drop:
      SetLifted(event.target, event.kind == EventKind::Lift);
      return;
    case EventKind::Playhead:
      playheadSyncOn_ = true;
      playheadSyncTick_ = event.time;
      playheadSyncValue_ = event.amount;
      if (hooks_.syncPlayhead) hooks_.syncPlayhead(playheadSyncValue_);
      return;
    default:
      if (hooks_.onEvent && !hooks_.onEvent(event)) {
        lastError_ = "refused: " + (event.text.empty() ? std::string("event") : event.text);
      }
  }
}

void Player::Apply(std::int64_t tick) {
  if (hooks_.setCamera) {
    Matrix3x2 camera;
    for (std::size_t i = 0; i < plan_.targets.size(); ++i) {
      if (plan_.targets[i].kind == TargetKind::Camera) {
        camera = Sample(static_cast<std::int32_t>(i), position_).transform;
        break;
      }
    }
    hooks_.setCamera(camera);
  }
  if (playheadSyncOn_ && hooks_.syncPlayhead) {
    hooks_.syncPlayhead(playheadSyncValue_ +
                        TicksToSeconds(std::max<std::int64_t>(0, tick - playheadSyncTick_)));
  }
}

void Player::SetLifted(std::int32_t index, bool lifted) {
  if (index < 0 || static_cast<std::size_t>(index) >= plan_.targets.size()) return;
  PlanTarget& target = plan_.targets[static_cast<std::size_t>(index)];
  const bool changed = target.lifted != lifted;
  target.lifted = lifted;
  const std::shared_ptr<Element> element = target.element.lock();
  if (!changed || !element) return;
  element->lifted = lifted;
  if (lifted) {
    liftedElements_.push_back(element);
  } else {
    std::erase_if(liftedElements_, [&](const std::weak_ptr<Element>& entry) {
      const std::shared_ptr<Element> other = entry.lock();
      return !other || other == element;
    });
  }
}

void Player::DropAllLifts() {
  for (const std::weak_ptr<Element>& entry : liftedElements_) {
    if (const std::shared_ptr<Element> element = entry.lock()) element->lifted = false;
  }
  liftedElements_.clear();
  for (PlanTarget& target : plan_.targets)
    target.lifted = false;
  StopAnimating();
}

PlayerStatus Player::Status() const {
  PlayerStatus status;
  status.state = state_;
  status.position = position_;
  status.duration = plan_.duration;
  if (plan_.duration > 0) {
    status.frame = FrameIndexAt(position_, plan_.fps);
    status.frameCount = FrameIndexAt(plan_.duration, plan_.fps) + 1;
  }
  for (const PlanTarget& target : plan_.targets)
    status.lifted += target.lifted ? 1 : 0;
  status.skippedEvents = skippedEvents_;
  status.lastError = lastError_;
  return status;
}

std::optional<Point> Player::VisibleCenter(const std::string& name) const {
  for (const PlanTarget& target : plan_.targets) {
    if (target.name != name) continue;
    const std::shared_ptr<Element> element = target.element.lock();
    if (!element || !HasArea(element->bounds)) return std::nullopt;
    Rect visible = element->bounds;
    for (const Element* ancestor = element->Parent(); ancestor; ancestor = ancestor->Parent()) {
      if (!ancestor->clipChildren) continue;
      visible = IntersectRects(visible, ancestor->bounds);
      if (!HasArea(visible)) return std::nullopt;
    }
    const Rect v = Viewport();
    if (HasArea(v)) {
      visible = IntersectRects(visible, v);
      if (!HasArea(visible)) return std::nullopt;
    }
    return Point{visible.x + visible.width / 2, visible.y + visible.height / 2};
  }
  return std::nullopt;
}

}  // namespace crl::ui::choreo
