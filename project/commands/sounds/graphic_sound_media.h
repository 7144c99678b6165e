#pragma once

#include <cstdint>

#include "project/commands/sounds/graphic_sounds.h"
#include "project/model/project.h"

namespace rhv::project::commands {

// The id of the project's media item of the sound: the item already at the sound's path, or a
// new one. 0 when the sound has no sample rate or length, or the item at its path has no sound
// to play.
std::uint64_t EnsureGraphicSoundMedia(Project& project, const GraphicSound& sound);

// Fills `clip` (id left alone) as an audio clip of the sound whose alignment point falls on the
// anchor tick. A start before 0 is cut off: the clip starts at 0 that much later into the sound.
// False when the sound cannot get a media item or nothing of it is left.
bool MakeGraphicSoundClip(Project& project, const GraphicSound& sound, std::int64_t anchor,
                          Clip& clip);

}  // namespace rhv::project::commands
