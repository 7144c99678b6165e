#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <vector>

namespace crl::ui {

// Decoded pixels: premultiplied BGRA, rows top to bottom, each exactly width x 4 bytes. An empty
// image (no pixels, both sizes 0) stands for every failure.
struct DecodedImage {
  std::vector<uint8_t> pixels;
  uint32_t width = 0;
  uint32_t height = 0;
  bool Empty() const { return pixels.empty(); }
};

enum class ImageEncodeFormat : int32_t { Png = 0, Jpeg = 1 };

// The most pixels any decode accepts (2^30, inclusive).
inline constexpr uint64_t kMaxImagePixels = uint64_t{1} << 30;
// The pixels a decode accepts unless its caller allows more: 64 Mpx (256 MiB of BGRA). A header
// that promises more is refused before anything is allocated.
inline constexpr uint64_t kDefaultDecodeBudget = uint64_t{1} << 26;

// Whether a header's size may be decoded within the budget (capped at kMaxImagePixels).
bool ImageSizeWithinBudget(uint64_t width, uint64_t height, uint64_t budget);

// The first frame of a PNG, JPEG or GIF file / buffer. Pixels are allocated only after the
// header was read and checked, and filled as the data is decoded, so a short file with a huge
// header costs nothing.
DecodedImage DecodeImage(const std::filesystem::path& path, uint64_t budget = kDefaultDecodeBudget);
DecodedImage DecodeImageData(const uint8_t* bytes, size_t size,
                             uint64_t budget = kDefaultDecodeBudget);
// One decoder each (the fuzz targets call them directly).
DecodedImage DecodePng(const uint8_t* bytes, size_t size, uint64_t budget);
DecodedImage DecodeJpeg(const uint8_t* bytes, size_t size, uint64_t budget);
DecodedImage DecodeGif(const uint8_t* bytes, size_t size, uint64_t budget);

// Encodes BGRA pixels (straight or premultiplied) as PNG or JPEG (alpha dropped; quality clamped
// to 1..100). `out` is emptied first and stays empty on failure.
bool EncodeImage(const uint8_t* pixels, int32_t width, int32_t height, int32_t stride,
                 bool premultiplied, ImageEncodeFormat format, int32_t quality,
                 std::vector<uint8_t>& out);
// Writes tightly packed BGRA pixels as a PNG file, replacing the file atomically; a failure
// leaves any existing file unchanged.
bool SavePngFile(const std::filesystem::path& path, const uint8_t* pixels, int32_t width,
                 int32_t height, bool premultiplied);

}  // namespace crl::ui
