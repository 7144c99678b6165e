#include "audio/capture/recorders/audio_input_recorder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "audio/capture/recorders/testing/scripted_input.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"

namespace rhv::media::capture {
namespace {

using crl::platform::test_sync::Eventually;
using crl::platform::testing::TempFolder;
using testing::ScriptedInput;

constexpr int kChannels = 2;

// The first channel of every frame in a recorded file.
std::vector<float> RecordedFrames(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
  std::vector<float> frames;
  for (std::size_t at = 690; at + sizeof(float) * kChannels <= bytes.size();
       at += sizeof(float) * kChannels) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    frames.push_back(value);
  }
  return frames;
}

// Runs of equal values: (value, count) in order.
std::vector<std::pair<float, std::size_t>> Runs(const std::vector<float>& frames) {
  std::vector<std::pair<float, std::size_t>> runs;
  for (const float value : frames) {
    if (runs.empty() || runs.back().first != value) runs.push_back({value, 0});
    ++runs.back().second;
  }
  return runs;
}

class AudioInputRecorderTest : public ::testing::Test {
 protected:
  CaptureAudioRecorderOptions Options(const std::string& name) {
    CaptureAudioRecorderOptions options;
    options.path = crl::platform::WidenText((folder_ / name).string());
    options.label = u"Microphone";
    options.deviceId = "mic";  // a factory makes the device: no endpoint is looked for
    options.deviceFactory = input_->Factory();
    options.takeStart = 1'000'000'000;
    return options;
  }
  void Deliver(std::size_t frames, float value) { input_->Deliver(frames, value, kChannels); }

  TempFolder folder_{"rhv-recorder"};
  std::shared_ptr<ScriptedInput> input_ = std::make_shared<ScriptedInput>();
};

TEST_F(AudioInputRecorderTest, EveryDeliveredFrameReachesTheFileBeforeItCloses) {
  AudioInputRecorder recorder;
  input_->SetFirstSampleTime(1'500'000'000);
  ASSERT_TRUE(recorder.Start(Options("Take.wav")));
  EXPECT_TRUE(std::filesystem::exists(folder_ / "Take.wav"));
  Deliver(1000, 0.25f);
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().framesWritten == 1000; }));
  EXPECT_EQ(recorder.StartOffset(), crl::kTicksPerSecond / 2);
  Deliver(3000, 0.5f);
  recorder.StopAndWait();
  EXPECT_TRUE(recorder.IsStopped());
  const AudioInputRecorderStatus status = recorder.GetStatus();
  EXPECT_FALSE(status.running);
  EXPECT_FALSE(status.failed);
  EXPECT_EQ(status.framesWritten, 4000);
  EXPECT_EQ(status.framesDelivered, 4000);
  EXPECT_EQ(status.message, u"");
  EXPECT_EQ(recorder.RecordedDuration(), crl::kTicksPerSecond * 4000 / 48000);
  const auto runs = Runs(RecordedFrames(folder_ / "Take.wav"));
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0], std::make_pair(0.25f, std::size_t{1000}));
  EXPECT_EQ(runs[1], std::make_pair(0.5f, std::size_t{3000}));
  EXPECT_EQ(input_->LiveDevices(), 0);
}

TEST_F(AudioInputRecorderTest, StartsThatCannotRecord) {
  std::ofstream(folder_ / "plain file") << "x";
  struct Case {
    const char* name;
    std::function<void(CaptureAudioRecorderOptions&)> change;
    std::vector<bool> starts;
    std::string startError;
    std::u16string message;
    bool fileLeft;
  };
  const Case cases[] = {
      {"format", [](auto& o) { o.formatCode = 1; }, {}, "",
       u"This system cannot create the requested audio recording format.", false},
      {"folder", [&](auto& o) { o.path = crl::platform::WidenText((folder_ / "plain file" / "x.wav").string()); },
       {}, "", u"The recording file could not be created.", false},
      {"no device", [](auto& o) { o.deviceFactory = [] { return nullptr; }; }, {}, "",
       u"No audio device is available.", true},
      {"start error", [](auto&) {}, {false}, "The microphone is busy.",
       u"The microphone is busy.", true},
      {"silent start", [](auto&) {}, {false}, "", u"The audio device could not start.", true},
      {"loopback", [](auto& o) { o.loopback = true; }, {false}, "",
       u"This system cannot record its own audio.", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureAudioRecorderOptions options = Options(std::string(c.name) + ".wav");
    c.change(options);
    input_->QueueStarts(c.starts, c.startError);
    AudioInputRecorder recorder;
    EXPECT_FALSE(recorder.Start(options));
    const AudioInputRecorderStatus status = recorder.GetStatus();
    EXPECT_TRUE(status.failed);
    EXPECT_FALSE(status.running);
    EXPECT_EQ(status.message, c.message);
    const std::filesystem::path file(crl::platform::NarrowText(options.path));
    EXPECT_EQ(std::filesystem::exists(file), c.fileLeft);
    if (c.fileLeft) {
      EXPECT_EQ(std::filesystem::file_size(file), 690u) << "a closed header";
    }
    recorder.StopAndWait();
    EXPECT_TRUE(recorder.IsStopped());
  }
  EXPECT_EQ(input_->LiveDevices(), 0);
}

TEST_F(AudioInputRecorderTest, ALostOrStalledDeviceEndsTheRecordingWithoutReconnection) {
  struct Case {
    const char* name;
    std::string runtimeError;  // empty: the device stalls instead
    std::u16string message;
  };
  const Case cases[] = {
      {"stall", "", u"The capture device stopped: The audio endpoint stopped delivering samples."},
      {"lost", "The endpoint was removed.", u"The capture device stopped: The endpoint was removed."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureAudioRecorderOptions options = Options(std::string(c.name) + ".wav");
    options.stallTimeoutMs = c.runtimeError.empty() ? 50 : 0;
    AudioInputRecorder recorder;
    ASSERT_TRUE(recorder.Start(options));
    Deliver(700, 0.125f);
    if (!c.runtimeError.empty()) {
      ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().framesWritten == 700; }));
      input_->Disconnect(c.runtimeError);
    }
    ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().failed; }));
    EXPECT_EQ(recorder.GetStatus().message, c.message);
    EXPECT_TRUE(recorder.GetStatus().running) << "until the owner releases the device";
    recorder.StopAndWait();
    EXPECT_EQ(recorder.GetStatus().framesWritten, 700);
    EXPECT_EQ(RecordedFrames(folder_ / (std::string(c.name) + ".wav")).size(), 700u);
  }
}

TEST_F(AudioInputRecorderTest, AReconnectedDeviceContinuesAfterSilenceForTheOutage) {
  CaptureAudioRecorderOptions options = Options("Reconnected.wav");
  options.reconnect = true;
  AudioInputRecorder recorder;
  input_->QueueStarts({true, false, true});  // the first replacement fails to start
  ASSERT_TRUE(recorder.Start(options));
  Deliver(1000, 0.25f);
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().framesWritten == 1000; }));
  input_->Disconnect("The endpoint was removed.");
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().reconnecting; }));
  EXPECT_EQ(recorder.GetStatus().message, u"Audio device disconnected. Reconnecting...");
  ASSERT_TRUE(Eventually([&] { return input_->Starts() == 3 && !recorder.GetStatus().reconnecting; }));
  Deliver(2000, 0.5f);
  recorder.StopAndWait();
  const AudioInputRecorderStatus status = recorder.GetStatus();
  EXPECT_FALSE(status.failed);
  EXPECT_EQ(status.message, u"");
  EXPECT_EQ(status.reconnectAttempts, 2u);
  EXPECT_EQ(status.framesDelivered, 3000);
  const auto runs = Runs(RecordedFrames(folder_ / "Reconnected.wav"));
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0], std::make_pair(0.25f, std::size_t{1000}));
  EXPECT_EQ(runs[1].first, 0.0f);
  // At least the 250 ms the recorder waited before its second attempt.
  EXPECT_GE(runs[1].second, 12000u);
  EXPECT_EQ(runs[2], std::make_pair(0.5f, std::size_t{2000}));
  EXPECT_EQ(status.framesWritten, static_cast<std::int64_t>(3000 + runs[1].second));
}

TEST_F(AudioInputRecorderTest, AStopDuringReconnectionEndsQuietly) {
  CaptureAudioRecorderOptions options = Options("Stopped.wav");
  options.reconnect = true;
  AudioInputRecorder recorder;
  input_->QueueStarts({true, false, false, false, false, false, false});
  ASSERT_TRUE(recorder.Start(options));
  Deliver(500, 0.25f);
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().framesWritten == 500; }));
  input_->Disconnect("");
  ASSERT_TRUE(Eventually([&] { return input_->Starts() >= 2; }));
  recorder.RequestStop();
  recorder.RequestStop();  // one release only
  ASSERT_TRUE(Eventually([&] { return recorder.IsStopped(); }));
  const AudioInputRecorderStatus status = recorder.GetStatus();
  EXPECT_FALSE(status.failed);
  EXPECT_FALSE(status.running);
  EXPECT_FALSE(status.reconnecting);
  EXPECT_EQ(RecordedFrames(folder_ / "Stopped.wav").size(), 500u);
  recorder.StopAndWait();
}

TEST_F(AudioInputRecorderTest, AStopThatNeverEndsIsLeftBehindAtItsDeadline) {
  AudioInputRecorder recorder;
  ASSERT_TRUE(recorder.Start(Options("Hung.wav")));
  Deliver(100, 0.25f);
  input_->BlockStops();
  EXPECT_FALSE(recorder.StopAndWaitUntil(crl::audio::SteadyNow() + 50'000'000));
  const AudioInputRecorderStatus status = recorder.GetStatus();
  EXPECT_TRUE(status.failed);
  EXPECT_NE(status.message.find(u"failed while closing"), std::u16string::npos);
  EXPECT_FALSE(recorder.IsStopped());
  // When the device lets go at last, the file is still closed properly.
  input_->Unblock();
  ASSERT_TRUE(Eventually([&] { return recorder.IsStopped(); }));
  EXPECT_EQ(RecordedFrames(folder_ / "Hung.wav").size(), 100u);
  EXPECT_TRUE(recorder.StopAndWaitUntil(crl::audio::SteadyNow()));
}

TEST_F(AudioInputRecorderTest, StatusPeaksCoverWhatArrivedSinceTheLastRead) {
  AudioInputRecorder recorder;
  ASSERT_TRUE(recorder.Start(Options("Peaks.wav")));
  Deliver(600, 0.75f);
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().framesWritten == 600; }));
  Deliver(100, 0.25f);
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().framesWritten == 700; }));
  const AudioInputRecorderStatus status = recorder.GetStatus();
  EXPECT_EQ(status.channelPeaks.peaks[0], 0.0f) << "read by the earlier statuses";
  EXPECT_EQ(status.waveform.channels, 2);
  ASSERT_GT(status.waveform.frames, 0u);
  EXPECT_EQ(status.waveform.samples[0], 0.25f);
  Deliver(10, 0.5f);
  EXPECT_EQ(recorder.GetStatus().channelPeaks.peaks[0], 0.5f);
  recorder.StopAndWait();
}

}  // namespace
}  // namespace rhv::media::capture
