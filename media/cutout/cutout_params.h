#pragma once

#include <cstdint>

#include "media/cutout/cutout_matte.h"
#include "project/records/effect.h"

namespace rhv::media {

// The Cutout settings of a clip's effect at a tick (relative to the clip), brought into range. A
// missing parameter reads 0, and a missing "Fill Color" leaves the fill black. The view is read
// only where the caller allows it (the renderer shows the matte views on some layers only).
CutoutParams ReadCutoutParams(const rhv::project::Effect& effect, std::int64_t tick,
                              bool viewAllowed);

}  // namespace rhv::media
