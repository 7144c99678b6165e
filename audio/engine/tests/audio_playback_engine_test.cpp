#include "audio/engine/audio_playback_engine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "audio/clip_audio/clip_audio_reading.h"
#include "audio/clip_audio/testing/memory_decoder.h"
#include "audio/engine/tests/engine_test_rate.h"
#include "audio/mixing/clip_mix.h"
#include "media/ffmpeg/media_input.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/test_sync.h"
#include "platform/time/rational.h"
#include "project/model/project.h"

namespace rhv::engine {
namespace {

using crl::platform::test_sync::Eventually;


// An output device whose clock the test drives: it plays only when the test says how many frames
// went out, taking them from the ring as a sound card would.
class HandDrivenDevice final : public crl::audio::AudioDevice {
 public:
  struct Shared {
    std::atomic<bool> refuseStart{false};
    std::atomic<bool> running{false};
    std::atomic<uint64_t> played{0};
    std::atomic<int> stops{0};
    std::atomic<crl::audio::AudioRingBuffer*> ring{nullptr};
    std::mutex mutex;  // guards the strings
    std::string openedId = "speakers";
    std::string requestedId;
    std::string runtimeError;
  };

  explicit HandDrivenDevice(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}

  bool StartOutput(int32_t, int32_t, crl::audio::AudioRingBuffer* ring) override {
    if (shared_->refuseStart) return false;
    shared_->played = 0;
    shared_->ring = ring;
    shared_->running = true;
    return true;
  }
  bool StartInput(int32_t, int32_t, crl::audio::AudioRingBuffer*) override { return false; }
  bool StartLoopback(int32_t, int32_t, crl::audio::AudioRingBuffer*) override { return false; }
  void SetDeviceId(std::string id) override {
    std::lock_guard lock(shared_->mutex);
    shared_->requestedId = std::move(id);
  }
  crl::audio::AudioDeviceInfo Info() const override {
    std::lock_guard lock(shared_->mutex);
    crl::audio::AudioDeviceInfo info;
    info.id = shared_->openedId;
    return info;
  }
  void Stop() override {
    shared_->running = false;
    shared_->ring = nullptr;
    ++shared_->stops;
  }
  bool IsRunning() const override { return shared_->running; }
  uint64_t FramesPlayed() const override { return shared_->played; }
  uint64_t FramesCaptured() const override { return 0; }
  crl::audio::SteadyNanos CaptureStartTime() const override { return 0; }
  void ResetCaptureStartTime() override {}
  uint64_t OverrunCount() const override { return 0; }
  crl::audio::AudioLevels TakeLevels() override { return {}; }
  const std::string& StartError() const override { return empty_; }
  std::string RuntimeError() const override {
    std::lock_guard lock(shared_->mutex);
    return shared_->runtimeError;
  }

 private:
  std::shared_ptr<Shared> shared_;
  std::string empty_;
};

// Counts its own closing, so a test sees when the engine lets a file go.
class CountedDecoder final : public testing::MemoryDecoder {
 public:
  CountedDecoder(std::vector<float> samples, int channels, int rate, std::atomic<int>& closed)
      : MemoryDecoder(std::move(samples), channels, rate), closed_(closed) {}
  ~CountedDecoder() override { ++closed_; }

 private:
  std::atomic<int>& closed_;
};

struct EngineFixture {
  explicit EngineFixture(std::chrono::milliseconds poolIdle = std::chrono::seconds(5))
      : pool_idle(poolIdle) {}

  std::shared_ptr<HandDrivenDevice::Shared> device = std::make_shared<HandDrivenDevice::Shared>();
  std::atomic<int> opens{0};
  std::atomic<int> closed{0};
  std::chrono::milliseconds pool_idle;
  std::unique_ptr<AudioPlaybackEngine> engine = std::make_unique<AudioPlaybackEngine>(
      std::make_unique<HandDrivenDevice>(device),
      AudioPlaybackEngine::Options{
          .open = [this](const std::u16string& path, int32_t, int32_t rate, int32_t channels,
                         rhv::media::SourceBytesProvider*, const std::function<bool()>&,
                         std::string& error) -> std::unique_ptr<ClipAudioDecoder> {
            ++opens;
            if (path != u"/m/tone.wav") {
              error = "The media file could not be opened.";
              return nullptr;
            }
            return std::make_unique<CountedDecoder>(
                std::vector<float>(static_cast<size_t>(kRate * channels), 0.5f), channels, rate,
                closed);
          },
          .findSound = {},
          .poolIdleTimeout = pool_idle});

  // One second of a file, mono.
  static AudioMix Mix(std::u16string path = u"/m/tone.wav", int64_t frames = kRate) {
    AudioMixSource source;
    source.mediaItem.path = std::move(path);
    source.mediaItem.duration = kTicksPerSecond;
    source.clip.id = 1;
    source.clip.kind = project::ClipKind::Audio;
    source.clip.timelineDuration = frames * kFrameTicks;
    source.clip.sourceOut = frames * kFrameTicks;
    AudioMix mix;
    mix.sampleRate = kRate;
    mix.channels = 1;
    mix.duration = frames * kFrameTicks;
    mix.sources.push_back(std::move(source));
    return mix;
  }
  // The sound card plays `frames` frames.
  void Play(uint64_t frames) {
    crl::audio::AudioRingBuffer* ring = device->ring.load();
    ASSERT_NE(ring, nullptr);
    std::vector<float> sink(frames * static_cast<size_t>(ring->Channels()));
    ASSERT_EQ(ring->Read(sink.data(), frames), frames);
    device->played += frames;
  }
  bool Running() {
    return Eventually([this] { return engine->IsOutputRunning(); });
  }
  bool Idle() {
    return Eventually([this] { return engine->IsIdle(); });
  }
};

TEST(AudioPlaybackEngineTest, ThePositionFollowsTheDeviceClock) {
  EngineFixture f;
  f.engine->Play(EngineFixture::Mix(), kTicksPerSecond / 4, 1.0);
  ASSERT_TRUE(f.Running());
  EXPECT_TRUE(Eventually([&] { return !f.engine->IsPreparing(); }));
  EXPECT_EQ(f.engine->Position(), kTicksPerSecond / 4);
  ASSERT_NE(f.engine->CurrentOutputDevice(), nullptr);
  EXPECT_EQ(f.engine->CurrentOutputDevice()->id, "speakers");
  f.Play(4800);
  EXPECT_EQ(f.engine->Position(), kTicksPerSecond / 4 + kTicksPerSecond / 10);
  f.engine->Stop();
  EXPECT_FALSE(f.engine->IsPreparing());
  EXPECT_FALSE(f.engine->IsOutputRunning());
  ASSERT_TRUE(f.Idle());
  EXPECT_EQ(f.engine->CurrentOutputDevice(), nullptr);
  EXPECT_EQ(f.engine->Position(), kTicksPerSecond / 4 + kTicksPerSecond / 10);
}

TEST(AudioPlaybackEngineTest, ClockOfLoopsAndOtherSpeeds) {
  // Loop 0.25 s to 0.5 s of a one-second mix.
  const int64_t in = kTicksPerSecond / 4;
  const int64_t out = kTicksPerSecond / 2;
  const struct {
    const char* what;
    int64_t start;
    bool loop;
    double speed;
    uint64_t played;
    int64_t expected;
  } cases[] = {
      {"before the loop point", in, true, 1.0, 4800, in + kTicksPerSecond / 10},
      {"wrapped once", in + kTicksPerSecond / 5, true, 1.0, 4800, in + kTicksPerSecond / 20},
      {"backwards wrapped", in + kTicksPerSecond / 20, true, -1.0, 4800,
       out - kTicksPerSecond / 20},
      {"double speed", 0, false, 2.0, 4800, kTicksPerSecond / 5},
      {"backwards", kTicksPerSecond / 5, false, -1.0, 4800, kTicksPerSecond / 10},
  };
  for (const auto& c : cases) {
    EngineFixture f;
    if (c.loop) {
      f.engine->PlayLoop(EngineFixture::Mix(), c.start, in, out, c.speed);
    } else {
      f.engine->Play(EngineFixture::Mix(), c.start, c.speed);
    }
    ASSERT_TRUE(f.Running()) << c.what;
    f.device->played = c.played;  // the clock alone, without taking frames
    EXPECT_EQ(f.engine->Position(), c.expected) << c.what;
  }
}

TEST(AudioPlaybackEngineTest, AfterAStopTheClockCountsPlayedFramesAtSpeedOne) {
  EngineFixture f;
  f.engine->Play(EngineFixture::Mix(), kTicksPerSecond / 10, 2.0);
  ASSERT_TRUE(f.Running());
  f.Play(4800);
  EXPECT_EQ(f.engine->Position(), kTicksPerSecond / 10 + kTicksPerSecond / 5);
  f.engine->Stop();
  ASSERT_TRUE(f.Idle());
  EXPECT_EQ(f.engine->Position(), kTicksPerSecond / 10 + kTicksPerSecond / 10);
}

TEST(AudioPlaybackEngineTest, NaturalEndLeavesTheClockAtTheEndOfTheRange) {
  EngineFixture f;
  f.engine->Play(EngineFixture::Mix(u"/m/tone.wav", 6000), 0, 1.0);
  ASSERT_TRUE(f.Running());
  // The engine keeps topping the ring up while the card plays everything.
  uint64_t left = 6000;
  while (left > 0) {
    const uint64_t chunk = std::min<uint64_t>(left, 1000);
    ASSERT_TRUE(Eventually([&] { return f.device->ring.load()->ReadableFrames() >= chunk; }));
    f.Play(chunk);
    left -= chunk;
  }
  ASSERT_TRUE(f.Idle());
  EXPECT_FALSE(f.engine->IsOutputRunning());
  EXPECT_EQ(f.engine->Position(), 6000 * kFrameTicks);
  EXPECT_FALSE(f.engine->TakeError().has_value());
}

TEST(AudioPlaybackEngineTest, FailuresComeBackWithTheirSentences) {
  const struct {
    const char* what;
    std::function<void(EngineFixture&)> act;
    const char* message;
    bool deviceStopped;
  } cases[] = {
      {"device refuses to start",
       [](EngineFixture& f) {
         f.device->refuseStart = true;
         f.engine->Play(EngineFixture::Mix(), 0, 1.0);
       },
       "The audio output could not be opened.", false},
      {"another endpoint opened",
       [](EngineFixture& f) {
         f.engine->SetOutputDeviceId("headphones");
         f.engine->Play(EngineFixture::Mix(), 0, 1.0);
       },
       "The selected audio output could not be opened.", false},
      {"sequence gone",
       [](EngineFixture& f) {
         f.engine->PlaySequence(std::make_shared<const project::Project>(), 42, 0, 1.0, false);
       },
       "The requested audio sequence no longer exists.", false},
      {"device unplugged",
       [](EngineFixture& f) {
         f.engine->Play(EngineFixture::Mix(), 0, 1.0);
         ASSERT_TRUE(f.Running());
         {
           std::lock_guard lock(f.device->mutex);
           f.device->runtimeError = "The audio device was removed.";
         }
         f.device->running = false;
       },
       "The audio device was removed. Reconnect the device and press Play to try again.", true},
      {"media unreadable",
       [](EngineFixture& f) { f.engine->Play(EngineFixture::Mix(u"/m/gone.wav"), 0, 1.0); },
       "The media file could not be opened.", false},
  };
  for (const auto& c : cases) {
    EngineFixture f;
    c.act(f);
    std::optional<std::string> error;
    bool stopped = !c.deviceStopped;
    ASSERT_TRUE(Eventually([&] { return (error = f.engine->TakeError(&stopped)).has_value(); }))
        << c.what;
    EXPECT_EQ(*error, c.message) << c.what;
    EXPECT_EQ(stopped, c.deviceStopped) << c.what;
    if (std::string(c.what) == "another endpoint opened") {
      EXPECT_FALSE(f.device->running.load());
      EXPECT_FALSE(f.engine->IsOutputRunning());
    }
  }
}

TEST(AudioPlaybackEngineTest, ANewerCommandDropsTheErrorsOfTheOlderOne) {
  EngineFixture f;
  f.engine->PlaySequence(std::make_shared<const project::Project>(), 42, 0, 1.0, false);
  f.engine->Play(EngineFixture::Mix(), 0, 1.0);
  ASSERT_TRUE(f.Running());
  EXPECT_FALSE(f.engine->TakeError().has_value());
}

TEST(AudioPlaybackEngineTest, RequestsWithNothingToPlayEndQuietly) {
  const struct {
    const char* what;
    std::function<void(AudioPlaybackEngine&)> act;
  } cases[] = {
      {"empty loop range",
       [](AudioPlaybackEngine& e) {
         e.PlayLoop(EngineFixture::Mix(), 0, kTicksPerSecond / 4, kTicksPerSecond / 4, 1.0);
       }},
      {"start at the end",
       [](AudioPlaybackEngine& e) { e.Play(EngineFixture::Mix(), kTicksPerSecond, 1.0); }},
      {"empty mix", [](AudioPlaybackEngine& e) { e.Play(AudioMix{}, 0, 1.0); }},
  };
  for (const auto& c : cases) {
    EngineFixture f;
    c.act(*f.engine);
    ASSERT_TRUE(f.Idle()) << c.what;
    EXPECT_FALSE(f.engine->IsPreparing()) << c.what;
    EXPECT_FALSE(f.engine->IsOutputRunning()) << c.what;
    EXPECT_FALSE(f.engine->TakeError().has_value()) << c.what;
    EXPECT_EQ(f.device->ring.load(), nullptr) << c.what;
  }
}

TEST(AudioPlaybackEngineTest, ReplayingSoonAfterAStopOpensNoFileAgain) {
  EngineFixture f;
  f.engine->Play(EngineFixture::Mix(), 0, 1.0);
  ASSERT_TRUE(f.Running());
  f.engine->Stop();
  f.engine->Play(EngineFixture::Mix(), kTicksPerSecond / 2, 1.0);
  ASSERT_TRUE(f.Running());
  EXPECT_EQ(f.opens.load(), 1);
}

TEST(AudioPlaybackEngineTest, ParkedDecodersAreClosedAfterTheIdleTime) {
  EngineFixture f(std::chrono::milliseconds(20));
  f.engine->Play(EngineFixture::Mix(), 0, 1.0);
  ASSERT_TRUE(f.Running());
  f.engine->Stop();
  ASSERT_TRUE(Eventually([&] { return f.closed.load() == 1; }));
  f.engine->Play(EngineFixture::Mix(), 0, 1.0);
  ASSERT_TRUE(f.Running());
  EXPECT_EQ(f.opens.load(), 2);
}

TEST(AudioPlaybackEngineTest, ASequenceIsMixedFromItsSnapshot) {
  auto project = std::make_shared<project::Project>();
  project::MediaItem item;
  item.path = u"/m/tone.wav";
  item.duration = kTicksPerSecond;
  item.audioStreams = 1;
  item.sampleRate = kRate;
  item.channelCount = 1;
  const uint64_t media = project->AddMedia(item, 0).id;
  project::Sequence& sequence = project->AddSequence(u"S", crl::Rational{25, 1}, 1920, 1080, kRate,
                                                     project::SequenceKind::Timeline, 0);
  sequence.AddAudioTrack(project->NextId(), u"A");
  project::Clip clip;
  clip.id = project->NextId();
  clip.kind = project::ClipKind::Audio;
  clip.sourceId = media;
  clip.timelineDuration = kTicksPerSecond / 2;
  clip.sourceOut = clip.timelineDuration;
  sequence.MutableTrack(sequence->audioTracks[0]->id)->AppendClip(clip);
  const uint64_t id = sequence->id;

  EngineFixture f;
  f.engine->PlaySequence(project, id, kTicksPerSecond / 10, 1.0, false);
  ASSERT_TRUE(f.Running());
  EXPECT_EQ(f.engine->Position(), kTicksPerSecond / 10);
  f.Play(1000);
  EXPECT_EQ(f.opens.load(), 1);
  EXPECT_FALSE(f.engine->TakeError().has_value());
}

TEST(AudioPlaybackEngineTest, ReleasedPathsAreReportedOnceTheRenderThreadLetThemGo) {
  EngineFixture f;
  EXPECT_TRUE(f.engine->IsMediaPathReleased(""));
  f.engine->Play(EngineFixture::Mix(), 0, 1.0);
  ASSERT_TRUE(f.Running());
  f.engine->Stop();
  f.engine->ReleaseMediaPath("/m/tone.wav");
  ASSERT_TRUE(Eventually([&] { return f.engine->IsMediaPathReleased("/m/tone.wav"); }));
  f.engine->Play(EngineFixture::Mix(), 0, 1.0);
  ASSERT_TRUE(f.Running());
  EXPECT_EQ(f.opens.load(), 2) << "the released file was closed, so it is opened again";
}

TEST(AudioPlaybackEngineTest, SequencePlaybackClearsTheLiveValuesAndMixCommandsKeepThem) {
  EngineFixture f;
  const project::Curve flat(0.0);
  ASSERT_TRUE(f.engine->PublishLiveClipOverride(5, flat, flat, 0, 0));
  f.engine->Play(EngineFixture::Mix(), 0, 1.0);
  EXPECT_EQ(f.engine->LiveClipOverrideIds(nullptr), 1u);
  f.engine->PlaySequence(std::make_shared<const project::Project>(), 42, 0, 1.0, false);
  EXPECT_EQ(f.engine->LiveClipOverrideIds(nullptr), 0u);
  ASSERT_TRUE(f.engine->PublishLiveClipOverride(5, flat, flat, 0, 0));
  f.engine->Stop();
  EXPECT_EQ(f.engine->LiveClipOverrideIds(nullptr), 0u);
}

TEST(AudioPlaybackEngineTest, DestroyingAPlayingEngineStopsItsDevice) {
  EngineFixture f;
  f.engine->Play(EngineFixture::Mix(), 0, 1.0);
  ASSERT_TRUE(f.Running());
  f.engine.reset();
  EXPECT_FALSE(f.device->running.load());
  EXPECT_EQ(f.device->ring.load(), nullptr);
}

// Holds one file in memory under a name that exists nowhere on disk, so whatever a decoder reads
// of that name can only have come through the store.
class ResidentFile final : public media::SourceBytesProvider {
 public:
  static constexpr char16_t kPath[] = u"/nowhere/on/disk/ramp.wav";

  ResidentFile() {
    std::ifstream in(media::testing::Fixture("ramp.wav"), std::ios::binary);
    bytes_ = std::make_shared<const media::MediaBytes>(std::istreambuf_iterator<char>(in),
                                                       std::istreambuf_iterator<char>());
  }
  media::SharedMediaBytes Take(std::u16string_view path) override {
    ++asked;
    return path == kPath ? bytes_ : nullptr;
  }
  std::atomic<int> asked{0};

 private:
  media::SharedMediaBytes bytes_;
};

TEST(AudioPlaybackEngineTest, DecodersOpenedAfterSettingTheResidentStoreReadThroughIt) {
  auto device = std::make_shared<HandDrivenDevice::Shared>();
  AudioPlaybackEngine engine(std::make_unique<HandDrivenDevice>(device));  // the media decoder
  AudioMix mix = EngineFixture::Mix(ResidentFile::kPath, kRate / 2);
  mix.channels = 2;
  const auto play = [&] {
    engine.Play(mix, 0, 1.0);
    return Eventually([&] { return engine.IsOutputRunning(); });
  };
  // ramp.wav holds n/48000 on the left and its negation on the right, panned to the centre.
  const auto heard_ramp = [&] {
    constexpr size_t kFrames = 2048;
    std::vector<float> frames(2 * kFrames);
    crl::audio::AudioRingBuffer* ring = device->ring.load();
    if (ring == nullptr || ring->Read(frames.data(), kFrames) != kFrames) return false;
    const float centre = EqualPowerPanGains(0.0).first;
    for (size_t n = 0; n < kFrames; ++n) {
      const float expected = centre * static_cast<float>(n) / kRate;
      if (std::abs(frames[2 * n] - expected) > 1e-6f) return false;
      if (std::abs(frames[2 * n + 1] + expected) > 1e-6f) return false;
    }
    return true;
  };

  ASSERT_TRUE(play());
  EXPECT_TRUE(Eventually([&] { return engine.TakeError().has_value(); }))
      << "without a store the file does not exist";
  engine.Stop();
  ASSERT_TRUE(Eventually([&] { return engine.IsIdle(); }));

  ResidentFile first;
  engine.SetMediaResidency(&first);
  ASSERT_TRUE(play());
  EXPECT_EQ(first.asked.load(), 1);
  EXPECT_TRUE(heard_ramp());
  EXPECT_FALSE(engine.TakeError().has_value());
  engine.Stop();
  ASSERT_TRUE(Eventually([&] { return engine.IsIdle(); }));

  // The parked decoder read through the first store: another store opens the file anew.
  ResidentFile second;
  engine.SetMediaResidency(&second);
  ASSERT_TRUE(play());
  EXPECT_EQ(second.asked.load(), 1);
  EXPECT_EQ(first.asked.load(), 1);
  EXPECT_TRUE(heard_ramp());
  engine.Stop();
  ASSERT_TRUE(Eventually([&] { return engine.IsIdle(); }));
  engine.SetMediaResidency(nullptr);
}

}  // namespace
}  // namespace rhv::engine
