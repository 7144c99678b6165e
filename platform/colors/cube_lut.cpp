#include "platform/colors/cube_lut.h"

#include <cmath>
#include <cstddef>

namespace crl::color {

bool CubeLut::IsValid() const {
  if (size < 2 || size > 64) return false;
  for (int channel = 0; channel < 3; ++channel) {
    const float low = domainMin[static_cast<std::size_t>(channel)];
    const float high = domainMax[static_cast<std::size_t>(channel)];
    if (!std::isfinite(low) || !std::isfinite(high) || !(low < high)) return false;
  }
  const std::size_t edge = static_cast<std::size_t>(size);
  const std::size_t expected = is3D ? edge * edge * edge : edge;
  if (rows.size() != expected) return false;
  for (const Entry& entry : rows) {
    for (float value : entry) {
      if (!std::isfinite(value)) return false;
    }
  }
  return true;
}

}  // namespace crl::color
