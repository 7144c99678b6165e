#pragma once

#include <cstdint>
#include <string>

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

// Dock gutters between panels and the bare tab strip (settings "dockGutters", "bareDockTabStrip").
bool DockGuttersEnabled();
void SetDockGutters(bool on);
bool BareDockTabStripSetting();
void SetBareDockTabStrip(bool on);

}  // namespace crl::ui
