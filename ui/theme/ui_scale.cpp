#include "ui/theme/ui_scale.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string_view>

#include "ui/theme/style.h"

namespace crl::ui {
namespace {

std::atomic<int32_t> gMotionOverride{0};

struct ScaleState {
  float scale = 1;
  bool animations = true;
  bool gutters = true;
  bool bareStrip = false;
};

ScaleState& Scaling() {
  static ScaleState state;
  return state;
}

}  // namespace

float UiScale() {
  return Scaling().scale;
}

void SetUiScale(float scale) {
  // NaN fails the comparison and becomes 2, like any value of 2 or more.
  float s = scale < 2.0f ? scale : 2.0f;
  if (s < 0.75f) s = 0.75f;
  Scaling().scale = s;
  RescaleLiveStyle(s);
}

std::u16string FormatScaleLabel(float scale) {
  const float x = scale * 100.0f + 0.5f;
  const long long n = std::isfinite(x) ? static_cast<long long>(x) : 0;
  std::string digits = std::to_string(n);
  return std::u16string(digits.begin(), digits.end()) + u"%";
}

bool AnimationsEnabled() {
  return Scaling().animations;
}
void SetMotionOverride(int32_t value) {
  gMotionOverride = value;
}

int32_t ParseMotionSetting(std::string_view text) {
  if (text == "on") return 1;
  if (text == "off") return 2;
  return 0;
}

bool MotionEnabled() {
  const int32_t o = gMotionOverride;
  if (o == 1) return true;
  if (o == 2) return false;
  return AnimationsEnabled();
}

void SetAnimationsEnabled(bool on) {
  Scaling().animations = on;
}
bool DockGuttersEnabled() {
  return Scaling().gutters;
}
void SetDockGutters(bool on) {
  Scaling().gutters = on;
}
bool BareDockTabStripSetting() {
  return Scaling().bareStrip;
}
void SetBareDockTabStrip(bool on) {
  Scaling().bareStrip = on;
}

}  // namespace crl::ui

namespace crl::ui {
namespace {

struct DecorationMotion {
  uint8_t level = 1;
  float pointerX = 0, pointerY = 0;
  bool inside = false;
  bool suspended = false;
};

DecorationMotion& CurrentDecorationMotion() {
  static DecorationMotion state;
  return state;
}

float LevelFactor() {
  if (HighContrastEnabled()) return 0;
  const uint8_t level = CurrentDecorationMotion().level;
  return level == 0 ? 1.0f : level == 1 ? 0.35f : 0.0f;
}

}  // namespace

void SetDecorationLevel(uint8_t level) {
  CurrentDecorationMotion().level = level;
}
uint8_t DecorationLevel() {
  return CurrentDecorationMotion().level;
}
uint8_t EffectiveDecorationLevel() {
  return HighContrastEnabled() ? 2 : CurrentDecorationMotion().level;
}

uint8_t ParseDecorationLevel(const char* text) {
  if (!text) return 1;
  const std::string_view t(text);
  return t == "full" ? 0 : t == "off" ? 2 : 1;
}

const char* DecorationLevelName(uint8_t level) {
  return level == 0 ? "full" : level == 2 ? "off" : "subtle";
}

void SetDecorationPointer(float x, float y, bool inside) {
  CurrentDecorationMotion().pointerX = x;
  CurrentDecorationMotion().pointerY = y;
  CurrentDecorationMotion().inside = inside;
}

void SuspendDecorationPointer(bool suspended) {
  CurrentDecorationMotion().suspended = suspended;
}

DecorationLight DecorationLighting(float x, float y, float w, float h, bool lit) {
  DecorationLight light;
  if (lit) light.intensity = LevelFactor();
  if (light.intensity <= 0) return light;
  float c = 0.38f;
  const DecorationMotion& d = CurrentDecorationMotion();
  if (d.inside && !d.suspended && w > 0 && h > 0) {
    const float px = d.pointerX, py = d.pointerY;
    const float dx = std::max({0.0f, x - px, px - (x + w)});
    const float dy = std::max({0.0f, y - py, py - (y + h)});
    const float u = 1 - std::clamp(std::sqrt(dx * dx + dy * dy) / 24, 0.0f, 1.0f);
    if (u > 0) {
      const float vx = px - (x + w / 2), vy = py - (y + h / 2);
      if (std::sqrt(vx * vx + vy * vy) > 0.001f) {
        const double base = std::atan2(-0.866, -0.5);
        double delta = std::atan2(vy, vx) - base;
        while (delta > M_PI)
          delta -= 2 * M_PI;
        while (delta < -M_PI)
          delta += 2 * M_PI;
        delta = std::clamp(delta, -0.43633232, 0.43633232);
        const double angle = base + u * delta;
        light.directionX = static_cast<float>(std::cos(angle));
        light.directionY = static_cast<float>(std::sin(angle));
      }
      const float t = std::clamp((py - y) / h, 0.0f, 1.0f);
      c = (t - 0.38f) * u + 0.38f;
    }
  }
  light.highlightPosition = std::clamp(c, 0.02f, 0.98f);
  return light;
}

DecorationMaterial DecorationMaterialFor(uint8_t kind) {
  DecorationMaterial m;
  const float d = std::max(CurrentStyle().decorationStrength, 0.0f) * LevelFactor();
  if (d <= 0 || kind == 0 || kind > 4) return m;
  static constexpr float kKinds[4][8] = {
      {0, 0, 0, 0, 0, 0, 0.2f, 0.16f},
      {0, 0, 0, 0.032f, 0.022f, 0.05f, 0.16f, 0.1f},
      {0.26f, 12, 4, 0.045f, 0.032f, 0.07f, 0.22f, 0.16f},
      {0.38f, 28, 10, 0.045f, 0.032f, 0.07f, 0.22f, 0.16f},
  };
  const float* k = kKinds[kind - 1];
  m = {k[0], k[1], k[2], k[3], k[4], k[5], 0.5f, k[6], k[7], 0};
  switch (CurrentStyle().materialStyle) {
    case 1:
    case 4:
      m.sheenPosition = 0.62f;
      m.sheen *= 0.18f;
      m.rimShade *= 0.4f;
      m.highlight *= 1.15f;
      m.shade *= 1.15f;
      m.shadowOpacity *= 0.85f;
      m.rimHighlight *= 0.9f;
      if (CurrentStyle().materialStyle == 4 && m.highlight > 0) m.grain = 0.01f;
      break;
    case 2:
      m.sheenPosition = 0.42f;
      m.rimShade *= 1.25f;
      m.sheen *= 1.12f;
      m.highlight *= 0.75f;
      m.shade *= 0.75f;
      m.shadowOpacity *= 1.05f;
      m.rimHighlight *= 1.12f;
      break;
    case 3:
      m.highlight = m.shade = m.sheen = 0;
      m.rimShade *= 0.35f;
      m.rimHighlight *= 1.05f;
      break;
    default:
      break;
  }
  for (float* v : {&m.shadowOpacity, &m.highlight, &m.shade, &m.sheen, &m.rimHighlight, &m.rimShade,
                   &m.grain}) {
    *v *= d;
  }
  return m;
}

}  // namespace crl::ui
