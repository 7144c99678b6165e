#pragma once

#include <string_view>

#include "project/records/mask.h"

namespace rhv::project {

// File texts of the contour enumerations. A value outside a table gives an empty text;
// parsing compares exactly and leaves the output untouched when it fails.
std::string_view MaskShapeName(MaskShape shape);
bool ParseMaskShape(std::string_view text, MaskShape& out);
std::string_view MaskCombineName(MaskCombine combine);
bool ParseMaskCombine(std::string_view text, MaskCombine& out);

}  // namespace rhv::project
