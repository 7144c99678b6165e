#include "ui/core/motion.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <vector>

#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

thread_local std::vector<MotionTarget*> tRunning;

}  // namespace

void MotionValue::SetTarget(float value) {
  if (value == target && running) return;
  target = value;
  const float constant = (spring || exponential) ? halfLife : duration;
  if (MotionEnabled() && constant > 0 && std::fabs(current - target) > 0.001f) {
    start = current;
    elapsed = 0;
    running = true;
  } else {
    current = target;
    running = false;
    velocity = 0;
  }
}

void MotionValue::Snap(float value) {
  current = target = start = value;
  elapsed = 0;
  velocity = 0;
  running = false;
}

void MotionValue::SetDuration(float ms) {
  exponential = spring = smooth = false;
  velocity = 0;
  duration = std::max(ms, 0.0f);
}

void MotionValue::SetSmoothDuration(float ms) {
  SetDuration(ms);
  smooth = true;
}

void MotionValue::SetSpring(float ms) {
  spring = true;
  exponential = smooth = false;
  halfLife = std::max(ms, 0.0f);
}

bool MotionValue::Advance(double seconds) {
  if (!running) return false;
  const double dt = std::clamp(std::isnan(seconds) ? 0.0 : seconds, 0.0, 0.1);
  const double t = dt * 1000.0;
  if (spring) {
    const double h = halfLife / 1000.0;
    if (h <= 0) {
      current = target;
      velocity = 0;
      running = false;
      return false;
    }
    const double omega = 1.678347 / h;
    double remaining = dt;
    double cur = current, vel = velocity;
    while (remaining > 0) {
      const double s = std::min(remaining, 0.008);
      const double d = cur - target;
      const double e = std::exp(-omega * s);
      const double k = vel + omega * d;
      cur = target + (d + k * s) * e;
      vel = (vel - omega * k * s) * e;
      remaining -= s;
    }
    current = static_cast<float>(cur);
    velocity = static_cast<float>(vel);
    if (std::fabs(target - current) <= 0.001f && std::fabs(velocity) <= 0.001f) {
      current = target;
      velocity = 0;
      running = false;
      return false;
    }
    return true;
  }
  if (exponential) {
    current = static_cast<float>(target - std::pow(0.5, t / halfLife) * (target - current));
    if (std::fabs(target - current) <= 0.001f) {
      current = target;
      running = false;
      return false;
    }
    return true;
  }
  elapsed += static_cast<float>(t);
  if (elapsed >= duration) {
    current = target;
    running = false;
    return false;
  }
  const double p = elapsed / duration;
  const double ease = smooth ? p * p * p * (p * (6 * p - 15) + 10) : 1 - std::pow(1 - p, 3);
  current = static_cast<float>(start + (target - start) * ease);
  return true;
}

float MotionValue::Velocity() const {
  if (!running) return 0;
  if (spring) return velocity;
  if (exponential) {
    return halfLife > 0 ? static_cast<float>((target - current) * std::log(2.0) * 1000.0 / halfLife)
                        : 0.0f;
  }
  if (duration <= 0) return 0;
  const double p = std::clamp(static_cast<double>(elapsed) / duration, 0.0, 1.0);
  const double f = smooth ? 30 * p * p * (1 - p) * (1 - p) : 3 * (1 - p) * (1 - p);
  return static_cast<float>((target - start) * f * 1000.0 / duration);
}

MotionTarget::~MotionTarget() {
  StopAnimating();
}

void MotionTarget::StartAnimating() {
  if (registered_) return;
  registered_ = true;
  tRunning.push_back(this);
}

void MotionTarget::StopAnimating() {
  if (!registered_) return;
  registered_ = false;
  std::replace(tRunning.begin(), tRunning.end(), this, static_cast<MotionTarget*>(nullptr));
}

void AdvanceMotions(double seconds) {
  if (tRunning.empty()) return;
  const std::vector<MotionTarget*> copy = tRunning;
  for (MotionTarget* target : copy) {
    if (!target) continue;
    // Stopped (or destroyed) during this pass: its entry is gone from the live list.
    if (std::find(tRunning.begin(), tRunning.end(), target) == tRunning.end()) continue;
    if (!target->Advance(seconds)) target->StopAnimating();
  }
  std::erase(tRunning, nullptr);
}

size_t RunningMotionCount() {
  return tRunning.size();
}

}  // namespace crl::ui
