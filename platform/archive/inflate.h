#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace crl::platform {

// Raw DEFLATE streams (RFC 1951, no zlib or gzip wrapper) decoded to exactly the size an archive
// declared. Stricter than general decoders on purpose: output short of or beyond the expected
// size, and any byte after the final block, refuse the stream.

// The largest output one call produces.
inline constexpr std::uint64_t kMaxInflatedBytes = 16777216;

// One canonical Huffman code: how many codes each length has (1 to 15), the symbols ordered by
// length and then value, and the longest length present.
struct HuffmanCode {
  std::int32_t counts[16] = {};
  std::int32_t symbols[288] = {};
  std::int32_t longest = 0;
};

// Builds the code of `count` symbols from their lengths (0 = no code). Refused: a length above 15,
// an over-subscribed code, and an incomplete one, which the lenient form still accepts while its
// longest code is at most 1 bit long (no symbols at all, or a single one-bit code).
bool BuildHuffmanCode(HuffmanCode& code, const std::uint8_t* lengths, std::int32_t count,
                      bool strict);

// Decodes the stream into `out` (emptied first). True only when it decoded completely to exactly
// `expectedSize` bytes and ended at its last input byte; on false `out` holds whatever was decoded
// and must not be used. An expected size above kMaxInflatedBytes is refused before reading.
bool Inflate(const std::uint8_t* data, std::size_t size, std::uint64_t expectedSize,
             std::string& out);

}  // namespace crl::platform
