#include <utility>
#include <vector>

#include "project/captions/caption_effect_params.h"
#include "project/captions/effect_param_equality.h"

namespace rhv::project {

void ApplyCaptionStyle(Effect& effect, const CaptionStyle& style, const TranscriptRules& rules) {
  if (effect.type != kCaptionsEffectType) return;
  // What the effect's present values would build: a parameter that this list and the new one
  // agree on is one the new style does not touch, so the user's version of it survives.
  const CaptionStyleAndRules current = CaptionStyleFromEffect(effect, 0);
  const std::vector<EffectParam> before = CaptionEffectParameters(current.style, current.rules);
  std::vector<EffectParam> after = CaptionEffectParameters(style, rules);
  for (EffectParam& param : after) {
    const EffectParam* existing = FindEffectParam(effect.params, param.name);
    if (existing == nullptr) continue;
    bool keep = param.name == u"Source Track";
    if (!keep) {
      const EffectParam* previous = FindEffectParam(before, param.name);
      keep = previous != nullptr && EffectParamsEqual(*previous, param);
    }
    if (keep) param = *existing;
  }
  effect.params = std::move(after);
}

}  // namespace rhv::project
