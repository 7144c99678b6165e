#include "audio/features/feature_track.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace crl::audio {
namespace {

using crl::platform::testing::ReadFile;
using crl::platform::testing::TempFolder;
using crl::platform::testing::WriteText;

TEST(FeatureTrackBuilderTest, FrameCountsFollowTheSamplesPushed) {
  struct Case {
    size_t samples;
    size_t frames;
  };
  const Case cases[] = {{100, 1}, {1024, 2}, {48000, 94}, {0, 0}};
  for (const Case& c : cases) {
    FeatureTrackBuilder builder(48000, 1);
    const std::vector<float> samples(c.samples, 0.25f);
    builder.PushSamples(samples.data(), samples.size());
    const FeatureTrack track = builder.Finish(true);
    EXPECT_EQ(track.peak.size(), c.frames) << c.samples;
    EXPECT_EQ(track.totalSamples, c.samples);
    EXPECT_TRUE(track.IsValid());
    EXPECT_EQ(builder.Finish(true).peak.size(), c.frames)
        << "finishing leaves the builder as it was";
  }
}

TEST(FeatureTrackBuilderTest, AShortStreamMeasuresWhatItHas) {
  FeatureTrackBuilder builder(48000, 1);
  const std::vector<float> samples(100, 0.5f);
  builder.PushSamples(samples.data(), 100);
  const FeatureTrack track = builder.Finish(false);
  ASSERT_EQ(track.rms.size(), 1u);
  // 100 squares of 0.5 over 512: about −16.2 dB, (90 − 16.2) / 90 of the scale.
  const double rms = std::sqrt(100 * 0.25 / 512.0);
  EXPECT_EQ(track.rms[0], static_cast<uint8_t>((20 * std::log10(rms) + 90) / 90 * 255 + 0.5));
  EXPECT_FALSE(track.complete);
  EXPECT_EQ(track.loudBand, 0.0f) << "one frame: the 95th percentile is level 0";
  EXPECT_EQ(track.loudRms, 0.0f);
  EXPECT_GT(track.maximumRms, 0.0f);
}

TEST(FeatureTrackBuilderTest, FullScaleAlternationAndMonoLayout) {
  FeatureTrackBuilder builder(48000, 1);
  std::vector<float> samples(4096);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = i % 2 == 0 ? 1.0f : -1.0f;
  builder.PushSamples(samples.data(), samples.size());
  builder.PushSamples(nullptr, 10);
  builder.PushSamples(samples.data(), 0);
  const FeatureTrack track = builder.Finish(true);
  EXPECT_EQ(track.totalSamples, 4096u);
  ASSERT_EQ(track.peak.size(), 8u);
  EXPECT_EQ(track.rms.size(), 8u);
  EXPECT_EQ(track.bands.size(), 8u * 64);
  EXPECT_EQ(track.rms[0], 255);
  EXPECT_EQ(track.peak[0], 255);
  EXPECT_EQ(track.waveform[0], -127);
  EXPECT_EQ(track.waveform[1], 127);
  EXPECT_EQ(track.MemoryBytes(),
            200u + 2 * 8 + 8 * 64 + 8 + 8 + 8 * 16 + 8 * track.beatGrid.beats.size());

  FeatureTrackBuilder invalid(48000, 3);
  invalid.PushSamples(samples.data(), 100);
  const FeatureTrack none = invalid.Finish(true);
  EXPECT_EQ(none.sampleRate, 0u);
  EXPECT_FALSE(none.IsValid());
}

FeatureTrack SmallTrack() {
  FeatureTrackBuilder builder(44100, 2);
  std::vector<float> samples(2 * 5000);
  for (size_t i = 0; i < samples.size(); ++i)
    samples[i] = 0.3f * std::sin(0.02f * i);
  builder.PushSamples(samples.data(), 5000);
  FeatureTrack track = builder.Finish(true);
  track.beatGrid = {120.0, 0.8, {0.1, 0.6, 1.1}};
  return track;
}

TEST(FeatureTrackTest, ValidityOfBeatsAndSizes) {
  struct Case {
    const char* what;
    std::function<void(FeatureTrack&)> change;
    bool valid;
  };
  const std::vector<Case> cases = {
      {"as built", [](FeatureTrack&) {}, true},
      {"first beat at -1", [](FeatureTrack& t) { t.beatGrid.beats[0] = -1.0; }, false},
      {"a repeated beat", [](FeatureTrack& t) { t.beatGrid.beats[1] = 0.1; }, false},
      {"bands one short", [](FeatureTrack& t) { t.bands.pop_back(); }, false},
      {"three channels", [](FeatureTrack& t) { t.channels = 3; }, false},
      {"infinite tempo", [](FeatureTrack& t) { t.beatGrid.bpm = INFINITY; }, false},
  };
  for (const Case& c : cases) {
    FeatureTrack track = SmallTrack();
    c.change(track);
    EXPECT_EQ(track.IsValid(), c.valid) << c.what;
  }
}

TEST(FeatureFileTest, RoundTripsAndRefusesDamagedFiles) {
  TempFolder folder("crl-features");
  FeatureTrack empty;
  empty.sampleRate = 48000;
  empty.channels = 1;
  ASSERT_TRUE(WriteFeatureFile(folder / "empty.faf", empty));
  EXPECT_EQ(std::filesystem::file_size(folder / "empty.faf"), 100u);
  ASSERT_TRUE(ReadFeatureFile(folder / "empty.faf").has_value());

  FeatureTrack track = SmallTrack();
  track.complete = false;
  const auto path = folder / "a/b/track.faf";
  ASSERT_TRUE(WriteFeatureFile(path, track));
  const std::optional<FeatureTrack> back = ReadFeatureFile(path);
  ASSERT_TRUE(back.has_value());
  EXPECT_FALSE(back->complete);
  EXPECT_EQ(back->bands, track.bands);
  EXPECT_EQ(back->onset, track.onset);
  EXPECT_EQ(back->waveform, track.waveform);
  EXPECT_EQ(back->beatGrid.beats, track.beatGrid.beats);
  EXPECT_EQ(back->loudRms, track.loudRms);

  const std::string good = ReadFile(path);
  const auto put = [&](size_t at, const void* value, size_t size) {
    std::string bytes = good;
    std::memcpy(bytes.data() + at, value, size);
    return bytes;
  };
  const uint32_t hop = 1024, two = 2;
  const uint64_t many_beats = 1000001;
  const double repeated = 0.1;
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"one byte longer", good + "x"},      {"one byte shorter", good.substr(0, good.size() - 1)},
      {"hop 1024", put(12, &hop, 4)},       {"1000001 beats", put(92, &many_beats, 8)},
      {"complete 2", put(40, &two, 4)},     {"two equal beats", put(108, &repeated, 8)},
      {"short header", good.substr(0, 99)},
  };
  for (const auto& [what, bytes] : cases) {
    WriteText(folder / "bad.faf", bytes);
    EXPECT_FALSE(ReadFeatureFile(folder / "bad.faf").has_value()) << what;
  }

  FeatureTrack broken = SmallTrack();
  broken.bands.pop_back();
  EXPECT_FALSE(WriteFeatureFile(folder / "never/made.faf", broken));
  EXPECT_FALSE(std::filesystem::exists(folder / "never"));
}

}  // namespace
}  // namespace crl::audio
