#pragma once

namespace rhv::project {

// Makes MakeEffect build the stylize (19-30), texture (31-38, 84, 85), lens (79-83), Post FX
// (93-122) and Particle System (39) types from this library's lists. The static linker drops
// registrations made by global initialisers, so the program calls this once at start (tests call it
// too). Calling it again is harmless. False when another library already claimed one of the types.
bool RegisterEffectFamilyDefaults();

}  // namespace rhv::project
