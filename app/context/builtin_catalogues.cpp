#include "app/context/builtin_catalogues.h"

#include "catalog/backdrops/backdrop_params.h"
#include "catalog/effect_families/effect_family_defaults.h"
#include "catalog/effects/make_effect.h"
#include "catalog/music_visualization/visualization_params.h"
#include "project/captions/caption_effect_params.h"

namespace rhv::app {

bool RegisterBuiltinCatalogues() {
  // The static linker keeps a library's registration only when the program calls it, so each
  // family library above the effect catalogue is named once here. Each registration accepts
  // being repeated, so no once-flag is needed.
  bool ok = project::RegisterEffectFamilyDefaults();
  ok = project::RegisterBackdropDefaults() && ok;
  ok = project::RegisterMusicVisualizationDefaults() && ok;
  ok = project::RegisterCaptionEffectDefaults() && ok;
  // A family the effect table has but nobody registered shows up here, not as an empty effect.
  return ok && project::EveryEffectTypeHasDefaults();
}

}  // namespace rhv::app
