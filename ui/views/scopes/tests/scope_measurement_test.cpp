#include "ui/views/scopes/scope_measurement.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace crl::ui {
namespace {

// A frame of one BGRA colour, each row padded by 16 bytes.
struct Frame {
  Frame(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) : width(w), height(h), stride(uint64_t(w) * 4 + 16) {
    bytes.assign(stride * static_cast<uint64_t>(h), 0xEE);  // padding that must not be read as pixels
    for (int32_t y = 0; y < h; ++y) {
      for (int32_t x = 0; x < w; ++x) {
        uint8_t* p = &bytes[stride * static_cast<uint64_t>(y) + static_cast<uint64_t>(x) * 4];
        p[0] = b, p[1] = g, p[2] = r, p[3] = 255;
      }
    }
  }
  std::unique_ptr<ScopeMeasurement> Measure(int32_t step) const {
    return std::make_unique<ScopeMeasurement>(MeasureScopes(bytes.data(), width, height, stride, step));
  }
  int32_t width, height;
  uint64_t stride;
  std::vector<uint8_t> bytes;
};

TEST(MeasureScopesTest, FlatFramesLandInOneBinBandAndCell) {
  struct Case {
    uint8_t b, g, r;
    size_t luma, band, row, column;
  };
  // White; mid grey; pure red, whose luma 54 sits up and left of the centre (row 11, column 38).
  for (const Case& c : {Case{255, 255, 255, 255, 63, 48, 48}, Case{128, 128, 128, 128, 32, 48, 48},
                        Case{0, 0, 255, 54, 13, 11, 38}}) {
    const Frame frame(8, 4, c.b, c.g, c.r);
    const auto m = frame.Measure(1);
    EXPECT_EQ(m->histogram.red[c.r], 32u);
    EXPECT_EQ(m->histogram.green[c.g], 32u);
    EXPECT_EQ(m->histogram.blue[c.b], 32u);
    EXPECT_EQ(m->histogram.luma[c.luma], 32u) << int(c.r);
    EXPECT_EQ(m->histogram.lumaPeak, 32u);
    EXPECT_EQ(m->histogram.rgbPeak, 32u);
    uint32_t band = 0;
    for (const uint32_t n : m->waveform.cells[c.band]) band += n;
    EXPECT_EQ(band, 32u) << int(c.r);
    EXPECT_EQ(m->waveform.peak, 4u);  // each of the 8 columns of 4 rows in a cell of its own
    EXPECT_EQ(m->vectorscope.cells[c.row][c.column], 32u) << int(c.r);
    EXPECT_EQ(m->vectorscope.peak, 32u);
  }
}

TEST(MeasureScopesTest, StepsSampleEveryKthPixelAndBadFramesGiveNothing) {
  const Frame big(1920, 1080, 10, 200, 30);
  EXPECT_EQ(big.Measure(4)->histogram.lumaPeak, 480u * 270u);
  EXPECT_EQ(big.Measure(0)->histogram.lumaPeak, 1920u * 1080u);
  EXPECT_EQ(big.Measure(1)->histogram.lumaPeak, 1920u * 1080u);
  // Waveform columns follow x across the whole width.
  const auto m = big.Measure(1);
  uint32_t lastColumn = 0;
  for (const auto& band : m->waveform.cells) lastColumn += band[127];
  EXPECT_EQ(lastColumn, 15u * 1080u);
  const Frame one(1, 1, 1, 2, 3);
  EXPECT_EQ(one.Measure(1)->histogram.rgbPeak, 1u);
  const Frame small(4, 4, 0, 0, 0);
  for (const auto& m2 : {std::make_unique<ScopeMeasurement>(MeasureScopes(nullptr, 4, 4, 32, 1)),
                         std::make_unique<ScopeMeasurement>(MeasureScopes(small.bytes.data(), 0, 4, 32, 1)),
                         std::make_unique<ScopeMeasurement>(MeasureScopes(small.bytes.data(), 4, -1, 32, 1)),
                         std::make_unique<ScopeMeasurement>(MeasureScopes(small.bytes.data(), 4, 4, 0, 1))}) {
    EXPECT_EQ(m2->histogram.rgbPeak, 0u);
    EXPECT_EQ(m2->waveform.peak, 0u);
    EXPECT_EQ(m2->vectorscope.peak, 0u);
  }
}

}  // namespace
}  // namespace crl::ui
