#pragma once

namespace rhv::project {

// Makes MakeEffect build the types of the stylize, texture, lens, Post FX and Particle System
// families, as the effect table assigns them, from this library's lists. The static linker drops
// registrations made by global initialisers, so the program calls this once at start (tests call it
// too). Calling it again is harmless. False when another library already claimed one of the types.
bool RegisterEffectFamilyDefaults();

}  // namespace rhv::project
