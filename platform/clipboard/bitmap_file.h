#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace crl::platform {

// A BMP file made of a packed device-independent bitmap (the info header, colour masks or
// table, and the pixels): a 14-byte file header followed by the bytes unchanged. Empty when the
// bitmap is refused: a header size other than 40, 52, 56, 108 or 124 bytes, a plane count other
// than 1, a width not above 0, a height of 0, a bit count other than 1, 4, 8, 16, 24 or 32,
// compression other than none (or bit fields with 16 or 32 bits), fewer bytes than its pixel
// rows need, or a size outside 40 to 536870898 bytes (the file must stay within 512 MiB).
std::vector<std::uint8_t> DibToBmpFile(std::span<const std::uint8_t> dib);

// A BMP file as another program published it, checked by the rules of DibToBmpFile and given
// a freshly computed file header. Empty when it is refused, also when its header places the
// pixels anywhere but right after the bitmap's own headers and colour table.
std::vector<std::uint8_t> CheckedBmpFile(std::span<const std::uint8_t> file);

}  // namespace crl::platform
