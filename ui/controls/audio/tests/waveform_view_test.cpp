#include "ui/controls/audio/waveform_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"
#include "ui/core/motion.h"
#include "ui/theme/ui_scale.h"

namespace crl::ui {
namespace {

class WaveformViewTest : public testing::ControlsTest {
 protected:
  WaveformViewTest() {
    view = std::make_shared<WaveformView>();
    view->onSeek = [this](float p) { log.push_back("seek " + Text(p)); };
    view->onSelectionChanged = [this](float a, float b) { log.push_back("select " + Text(a) + " " + Text(b)); };
    Show(view, 300, 100);
    view->Arrange({0, 0, 200, 64});
    view->SetWaveform(std::vector<float>(50, 0.5f));
  }
  static std::string Text(float v) {
    char buffer[32];
    std::snprintf(buffer, sizeof(buffer), "%.2f", v);
    return buffer;
  }
  void Drag(float from, float to) {
    PointerEvent down = PointerAt({from, 30});
    view->OnPointerDown(down);
    PointerEvent move = PointerAt({to, 30});
    view->OnPointerMove(move);
    view->OnPointerUp(move);
  }
  std::shared_ptr<WaveformView> view;
  std::vector<std::string> log;
};

TEST_F(WaveformViewTest, DragsSelectAndClicksClearThenSeek) {
  Drag(40, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"select 0.20 0.50"}));
  log.clear();
  Drag(150, 153);
  EXPECT_EQ(log, (std::vector<std::string>{"select -1.00 -1.00", "seek 0.76"}))
      << "a drag under 4 units is a click";
}

TEST_F(WaveformViewTest, PressingInsideTheSelectionDragsItOut) {
  Drag(40, 100);
  int ended = 0;
  view->onDragSelection = [&](float a, float b) {
    log.push_back("out " + Text(a) + " " + Text(b));
    return true;
  };
  view->onDragEnded = [&] { ++ended; };
  EXPECT_EQ(view->GetCursor({60, 30}, 0), 2);
  PointerEvent down = PointerAt({60, 30});
  view->OnPointerDown(down);
  PointerEvent move = PointerAt({80, 30});
  view->OnPointerMove(move);
  EXPECT_TRUE(view->externalDrag);
  KeyEvent escape = Key(27);
  EXPECT_TRUE(view->OnKeyDown(escape));
  EXPECT_EQ(ended, 1);
  EXPECT_EQ(log.back(), "out 0.20 0.50");
}

TEST_F(WaveformViewTest, KeysStepByTimeOrByAFraction) {
  struct Case {
    double duration;
    float start;
    int32_t key;
    KeyMod mods;
    float expected;
  };
  const Case cases[] = {{0, 0.5f, 39, 0, 0.55f},   {0, 0.98f, 39, 0, 1},     {0, 0.5f, 37, kModShift, 0.49f},
                        {100, 0.5f, 39, 0, 0.55f}, {100, 0.5f, 39, kModShift, 0.51f},
                        {10, 0.5f, 36, 0, 0},      {10, 0.5f, 35, 0, 1}};
  for (const Case& c : cases) {
    view->SetDuration(c.duration);
    view->SetPlayhead(c.start);
    KeyEvent key = Key(c.key, c.mods);
    EXPECT_TRUE(view->OnKeyDown(key));
    EXPECT_NEAR(view->playhead, c.expected, 1e-5);
  }
  view->SetPlayhead(1.7f);
  EXPECT_EQ(view->playhead, 1);
  view->SetPlayhead(-0.2f);
  EXPECT_EQ(view->playhead, 0);
  KeyEvent del = Key(46);
  EXPECT_FALSE(view->OnKeyDown(del)) << "nothing selected";
}

TEST_F(WaveformViewTest, ARightClickOutsideTheSelectionClearsItQuietly) {
  Drag(40, 100);
  log.clear();
  float where = -1;
  view->onContextMenu = [&](Point, float position) { where = position; };
  EXPECT_TRUE(view->OnContextMenu({180, 30}));
  EXPECT_FALSE(view->HasSelection());
  EXPECT_TRUE(log.empty());
  EXPECT_NEAR(where, 0.9f, 1e-6);
}

TEST_F(WaveformViewTest, ThePlaceholderRunsOnlyWhileLoadingWithoutData) {
  SetAnimationsEnabled(true);
  view->SetLoading(true);
  EXPECT_FALSE(view->Registered()) << "mono peaks are already there";
  view->SetWaveform({});
  EXPECT_TRUE(view->Registered());
  EXPECT_TRUE(view->Advance(0.5));
  EXPECT_FLOAT_EQ(view->loadingTime, 0.5f);
  view->SetStereoPeaks({0.1f}, {0.2f});
  EXPECT_FALSE(view->Registered());
}

TEST_F(WaveformViewTest, StereoLanesAreLabelledAndTheSpectrogramMarksDecades) {
  view->SetStereoPeaks(std::vector<float>(10, 0.3f), std::vector<float>(10, 0.6f));
  const auto calls = PaintCalls(*view);
  int labels = 0;
  for (const auto& c : calls) labels += c.rfind("DrawText \"L\"", 0) == 0 || c.rfind("DrawText \"R\"", 0) == 0;
  EXPECT_EQ(labels, 2);
  std::vector<float> samples(48000, 0.1f);
  view->SetSpectrogram(samples.data(), samples.size(), 1, 48000);
  view->SetShowSpectrogram(true);
  int marks = 0;
  for (const auto& c : PaintCalls(*view)) marks += c.find("Hz\"") != std::string::npos;
  EXPECT_EQ(marks, 3) << "100 Hz, 1 kHz and 10 kHz lie inside 23 Hz to 24 kHz";
}

}  // namespace
}  // namespace crl::ui
