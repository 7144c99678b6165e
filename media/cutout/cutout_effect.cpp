#include "media/cutout/cutout_effect.h"

namespace rhv::project {

const Effect* FindCutoutEffect(const Clip& clip) {
  constexpr EffectType kCutoutEffect{70};
  for (const Effect& effect : clip.effects) {
    if (effect.enabled && effect.type == kCutoutEffect) return &effect;
  }
  return nullptr;
}

}  // namespace rhv::project
