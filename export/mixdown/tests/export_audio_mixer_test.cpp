#include "export/mixdown/export_audio_mixer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "audio/clip_audio/clip_audio_reading.h"
#include "audio/clip_audio/testing/memory_decoder.h"
#include "audio/effects/audio_effects.h"
#include "catalog/effects/make_effect.h"
#include "media/testing/media_fixtures.h"
#include "platform/text/text_conversion.h"
#include "platform/time/tick_math.h"

namespace rhv::exporting {
namespace {

using engine::testing::MemoryDecoder;

constexpr std::int64_t kSecond = engine::kTicksPerSecond;

// Sounds by path, each opened as an in-memory decoder; a path without a sound fails to open
// with a message naming it.
struct Sounds {
  std::map<std::u16string, std::vector<float>> samples;
  int channels = 1;
  int rate = 48000;
  int opened = 0;

  engine::OpenClipAudioDecoder Opener() {
    return [this](const std::u16string& path, std::int32_t, std::int32_t, std::int32_t,
                  media::SourceBytesProvider*, const std::function<bool()>&,
                  std::string& error) -> std::unique_ptr<engine::ClipAudioDecoder> {
      auto it = samples.find(path);
      if (it == samples.end()) {
        error = "No such file: " + crl::platform::NarrowText(path);
        return nullptr;
      }
      ++opened;
      return std::make_unique<MemoryDecoder>(it->second, channels, rate);
    };
  }
};

engine::AudioMixSource MixClip(std::uint64_t id, const std::u16string& path, std::int64_t start,
                               std::int64_t length, std::int64_t sourceIn = 0) {
  engine::AudioMixSource source;
  source.mediaItem.id = 100 + id;
  source.mediaItem.path = path;
  source.mediaItem.duration = 10 * kSecond;
  source.mediaItem.channelCount = 1;
  source.clip.id = id;
  source.clip.kind = project::ClipKind::Audio;
  source.clip.sourceId = source.mediaItem.id;
  source.clip.sourceIn = sourceIn;
  source.clip.sourceOut = sourceIn + length;
  source.clip.timelineStart = start;
  source.clip.timelineDuration = length;
  return source;
}

engine::AudioMix Mix(std::int32_t rate, std::int32_t channels, std::int64_t duration) {
  engine::AudioMix mix;
  mix.sampleRate = rate;
  mix.channels = channels;
  mix.duration = duration;
  return mix;
}

std::vector<float> ReadAll(ExportAudioMixer& mixer, std::uint64_t block) {
  std::vector<float> all;
  std::vector<float> buffer(block * static_cast<std::uint64_t>(mixer.ChannelCount()));
  while (true) {
    const std::uint64_t got = mixer.Read(buffer.data(), block);
    all.insert(all.end(), buffer.begin(),
               buffer.begin() + static_cast<std::ptrdiff_t>(got * mixer.ChannelCount()));
    if (got < block) break;
  }
  return all;
}

TEST(ExportAudioMixerTest, RangesAreClampedToTheSequence) {
  struct Case {
    const char* what;
    std::int64_t start;
    std::int64_t end;
    std::int64_t first;  // expected samples at 48 kHz, -1: refused
    std::int64_t last;
  };
  const std::int64_t duration = 2 * kSecond;
  const Case cases[] = {
      {"whole", 0, duration, 0, 96000},
      {"end 0 means to the end", kSecond / 2, 0, 24000, 96000},
      {"end before start means to the end", kSecond, kSecond / 2, 48000, 96000},
      {"end past the sequence", 0, 5 * kSecond, 0, 96000},
      {"negative start", -kSecond, kSecond, 0, 48000},
      {"start beyond the end", 3 * kSecond, 4 * kSecond, -1, -1},
      {"start at the end", duration, 0, -1, -1},
  };
  for (const Case& c : cases) {
    Sounds sounds;
    ExportAudioMixer mixer(sounds.Opener());
    const bool ok = mixer.Prepare(Mix(48000, 2, duration), nullptr, c.start, c.end);
    if (c.first < 0) {
      EXPECT_FALSE(ok) << c.what;
      EXPECT_EQ(mixer.LastError(), "The export audio range is empty.") << c.what;
      std::vector<float> buffer(64);
      EXPECT_EQ(mixer.Read(buffer.data(), 32), 0u) << c.what;
      continue;
    }
    ASSERT_TRUE(ok) << c.what;
    EXPECT_EQ(mixer.TotalFrames(), c.last - c.first) << c.what;
  }
}

// A range that starts between two samples: rounding its length gives one frame more or less
// than the mixer covers; the export counts samples(start + t) − samples(start) instead.
TEST(ExportAudioMixerTest, FrameCountMatchesWhatTheMixerDelivers) {
  struct Case {
    std::int32_t rate;
    std::int64_t start;
    std::int64_t length;
  };
  const std::int64_t tick_per_sample_44k = kSecond / 44100;  // 5760000
  const Case cases[] = {
      {48000, 0, kSecond},
      {48000, kSecond / 25 * 3, kSecond / 25 * 7},
      {44100, tick_per_sample_44k / 2 - 1, kSecond / 30},
      {44100, tick_per_sample_44k * 7 + tick_per_sample_44k / 2 - 1, 1001 * kSecond / 30000},
      {44100, 2 * tick_per_sample_44k / 3, tick_per_sample_44k * 1000 + tick_per_sample_44k * 2 / 3},
      {8000, kSecond / 16000 + 1, kSecond / 10},
  };
  bool rounding_misses = false;
  for (const Case& c : cases) {
    Sounds sounds;
    ExportAudioMixer mixer(sounds.Opener());
    ASSERT_TRUE(mixer.Prepare(Mix(c.rate, 1, 10 * kSecond), nullptr, c.start, c.start + c.length));
    const std::int64_t counted = ExportAudioFrameCount(c.start, c.start + c.length, c.rate);
    EXPECT_EQ(mixer.TotalFrames(), counted) << c.rate << " " << c.start;
    const std::vector<float> all = ReadAll(mixer, 4096);
    EXPECT_EQ(static_cast<std::int64_t>(all.size()), counted) << c.rate << " " << c.start;
    if (crl::MulDiv128(c.length, c.rate, kSecond) != counted) rounding_misses = true;
  }
  // The table holds ranges where rounding the length alone would have been wrong.
  EXPECT_TRUE(rounding_misses);
  EXPECT_EQ(ExportAudioFrameCount(kSecond, kSecond, 48000), 0);
  EXPECT_EQ(ExportAudioFrameCount(0, kSecond, 0), 0);
}

TEST(ExportAudioMixerTest, ReadsAreExactAndStopAtTheEnd) {
  Sounds sounds;
  ExportAudioMixer mixer(sounds.Opener());
  ASSERT_TRUE(mixer.Prepare(Mix(8000, 2, kSecond), nullptr, 0, kSecond / 2));  // 4000 frames
  std::vector<float> buffer(2 * 4096, 7.0f);
  EXPECT_EQ(mixer.Read(nullptr, 10), 0u);
  EXPECT_EQ(mixer.Read(buffer.data(), 0), 0u);
  EXPECT_EQ(mixer.RemainingFrames(), 4000);
  EXPECT_EQ(mixer.Read(buffer.data(), 3000), 3000u);
  EXPECT_EQ(mixer.Read(buffer.data(), 3000), 1000u);
  EXPECT_EQ(buffer[0], 0.0f);  // silence where no clip plays
  EXPECT_EQ(mixer.Read(buffer.data(), 3000), 0u);
}

TEST(ExportAudioMixerTest, ClipsSoundAtTheirTimelinePosition) {
  Sounds sounds;
  sounds.rate = 8000;
  std::vector<float> tone(8000);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<float>(i) / 10000.0f;
  sounds.samples[u"/media/a.wav"] = tone;
  engine::AudioMix mix = Mix(8000, 1, kSecond);
  // Placed at 0.25 s, reading its source from 0.1 s on.
  mix.sources.push_back(MixClip(1, u"/media/a.wav", kSecond / 4, kSecond / 2, kSecond / 10));
  ExportAudioMixer mixer(sounds.Opener());
  ASSERT_TRUE(mixer.Prepare(std::move(mix), nullptr, 0, kSecond));
  // Blocks of 1000 frames so the clip starts inside a block and continues across blocks.
  const std::vector<float> all = ReadAll(mixer, 1000);
  ASSERT_EQ(all.size(), 8000u);
  EXPECT_EQ(all[1999], 0.0f);
  EXPECT_FLOAT_EQ(all[2000], 800.0f / 10000.0f);
  EXPECT_FLOAT_EQ(all[3500], 2300.0f / 10000.0f);
  EXPECT_FLOAT_EQ(all[5999], 4799.0f / 10000.0f);
  EXPECT_EQ(all[6000], 0.0f);
  EXPECT_TRUE(mixer.LastError().empty());
  EXPECT_EQ(sounds.opened, 1);
}

TEST(ExportAudioMixerTest, DisabledClipsAreNotOpened) {
  Sounds sounds;
  engine::AudioMix mix = Mix(8000, 1, kSecond);
  mix.sources.push_back(MixClip(1, u"/media/missing.wav", 0, kSecond));
  mix.sources.back().clip.enabled = false;
  ExportAudioMixer mixer(sounds.Opener());
  ASSERT_TRUE(mixer.Prepare(std::move(mix), nullptr, 0, kSecond));
  ReadAll(mixer, 4096);
  EXPECT_TRUE(mixer.LastError().empty());
}

TEST(ExportAudioMixerTest, AClipThatCannotBeOpenedIsSilentAndTheFirstMessageStays) {
  Sounds sounds;
  sounds.rate = 8000;
  sounds.samples[u"/media/good.wav"] = std::vector<float>(8000, 0.25f);
  engine::AudioMix mix = Mix(8000, 1, kSecond);
  mix.sources.push_back(MixClip(1, u"/media/first-missing.wav", 0, kSecond / 2));
  mix.sources.push_back(MixClip(2, u"/media/good.wav", 0, kSecond));
  mix.sources.push_back(MixClip(3, u"/media/second-missing.wav", kSecond / 4, kSecond / 2));
  ExportAudioMixer mixer(sounds.Opener());
  ASSERT_TRUE(mixer.Prepare(std::move(mix), nullptr, 0, kSecond));
  const std::vector<float> all = ReadAll(mixer, 1000);
  ASSERT_EQ(all.size(), 8000u);  // the mixer itself never stops early
  EXPECT_FLOAT_EQ(all[10], 0.25f);
  EXPECT_FLOAT_EQ(all[7000], 0.25f);
  EXPECT_EQ(mixer.LastError(), "No such file: /media/first-missing.wav");

  // Through the pull callback the first failure ends the sound.
  Sounds again;
  engine::AudioMix failing = Mix(8000, 1, kSecond);
  failing.sources.push_back(MixClip(1, u"/media/missing.wav", kSecond / 2, kSecond / 2));
  ExportAudioMixer pulled(again.Opener());
  ASSERT_TRUE(pulled.Prepare(std::move(failing), nullptr, 0, kSecond));
  const auto pull = ExportAudioPull(pulled);
  std::vector<float> block(3000);
  EXPECT_EQ(pull(block.data(), 3000), 3000);  // before the clip
  EXPECT_EQ(pull(block.data(), 3000), 3000);  // the block where it fails
  EXPECT_EQ(pull(block.data(), 2000), 0);
}

TEST(ExportAudioMixerTest, SamplesAreSanitised) {
  Sounds sounds;
  sounds.rate = 8000;
  sounds.samples[u"/media/loud.wav"] = {3.0f, -3.0f, std::numeric_limits<float>::quiet_NaN(),
                                        std::numeric_limits<float>::infinity(), 0.5f};
  engine::AudioMix mix = Mix(8000, 1, kSecond);
  mix.sources.push_back(MixClip(1, u"/media/loud.wav", 0, kSecond));
  ExportAudioMixer mixer(sounds.Opener());
  ASSERT_TRUE(mixer.Prepare(std::move(mix), nullptr, 0, kSecond));
  std::vector<float> block(5);
  ASSERT_EQ(mixer.Read(block.data(), 5), 5u);
  EXPECT_EQ(block, (std::vector<float>{1.0f, -1.0f, 0.0f, 0.0f, 0.5f}));
}

TEST(ExportAudioMixerTest, RateAndChannelsAreHeldWithinLimits) {
  struct Case {
    std::int32_t rate, channels, wantRate, wantChannels;
  };
  const Case cases[] = {{4000, 12, 8000, 8}, {48000, 0, 48000, 1}, {44100, 6, 44100, 6}};
  for (const Case& c : cases) {
    Sounds sounds;
    sounds.channels = c.wantChannels;
    sounds.rate = c.wantRate;
    sounds.samples[u"/media/a.wav"] =
        std::vector<float>(static_cast<size_t>(c.wantRate * c.wantChannels), 0.125f);
    engine::AudioMix mix = Mix(c.rate, c.channels, kSecond);
    mix.sources.push_back(MixClip(1, u"/media/a.wav", 0, kSecond));
    ExportAudioMixer mixer(sounds.Opener());
    ASSERT_TRUE(mixer.Prepare(std::move(mix), nullptr, 0, kSecond / 10));
    EXPECT_EQ(mixer.SampleRate(), c.wantRate);
    EXPECT_EQ(mixer.ChannelCount(), c.wantChannels);
    const std::vector<float> all = ReadAll(mixer, 4096);
    EXPECT_EQ(static_cast<std::int64_t>(all.size()),
              ExportAudioFrameCount(0, kSecond / 10, c.wantRate) * c.wantChannels);
  }
}

std::vector<float> SlowRamp(size_t frames) {
  std::vector<float> ramp(frames);
  for (size_t i = 0; i < ramp.size(); ++i)
    ramp[i] = static_cast<float>(i) / 100000.0f;
  return ramp;
}

// A look-ahead effect (the de-noiser, keyed at strength 0, only delays) is pre-rolled, so the
// clip sounds where it would without it, also from a range that starts inside the clip.
TEST(ExportAudioMixerTest, EffectLatencyIsCompensated) {
  for (const std::int64_t start : {std::int64_t{0}, 10000 * kSecond / 48000}) {
    Sounds sounds;
    sounds.samples[u"/media/a.wav"] = SlowRamp(30000);
    engine::AudioMix mix = Mix(48000, 1, 30000 * kSecond / 48000);
    mix.sources.push_back(MixClip(1, u"/media/a.wav", 0, 30000 * kSecond / 48000));
    project::Effect denoise = project::MakeEffect(static_cast<project::EffectType>(71), 9);
    denoise.FindParam(u"Strength")->value.SetKeyValue(0, 0.0, project::Interpolation::Hold);
    mix.sources.back().clip.effects.push_back(denoise);
    ASSERT_EQ(engine::AudioEffectLatency(mix.sources.back().clip, 48000, 1), 512);
    ExportAudioMixer mixer(sounds.Opener());
    ASSERT_TRUE(mixer.Prepare(std::move(mix), nullptr, start, 0));
    const std::vector<float> out = ReadAll(mixer, 1000);
    const std::int64_t first = crl::MulDiv128(start, 48000, kSecond);
    ASSERT_EQ(static_cast<std::int64_t>(out.size()), 30000 - first);
    for (const std::int64_t i : {std::int64_t{600}, std::int64_t{1500}, std::int64_t{9000}}) {
      EXPECT_NEAR(out[static_cast<size_t>(i)], static_cast<float>(first + i) / 100000.0f, 2e-4f)
          << start << " " << i;
    }
  }
}

// Clips at another speed, reversed or not, read through the varispeed reader; pitch-preserving
// ones through the stretcher. Each fills its own window of the timeline and nothing else.
TEST(ExportAudioMixerTest, ClipsAtOtherSpeedsFillTheirWindow) {
  struct Case {
    const char* what;
    crl::Rational rate;
    bool reverse;
    bool preservePitch;
  };
  const Case cases[] = {
      {"double speed", {2, 1}, false, false},
      {"reversed", {1, 1}, true, false},
      {"half speed, pitch kept", {1, 2}, false, true},
  };
  const std::int64_t rate = 8000;
  for (const Case& c : cases) {
    Sounds sounds;
    sounds.rate = rate;
    sounds.samples[u"/media/a.wav"] = std::vector<float>(16000, 0.25f);
    engine::AudioMix mix = Mix(static_cast<std::int32_t>(rate), 1, 2 * kSecond);
    // Half a second on the timeline from 0.5 s, whatever the source length at that speed.
    engine::AudioMixSource source = MixClip(1, u"/media/a.wav", kSecond / 2, kSecond / 2);
    source.clip.speed.rate = c.rate;
    source.clip.speed.reverse = c.reverse;
    source.clip.speed.preservePitch = c.preservePitch;
    source.clip.sourceOut = source.clip.SourceDurationOf(kSecond / 2);
    mix.sources.push_back(source);
    ExportAudioMixer mixer(sounds.Opener());
    ASSERT_TRUE(mixer.Prepare(std::move(mix), nullptr, 0, 2 * kSecond));
    const std::vector<float> out = ReadAll(mixer, 700);
    EXPECT_TRUE(mixer.LastError().empty()) << c.what << ": " << mixer.LastError();
    ASSERT_EQ(out.size(), 16000u) << c.what;
    EXPECT_EQ(out[3990], 0.0f) << c.what;
    EXPECT_NEAR(out[6000], 0.25f, 0.03f) << c.what;
    EXPECT_EQ(out[8010], 0.0f) << c.what;
  }
}

// The media layer's FFmpeg decoder behind the mixer, on a ramp whose samples name their place.
TEST(ExportAudioMixerTest, MixesAMediaFileThroughFfmpeg) {
  const std::filesystem::path ramp = media::testing::Fixture("ramp.wav");
  ASSERT_FALSE(ramp.empty());
  engine::AudioMix mix = Mix(48000, 2, kSecond);
  mix.sources.push_back(MixClip(1, ramp.u16string(), kSecond / 2, kSecond / 4));
  mix.sources.back().mediaItem.duration = kSecond;
  ExportAudioMixer mixer;
  ASSERT_TRUE(mixer.Prepare(std::move(mix), nullptr, kSecond / 4, kSecond));
  const std::vector<float> all = ReadAll(mixer, 4096);
  EXPECT_TRUE(mixer.LastError().empty()) << mixer.LastError();
  ASSERT_EQ(all.size(), 2u * 36000u);
  EXPECT_EQ(all[2 * 11999], 0.0f);
  // Timeline sample 24000 + k plays source sample k: left k/48000, right −k/48000, each side
  // 3 dB down by the centred equal-power pan.
  const double centre = std::sqrt(0.5);
  EXPECT_NEAR(all[2 * 12000 + 2 * 100], 100.0 / 48000.0 * centre, 1e-6);
  EXPECT_NEAR(all[2 * 12000 + 2 * 100 + 1], -100.0 / 48000.0 * centre, 1e-6);
  EXPECT_EQ(all[2 * 24000], 0.0f);
}

}  // namespace
}  // namespace rhv::exporting
