#include "audio/peaks/binary_fields.h"

#include <cmath>
#include <cstring>

namespace crl::audio {

void WriteU32LE(std::ostream& out, uint32_t value) {
  const unsigned char bytes[4] = {
      static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
      static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
  out.write(reinterpret_cast<const char*>(bytes), 4);
}

void WriteU64LE(std::ostream& out, uint64_t value) {
  WriteU32LE(out, static_cast<uint32_t>(value));
  WriteU32LE(out, static_cast<uint32_t>(value >> 32));
}

void WriteFloatLE(std::ostream& out, float value) {
  uint32_t bits = 0;
  std::memcpy(&bits, &value, 4);
  WriteU32LE(out, bits);
}

void WriteDoubleLE(std::ostream& out, double value) {
  uint64_t bits = 0;
  std::memcpy(&bits, &value, 8);
  WriteU64LE(out, bits);
}

bool ReadU32LE(std::istream& in, uint32_t& value) {
  unsigned char bytes[4];
  if (!in.read(reinterpret_cast<char*>(bytes), 4)) return false;
  value = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
          static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  return true;
}

bool ReadU64LE(std::istream& in, uint64_t& value) {
  uint32_t low = 0, high = 0;
  if (!ReadU32LE(in, low) || !ReadU32LE(in, high)) return false;
  value = static_cast<uint64_t>(high) << 32 | low;
  return true;
}

bool ReadFloatLE(std::istream& in, float& value) {
  uint32_t bits = 0;
  if (!ReadU32LE(in, bits)) return false;
  std::memcpy(&value, &bits, 4);
  return true;
}

bool ReadFiniteFloat(std::istream& in, float& value) {
  return ReadFloatLE(in, value) && std::isfinite(value);
}

bool ReadFiniteDouble(std::istream& in, double& value) {
  uint64_t bits = 0;
  if (!ReadU64LE(in, bits)) return false;
  std::memcpy(&value, &bits, 8);
  return std::isfinite(value);
}

}  // namespace crl::audio
