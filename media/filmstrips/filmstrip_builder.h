#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "media/filmstrips/filmstrip_file.h"
#include "platform/colors/color.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// Builds the item's filmstrip cache file: for each planned tile, seeks, decodes the first picture
// from the key picture before the tile's time, scales it to the tile size, turns it upright,
// writes it and hands a copy to `onTile` (may be empty) once it is in the file. Lottie and SVG
// media go to BuildVectorFilmstrip. True when the file holds at least one tile; a position that
// decodes nothing is skipped. On failure `error` (may be null) says why, except after a cancel
// (the flag, set from any thread) or a failed write. Runs on the calling thread.
bool BuildFilmstrip(const rhv::project::MediaItem& item, const std::u16string& cachePath,
                    const FilmstripTileCallback& onTile, const std::atomic<bool>* cancel,
                    std::string* error, std::int32_t requested);

// A quarter-turn copy of a BGRA picture (rotation in degrees, rounded to a quarter turn; 90 is
// clockwise). False for missing buffers, sizes below 1 or strides too small.
bool RotateBgra(const std::uint8_t* source, std::int32_t width, std::int32_t height,
                std::int32_t sourceStride, std::uint8_t* destination,
                std::int32_t destinationStride, std::int32_t rotation);

// The dominant colour of a BGRA picture: the average, in linear light, of the most common colour
// cell among the pixels that are not near black (of all pixels when almost all are). Alpha 1.
crl::Color AccentColor(const std::uint8_t* pixels, std::int32_t width, std::int32_t height,
                       std::int32_t stride);

}  // namespace rhv::media
