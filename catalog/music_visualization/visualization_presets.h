#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "project/records/effect.h"

namespace rhv::project {

// The nine colour palettes as (id, display name), in menu order: "prism" first. Built once on
// first use; any thread. Names are English, translated by the caller.
const std::vector<std::pair<std::string, std::u16string>>& VisualizationPalettes();

// Resets every parameter of a Music Visualization effect except "Style" (value and keys stay)
// to its definition, gives the style back what it brings, then writes the palette's colours
// into the first four colour stops of "Color" and sets the palette's values. False, with
// nothing changed, for another effect type or an id that is not a palette's (exact match).
bool ApplyVisualizationPreset(Effect& effect, std::string_view paletteId);

// Rewrites what a style brings: the edge style its gradient and analysis values, the styles
// that borrow a backdrop's gradient that gradient (with an extra stop) and calmer motion.
// The "Style" parameter itself is left to the caller. False, with nothing changed, for another
// effect type and for styles that bring nothing.
bool SetVisualizationStyle(Effect& effect, int style);

}  // namespace rhv::project
