#pragma once

#include <cstdint>

namespace rhv::project {

// What a clip is. Any number outside 1 to 11 is a video clip.
enum class ClipKind : std::int32_t {
  Video = 0,
  Audio = 1,
  Title = 2,
  Nested = 3,
  Adjustment = 4,
  Transcript = 5,
  Graphic = 6,
  Blank = 7,
  Visualization = 8,
  Backdrop = 9,
  Particle = 10,
  Caption = 11,
};

}  // namespace rhv::project
