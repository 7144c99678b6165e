#pragma once

#include "project/clips/clip.h"

namespace rhv::project {

// The clip's first enabled Cutout effect, or null. A clip keyed this way is decoded in software,
// where the matte is computed.
const Effect* FindCutoutEffect(const Clip& clip);

}  // namespace rhv::project
