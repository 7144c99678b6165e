#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace crl::dsp {

inline constexpr std::size_t kDenoiseProfileBins = 257;

// A learned noise spectrum. Effects hold it through a shared pointer to const, so a new
// profile replaces the old one whole and copies of the effect never see it change.
struct DenoiseProfile {
  std::int32_t sampleRate = 48000;  // hertz
  std::array<float, kDenoiseProfileBins> magnitude{};
};

}  // namespace crl::dsp
