#include "audio/capture/recorders/audio_input_monitor.h"

#include <gtest/gtest.h>

#include "audio/capture/recorders/testing/scripted_input.h"

namespace rhv::media::capture {
namespace {

using testing::ScriptedInput;

class AudioInputMonitorTest : public ::testing::Test {
 protected:
  AudioInputMonitorOptions Options() {
    AudioInputMonitorOptions options;
    options.deviceFactory = input_->Factory();
    return options;
  }
  std::shared_ptr<ScriptedInput> input_ = std::make_shared<ScriptedInput>();
};

TEST_F(AudioInputMonitorTest, AQuarterSecondIsKeptBetweenReadsAndTheRestCountsAsOverflow) {
  AudioInputMonitor monitor;
  ASSERT_TRUE(monitor.Open(Options()));
  input_->Deliver(20000, 0.5f, 2);
  AudioInputMonitorStatus status = monitor.GetStatus();
  EXPECT_TRUE(status.running);
  EXPECT_FALSE(status.failed);
  EXPECT_EQ(status.framesDelivered, 20000);
  EXPECT_EQ(status.overflowCount, 1) << "12000 frames fit";
  EXPECT_EQ(status.channelPeaks.peaks[0], 0.5f);
  EXPECT_EQ(status.waveform.frames, 512u);
  // A short block shows just its frames.
  input_->Deliver(100, 0.25f, 2);
  status = monitor.GetStatus();
  EXPECT_EQ(status.waveform.frames, 100u);
  EXPECT_EQ(status.waveform.channels, 2);
  EXPECT_EQ(status.waveform.samples[199], 0.25f);
  EXPECT_EQ(status.channelPeaks.peaks[0], 0.25f) << "only what came since the last read";
  monitor.Close();
  EXPECT_EQ(input_->LiveDevices(), 0);
}

TEST_F(AudioInputMonitorTest, OpeningsThatFail) {
  struct Case {
    const char* name;
    std::function<void(AudioInputMonitorOptions&)> change;
    std::vector<bool> starts;
    std::string startError;
    std::u16string message;
  };
  const Case cases[] = {
      {"no channels", [](auto& o) { o.channels = 0; }, {}, "",
       u"The audio input format is invalid."},
      {"no rate", [](auto& o) { o.sampleRate = 0; }, {}, "", u"The audio input format is invalid."},
      {"no device", [](auto& o) { o.deviceFactory = [] { return nullptr; }; }, {}, "",
       u"No audio input device is available."},
      {"start error", [](auto&) {}, {false}, "The microphone is busy.",
       u"The microphone is busy."},
      {"silent start", [](auto&) {}, {false}, "", u"The audio input could not start."},
      {"loopback", [](auto& o) { o.loopback = true; }, {false}, "",
       u"This system cannot record its own audio."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AudioInputMonitorOptions options = Options();
    c.change(options);
    input_->QueueStarts(c.starts, c.startError);
    AudioInputMonitor monitor;
    EXPECT_FALSE(monitor.Open(options));
    const AudioInputMonitorStatus status = monitor.GetStatus();
    EXPECT_FALSE(status.running);
    EXPECT_TRUE(status.failed);
    EXPECT_EQ(status.message, c.message);
    EXPECT_EQ(input_->LiveDevices(), 0);
  }
}

TEST_F(AudioInputMonitorTest, AnInputThatStopsIsReported) {
  for (const std::string error : {"", "The endpoint was removed."}) {
    AudioInputMonitor monitor;
    ASSERT_TRUE(monitor.Open(Options()));
    input_->Disconnect(error);
    const AudioInputMonitorStatus status = monitor.GetStatus();
    EXPECT_FALSE(status.running);
    EXPECT_TRUE(status.failed);
    EXPECT_EQ(status.message, error.empty() ? std::u16string(u"The audio input stopped.")
                                            : u"The endpoint was removed.");
  }
}

}  // namespace
}  // namespace rhv::media::capture
