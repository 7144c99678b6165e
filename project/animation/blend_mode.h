#pragma once

#include <cstdint>
#include <string_view>

namespace rhv::project {

// How a clip's picture combines with what lies below it. Stored in the project file by its
// display name.
enum class BlendMode : std::int32_t {
  Normal = 0,
  Multiply = 1,
  Screen = 2,
  Overlay = 3,
  Darken = 4,
  Lighten = 5,
  ColorDodge = 6,
  ColorBurn = 7,
  HardLight = 8,
  SoftLight = 9,
  Difference = 10,
  Exclusion = 11,
  Add = 12,
  Subtract = 13,
};

inline constexpr std::int32_t kBlendModeCount = 14;

// "Normal", "Multiply", ... "Subtract"; any number outside 0 to 13 gives "Normal".
std::u16string_view BlendModeDisplayName(BlendMode mode);

// The mode whose display name is exactly the text (letter case counts); Normal when none is.
BlendMode BlendModeFromName(std::u16string_view name);

}  // namespace rhv::project
