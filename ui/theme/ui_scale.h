#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace crl::ui {

// The interface scale, 0.75 to 2. Setting it rewrites the scaled fields of the live style record
// and notifies nobody: callers relayout (the window's scale operation does so for every window).
float UiScale();
void SetUiScale(float scale);
// "115%": the whole percentage of the scale.
std::u16string FormatScaleLabel(float scale);

// Whether animations run, following the system's animation setting (XSETTINGS
// Gtk/EnableAnimations, or an environment override for tests).
bool AnimationsEnabled();
void SetAnimationsEnabled(bool on);
// Motion override: 0 follow the system, 1 always on, 2 always off. Painters below the element
// layer ask it too, so it lives with the other appearance switches.
void SetMotionOverride(int32_t value);
int32_t ParseMotionSetting(std::string_view text);
bool MotionEnabled();

// Dock gutters between panels and the bare tab strip (settings "dockGutters", "bareDockTabStrip").
bool DockGuttersEnabled();
void SetDockGutters(bool on);
bool BareDockTabStripSetting();
void SetBareDockTabStrip(bool on);

}  // namespace crl::ui

namespace crl::ui {

// The scales the settings offer, in order.
inline constexpr float kScaleChoices[] = {0.75f, 0.85f, 1.0f, 1.15f, 1.3f, 1.5f, 1.75f, 2.0f};

// The decoration level: 0 "full", 1 "subtle" (the default), 2 "off"; high contrast counts as off.
void SetDecorationLevel(uint8_t level);
uint8_t DecorationLevel();
uint8_t EffectiveDecorationLevel();
uint8_t ParseDecorationLevel(const char* text);
const char* DecorationLevelName(uint8_t level);

// The pointer the decoration light leans toward (window coordinates), and a pause while the
// window holds pointer capture or runs a drag.
void SetDecorationPointer(float x, float y, bool inside);
void SuspendDecorationPointer(bool suspended);

struct DecorationLight {
  float directionX = -0.5f, directionY = -0.866f, intensity = 0, highlightPosition = 0.5f;
};
// The light on a decorated rectangle: from the upper left, leaning up to 25 degrees toward a
// pointer within 24 units, with the highlight following the pointer's height.
DecorationLight DecorationLighting(float x, float y, float width, float height, bool lit);

struct DecorationMaterial {
  float shadowOpacity = 0, shadowRadius = 0, shadowOffset = 0, highlight = 0, shade = 0, sheen = 0,
        sheenPosition = 0.5f, rimHighlight = 0, rimShade = 0, grain = 0;
};
// The material of a decoration kind (0 to 4), tuned by the theme's material style and scaled by
// its decoration strength and the level.
DecorationMaterial DecorationMaterialFor(uint8_t kind);

}  // namespace crl::ui
