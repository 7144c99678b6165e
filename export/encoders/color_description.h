#pragma once

#include <cstdint>

namespace rhv::media {

// The colour of frames and streams, as five small codes. 0 means unset in every member.
struct ColorDescription {
  std::uint8_t matrix = 3;     // 1 RGB (identity), 2 BT.601, 3 BT.709, 4 BT.2020 non-constant
  std::uint8_t range = 1;      // 1 limited, 2 full
  std::uint8_t transfer = 2;   // 1 sRGB, 2 BT.709, 3 gamma 2.2, 4 linear, 5 PQ, 6 HLG
  std::uint8_t primaries = 2;  // 1 BT.601, 2 BT.709, 3 BT.2020, 4 Display P3
  std::uint8_t depth = 8;      // bits per component: 8 or 10

  friend bool operator==(const ColorDescription&, const ColorDescription&) = default;
};

}  // namespace rhv::media
