#pragma once

#include <array>
#include <cstdint>

namespace crl::ui {

// Pixel counts per 8-bit level of each channel and of luma, with their peaks.
struct HistogramData {
  std::array<uint32_t, 256> red{};
  std::array<uint32_t, 256> green{};
  std::array<uint32_t, 256> blue{};
  std::array<uint32_t, 256> luma{};
  uint32_t rgbPeak = 0;
  uint32_t lumaPeak = 0;
};

// cells[band][column]: pixels whose luma / 4 is the band (0 darkest) in a column of 128 across
// the frame.
struct WaveformData {
  std::array<std::array<uint32_t, 128>, 64> cells{};
  uint32_t peak = 0;
};

// cells[row][column] over the colour-difference plane: the column from blue minus luma, the row
// from luma minus red, so more red lies higher.
struct VectorscopeData {
  std::array<std::array<uint32_t, 96>, 96> cells{};
  uint32_t peak = 0;
};

// The counts of one frame the three scopes show; a plain block copied by value.
struct ScopeMeasurement {
  HistogramData histogram;
  WaveformData waveform;
  VectorscopeData vectorscope;
};

// Measures an 8-bit BGRA frame (byte 3 ignored), sampling every `step`-th pixel of every
// `step`-th row (below 2: every pixel). Integer arithmetic in one pass; a pure function that any
// thread may call. A null frame, a side not above 0 or a zero stride gives an all-zero record.
ScopeMeasurement MeasureScopes(const uint8_t* pixels, int32_t width, int32_t height,
                               uint64_t strideBytes, int32_t step);

}  // namespace crl::ui
