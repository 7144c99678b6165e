#include "speech/planners/level_silence.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <utility>
#include <vector>

#include "speech/planners/tests/analysed_sound.h"

namespace rhv::project::commands {
namespace {

using Ranges = std::vector<std::pair<double, double>>;

// A mono track at 51200 Hz (a frame is exactly 0.01 s) whose frames have these levels (bytes),
// the frame levels as the channel's unless given; the loud level is 0.9 of the scale (-9 dB), so
// the default gate of 32 dB lies at -41 dB.
crl::audio::FeatureTrack LevelTrack(const std::vector<std::uint8_t>& channel,
                                    const std::vector<std::uint8_t>& frame) {
  crl::audio::FeatureTrack track;
  track.sampleRate = 51200;
  track.channels = 1;
  track.loudRms = 0.9f;
  const std::size_t frames = channel.size();
  track.totalSamples = frames * 512;
  track.rms = channel;
  track.peak = frame.empty() ? channel : frame;
  track.bands.assign(frames * 64, 0);
  track.onset.assign(frames, 0);
  track.waveform.assign(frames * 16, 0);
  return track;
}

// Level bytes: -90 dB is 0; the gate (-41 dB) lies near 139, hold (-38 dB) near 147, loud
// (-21 dB) near 195.
constexpr std::uint8_t kSilent = 0;
constexpr std::uint8_t kBelowGate = 120;
constexpr std::uint8_t kBetweenGateAndHold = 143;
constexpr std::uint8_t kAboveHold = 170;
constexpr std::uint8_t kLoud = 230;

std::vector<std::uint8_t> Levels(std::uint8_t level, std::size_t frames) {
  return std::vector<std::uint8_t>(frames, level);
}

std::vector<std::uint8_t> Join(std::initializer_list<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> joined;
  for (const auto& part : parts) joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

void ExpectRanges(const Ranges& got, const Ranges& expected, const char* name, double tolerance) {
  ASSERT_EQ(got.size(), expected.size()) << name;
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].first, expected[i].first, tolerance) << name << " range " << i;
    EXPECT_NEAR(got[i].second, expected[i].second, tolerance) << name << " range " << i;
  }
}

TEST(LevelSilenceTest, RunsGatesAndMerging) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> channel;
    std::vector<std::uint8_t> frame;  // empty: as the channel
    SilenceDetectionSettings settings;
    Ranges expected;
  };
  const SilenceDetectionSettings plain{32, 3, 0, 0, 0, 0};
  const Case cases[] = {
      {"digital silence from end to end, padded", Levels(kSilent, 100), {}, {32, 3, 0.5, 0.1, 0.2, 0},
       {{0.1, 0.8}}},
      {"a level between gate and hold keeps a run open",
       Join({Levels(kLoud, 10), Levels(kBelowGate, 10), Levels(kBetweenGateAndHold, 10), Levels(kLoud, 10)}), {},
       plain, {{0.10, 0.30}}},
      {"but never opens one",
       Join({Levels(kLoud, 10), Levels(kBetweenGateAndHold, 10), Levels(kLoud, 10)}), {}, plain, {}},
      {"above hold ends the run",
       Join({Levels(kBelowGate, 10), Levels(kAboveHold, 5), Levels(kBelowGate, 10)}), {}, plain,
       {{0.0, 0.10}, {0.15, 0.25}}},
      {"a loud frame level ends a run whatever the hysteresis",
       Join({Levels(kBelowGate, 10), Levels(kBelowGate, 1), Levels(kBelowGate, 10)}),
       Join({Levels(kBelowGate, 10), Levels(kLoud, 1), Levels(kBelowGate, 10)}), {32, 60, 0, 0, 0, 0},
       {{0.0, 0.10}, {0.11, 0.21}}},
      {"a quiet gap shorter than the minimum keep merges",
       Join({Levels(kBelowGate, 10), Levels(kAboveHold, 10), Levels(kBelowGate, 10)}), {}, {32, 3, 0, 0, 0, 0.15},
       {{0.0, 0.30}}},
      {"a loud frame in that gap keeps them apart",
       Join({Levels(kBelowGate, 10), Levels(kAboveHold, 10), Levels(kBelowGate, 10)}),
       Join({Levels(kBelowGate, 10), Levels(kAboveHold, 5), Levels(kLoud, 1), Levels(kAboveHold, 4), Levels(kBelowGate, 10)}),
       {32, 3, 0, 0, 0, 0.15}, {{0.0, 0.10}, {0.20, 0.30}}},
      {"shorter than the minimum silence", Join({Levels(kLoud, 5), Levels(kSilent, 30), Levels(kLoud, 5)}), {},
       {32, 3, 0.31, 0, 0, 0}, {}},
      {"exactly the minimum silence", Join({Levels(kLoud, 5), Levels(kSilent, 30), Levels(kLoud, 5)}), {},
       {32, 3, 0.30, 0, 0, 0}, {{0.05, 0.35}}},
      {"padding that leaves nothing", Join({Levels(kLoud, 5), Levels(kSilent, 10), Levels(kLoud, 5)}), {},
       {32, 3, 0, 0.05, 0.05, 0}, {}},
      {"a negative threshold puts the gate at the loud level", Join({Levels(kLoud, 5), Levels(kAboveHold, 10)}), {},
       {-10, 0, 0, 0, 0, 0}, {{0.05, 0.15}}},
  };
  for (const Case& c : cases) {
    const auto track = LevelTrack(c.channel, c.frame);
    ExpectRanges(DetectSilenceRanges(track, c.settings), c.expected, c.name, 1e-9);
  }
}

TEST(LevelSilenceTest, ARunAtTheEndStopsAtTheDuration) {
  crl::audio::FeatureTrack track = LevelTrack(Join({Levels(kLoud, 5), Levels(kSilent, 5)}), {});
  track.totalSamples -= 256;  // the last frame is half a frame of sound
  ExpectRanges(DetectSilenceRanges(track, {32, 3, 0, 0, 0, 0}), {{0.05, 0.095}}, "end", 1e-9);
  track.rms.pop_back();  // arrays that disagree fail the track's check
  EXPECT_TRUE(DetectSilenceRanges(track, {32, 3, 0, 0, 0, 0}).empty());
}

TEST(LevelSilenceTest, PausesOfAnAnalysedSound) {
  const crl::audio::FeatureTrack& track = testing::SpokenPauses().features;
  ASSERT_TRUE(track.IsValid());
  // The defaults of Um/Silence Removal: the 0.3 s pause is too short, the pauses split by 0.15 s
  // of quiet tone merge, those split by 0.25 s do not.
  ExpectRanges(DetectSilenceRanges(track, {32, 3, 0.35, 0.10, 0.12, 0.20}),
               {{2.10, 2.88}, {5.10, 6.03}, {7.10, 7.38}, {7.85, 8.13}, {9.10, 11.88}},
               "spoken pauses", 0.025);
}

TEST(LevelSilenceTest, TheQuietestPointNearATime) {
  // Peaks: loud, then a dip at frame 5, then loud again.
  const auto track = LevelTrack({200, 200, 200, 150, 100, 0, 100, 150, 200, 200}, {});
  struct Case {
    double seconds;
    double radius;
    double expected;
  };
  const Case cases[] = {
      {0.02, 0.04, 0.05},   // reaches the dip
      {0.02, 0.02, 0.04},   // the quietest within reach
      {0.03, 0.0, 0.03},    // radius 0 on a frame boundary: that frame
      {0.035, 0.0, 0.035},  // radius 0 between boundaries: no frame in reach
      {0.05, 1.0, 0.05},    // reach clamped to the frames
      {0.09, 0.5, 0.05},
      {2.00, 0.1, 2.00},    // nothing in reach
      {0.05, -1.0, 0.05},
      {NAN, 1.0, NAN},
  };
  for (const Case& c : cases) {
    const double got = QuietestPointNear(track, c.seconds, c.radius);
    if (std::isnan(c.expected)) {
      EXPECT_TRUE(std::isnan(got));
    } else {
      EXPECT_NEAR(got, c.expected, 1e-12) << c.seconds << " within " << c.radius;
    }
  }
  const auto flat = LevelTrack({50, 50, 50}, {});
  EXPECT_NEAR(QuietestPointNear(flat, 0.01, 0.05), 0.0, 1e-12) << "ties go to the earliest";
}

TEST(LevelSilenceTest, LevelsAndTolerance) {
  EXPECT_FLOAT_EQ(LevelToDecibels(0.5f), -45.0f);
  EXPECT_FLOAT_EQ(LevelToDecibels(2.0f), 0.0f);
  EXPECT_FLOAT_EQ(LevelToDecibels(-1.0f), -90.0f);
  EXPECT_FALSE(ExceedsWithTolerance(-21.0f, -21.0f));
  EXPECT_FALSE(ExceedsWithTolerance(-21.0f + 1e-6f, -21.0f));
  EXPECT_TRUE(ExceedsWithTolerance(-20.9f, -21.0f));
}

}  // namespace
}  // namespace rhv::project::commands
