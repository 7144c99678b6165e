// Recordings of a private PulseAudio server's null devices: a microphone, what a sink plays, and
// a microphone that disappears in the middle of a take.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>
#include <vector>

#include "audio/capture/recorders/audio_input_monitor.h"
#include "audio/capture/recorders/audio_input_recorder.h"
#include "audio/devices/pulse_audio_device.h"
#include "audio/ring/audio_ring_buffer.h"
#include "audio/testing/pulse_server.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"

namespace rhv::media::capture {
namespace {

using crl::platform::test_sync::Eventually;

constexpr const char* kMicrophone =
    "load-module module-null-source source_name=mic description=Microphone";

class PulseRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Ready()) << server_.Log(); }

  CaptureAudioRecorderOptions Options(const std::string& name) {
    CaptureAudioRecorderOptions options;
    options.path = crl::platform::WidenText((folder_ / name).string());
    options.label = crl::platform::WidenText(name);
    options.takeStart = crl::audio::SteadyNow();
    return options;
  }
  static std::int64_t FileFrames(const CaptureAudioRecorderOptions& options, int channels) {
    const auto bytes = std::filesystem::file_size(crl::platform::NarrowText(options.path));
    return static_cast<std::int64_t>((bytes - 690) / (4 * channels));
  }

  crl::audio::testing::PrivatePulseServer server_{{
      "load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
      kMicrophone,
      "set-default-sink speakers",
      "set-default-source mic",
  }};
  crl::platform::testing::TempFolder folder_{"rhv-pulse-recording"};
};

TEST_F(PulseRecordingTest, AMicrophoneIsRecordedIntoItsFile) {
  CaptureAudioRecorderOptions options = Options("Microphone.wav");
  options.deviceId = "mic";
  options.channels = 1;
  AudioInputRecorder recorder;
  ASSERT_TRUE(recorder.Start(options)) << crl::platform::NarrowText(recorder.GetStatus().message);
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().framesWritten > 4800; }));
  recorder.StopAndWait();
  const AudioInputRecorderStatus status = recorder.GetStatus();
  EXPECT_FALSE(status.failed);
  EXPECT_EQ(FileFrames(options, 1), status.framesWritten);
  EXPECT_EQ(status.framesDelivered, status.framesWritten);
  EXPECT_GT(recorder.StartOffset(), 0);
}

TEST_F(PulseRecordingTest, TheChosenSinkIsRecordedThroughItsMonitor) {
  crl::audio::AudioRingBuffer played(48000, 2);
  const std::vector<float> tone(48000 * 2, 0.5f);
  played.Write(tone.data(), 48000);
  crl::audio::PulseAudioDevice output;
  output.SetDeviceId("speakers");
  ASSERT_TRUE(output.StartOutput(48000, 2, &played)) << output.StartError();

  CaptureAudioRecorderOptions options = Options("System.wav");
  options.deviceId = "speakers";
  options.loopback = true;
  AudioInputRecorder recorder;
  ASSERT_TRUE(recorder.Start(options)) << crl::platform::NarrowText(recorder.GetStatus().message);
  float loudest = 0.0f;
  ASSERT_TRUE(Eventually([&] {
    loudest = std::max(loudest, recorder.GetStatus().channelPeaks.peaks[0]);
    return loudest > 0.4f;
  }));
  recorder.StopAndWait();
  EXPECT_FALSE(recorder.GetStatus().failed);
  EXPECT_EQ(FileFrames(options, 2), recorder.GetStatus().framesWritten);
}

TEST_F(PulseRecordingTest, AMonitoredMicrophoneShowsItsSamples) {
  AudioInputMonitorOptions options;
  options.deviceId = "mic";
  AudioInputMonitor monitor;
  ASSERT_TRUE(monitor.Open(options)) << crl::platform::NarrowText(monitor.GetStatus().message);
  // The device counts its frames after handing them over, so the count may trail the waveform.
  AudioInputMonitorStatus status;
  ASSERT_TRUE(Eventually([&] {
    status = monitor.GetStatus();
    return status.waveform.sequence > 0 && status.framesDelivered > 0;
  }));
  EXPECT_TRUE(status.running);
  monitor.Close();
  EXPECT_FALSE(monitor.GetStatus().running);
}

TEST_F(PulseRecordingTest, ADeviceThatIsNotConnectedIsNamed) {
  CaptureAudioRecorderOptions options = Options("Gone.wav");
  options.deviceId = "usb-headset";
  options.deviceName = u"USB Headset";
  AudioInputRecorder recorder;
  EXPECT_FALSE(recorder.Start(options));
  EXPECT_EQ(recorder.GetStatus().message,
            u"USB Headset is not connected, and this source records that device rather than "
            u"whichever one the system is using.");
  EXPECT_FALSE(std::filesystem::exists(crl::platform::NarrowText(options.path)));
}

// The longest run of silent frames in a mono recording, and where it begins.
std::pair<std::int64_t, std::int64_t> LongestSilence(const std::filesystem::path& path,
                                                     std::int64_t frames) {
  std::ifstream file(path, std::ios::binary);
  file.seekg(-frames * static_cast<std::int64_t>(sizeof(float)), std::ios::end);
  std::vector<float> samples(static_cast<std::size_t>(frames));
  file.read(reinterpret_cast<char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(float)));
  std::int64_t best = 0;
  std::int64_t bestStart = 0;
  std::int64_t run = 0;
  for (std::int64_t i = 0; i < frames; ++i) {
    run = samples[static_cast<std::size_t>(i)] == 0.0f ? run + 1 : 0;
    if (run > best) {
      best = run;
      bestStart = i - run + 1;
    }
  }
  return {best, bestStart};
}

TEST_F(PulseRecordingTest, AMicrophoneUnloadedMidTakeLeavesSilenceForItsAbsence) {
  // A microphone that hears a tone, so that the file shows where the device was missing.
  constexpr const char* kTone[] = {"load-module", "module-sine-source", "source_name=tone",
                                   "rate=48000", "frequency=440"};
  ASSERT_TRUE(server_.Control({std::begin(kTone), std::end(kTone)}));
  CaptureAudioRecorderOptions options = Options("Outage.wav");
  options.deviceId = "tone";
  options.channels = 1;
  options.reconnect = true;
  AudioInputRecorder recorder;
  ASSERT_TRUE(recorder.Start(options)) << crl::platform::NarrowText(recorder.GetStatus().message);
  // A second and a half of tone first, so that an outage measured from the take's start would
  // show.
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().framesWritten > 72000; }));
  const std::int64_t unloading = crl::audio::SteadyNow();
  ASSERT_TRUE(server_.UnloadModuleWith("source_name=tone"));
  const std::int64_t gone = crl::audio::SteadyNow();
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().reconnecting; }));
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().reconnectAttempts >= 2; }));
  const std::int64_t back = crl::audio::SteadyNow();
  ASSERT_TRUE(server_.Control({std::begin(kTone), std::end(kTone)}));
  ASSERT_TRUE(Eventually([&] { return !recorder.GetStatus().reconnecting; }));
  const std::int64_t reconnected = crl::audio::SteadyNow();
  const std::int64_t written = recorder.GetStatus().framesWritten;
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().framesWritten > written + 4800; }));
  recorder.StopAndWait();
  const AudioInputRecorderStatus status = recorder.GetStatus();
  EXPECT_FALSE(status.failed) << crl::platform::NarrowText(status.message);
  EXPECT_EQ(FileFrames(options, 1), status.framesWritten);

  // The outage is one run of silence between the tone before and after it: at least as long as
  // the microphone was seen to be missing, at most from the unload to the reconnection (with
  // room for the server's buffering and a loaded machine).
  const auto [silence, at] =
      LongestSilence(crl::platform::NarrowText(options.path), status.framesWritten);
  const auto frames = [](std::int64_t nanos) { return nanos * 48000 / 1'000'000'000; };
  EXPECT_GE(silence, frames(back - gone));
  EXPECT_LE(silence, frames(reconnected - unloading) + 48000 * 3 / 4);
  EXPECT_GT(at, 72000) << "the tone came first";
  EXPECT_LT(at + silence, status.framesWritten - 4800) << "and came back";
}

}  // namespace
}  // namespace rhv::media::capture
