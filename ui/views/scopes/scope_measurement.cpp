#include "ui/views/scopes/scope_measurement.h"

#include <algorithm>

namespace crl::ui {
namespace {

uint32_t PeakOf(const std::array<uint32_t, 256>& bins) {
  return *std::max_element(bins.begin(), bins.end());
}

template <size_t Rows, size_t Columns>
uint32_t PeakOf(const std::array<std::array<uint32_t, Columns>, Rows>& cells) {
  uint32_t peak = 0;
  for (const auto& row : cells) peak = std::max(peak, *std::max_element(row.begin(), row.end()));
  return peak;
}

}  // namespace

ScopeMeasurement MeasureScopes(const uint8_t* pixels, int32_t width, int32_t height,
                               uint64_t strideBytes, int32_t step) {
  ScopeMeasurement out;
  if (!pixels || width <= 0 || height <= 0 || strideBytes == 0) return out;
  const int32_t k = std::max(step, 1);
  HistogramData& h = out.histogram;
  WaveformData& w = out.waveform;
  VectorscopeData& v = out.vectorscope;
  // The waveform column of every sampled x, worked out once per frame rather than per pixel.
  std::array<uint8_t, 4096> columnOfSmallFrame{};
  const bool tableFits = width <= static_cast<int32_t>(columnOfSmallFrame.size());
  if (tableFits) {
    for (int32_t x = 0; x < width; x += k) {
      columnOfSmallFrame[static_cast<size_t>(x)] =
          static_cast<uint8_t>(std::min<int64_t>(int64_t{x} * 128 / width, 127));
    }
  }
  for (int32_t y = 0; y < height; y += k) {
    const uint8_t* row = pixels + strideBytes * static_cast<uint64_t>(y);
    for (int32_t x = 0; x < width; x += k) {
      const uint8_t* p = row + static_cast<size_t>(x) * 4;
      const int32_t b = p[0], g = p[1], r = p[2];
      ++h.red[static_cast<size_t>(r)];
      ++h.green[static_cast<size_t>(g)];
      ++h.blue[static_cast<size_t>(b)];
      const int32_t luma = std::min((74 * b + 732 * g + 218 * r + 512) >> 10, 255);
      ++h.luma[static_cast<size_t>(luma)];
      const size_t column = tableFits ? columnOfSmallFrame[static_cast<size_t>(x)]
                                      : static_cast<size_t>(std::min<int64_t>(int64_t{x} * 128 / width, 127));
      ++w.cells[static_cast<size_t>(std::min(luma / 4, 63))][column];
      // Integer division truncates toward zero, as the scale of the plane asks.
      const int32_t u = std::clamp(48 + (b - luma) * 48 / 256, 0, 95);
      const int32_t vrow = std::clamp(48 + (luma - r) * 48 / 256, 0, 95);
      ++v.cells[static_cast<size_t>(vrow)][static_cast<size_t>(u)];
    }
  }
  h.rgbPeak = std::max({PeakOf(h.red), PeakOf(h.green), PeakOf(h.blue)});
  h.lumaPeak = PeakOf(h.luma);
  w.peak = PeakOf(w.cells);
  v.peak = PeakOf(v.cells);
  return out;
}

}  // namespace crl::ui
