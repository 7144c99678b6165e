#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "automation/choreography/plan.h"
#include "platform/colors/color.h"
#include "ui/core/motion.h"
#include "ui/geometry/geometry.h"

namespace crl::ui {
class Renderer;
}

namespace crl::ui::choreo {

// What the player reaches of the application; each may be empty, which leaves its part out.
struct PlayerHooks {
  std::function<std::shared_ptr<Element>(const std::string& name)> resolveTarget;
  std::function<bool(const Event& event)> onEvent;  // false: the host refused it
  std::function<void()> requestRepaint;
  std::function<Rect()> viewport;
  std::function<void()> relayout;
  std::function<void(double seconds)> syncPlayhead;
  std::function<void(const Matrix3x2& camera)> setCamera;
};

enum class PlayerState : std::uint8_t { Empty, Ready, Playing, Paused, Finished };
std::string_view PlayerStateName(PlayerState state);

struct PlayerStatus {
  PlayerState state = PlayerState::Empty;
  std::int64_t position = 0;
  std::int64_t duration = 0;
  std::int64_t frame = 0;
  std::int64_t frameCount = 0;
  std::int32_t lifted = 0;
  std::int32_t skippedEvents = 0;
  std::string lastError;
};

// What one target looks like at one tick.
struct TargetSample {
  Matrix3x2 transform;
  float opacity = 1;
  float reveal = 1;
  RevealEdge revealEdge = RevealEdge::Left;
  float glow = 0;
  float shadow = 0;
  Matrix3x2 trailTransform;
  float speed = 0;
};

// Performs a compiled choreography on the live interface of one window: moves, scales, fades and
// reveals elements, lifts them above the rest with a shadow, glow and outline, dims the window
// behind them, pans and zooms a camera, draws a pointer, and fires the plan's events (performing
// lifts, drops and the playhead itself, handing the rest to the host). Advanced every frame by
// the interface thread while it plays; interface thread only.
class Player : public MotionTarget {
 public:
  explicit Player(PlayerHooks hooks = {});
  ~Player() override;

  void SetHooks(PlayerHooks hooks) { hooks_ = std::move(hooks); }
  bool Load(Plan plan);
  void Play(std::int64_t startTick);
  void Pause();
  void Stop();
  void Seek(std::int64_t tick);
  void Step(int frames);
  bool Advance(double seconds) override;
  PlayerStatus Status() const;
  bool Reresolve();
  std::optional<Point> VisibleCenter(const std::string& name) const;

  // The overlay: the window's point mapper and overlay painter while a choreography is shown.
  bool MapPointToLifted(Point& point) const;
  void PaintOverlay(Renderer& renderer) const;
  TargetSample Sample(std::int32_t target, std::int64_t tick) const;

  bool Loaded() const { return loaded_; }
  const Plan& CurrentPlan() const { return plan_; }

 private:
  void Unload();
  bool ResolveTargets();
  void PlanKeepInView();
  void PlanPointerPath();
  void FireDue(std::int64_t until, bool replayOnly);
  void Fire(const Event& event);
  void Apply(std::int64_t tick);
  void SetLifted(std::int32_t target, bool lifted);
  void DropAllLifts();
  Rect Viewport() const;
  Rect ReferenceOf(const PlanTarget& target) const;

  PlayerHooks hooks_;
  Plan plan_;
  bool loaded_ = false;
  PlayerState state_ = PlayerState::Empty;
  std::int64_t position_ = 0;
  std::size_t nextEvent_ = 0;
  std::int32_t skippedEvents_ = 0;
  std::string lastError_;
  std::vector<std::weak_ptr<Element>> liftedElements_;
  bool playheadSyncOn_ = false;
  std::int64_t playheadSyncTick_ = 0;
  double playheadSyncValue_ = 0;
};

// One target's transform at a tick from its channels and motion effects, and its speed in window
// units per second.
std::pair<Matrix3x2, float> TransformAt(const PlanTarget& target, const Rect& reference,
                                        const PlayerHooks& hooks, std::int64_t tick);
// The axis-aligned box around the four transformed corners.
Rect TransformedBounds(const Matrix3x2& transform, const Rect& rect);
// 24 widening rounded layers of a Gaussian falloff, widest first.
void FillSoftShadow(Renderer& renderer, const Rect& rect, float radius, const Color& color,
                    float strength, float drop);

}  // namespace crl::ui::choreo
