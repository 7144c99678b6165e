#include "audio/stretch/pitch_preserving_stretcher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/clip_audio/clip_audio_reading.h"
#include "audio/clip_audio/testing/memory_decoder.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace rhv::engine {
namespace {

using rhv::engine::testing::MemoryDecoder;

constexpr int32_t kRate = 48000;

std::vector<float> Sine(int64_t frames, int channels, double hz, int64_t silentFrom = -1) {
  std::vector<float> samples(static_cast<size_t>(frames * channels));
  for (int64_t f = 0; f < frames; ++f) {
    const float v = silentFrom >= 0 && f >= silentFrom
                        ? 0.0f
                        : static_cast<float>(0.5 * std::sin(2.0 * M_PI * hz * f / kRate));
    for (int c = 0; c < channels; ++c)
      samples[static_cast<size_t>(f * channels + c)] = v;
  }
  return samples;
}

// The frequency of a mono signal from its upward zero crossings.
double Frequency(const std::vector<float>& mono, size_t from, size_t to) {
  int crossings = 0;
  size_t first = 0;
  size_t last = 0;
  for (size_t i = from + 1; i < to; ++i) {
    if (mono[i - 1] < 0.0f && mono[i] >= 0.0f) {
      if (crossings == 0) first = i;
      last = i;
      ++crossings;
    }
  }
  if (crossings < 2) return 0.0;
  return (crossings - 1) * static_cast<double>(kRate) / static_cast<double>(last - first);
}

double Energy(const float* samples, size_t count) {
  double sum = 0.0;
  for (size_t i = 0; i < count; ++i)
    sum += samples[i] * samples[i];
  return count == 0 ? 0.0 : sum / static_cast<double>(count);
}

TEST(SplitTempoStagesTest, StagesStayWithinHalfAndDouble) {
  struct Case {
    double speed;
    std::vector<double> stages;
  };
  const std::vector<Case> cases = {
      {1.0, {}},    {3.0, {2.0, 1.5}}, {0.2, {0.5, 0.5, 0.8}}, {100.0, {2, 2, 2, 2, 2, 2, 1.5625}},
      {0.5, {0.5}}, {2.0, {2.0}},
  };
  for (const Case& c : cases) {
    const std::vector<double> stages = SplitTempoStages(c.speed);
    ASSERT_EQ(stages.size(), c.stages.size()) << c.speed;
    for (size_t i = 0; i < stages.size(); ++i)
      EXPECT_NEAR(stages[i], c.stages[i], 1e-12);
  }
}

TEST(PitchPreservingStretcherTest, ConfigureAcceptsOneToTenThousandPercent) {
  struct Case {
    int32_t rate;
    int32_t channels;
    double speed;
    bool ok;
  };
  const Case cases[] = {{kRate, 2, 0.01, true},    {kRate, 2, 100.0, true},
                        {kRate, 2, 0.0099, false}, {kRate, 2, 100.01, false},
                        {kRate, 2, NAN, false},    {0, 2, 1.0, false},
                        {kRate, 0, 1.0, false},    {kRate, 6, 1.0, true}};
  for (const Case& c : cases) {
    PitchPreservingStretcher stretcher;
    std::string error = "stale";
    EXPECT_EQ(stretcher.Configure(c.rate, c.channels, c.speed, error), c.ok) << c.speed;
    if (c.ok) {
      EXPECT_EQ(error, "");
      EXPECT_TRUE(stretcher.Matches(c.rate, c.channels, c.speed));
    } else {
      EXPECT_EQ(error, "Pitch-preserving audio speed must be between 1% and 10000%.");
      EXPECT_FALSE(stretcher.Matches(c.rate, c.channels, c.speed));
    }
  }
}

TEST(PitchPreservingStretcherTest, SpeedOnePassesSamplesThrough) {
  PitchPreservingStretcher stretcher;
  std::string error;
  ASSERT_TRUE(stretcher.Configure(kRate, 2, 1.0, error)) << error;
  const std::vector<float> in = Sine(4800, 2, 440.0);
  ASSERT_TRUE(stretcher.Submit(in.data(), 4800, error)) << error;
  ASSERT_TRUE(stretcher.Finish(error)) << error;
  EXPECT_TRUE(stretcher.OutputEnded());
  ASSERT_EQ(stretcher.AvailableFrames(), 4800u);
  std::vector<float> out(in.size());
  EXPECT_EQ(stretcher.Read(out.data(), 10000), 4800u);
  EXPECT_EQ(out, in);
  EXPECT_EQ(stretcher.AvailableFrames(), 0u);
}

TEST(PitchPreservingStretcherTest, TempoChangesLengthButNotPitch) {
  for (const double speed : {2.0, 0.5, 3.0}) {
    PitchPreservingStretcher stretcher;
    std::string error;
    ASSERT_TRUE(stretcher.Configure(kRate, 1, speed, error)) << error;
    const std::vector<float> in = Sine(kRate, 1, 1000.0);
    ASSERT_TRUE(stretcher.Submit(in.data(), in.size(), error)) << error;
    ASSERT_TRUE(stretcher.Finish(error)) << error;
    const uint64_t frames = stretcher.AvailableFrames();
    EXPECT_NEAR(static_cast<double>(frames), kRate / speed, kRate * 0.02) << speed;
    std::vector<float> out(frames);
    stretcher.Read(out.data(), frames);
    EXPECT_NEAR(Frequency(out, frames / 4, frames * 3 / 4), 1000.0, 10.0) << speed;

    EXPECT_FALSE(stretcher.Submit(in.data(), 10, error));
    EXPECT_EQ(error, "Pitch-preserving audio was submitted after its input ended.");
  }
}

project::Clip StretchedClip(crl::Rational speed, bool reverse) {
  project::Clip clip;
  clip.id = 1;
  clip.kind = project::ClipKind::Audio;
  clip.timelineStart = 0;
  clip.sourceIn = 0;
  clip.sourceOut = kTicksPerSecond;  // one second of source
  clip.speed.rate = speed;
  clip.speed.reverse = reverse;
  clip.speed.preservePitch = true;
  clip.timelineDuration = clip.TimelineDurationOf(clip.sourceOut);
  return clip;
}

TEST(ClipStretchReaderTest, UsesTheStretchOnlyForPreservedPitchAtAnotherSpeed) {
  struct Case {
    crl::Rational speed;
    bool preserve;
    bool uses;
  };
  const Case cases[] = {{{2, 1}, true, true},  {{1, 2}, true, true},   {{1, 1}, true, false},
                        {{3, 3}, true, false}, {{2, 1}, false, false}, {{0, 1}, true, false},
                        {{2, 0}, true, false}};
  for (const Case& c : cases) {
    project::Clip clip;
    clip.speed.rate = c.speed;
    clip.speed.preservePitch = c.preserve;
    EXPECT_EQ(UsesPitchPreservingStretch(clip), c.uses) << c.speed.num << "/" << c.speed.den;
  }
}

TEST(ClipStretchReaderTest, AdjacentBlocksMakeOneStreamThatEndsInSilence) {
  MemoryDecoder decoder(Sine(kRate, 1, 1000.0), 1, kRate);
  const project::Clip clip = StretchedClip({2, 1}, false);
  ClipStretchReader reader;
  std::vector<float> scratch;
  std::vector<float> heard(kRate);  // one second of timeline: half of it holds the clip
  std::string error;
  for (int64_t at = 0; at < kRate; at += 1000) {
    ASSERT_TRUE(
        reader.ReadFrames(decoder, 0, clip, kRate, 1, at, 1000, heard.data() + at, scratch, error))
        << error;
  }
  // One graph all the way: the source was read once, chunk after chunk, from its start.
  EXPECT_EQ(decoder.Seeks().front(), 0);
  EXPECT_NEAR(Frequency(heard, 1000, 23000), 1000.0, 10.0);
  EXPECT_GT(Energy(heard.data() + 1000, 22000), 0.1);
  EXPECT_EQ(Energy(heard.data() + 26000, 22000), 0.0);
}

// How many frames the ffmpeg program's atempo filter makes of mono float samples at `speed`, or
// -1 when it could not tell.
int64_t FfmpegAtempoFrames(const std::vector<float>& mono, double speed) {
  const crl::platform::testing::TempFolder folder("rhv-atempo");
  const std::string in = (folder.path() / "in.f32").string();
  const std::string out = (folder.path() / "out.f32").string();
  std::ofstream(in, std::ios::binary)
      .write(reinterpret_cast<const char*>(mono.data()),
             static_cast<std::streamsize>(mono.size() * sizeof(float)));
  const std::string rate = std::to_string(kRate);
  const crl::platform::testing::ToolRun run = crl::platform::testing::RunTool(
      {"ffmpeg", "-nostdin", "-hide_banner", "-loglevel", "error", "-y", "-f", "f32le", "-ar", rate,
       "-ac", "1", "-i", in, "-af", "atempo=" + std::to_string(speed), "-f", "f32le", out});
  std::error_code ec;
  const auto bytes = std::filesystem::file_size(out, ec);
  if (run.exit_code != 0 || ec) return -1;
  return static_cast<int64_t>(bytes / sizeof(float));
}

TEST(ClipStretchReaderTest, TheStretchedClipKeepsItsTailAsLongAsAtempoMakesIt) {
  // The graph's last output arrives only when its input is flushed; a reader that stops at the
  // end-of-stream mark before taking it cuts the clip's last tens of milliseconds.
  const std::vector<float> tone = Sine(kRate, 1, 1000.0);
  const struct {
    crl::Rational speed;
    int64_t block;
  } cases[] = {{{1, 2}, 1000}, {{2, 1}, 4800}, {{3, 4}, 512}};
  for (const auto& c : cases) {
    const double speed = static_cast<double>(c.speed.num) / c.speed.den;
    const int64_t expected = FfmpegAtempoFrames(tone, speed);
    ASSERT_GT(expected, 0) << "ffmpeg could not stretch the tone";
    MemoryDecoder decoder(tone, 1, kRate);
    const project::Clip clip = StretchedClip(c.speed, false);
    ClipStretchReader reader;
    std::vector<float> scratch;
    std::vector<float> heard(static_cast<size_t>(expected + kRate / 2));
    std::string error;
    for (int64_t at = 0; at + c.block <= static_cast<int64_t>(heard.size()); at += c.block) {
      ASSERT_TRUE(reader.ReadFrames(decoder, 0, clip, kRate, 1, at, c.block, heard.data() + at,
                                    scratch, error))
          << error;
    }
    int64_t length = 0;
    for (size_t i = 0; i < heard.size(); ++i)
      if (std::fabs(heard[i]) > 1e-3f) length = static_cast<int64_t>(i) + 1;
    // The tone's last samples fade through atempo's window: allow a millisecond for that.
    EXPECT_NEAR(static_cast<double>(length), static_cast<double>(expected), kRate / 1000.0)
        << speed;
  }
}

TEST(ClipStretchReaderTest, AJumpRebuildsTheGraphAtTheNewPosition) {
  MemoryDecoder decoder(Sine(kRate, 1, 1000.0), 1, kRate);
  const project::Clip clip = StretchedClip({2, 1}, false);
  ClipStretchReader reader;
  std::vector<float> scratch;
  std::vector<float> block(512);
  std::string error;
  ASSERT_TRUE(reader.ReadFrames(decoder, 0, clip, kRate, 1, 0, 512, block.data(), scratch, error));
  const size_t seeks = decoder.Seeks().size();
  ASSERT_TRUE(
      reader.ReadFrames(decoder, 0, clip, kRate, 1, 10000, 512, block.data(), scratch, error));
  ASSERT_GT(decoder.Seeks().size(), seeks);
  // Timeline frame 10000 at 200 % is source frame 20000.
  EXPECT_EQ(decoder.Seeks()[seeks], FramesToTicks(20000, kRate));
}

TEST(ClipStretchReaderTest, AReversedClipPlaysItsSourceFromTheEnd) {
  // Tone in the first half of the source, silence in the second: reversed, silence comes first.
  MemoryDecoder decoder(Sine(kRate, 1, 1000.0, kRate / 2), 1, kRate);
  const project::Clip clip = StretchedClip({1, 2}, true);  // two seconds on the timeline
  ClipStretchReader reader;
  std::vector<float> scratch;
  std::vector<float> heard(2 * kRate);
  std::string error;
  for (int64_t at = 0; at < 2 * kRate; at += 4800) {
    ASSERT_TRUE(
        reader.ReadFrames(decoder, 0, clip, kRate, 1, at, 4800, heard.data() + at, scratch, error))
        << error;
  }
  EXPECT_LT(Energy(heard.data() + 4800, 40000), 1e-4);
  EXPECT_GT(Energy(heard.data() + 52000, 40000), 0.1);
  EXPECT_NEAR(Frequency(heard, 52000, 92000), 1000.0, 10.0);
}

TEST(ClipStretchReaderTest, EmptySourceRangeAndDecoderFailuresAreErrors) {
  MemoryDecoder decoder(Sine(kRate, 1, 1000.0), 1, kRate);
  project::Clip clip = StretchedClip({2, 1}, false);
  ClipStretchReader reader;
  std::vector<float> scratch;
  std::vector<float> block(256, 1.0f);
  std::string error;
  clip.sourceOut = clip.sourceIn;
  EXPECT_FALSE(reader.ReadFrames(decoder, 0, clip, kRate, 1, 0, 256, block.data(), scratch, error));
  EXPECT_EQ(error, "The clip source range is empty.");
  EXPECT_EQ(block[0], 0.0f);

  clip = StretchedClip({2, 1}, false);
  decoder.FailSeeks("FFmpeg could not seek audio: I/O error");
  EXPECT_FALSE(reader.ReadFrames(decoder, 0, clip, kRate, 1, 0, 256, block.data(), scratch, error));
  EXPECT_EQ(error, "FFmpeg could not seek audio: I/O error");
}

}  // namespace
}  // namespace rhv::engine
