#pragma once

#include <memory>
#include <string_view>

#include "graphics/svg/svg_picture.h"

namespace rhv::media {

// Parses SVG text into a picture in output units (the unit suffix, "px" in the editor, at the
// given dots per inch). The text must be NUL-terminated; the parser writes terminators into it.
// Malformed markup is skipped, never refused. Any thread may call this at any time.
std::unique_ptr<SvgPicture> ParseSvgPicture(char* text, std::string_view outputUnit, float dpi);

// Frees a picture with its shapes, paths and gradients; accepts none.
void DeleteSvgPicture(std::unique_ptr<SvgPicture> picture);

}  // namespace rhv::media
