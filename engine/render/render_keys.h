#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

// The content keys of the renderer's caches: FNV-1a 64 over bytes, and values folded into a key
// one after another. Keys must agree wherever a surface may be looked up, so every cache uses
// these.
namespace rhv::engine::render_keys {

inline std::uint64_t Fnv(const void* data, std::size_t size) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  const auto* bytes = static_cast<const unsigned char*>(data);
  for (std::size_t i = 0; i < size; ++i) {
    h ^= bytes[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

inline std::uint64_t Fnv(std::u16string_view text) {
  return Fnv(text.data(), text.size() * sizeof(char16_t));
}

inline std::uint64_t Fnv(std::string_view text) { return Fnv(text.data(), text.size()); }

inline std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  return h ^ (v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2));
}

// A double by its eight bytes, -0 taken as +0 so that equal values key alike.
inline std::uint64_t DoubleHash(double value) {
  if (value == 0.0) value = 0.0;
  return Fnv(&value, sizeof value);
}

}  // namespace rhv::engine::render_keys
