#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "audio/clip_audio/testing/memory_decoder.h"
#include "audio/devices/pulse_audio_device.h"
#include "audio/engine/audio_playback_engine.h"
#include "audio/engine/tests/engine_test_rate.h"
#include "audio/mixing/clip_mix.h"
#include "audio/testing/pulse_server.h"
#include "platform/testing/test_sync.h"

namespace rhv::engine {
namespace {

using crl::platform::test_sync::Eventually;

constexpr float kLevel = 0.5f;

// Half a second of a constant level, in stereo.
AudioMix HalfSecond() {
  AudioMixSource source;
  source.mediaItem.path = u"/m/level.wav";
  source.mediaItem.duration = kTicksPerSecond;
  source.clip.id = 1;
  source.clip.kind = project::ClipKind::Audio;
  source.clip.timelineDuration = kTicksPerSecond / 2;
  source.clip.sourceOut = kTicksPerSecond / 2;
  AudioMix mix;
  mix.sampleRate = kRate;
  mix.channels = 2;
  mix.duration = kTicksPerSecond / 2;
  mix.sources.push_back(std::move(source));
  return mix;
}

// The engine on the real PulseAudio device, playing into a null sink of a server of the test's
// own: the sink's clock carries the playhead, and the mix reaches the server.
TEST(AudioPlaybackEnginePulseTest, PlaysIntoTheSinkAndTheSinksClockMovesThePlayhead) {
  crl::audio::testing::PrivatePulseServer server({
      "load-module module-null-sink sink_name=speakers sink_properties=device.description=Speakers",
      "load-module module-null-sink sink_name=headphones "
      "sink_properties=device.description=Headphones",
      "set-default-sink speakers",
  });
  ASSERT_TRUE(server.Ready()) << server.Log();
  auto device = std::make_unique<crl::audio::PulseAudioDevice>();
  crl::audio::PulseAudioDevice& output = *device;  // owned by the engine, which outlives its use
  AudioPlaybackEngine engine(
      std::move(device),
      AudioPlaybackEngine::Options{
          .open = [](const std::u16string&, int32_t, int32_t rate, int32_t channels,
                     rhv::media::SourceBytesProvider*, const std::function<bool()>&,
                     std::string&) -> std::unique_ptr<ClipAudioDecoder> {
            return std::make_unique<testing::MemoryDecoder>(
                std::vector<float>(static_cast<size_t>(rate * channels), kLevel), channels, rate);
          },
          .findSound = {},
          .poolIdleTimeout = std::chrono::seconds(5)});
  engine.SetOutputDeviceId("headphones");

  engine.Play(HalfSecond(), 0, 1.0);
  ASSERT_TRUE(Eventually([&] { return engine.IsOutputRunning(); }))
      << engine.TakeError().value_or("");
  ASSERT_NE(engine.CurrentOutputDevice(), nullptr);
  EXPECT_EQ(engine.CurrentOutputDevice()->id, "headphones");
  EXPECT_FALSE(engine.IsPreparing());

  // What the stream handed to the server: the clip at its level, panned to the centre.
  const float expected = kLevel * EqualPowerPanGains(0.0).first;
  float loudest = 0.0f;
  EXPECT_TRUE(Eventually([&] {
    const crl::audio::AudioLevels levels = output.TakeLevels();
    loudest = std::max({loudest, levels.peaks[0], levels.peaks[1]});
    return loudest >= expected - 0.001f;
  })) << "loudest "
      << loudest;
  EXPECT_LE(loudest, expected + 0.001f);
  EXPECT_TRUE(Eventually([&] { return engine.Position() >= kTicksPerSecond / 10; }))
      << "the sink's clock never moved the playhead";

  // Everything played: the output ends by itself with the playhead at the end of the clip.
  ASSERT_TRUE(Eventually([&] { return engine.IsIdle(); }));
  EXPECT_FALSE(engine.IsOutputRunning());
  EXPECT_GE(engine.Position(), kTicksPerSecond / 2);
  EXPECT_LT(engine.Position(), kTicksPerSecond);
  EXPECT_FALSE(engine.TakeError().has_value());
}

}  // namespace
}  // namespace rhv::engine
