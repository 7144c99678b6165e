#include "engine/effects/effect_block.h"

namespace rhv::gfx {

void ResetEffectBlock(EffectBlock& block) { block = EffectBlock(); }

}  // namespace rhv::gfx
