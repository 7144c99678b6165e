#pragma once

#include <cstdint>
#include <string_view>

#include "ui/theme/ui_scale.h"

namespace crl::ui {

// One animated float: a timed ease (cubic ease-out, or the quintic smoother step), an
// exponential approach, or a critically damped spring. A zero-filled record rests at 0.
struct MotionValue {
  float current = 0;
  float target = 0;
  float duration = 0;  // ms
  float halfLife = 0;  // ms
  float start = 0;
  float elapsed = 0;   // ms
  float velocity = 0;  // units per second
  bool exponential = false;
  bool spring = false;
  bool smooth = false;
  bool running = false;

  // Advances by `seconds` (clamped to 0..0.1); true while still moving.
  bool Advance(double seconds);
  void SetTarget(float value);
  void Snap(float value);
  void SetDuration(float ms);
  void SetSmoothDuration(float ms);
  void SetSpring(float halfLifeMs);
  float Velocity() const;
};

// An animating object: registered in the UI thread's running list while it moves, advanced once
// per frame by AdvanceMotions, and dropped from the list when Advance answers false.
class MotionTarget {
 public:
  MotionTarget() = default;
  virtual ~MotionTarget();
  MotionTarget(const MotionTarget&) = delete;
  MotionTarget& operator=(const MotionTarget&) = delete;

  virtual bool Advance(double seconds) = 0;
  void StartAnimating();
  void StopAnimating();
  bool Registered() const { return registered_; }

 private:
  bool registered_ = false;
};

// Advances every target running on the calling thread.
void AdvanceMotions(double seconds);
// Number of targets in the calling thread's running list (stopped entries included until the
// next pass removes them).
size_t RunningMotionCount();

}  // namespace crl::ui
