#pragma once

#include "project/records/graphic_definition.h"

namespace rhv::media {

// Whether a placed Lottie Graphic loops: only Graphics imported from Lottie ("lottie." preset
// ids) do, as the clip's "loop" override, else the definition's "loop" default, else always says.
bool LottieGraphicLoops(const rhv::project::GraphicDefinition& definition,
                        const rhv::project::GraphicInstance& instance);

}  // namespace rhv::media
