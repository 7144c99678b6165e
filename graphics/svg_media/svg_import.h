#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graphics/svg/svg_picture.h"

namespace rhv::media {

inline constexpr std::size_t kMaxSvgBytes = 16777216;
// 1/30 s: the shortest duration an animated SVG is given.
inline constexpr std::int64_t kShortestSvgAnimation = 8467200000;

// What importing one SVG yields. It succeeded exactly when the error is empty and both sizes are
// positive.
struct SvgImportInfo {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t duration = 0;  // ticks; 0 for a still picture
  std::string animationNote;  // why SMIL animation found in the document is not played
  std::string error;
  std::vector<std::string> unsupportedFeatures;  // each once, in the order first met
};

// One checked and parsed document.
struct SvgInspection {
  std::unique_ptr<SvgPicture> picture;  // empty on failure
  std::vector<std::string> unsupportedFeatures;
  std::string error;
};

// The bytes of a regular file of 1 to 16 MiB without a leading UTF-8 byte order mark; empty when
// the path is empty, names no regular file, or the file is empty, too large or unreadable.
std::string ReadSvgFile(std::u16string_view path);

SvgImportInfo InspectSvgFile(std::u16string_view path);
SvgImportInfo InspectSvgText(std::string text);

// Checks, normalises and parses the document in pixels at 96 dots per inch; the picture must have
// a finite size above 0 and below 2^31 pixels.
SvgInspection InspectSvgDocument(std::string text);

}  // namespace rhv::media
