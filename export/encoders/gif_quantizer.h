#pragma once

#include <cstdint>

extern "C" {
struct AVFrame;
}

namespace rhv::media {

// How a GIF frame's colours are spread over its palette. Stored as settings: never renumber.
enum class GifDither : std::int32_t { kNone = 0, kOrdered = 1, kFloydSteinberg = 2 };

// Reduces one BGRA frame (alpha ignored) to its own palette of at most `paletteSize` colours
// (clamped to 2..256) by median cut over a 32 x 32 x 32 histogram, and writes the index plane
// and the palette of `out`, a pal8 frame that supplies the size. The result is fixed to the bit
// for given input: GIF exports compare equal across runs and machines. False when the input is
// missing, the pitch is not positive, or the frame has no planes or no pixel.
bool QuantizeGifFrame(const std::uint8_t* bgra, int pitch, AVFrame* out, int paletteSize,
                      GifDither dither);

}  // namespace rhv::media
