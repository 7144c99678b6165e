#pragma once

#include <memory>
#include <string>

#include "graphics/svg/svg_parser.h"

namespace rhv::media {

// Parses a copy of the text as the editor does: pixels at 96 dots per inch.
inline std::unique_ptr<SvgPicture> ParseSvgText(std::string text) {
  return ParseSvgPicture(text.data(), "px", 96.0f);
}

// Colours as the tests write them: red, green, blue and alpha.
inline std::uint32_t SvgRgba(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                             std::uint32_t a = 255) {
  return SvgRgb(r, g, b) | (a << 24);
}

}  // namespace rhv::media

namespace rhv::media {

// The body inside a 100 × 100 picture whose viewport maps user units one to one.
inline std::unique_ptr<SvgPicture> ParseSvgBody(const std::string& body) {
  return ParseSvgText("<svg width=\"100\" height=\"100\">" + body + "</svg>");
}

}  // namespace rhv::media
