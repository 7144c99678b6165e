#pragma once

#include <span>
#include <string_view>
#include <vector>

#include "project/records/effect.h"

namespace rhv::project {

// A backdrop's list: the seven common parameters ("Blend Mode" ... "Offset Y"), the overlay
// designs' own parameters, or the authored designs' "Quiet Area", "Quiet Size" and own
// parameters, then "Seed", "Detail", "Ramp Source" and "Gradient" (the type's default gradient).
// Empty for a type that is not a backdrop.
std::vector<EffectParam> BackdropEffectParams(EffectType type);

// "Center", "Left", "Right", "Top", "None".
std::span<const std::u16string_view> QuietAreaChoices();
// "Auto", "Full", "Half", "Quarter".
std::span<const std::u16string_view> BackdropDetailChoices();
// "Pattern", "Position": a backdrop has no picture of its own to take luminance from.
std::span<const std::u16string_view> BackdropRampSourceChoices();

// Makes MakeEffect build every backdrop type from BackdropEffectParams. The static linker drops
// registrations made by global initialisers, so the program calls this once at start (tests call
// it too). Calling it again is harmless. False when another library already claimed a type.
bool RegisterBackdropDefaults();

}  // namespace rhv::project
