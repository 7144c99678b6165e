#include "audio/devices/pulse_audio_device.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

#include "audio/devices/audio_endpoints.h"
#include "audio/testing/pulse_server.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/test_sync.h"

namespace crl::audio {
namespace {

using crl::platform::test_sync::Eventually;

using crl::audio::testing::PrivatePulseServer;

// Polls a condition that the device's own threads make true; fails at the deadline.

std::vector<float> Tone(size_t frames, int channels, float amplitude) {
  std::vector<float> samples(frames * channels);
  for (size_t f = 0; f < frames; ++f) {
    for (int c = 0; c < channels; ++c) {
      samples[f * channels + c] = amplitude * static_cast<float>(std::sin(0.05 * f));
    }
  }
  return samples;
}

TEST(PulseAudioDeviceFormatTest, InvalidFormatsFailAtOnceAndLeaveTheDeviceIdle) {
  AudioRingBuffer stereo(256, 2);
  AudioRingBuffer mono(256, 1);
  AudioRingBuffer wide(256, 33);
  struct Case {
    int32_t rate;
    int32_t channels;
    AudioRingBuffer* ring;
  };
  const Case cases[] = {{48000, 33, &wide},
                        {48000, 0, &mono},
                        {0, 2, &stereo},
                        {48000, 2, nullptr},
                        {48000, 1, &stereo}};
  PulseAudioDevice device;
  for (const Case& c : cases) {
    EXPECT_FALSE(device.StartOutput(c.rate, c.channels, c.ring));
    EXPECT_EQ(device.StartError(), "The audio output format is invalid.");
    EXPECT_FALSE(device.StartInput(c.rate, c.channels, c.ring));
    EXPECT_EQ(device.StartError(), "The audio input format is invalid.");
    EXPECT_FALSE(device.StartLoopback(c.rate, c.channels, c.ring));
    EXPECT_EQ(device.StartError(), "The audio input format is invalid.");
    EXPECT_FALSE(device.IsRunning());
    EXPECT_TRUE(device.Info().id.empty());
  }
}

TEST(PulseAudioDeviceClockTest, IdleDeviceHasNoPositionAndStopIsHarmless) {
  PulseAudioDevice device;
  EXPECT_EQ(device.PositionAt(SteadyNow()), 0u);
  EXPECT_EQ(device.OutputStartTime(), 0);
  device.Stop();
  device.Stop();
  EXPECT_FALSE(device.IsRunning());
}

TEST(PulseAudioDeviceNoServerTest, MissingServerIsReportedNotReplaced) {
  crl::platform::testing::TempFolder folder("crl-nopulse");
  crl::platform::testing::ScopedEnvironment env("PULSE_SERVER",
                                                "unix:" + (folder / "absent").string());
  AudioRingBuffer ring(4800, 2);
  PulseAudioDevice device;
  EXPECT_FALSE(device.StartOutput(48000, 2, &ring));
  EXPECT_EQ(device.StartError(), "The PulseAudio sound server is not running.");
  EXPECT_TRUE(device.Info().id.empty());
  std::string error;
  EXPECT_TRUE(EnumerateAudioDevices(false, std::stop_token(), &error).empty());
  EXPECT_EQ(error, kDiscoveryFailed);
}

class PulseAudioDeviceTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Ready()) << server_.Log(); }

  PrivatePulseServer server_{{
      "load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
      "load-module module-null-sink sink_name=headphones "
      "sink_properties=device.description=Headphones",
      "load-module module-null-source source_name=mic "
      "description=Microphone",
      "set-default-sink speakers",
      "set-default-source mic",
  }};
};

TEST_F(PulseAudioDeviceTest, EnumerationListsTheDefaultFirstWithoutMonitors) {
  std::string error = "stale";
  const std::vector<AudioDeviceInfo> outputs =
      EnumerateAudioDevices(false, std::stop_token(), &error);
  EXPECT_EQ(error, "");
  ASSERT_EQ(outputs.size(), 2u);
  EXPECT_EQ(outputs[0].id, "speakers");
  EXPECT_EQ(outputs[0].name, u"Speakers");
  EXPECT_TRUE(outputs[0].isDefault);
  EXPECT_GT(outputs[0].sampleRate, 0);
  EXPECT_GT(outputs[0].channels, 0);
  EXPECT_EQ(outputs[1].id, "headphones");
  EXPECT_FALSE(outputs[1].isDefault);

  const std::vector<AudioDeviceInfo> inputs = EnumerateAudioDevices(true);
  ASSERT_EQ(inputs.size(), 1u);  // the two sink monitors are not inputs
  EXPECT_EQ(inputs[0].id, "mic");
  EXPECT_TRUE(inputs[0].isDefault);

  std::stop_source stop;
  stop.request_stop();
  error = "stale";
  EXPECT_TRUE(EnumerateAudioDevices(false, stop.get_token(), &error).empty());
  EXPECT_EQ(error, "");
}

TEST_F(PulseAudioDeviceTest, OutputPlaysIntoTheSinkAndItsClockAdvances) {
  AudioRingBuffer ring(48000, 2);
  const std::vector<float> tone = Tone(4800, 2, 0.5f);
  ring.Write(tone.data(), 4800);
  PulseAudioDevice device;
  device.SetDeviceId("headphones");
  ASSERT_TRUE(device.StartOutput(48000, 2, &ring)) << device.StartError();
  EXPECT_TRUE(device.IsRunning());
  EXPECT_EQ(device.Info().id, "headphones");
  EXPECT_EQ(device.Info().name, u"Headphones");
  EXPECT_FALSE(device.Info().isDefault);
  ASSERT_TRUE(Eventually([&] { return device.FramesPlayed() > 2400; }));
  EXPECT_NE(device.OutputStartTime(), 0);
  const SteadyNanos now = SteadyNow();
  const uint64_t position = device.PositionAt(now);
  EXPECT_GE(position, 2400u);
  // Never more than 10 ms ahead of the last device reading.
  EXPECT_LE(device.PositionAt(now + 50000000) - device.PositionAt(now), 480u);

  const AudioLevels levels = device.TakeLevels();
  EXPECT_EQ(levels.count, 2);
  EXPECT_NEAR(levels.peaks[0], 0.5f, 0.01f);
  EXPECT_NEAR(levels.peaks[1], 0.5f, 0.01f);
  const AudioLevels again = device.TakeLevels();
  EXPECT_EQ(again.peaks[0], 0.0f);
  // The ring ran dry without an end of stream: the wakes that found it short count.
  ASSERT_TRUE(Eventually([&] { return device.UnderrunCount() > 0; }));
  device.Stop();
  EXPECT_FALSE(device.IsRunning());
  EXPECT_TRUE(device.Info().id.empty());
}

TEST_F(PulseAudioDeviceTest, AFinishedRingPlaysSilenceWithoutUnderruns) {
  AudioRingBuffer ring(4800, 1);
  const std::vector<float> tone = Tone(480, 1, 0.25f);
  ring.Write(tone.data(), 480);
  ring.endOfStream.store(true);
  PulseAudioDevice device;
  ASSERT_TRUE(device.StartOutput(48000, 1, &ring)) << device.StartError();
  EXPECT_EQ(device.Info().id, "speakers");
  EXPECT_TRUE(device.Info().isDefault);
  ASSERT_TRUE(Eventually([&] { return device.FramesPlayed() > 4800; }));
  EXPECT_EQ(device.UnderrunCount(), 0u);
}

TEST_F(PulseAudioDeviceTest, RestartingARunningDeviceStartsItsCountersAgain) {
  AudioRingBuffer ring(4800, 2);
  PulseAudioDevice device;
  ASSERT_TRUE(device.StartOutput(48000, 2, &ring));
  ASSERT_TRUE(Eventually([&] { return device.FramesPlayed() > 2400; }));
  AudioRingBuffer mono(4800, 1);
  ASSERT_TRUE(device.StartOutput(44100, 1, &mono));
  EXPECT_LT(device.FramesPlayed(), 2400u);
  EXPECT_EQ(device.TakeLevels().count, 1);
}

TEST_F(PulseAudioDeviceTest, UnloadingANamedSinkStopsTheStream) {
  AudioRingBuffer ring(4800, 2);
  PulseAudioDevice device;
  device.SetDeviceId("headphones");
  ASSERT_TRUE(device.StartOutput(48000, 2, &ring));
  ASSERT_TRUE(server_.UnloadModuleWith("sink_name=headphones"));
  ASSERT_TRUE(Eventually([&] { return !device.IsRunning(); }));
  EXPECT_EQ(device.RuntimeError(), "The selected audio device was disconnected or disabled.");
}

TEST_F(PulseAudioDeviceTest, ANamedOutputThatIsGoneNeverFallsBack) {
  AudioRingBuffer ring(4800, 2);
  PulseAudioDevice device;
  device.SetDeviceId("gone");
  EXPECT_FALSE(device.StartOutput(48000, 2, &ring));
  EXPECT_EQ(device.StartError(), "PulseAudio could not open the selected audio device.");
  EXPECT_TRUE(device.Info().id.empty());
}

TEST_F(PulseAudioDeviceTest, DefaultOutputChangeEndsAStreamThatFollowsIt) {
  AudioRingBuffer ring(4800, 2);
  PulseAudioDevice device;
  ASSERT_TRUE(device.StartOutput(48000, 2, &ring));
  // A new default input is no reason to end an output.
  ASSERT_TRUE(server_.SetDefaultSource("speakers.monitor"));
  const uint64_t seen = device.FramesPlayed();
  ASSERT_TRUE(Eventually([&] { return device.FramesPlayed() > seen + 4800; }));
  EXPECT_TRUE(device.IsRunning());

  ASSERT_TRUE(server_.SetDefaultSink("headphones"));
  ASSERT_TRUE(Eventually([&] { return !device.IsRunning(); }));
  EXPECT_EQ(device.RuntimeError(), "The system audio output changed.");
}

TEST_F(PulseAudioDeviceTest, NamedOutputIgnoresDefaultChanges) {
  AudioRingBuffer ring(4800, 2);
  PulseAudioDevice device;
  device.SetDeviceId("speakers");
  ASSERT_TRUE(device.StartOutput(48000, 2, &ring));
  ASSERT_TRUE(server_.SetDefaultSink("headphones"));
  const uint64_t seen = device.FramesPlayed();
  ASSERT_TRUE(Eventually([&] { return device.FramesPlayed() > seen + 4800; }));
  EXPECT_TRUE(device.IsRunning());
  EXPECT_EQ(device.RuntimeError(), "");
}

TEST_F(PulseAudioDeviceTest, InputCapturesAndAnUnknownInputFallsBackToTheDefault) {
  AudioRingBuffer ring(48000, 1);
  PulseAudioDevice device;
  device.SetDeviceId("no-such-microphone");
  ASSERT_TRUE(device.StartInput(48000, 1, &ring)) << device.StartError();
  EXPECT_EQ(device.Info().id, "mic");
  EXPECT_EQ(device.Info().name, u"Microphone");
  ASSERT_TRUE(Eventually([&] { return device.FramesCaptured() > 2400; }));
  EXPECT_NE(device.CaptureStartTime(), 0);
  EXPECT_GE(ring.ReadableFrames(), 2400u);
  device.ResetCaptureStartTime();
  EXPECT_EQ(device.CaptureStartTime(), 0);
}

TEST_F(PulseAudioDeviceTest, AMonitorIsNeverTakenAsTheDefaultInput) {
  ASSERT_TRUE(server_.UnloadModuleWith("source_name=mic"));
  ASSERT_TRUE(server_.SetDefaultSource("speakers.monitor"));
  AudioRingBuffer ring(4800, 1);
  PulseAudioDevice device;
  EXPECT_FALSE(device.StartInput(48000, 1, &ring));
  EXPECT_EQ(device.StartError(), "PulseAudio could not open the selected audio device.");
  device.SetDeviceId("speakers.monitor");  // named, but not an input of its own
  EXPECT_FALSE(device.StartInput(48000, 1, &ring));
}

TEST_F(PulseAudioDeviceTest, LoopbackRecordsWhatAnOutputPlaysAndCountsOverruns) {
  AudioRingBuffer played(48000, 2);
  const std::vector<float> tone = Tone(24000, 2, 0.5f);
  played.Write(tone.data(), 24000);
  PulseAudioDevice output;
  output.SetDeviceId("headphones");
  ASSERT_TRUE(output.StartOutput(48000, 2, &played));

  AudioRingBuffer captured(9600, 2);  // nobody reads it: it fills, then overruns
  PulseAudioDevice loopback;
  loopback.SetDeviceId("headphones");
  ASSERT_TRUE(loopback.StartLoopback(48000, 2, &captured)) << loopback.StartError();
  EXPECT_EQ(loopback.Info().id, "headphones");
  float loudest = 0.0f;
  ASSERT_TRUE(Eventually([&] {
    loudest = std::max(loudest, loopback.TakeLevels().peaks[0]);
    return loudest > 0.4f;
  }));
  ASSERT_TRUE(Eventually([&] { return loopback.OverrunCount() > 0; }));
  EXPECT_GE(loopback.FramesCaptured(), 9600u);
  EXPECT_EQ(captured.WritableFrames(), 0u);
}

}  // namespace
}  // namespace crl::audio
