#include "ui/controls/audio/audio_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ui/controls/testing/controls_fixture.h"

namespace crl::ui {
namespace {

class AudioMeterTest : public testing::ControlsTest {
 protected:
  AudioMeterTest() {
    meter = std::make_shared<AudioMeter>();
    Show(meter, 200, 40);
    meter->Arrange({0, 0, 100, 18});
  }
  void Levels(std::vector<float> values) { meter->SetLevels(values.data(), values.size()); }
  static float Db(float db) { return std::pow(10.0f, db / 20); }
  std::shared_ptr<AudioMeter> meter;
};

TEST_F(AudioMeterTest, DecibelsAndFallOff) {
  EXPECT_EQ(ToDecibels(0, 60), -60);
  EXPECT_EQ(ToDecibels(NAN, 60), -60);
  EXPECT_NEAR(ToDecibels(0.5f, 60), -6.0206f, 1e-3);
  EXPECT_EQ(ToDecibels(4, 60), 0);
  EXPECT_NEAR(DecayLevel(Db(-6), 6, 60), Db(-12), 1e-6);
  EXPECT_EQ(DecayLevel(Db(-59), 6, 60), Db(-60)) << "held at the bottom of the range";
  EXPECT_EQ(DecayLevel(Db(-60), 6, 60), 0);
}

TEST_F(AudioMeterTest, LevelsAreCleanedClampedAndClipStaysUntilReset) {
  Levels({0.5f, NAN, 1.2f, -1, 0, 0, 0, 0, 0.3f, 0.3f});
  ASSERT_EQ(meter->ChannelCount(), 8u);
  EXPECT_EQ(meter->levels[1], 0);
  EXPECT_EQ(meter->levels[2], 1);
  EXPECT_TRUE(meter->clipped[2]);
  EXPECT_EQ(meter->levels[3], 0);
  Levels({0.2f, 0, 0.1f});
  EXPECT_EQ(meter->peaks[0], 0.5f) << "the peak holds the larger value";
  EXPECT_TRUE(meter->clipped[2]);
  meter->Reset();
  EXPECT_EQ(meter->ChannelCount(), 0u);
  EXPECT_EQ(meter->accessibleName, u"Audio levels: No signal");
}

TEST_F(AudioMeterTest, DescribesChannelsByNameAndClip) {
  Levels({Db(-12), 1.0f});
  EXPECT_EQ(meter->DescribeLevels(), u"Left -12 dB, Right 0 dB clipped");
  meter->Reset();
  Levels({0.5f, 0.5f, 0.5f});
  EXPECT_EQ(meter->DescribeLevels(), u"Channel 1 -6 dB, Channel 2 -6 dB, Channel 3 -6 dB");
  meter->SetName(u"", true);
  EXPECT_FALSE(meter->localiseDescription) << "the default name is never localised";
}

TEST_F(AudioMeterTest, ThePeakHoldsThenFallsSlowerThanTheBar) {
  Levels({Db(-6)});
  Levels({0});
  meter->Tick(1.0);
  EXPECT_NEAR(ToDecibels(meter->levels[0], 60), -42, 1e-3) << "36 dB a second";
  EXPECT_NEAR(ToDecibels(meter->peaks[0], 60), -6, 1e-3) << "still held";
  meter->Tick(1.5);
  EXPECT_NEAR(ToDecibels(meter->peaks[0], 60), -18, 1e-3) << "0.5 s of hold left, then 1 s at 12 dB";
  meter->dirty = 0;
  meter->SetChannelCount(1);
  EXPECT_NE(meter->dirty, 0u);
  meter->dirty = 0;
  meter->SetChannelCount(1);
  EXPECT_EQ(meter->dirty, 0u) << "already one silent channel";
}

TEST_F(AudioMeterTest, PaintsZonesPeakClipAndTicks) {
  meter->SetShowScale(true);
  Levels({1.0f});
  const auto calls = PaintCalls(*meter);
  std::vector<std::string> rects;
  int lines = 0;
  for (const auto& c : calls) {
    if (c.rfind("FillRect", 0) == 0) rects.push_back(c);
    if (c.rfind("DrawLine", 0) == 0) ++lines;
  }
  EXPECT_EQ(rects, (std::vector<std::string>{"FillRect 0 0 75 18 #3DDC97", "FillRect 75 0 15 18 #FFB020",
                                             "FillRect 90 0 10 18 #FF5C6A",
                                             "FillRect 82 0 18 18 #FF5C6A"}));
  EXPECT_EQ(lines, 5) << "four ticks and the peak";
}

}  // namespace
}  // namespace crl::ui
