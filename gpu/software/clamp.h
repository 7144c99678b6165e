#pragma once

namespace crl::gpu::soft {

// Pins a value to [0, 1]; NaN gives 0, so a shader value that went wrong shows black rather
// than spreading into the pixels around it.
inline float Clamp01(float v) {
  return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

}  // namespace crl::gpu::soft
