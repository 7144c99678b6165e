#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rhv::media {

// The YCbCr matrices a decoded picture can carry.
enum class YuvMatrix : std::uint8_t { Bt601, Bt709, Bt2020 };

// The pixel formats of presentation surfaces: 8-bit B, G, R, A bytes, or one 32-bit word with
// 10-bit red in the low bits, then green, then blue, and 2 alpha bits on top.
enum class PresentFormat : std::uint8_t { Bgra8, Rgb10a2 };

// A decoded 4:2:0 picture in system memory: the luma plane, then the interleaved (Cb, Cr) plane
// at half width and half height (rounded up). Eight-bit pictures have a byte a sample (NV12);
// ten-bit ones a little-endian 16-bit word a sample with the value in its top ten bits (P010).
struct YuvPlanes {
  const std::uint8_t* luma = nullptr;
  std::size_t lumaPitch = 0;
  const std::uint8_t* chroma = nullptr;
  std::size_t chromaPitch = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool tenBit = false;
};

// The CPU video processor that stands in for a GPU's: converts a 4:2:0 picture to R'G'B' with
// the matrix and range it was encoded with (no transfer or primaries change, as a video
// processor's G22 output keeps the source's curve) and scales it down by averaging the input
// samples that each output sample covers, so that a large reduction averages rather than skips.
// Chroma is taken from the sample of each 2 x 2 block (nearest). Equal sizes copy every sample with weight
// one, so the result is exactly the matrix of each pixel, rounded to the nearest code.
class VideoProcessor {
 public:
  // Sizes must be positive; the output is no larger than the input in either direction.
  VideoProcessor(std::int32_t inputWidth, std::int32_t inputHeight, std::int32_t outputWidth,
                 std::int32_t outputHeight);

  std::int32_t InputWidth() const { return inputWidth_; }
  std::int32_t InputHeight() const { return inputHeight_; }
  std::int32_t OutputWidth() const { return outputWidth_; }
  std::int32_t OutputHeight() const { return outputHeight_; }

  // Writes outputHeight rows of outputWidth pixels at the pitch (at least 4 bytes a pixel).
  // The planes must be the processor's input size. Rows are split across the process's
  // parallel-for pool.
  void Run(const YuvPlanes& planes, YuvMatrix matrix, bool fullRange, PresentFormat format,
           std::uint8_t* output, std::size_t outputPitch) const;

 private:
  struct Tap {
    std::int32_t index = 0;
    float weight = 0.0f;
  };
  // Taps of output sample i are taps[begin[i] .. begin[i + 1]).
  struct Filter {
    std::vector<std::int32_t> begin;
    std::vector<Tap> taps;
  };
  static Filter MakeFilter(std::int32_t input, std::int32_t output);
  void RunRows(const YuvPlanes& planes, YuvMatrix matrix, bool fullRange, PresentFormat format,
               std::uint8_t* output, std::size_t outputPitch, std::uint32_t first,
               std::uint32_t end) const;

  std::int32_t inputWidth_;
  std::int32_t inputHeight_;
  std::int32_t outputWidth_;
  std::int32_t outputHeight_;
  Filter horizontal_;
  Filter vertical_;
};

}  // namespace rhv::media
