#include "ui/views/scopes/scope_views.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/render/recording_renderer.h"
#include "ui/theme/style.h"

namespace crl::ui {
namespace {

size_t CountStarting(const std::vector<std::string>& calls, const std::string& prefix) {
  size_t n = 0;
  for (const std::string& c : calls) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
  return n;
}

class ScopeViewsTest : public ::testing::Test {
 protected:
  ScopeViewsTest() { ApplyStyle(DefaultThemeStyle()); }
  std::vector<std::string> Paint(Element& view, Rect at) {
    view.Arrange(at);
    view.OnPaint(renderer);
    return renderer.TakeCalls();
  }
  RecordingRenderer renderer;
};

TEST_F(ScopeViewsTest, DataDecidesBetweenReadyAndUnavailable) {
  HistogramView histogram;
  EXPECT_EQ(histogram.State(), ScopeView::kMessage);
  std::vector<std::string> calls = Paint(histogram, {0, 0, 256, 100});
  EXPECT_EQ(calls.back(), "DrawText \"Nothing to measure yet\" 9 5 238 90 #788C98 11 h1 v1 ellipsis");
  HistogramData one;
  one.red[3] = one.green[3] = one.blue[3] = one.luma[3] = 1;
  one.rgbPeak = one.lumaPeak = 1;
  histogram.SetData(one);  // a single pixel: nothing usable
  EXPECT_EQ(histogram.State(), ScopeView::kUnavailable);
  EXPECT_EQ(Paint(histogram, {0, 0, 256, 100}).back().rfind("DrawText \"Histogram unavailable\"", 0), 0u);
  histogram.SetState(ScopeView::kReading);
  EXPECT_EQ(Paint(histogram, {0, 0, 256, 100}).back().rfind("DrawText \"Reading the histogram...\"", 0), 0u);
  WaveformScopeView waveform;
  waveform.SetData(WaveformData{});
  EXPECT_EQ(waveform.State(), ScopeView::kUnavailable);
  WaveformData cell;
  cell.cells[0][0] = cell.peak = 1;
  waveform.SetData(cell);
  EXPECT_EQ(waveform.State(), ScopeView::kReady);
  // One cell: the three guides and one rectangle at the bottom left.
  calls = Paint(waveform, {0, 0, 138, 74});
  EXPECT_EQ(CountStarting(calls, "DrawLine"), 3u);
  ASSERT_EQ(CountStarting(calls, "FillRect"), 1u);
  EXPECT_EQ(calls.back().rfind("FillRect 5 68 1 1 ", 0), 0u) << calls.back();
}

TEST_F(ScopeViewsTest, AWhiteFrameFillsItsLastBarsAndLumaOnlyHidesTheChannels) {
  HistogramData white;
  white.red[255] = white.green[255] = white.blue[255] = white.luma[255] = 100;
  white.rgbPeak = white.lumaPeak = 100;
  HistogramView histogram;
  histogram.SetData(white);
  // Content 246 x 90 from (5, 5): the bars of level 255 reach the full height.
  std::vector<std::string> calls = Paint(histogram, {0, 0, 256, 100});
  ASSERT_EQ(CountStarting(calls, "FillRect"), 3u);
  EXPECT_EQ(calls.back().rfind("FillRect 250.04 5 1 90 ", 0), 0u) << calls.back();
  histogram.SetLumaOnly(true);
  calls = Paint(histogram, {0, 0, 256, 100});
  ASSERT_EQ(CountStarting(calls, "FillRect"), 1u);
  EXPECT_NE(calls.back().find("#E6EEF2EB"), std::string::npos) << calls.back();  // text at 0.92
}

TEST_F(ScopeViewsTest, TheVectorscopeIsASquareCentredInItsElement) {
  VectorscopeView scope;
  EXPECT_EQ(scope.State(), ScopeView::kMessage);
  scope.Arrange({0, 0, 100, 300});
  EXPECT_EQ(scope.ScopeRect(), (Rect{0, 100, 100, 100}));
  VectorscopeData centre;
  centre.cells[48][48] = centre.peak = 9;
  scope.SetData(centre);
  const std::vector<std::string> calls = Paint(scope, {0, 0, 100, 300});
  EXPECT_EQ(calls[0], "FillRoundedRect 1 101 98 98 4 #0B0C0E");
  // The ring, the crosshair, and the one pale centre cell.
  EXPECT_EQ(CountStarting(calls, "DrawLine"), 182u);
  ASSERT_EQ(CountStarting(calls, "FillRect"), 1u);
}

}  // namespace
}  // namespace crl::ui
