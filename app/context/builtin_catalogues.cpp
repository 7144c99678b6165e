#include "app/context/builtin_catalogues.h"

#include "catalog/backdrops/backdrop_params.h"
#include "catalog/effect_families/effect_family_defaults.h"
#include "catalog/music_visualization/visualization_params.h"
#include "project/captions/caption_effect_params.h"

namespace rhv::app {

bool RegisterBuiltinCatalogues() {
  // Each registration accepts being repeated, so no once-flag is needed here.
  bool ok = project::RegisterEffectFamilyDefaults();
  ok = project::RegisterBackdropDefaults() && ok;
  ok = project::RegisterMusicVisualizationDefaults() && ok;
  ok = project::RegisterCaptionEffectDefaults() && ok;
  return ok;
}

}  // namespace rhv::app
