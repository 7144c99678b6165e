#pragma once

#include <cstdint>

#include "export/formats/export_formats.h"
#include "platform/time/rational.h"

namespace rhv::exporting {

// Whether an H.264 or HEVC level admits the frame size, the frame rate and the bit rate (bits a
// second; 0 or less is not checked). Level 0 (automatic) fits any codec; any other level fits only
// an H.264 or HEVC level of the codec's table. H.264's High profile (4) may exceed the level's
// bit rate by a quarter. A missing size or rate fits any level, so an unknown frame never
// refuses an export.
bool CodecLevelFits(ExportVideoCodec codec, std::int32_t level, std::int32_t width,
                    std::int32_t height, crl::Rational frameRate, std::int32_t profile,
                    std::int64_t bitRate);

// The lowest level that fits: 0 when the codec has no levels or the size or rate is missing,
// -1 when no level fits.
std::int32_t PickCodecLevel(ExportVideoCodec codec, std::int32_t width, std::int32_t height,
                            crl::Rational frameRate, std::int32_t profile, std::int64_t bitRate);

bool IsValidVideoLevel(ExportVideoCodec codec, std::int32_t level);

}  // namespace rhv::exporting
