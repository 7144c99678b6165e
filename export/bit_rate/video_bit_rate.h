#pragma once

#include <cstdint>

#include "platform/time/rational.h"

namespace rhv::exporting {

// The number by which export settings name the video codec: 1 H.264, 2 HEVC, 3 ProRes.
using VideoCodecKind = std::int32_t;
inline constexpr VideoCodecKind kVideoCodecHevc = 2;

// The automatic target bit rate of an export whose bit rate is unset, in bits per second:
// width x height x frames per second x 0.27 bits a pixel for HEVC (0.38 for every other codec),
// kept within 4 and 800 megabits. Sizes below 1 count as 1 pixel, a rate with a zero part as 30
// frames per second.
std::int64_t DefaultVideoBitRate(std::int32_t width, std::int32_t height, crl::Rational frameRate,
                                 VideoCodecKind codec);

}  // namespace rhv::exporting
