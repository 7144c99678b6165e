// One application's sound recorded alone from a private PulseAudio server: a paplay process
// plays into a null sink while this process plays something else into the same sink.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <numbers>
#include <vector>

#include "audio/capture/applications/audio_applications.h"
#include "audio/capture/applications/process_loopback_device.h"
#include "audio/capture/recorders/audio_input_recorder.h"
#include "audio/capture/wave/broadcast_wave_file_writer.h"
#include "audio/devices/pulse_audio_device.h"
#include "audio/ring/audio_ring_buffer.h"
#include "audio/testing/pulse_server.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"

extern char** environ;

namespace rhv::media::capture {
namespace {

using crl::platform::test_sync::Eventually;

constexpr int kRate = 48000;

std::vector<float> Sine(std::size_t frames, float amplitude) {
  std::vector<float> samples(frames * 2);
  for (std::size_t i = 0; i < frames; ++i) {
    const float value = amplitude * static_cast<float>(std::sin(2.0 * std::numbers::pi * 440.0 *
                                                                static_cast<double>(i) / kRate));
    samples[2 * i] = value;
    samples[2 * i + 1] = value;
  }
  return samples;
}

// The loudest sample of a recorded file.
float Loudest(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(file),
                                std::istreambuf_iterator<char>()};
  float loudest = 0.0f;
  for (std::size_t at = 690; at + sizeof(float) <= bytes.size(); at += sizeof(float)) {
    float value = 0.0f;
    std::memcpy(&value, bytes.data() + at, sizeof(value));
    loudest = std::max(loudest, std::fabs(value));
  }
  return loudest;
}

class Player {
 public:
  explicit Player(const std::filesystem::path& file) {
    std::vector<std::string> args = {"paplay", "--device=speakers", file.string()};
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "paplay", nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
  }
  ~Player() {
    if (pid_ <= 0 || Ended()) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  pid_t Id() const { return pid_; }
  bool Ended() {
    int status = 0;
    return pid_ <= 0 || ended_ || (ended_ = ::waitpid(pid_, &status, WNOHANG) == pid_);
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

class ApplicationRecordingTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(server_.Ready()) << server_.Log(); }

  crl::audio::testing::PrivatePulseServer server_{{
      "load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
      "set-default-sink speakers",
  }};
  crl::platform::testing::TempFolder folder_{"rhv-app-audio"};
};

TEST_F(ApplicationRecordingTest, OnlyTheChosenApplicationIsRecordedUntilItQuits) {
  // This process plays loudly into the sink the whole time.
  crl::audio::AudioRingBuffer loud(kRate * 4, 2);
  const std::vector<float> loudTone = Sine(kRate * 4, 0.5f);
  loud.Write(loudTone.data(), kRate * 4);
  crl::audio::PulseAudioDevice output;
  output.SetDeviceId("speakers");
  ASSERT_TRUE(output.StartOutput(kRate, 2, &loud)) << output.StartError();

  const auto song = folder_ / "song.wav";
  {
    BroadcastWaveFileWriter writer;
    AudioFileFormat format;
    ASSERT_TRUE(writer.Open(crl::platform::WidenText(song.string()), format));
    const std::vector<float> quiet = Sine(kRate * 6 / 10, 0.25f);
    ASSERT_TRUE(writer.Write(quiet.data(), kRate * 6 / 10));
    ASSERT_TRUE(writer.Close());
  }
  Player player(song);
  ASSERT_GT(player.Id(), 0);

  const std::atomic<bool> stop{false};
  AudioApplicationList list;
  const AudioApplication* found = nullptr;
  ASSERT_TRUE(Eventually([&] {
    list = ListAudioApplications(stop);
    found = nullptr;
    for (const AudioApplication& entry : list.entries) {
      if (entry.processId == static_cast<std::uint32_t>(player.Id())) found = &entry;
    }
    return found != nullptr && found->audioActive;
  }));
  EXPECT_EQ(list.defaultOutput.sampleRate, 48000);
  EXPECT_EQ(list.defaultOutput.channels, 2);
  ProcessEntry self;
  ASSERT_TRUE(ReadProcess(static_cast<std::uint32_t>(::getpid()), self));
  for (const AudioApplication& entry : list.entries) {
    EXPECT_FALSE(SameNameIgnoringCase(entry.id, self.executable)) << "never the editor itself";
  }

  CaptureAudioRecorderOptions options;
  options.path = crl::platform::WidenText((folder_ / "Player.wav").string());
  const std::string id = found->id;
  const std::u16string name = found->displayName;
  options.deviceFactory = [id, name] { return MakeProcessLoopbackDevice(id, name); };
  AudioInputRecorder recorder;
  ASSERT_TRUE(recorder.Start(options)) << crl::platform::NarrowText(recorder.GetStatus().message);
  ASSERT_TRUE(Eventually([&] { return recorder.GetStatus().failed; }));
  EXPECT_TRUE(player.Ended());
  EXPECT_EQ(recorder.GetStatus().message,
            u"The capture device stopped: " + name + u" is no longer running");
  recorder.StopAndWait();
  const float loudest = Loudest(folder_ / "Player.wav");
  EXPECT_GT(loudest, 0.2f) << "the player was heard";
  EXPECT_LT(loudest, 0.3f) << "and nothing else";
  // Part of the player's 0.6 s, however late the recording started on a loaded machine.
  EXPECT_GT(recorder.GetStatus().framesWritten, kRate / 20);
}

TEST_F(ApplicationRecordingTest, DevicesThatCannotStart) {
  crl::audio::AudioRingBuffer ring(4800, 2);
  EXPECT_EQ(MakeProcessLoopbackDevice("", u"Nothing"), nullptr);
  auto absent = MakeProcessLoopbackDevice("no-such-program-runs", u"Nothing");
  EXPECT_FALSE(absent->StartInput(kRate, 2, &ring));
  EXPECT_EQ(absent->StartError(), "Nothing is not running.");
  EXPECT_FALSE(absent->StartOutput(kRate, 2, &ring));
  EXPECT_EQ(absent->StartError(), "An application source records; it does not play.");
  crl::audio::AudioRingBuffer wide(4800, 33);
  EXPECT_FALSE(absent->StartInput(kRate, 33, &wide));
  EXPECT_EQ(absent->StartError(), "The application audio format is invalid.");
  EXPECT_FALSE(absent->StartInput(kRate, 1, &ring)) << "the ring's channels differ";
  EXPECT_EQ(absent->StartError(), "The application audio format is invalid.");
  auto unnamed = MakeProcessLoopbackDevice("no-such-program-runs", u"");
  EXPECT_FALSE(unnamed->StartInput(kRate, 2, &ring));
  EXPECT_EQ(unnamed->StartError(), "no-such-program-runs is not running.");
}

}  // namespace
}  // namespace rhv::media::capture
