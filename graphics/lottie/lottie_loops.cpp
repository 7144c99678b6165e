#include "graphics/lottie/lottie_loops.h"

namespace rhv::media {

bool LottieGraphicLoops(const rhv::project::GraphicDefinition& definition,
                        const rhv::project::GraphicInstance& instance) {
  if (!definition.presetId.starts_with("lottie.")) return false;
  if (const rhv::project::GraphicParameterOverride* loop = instance.FindOverride("loop")) {
    return loop->value.toggle;
  }
  if (const rhv::project::GraphicParameter* loop = definition.FindParameter("loop")) {
    return loop->defaultValue.toggle;
  }
  return true;
}

}  // namespace rhv::media
