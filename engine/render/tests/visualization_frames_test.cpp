#include "engine/render/visualization_frames.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace rhv::engine {
namespace {

VisualizationPalette DefaultPalette() {
  VisualizationPalette palette{};
  rhv::gfx::DefaultVisualizationPalette(palette);
  return palette;
}

// Three seconds of a 440 Hz tone with a beat every half second.
crl::audio::FeatureTrack ToneTrack(std::uint32_t channels) {
  constexpr std::uint32_t kRate = 48000;
  crl::audio::FeatureTrackBuilder builder(kRate, channels);
  std::vector<float> samples(static_cast<std::size_t>(kRate) * 3 * channels);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    const double t = static_cast<double>(i / channels) / kRate;
    samples[i] = static_cast<float>(0.5 * std::sin(2.0 * 3.141592653589793 * 440.0 * t));
  }
  builder.PushSamples(samples.data(), samples.size() / channels);
  crl::audio::FeatureTrack track = builder.Finish(true);
  track.beatGrid.bpm = 120.0;
  track.beatGrid.confidence = 1.0;
  track.beatGrid.beats.clear();
  for (int i = 0; i < 6; ++i) track.beatGrid.beats.push_back(0.5 * i);
  return track;
}

TEST(VisualizationFramesTest, WithoutAudioEveryFrameIsMadeUpFromTheTime) {
  rhv::project::VisualizationSettings settings;
  settings.style = 5;  // Terrain keeps a history
  settings.peakHold = true;
  VisualizationInputs at;
  at.clipSeconds = 1.0;
  at.renderWidth = 640;
  rhv::gfx::VisualizationFrame a;
  BuildVisualizationFrame(a, nullptr, settings, at, DefaultPalette());
  EXPECT_EQ(a.flags, 1);
  ASSERT_EQ(a.bandLevels.size(), 48u);
  EXPECT_EQ(a.peakHoldLevels.size(), 48u);
  EXPECT_EQ(a.history.size(), 32u * 48u);
  EXPECT_TRUE(a.waveform.empty());
  for (std::size_t i = 0; i < a.bandLevels.size(); ++i) {
    EXPECT_GE(a.bandLevels[i], 0.0f);
    EXPECT_LE(a.bandLevels[i], 1.0f);
    EXPECT_GE(a.peakHoldLevels[i], a.bandLevels[i]);
  }
  EXPECT_GT(a.levels[0], 0.0f);
  EXPECT_EQ(a.beatIndex, -1);
  at.clipSeconds = 1.5;
  rhv::gfx::VisualizationFrame b;
  BuildVisualizationFrame(b, nullptr, settings, at, DefaultPalette());
  EXPECT_NE(a.bandLevels, b.bandLevels);
  // Scroll draws a made-up waveform, one pair per column, with the playhead in the middle.
  settings.style = 2;
  BuildVisualizationFrame(b, nullptr, settings, at, DefaultPalette());
  EXPECT_EQ(b.waveform.size(), 640u);
  EXPECT_EQ(b.playheadColumn, 320);
  EXPECT_FLOAT_EQ(b.waveform[10].first, -b.waveform[10].second);
}

TEST(VisualizationFramesTest, AudioFramesFollowTheTrackAndItsBeatsUnderTheCooldown) {
  const crl::audio::FeatureTrack track = ToneTrack(1);
  rhv::project::VisualizationSettings settings;
  settings.beatCooldown = 1.0;
  settings.channels = 1;  // left and right, on mono media
  VisualizationInputs at;
  at.audioSeconds = 1.7;
  at.renderWidth = 320;
  rhv::gfx::VisualizationFrame f;
  BuildVisualizationFrame(f, &track, settings, at, DefaultPalette());
  EXPECT_EQ(f.flags, 0);
  ASSERT_EQ(f.bandLevels.size(), 48u);
  EXPECT_GT(*std::max_element(f.bandLevels.begin(), f.bandLevels.end()), 0.0f);
  EXPECT_TRUE(f.leftLevels.empty());
  EXPECT_TRUE(f.rightLevels.empty());
  EXPECT_DOUBLE_EQ(f.beatPeriod, 0.5);
  ASSERT_TRUE(f.beatActive);
  // Every second beat counts: the one at 1.0 s, 0.7 s ago.
  EXPECT_EQ(f.beatIndex, 2);
  EXPECT_NEAR(f.beatPhase, 1.4, 1e-9);
  EXPECT_NEAR(f.timeToNextBeat, 0.3, 1e-9);
  ASSERT_EQ(f.recentBeatIndices.size(), 2u);
  EXPECT_EQ(f.recentBeatIndices[1], 0);
}

TEST(VisualizationFramesTest, PalettesFollowTheColorGradientOrTheDefaultRamp) {
  rhv::project::Gradient gradient;
  VisualizationPalette palette = BakeVisualizationPalette(gradient, 0);
  EXPECT_EQ(palette, DefaultPalette());
  rhv::project::GradientColorStop black;
  black.id = 1;
  black.offset = rhv::project::Curve(0.0);
  rhv::project::GradientColorStop white;
  white.id = 2;
  white.offset = rhv::project::Curve(100.0);
  white.red = white.green = white.blue = rhv::project::Curve(1.0);
  gradient.colorStops = {black, white};
  gradient.space = rhv::project::GradientColorSpace::Srgb;
  palette = BakeVisualizationPalette(gradient, 0);
  EXPECT_NEAR(palette[0][0], 0.0f, 1e-4f);
  EXPECT_NEAR(palette[255][1], 1.0f, 1e-4f);
  EXPECT_NEAR(palette[255][3], 1.0f, 1e-4f);
  EXPECT_GT(palette[128][2], palette[64][2]);
}

}  // namespace
}  // namespace rhv::engine
