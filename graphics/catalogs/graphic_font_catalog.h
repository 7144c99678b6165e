#pragma once

#include <string_view>
#include <vector>

#include "project/records/graphic_definition.h"

namespace rhv::project {

// The 45 fonts the program carries for graphic packages, in their fixed order (built once,
// kept for the process). Each row's address is "bundled://fonts/" and the file under the
// carried folder; its digest is that of the carried file.
const std::vector<GraphicFontAsset>& GraphicFonts();
// The same catalogue, for vector-animation import.
const std::vector<GraphicFontAsset>& ImportGraphicFonts();
// The first row with exactly that id, or null.
const GraphicFontAsset* FindGraphicFont(std::string_view id);

}  // namespace rhv::project
