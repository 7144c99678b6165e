#pragma once

#include <cstdint>
#include <string_view>

#include "project/animation/curve.h"

namespace rhv::project {

// What the picture does past its own edges when the texture coordinates leave it.
enum class EdgeMode : std::int32_t {
  Repeat = 0,
  Mirror = 1,
  Edge = 2,
  Transparent = 3,
};

// "Repeat", "Mirror", "Edge", "Transparent"; any other number gives "Repeat".
std::u16string_view EdgeModeDisplayName(EdgeMode mode);

// Scrolls, tiles and rotates the picture inside its own bounds. Offsets are percent of the
// picture size, velocities percent per second, tiles repeat counts, rotation degrees.
struct UvTransform {
  bool enabled = false;
  Curve offsetU;
  Curve offsetV;
  Curve velocityU;
  Curve velocityV;
  Curve tileU{1.0};
  Curve tileV{1.0};
  Curve rotation;
  EdgeMode wrap = EdgeMode::Repeat;

  // Disabled, repeating, and every curve an unkeyed default (offsets, velocities and rotation
  // 0, tiles 1).
  bool IsIdentity() const;

  friend bool operator==(const UvTransform&, const UvTransform&) = default;
};

// The transform in force at a clip-local time. Offsets are fractions of the picture size.
struct UvTransformValues {
  double offsetU = 0.0;
  double offsetV = 0.0;
  double tileU = 1.0;
  double tileV = 1.0;
  double rotation = 0.0;
  EdgeMode wrap = EdgeMode::Repeat;

  friend bool operator==(const UvTransformValues&, const UvTransformValues&) = default;
};

// A velocity scrolls the picture by that many percent of its size per second of clip time, on
// top of the offset curve. Times below 1 count as 0. A disabled transform gives no offset, one
// tile and no rotation, with its stored wrap.
UvTransformValues UvTransformAt(const UvTransform& uv, std::int64_t time);

}  // namespace rhv::project
