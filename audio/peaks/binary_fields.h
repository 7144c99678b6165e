#pragma once

#include <cstdint>
#include <istream>
#include <ostream>

namespace crl::audio {

// The little-endian fields of the analysis cache files (peak, band-peak and feature files).
// 64-bit values are two 32-bit halves, low half first. A reader answers false when the stream
// ends first; the finite readers also refuse infinities and NaN.
void WriteU32LE(std::ostream& out, uint32_t value);
void WriteU64LE(std::ostream& out, uint64_t value);
void WriteFloatLE(std::ostream& out, float value);
void WriteDoubleLE(std::ostream& out, double value);

bool ReadU32LE(std::istream& in, uint32_t& value);
bool ReadU64LE(std::istream& in, uint64_t& value);
bool ReadFloatLE(std::istream& in, float& value);
bool ReadFiniteFloat(std::istream& in, float& value);
bool ReadFiniteDouble(std::istream& in, double& value);

}  // namespace crl::audio
