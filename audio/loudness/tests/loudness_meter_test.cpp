#include "audio/loudness/loudness_meter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <vector>

#include "audio/clip_audio/testing/memory_decoder.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace rhv::media {
namespace {

constexpr int32_t kRate = 48000;

// Segments of a 1 kHz sine: seconds and the level of each channel in dBFS (below -200: silent).
struct Segment {
  double seconds;
  std::vector<double> levelsDb;
};

std::vector<float> Sines(const std::vector<Segment>& segments, int channels) {
  int64_t total = 0;
  for (const Segment& s : segments) total += static_cast<int64_t>(s.seconds * kRate);
  // Written through a pointer: the tests' own code is unoptimised, and minutes of samples pushed
  // one call at a time cost seconds under the thread sanitizer.
  std::vector<float> samples(static_cast<size_t>(total * channels));
  float* out = samples.data();
  int64_t n = 0;
  for (const Segment& s : segments) {
    const int64_t frames = static_cast<int64_t>(s.seconds * kRate);
    std::vector<double> amplitudes;
    for (const double db : s.levelsDb)
      amplitudes.push_back(db < -200 ? 0.0 : std::pow(10.0, db / 20.0));
    const double* amplitude = amplitudes.data();
    for (int64_t f = 0; f < frames; ++f, ++n) {
      const double phase = std::sin(2.0 * M_PI * 1000.0 * static_cast<double>(n) / kRate);
      for (int c = 0; c < channels; ++c) *out++ = static_cast<float>(amplitude[c] * phase);
    }
  }
  return samples;
}

// A 32-bit float WAV with the channel mask of the device layer's layouts.
void WriteWav(const std::filesystem::path& path, const std::vector<float>& samples, int channels,
              uint32_t mask) {
  std::ofstream out(path, std::ios::binary);
  const auto u32 = [&](uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  const auto u16 = [&](uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  const uint32_t data = static_cast<uint32_t>(samples.size() * 4);
  out.write("RIFF", 4);
  u32(4 + 8 + 40 + 8 + data);
  out.write("WAVEfmt ", 8);
  u32(40);
  u16(0xFFFE);
  u16(static_cast<uint16_t>(channels));
  u32(kRate);
  u32(static_cast<uint32_t>(kRate * channels * 4));
  u16(static_cast<uint16_t>(channels * 4));
  u16(32);
  u16(22);
  u16(32);
  u32(mask);
  const uint8_t float_guid[16] = {3, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71};
  out.write(reinterpret_cast<const char*>(float_guid), 16);
  out.write("data", 4);
  u32(data);
  out.write(reinterpret_cast<const char*>(samples.data()), data);
}

// ffmpeg's own integrated loudness of a file, or NaN when it could not tell.
double FfmpegIntegrated(const std::filesystem::path& path) {
  const crl::platform::testing::ToolRun run =
      crl::platform::testing::RunTool({"ffmpeg", "-nostats", "-hide_banner", "-i", path.string(),
                                       "-af", "ebur128", "-f", "null", "-"});
  const size_t summary = run.output.find("Integrated loudness:");
  const size_t value = run.output.find("I:", summary == std::string::npos ? 0 : summary);
  if (run.exit_code != 0 || summary == std::string::npos || value == std::string::npos) return NAN;
  return std::strtod(run.output.c_str() + value + 2, nullptr);
}

ClipLoudnessMeasurement Measure(const std::vector<float>& samples, int channels) {
  LoudnessMeter meter(kRate, channels);
  meter.AddFrames(samples.data(), samples.size() / static_cast<size_t>(channels));
  ClipLoudnessMeasurement m;
  meter.Finish(m);
  return m;
}

TEST(KWeightingFilterTest, CoefficientsAt48kHzAreTheStandardsOwn) {
  const KWeightingFilter filter(48000);
  const struct {
    double actual, expected;
  } coefficients[] = {
      {filter.shelf.b0, 1.53512485958697},
      {filter.shelf.b1, -2.69169618940638},
      {filter.shelf.b2, 1.19839281085285},
      {filter.shelf.a1, -1.69065929318241},
      {filter.shelf.a2, 0.73248077421585},
      {filter.highPass.b0, 1.0},
      {filter.highPass.b1, -2.0},
      {filter.highPass.b2, 1.0},
      {filter.highPass.a1, -1.99004745483398},
      {filter.highPass.a2, 0.99007225036621},
  };
  for (const auto& c : coefficients)
    EXPECT_NEAR(c.actual, c.expected, 1e-9);
}

TEST(LoudnessMeterTest, FullScaleSineReadsAsTheStandardSays) {
  const ClipLoudnessMeasurement mono = Measure(Sines({{5, {0.0}}}, 1), 1);
  EXPECT_NEAR(mono.integratedLufs, -3.01, 0.01);
  EXPECT_NEAR(mono.momentaryMaxLufs, -3.01, 0.02);
  EXPECT_NEAR(mono.shortTermMaxLufs, -3.01, 0.02);
  EXPECT_NEAR(mono.truePeakDbtp, 0.0, 0.1);
  EXPECT_NEAR(mono.samplePeakDb, 0.0, 0.01);
  EXPECT_EQ(mono.measuredFrames, 5u * kRate);
  const ClipLoudnessMeasurement stereo = Measure(Sines({{5, {0.0, 0.0}}}, 2), 2);
  EXPECT_NEAR(stereo.integratedLufs, 0.0, 0.01);
}

// Signals in the manner of EBU Tech 3341: each reads within 0.1 LU of its value by the
// definition (a 1 kHz sine of amplitude A in a channel of weight G adds G·A² to a sum that reads
// 10·log10(sum) − 3.01) and within 0.1 LU of ffmpeg's ebur128 filter on the same file.
struct SignalCase {
  const char* what;
  int channels;
  uint32_t mask;
  std::vector<Segment> segments;
  double expected;
  bool withFfmpeg;  // ffmpeg runs slowly: a few kinds of signal are enough
};

std::vector<SignalCase> TestSignals() {
  return {
      {"stereo -23 dBFS", 2, 0x3, {{3, {-23, -23}}}, -23.0, true},
      {"stereo -33 dBFS", 2, 0x3, {{3, {-33, -33}}}, -33.0, false},
      {"quiet edges gated away",
       2,
       0x3,
       {{1, {-36, -36}}, {20, {-23, -23}}, {1, {-36, -36}}},
       -23.0,
       true},
      {"silence-level edges gated away",
       2,
       0x3,
       {{0.5, {-72, -72}}, {1, {-36, -36}}, {20, {-23, -23}}, {1, {-36, -36}}, {0.5, {-72, -72}}},
       -23.0,
       false},
      {"5.0 with weighted surrounds",
       5,
       0x37,
       {{3, {-28, -28, -28, -30, -30}}},
       10.0 * std::log10(3 * std::pow(10.0, -2.8) + 2 * 1.41 * std::pow(10.0, -3.0)) - 3.0103,
       true},
      {"mono in one of two channels", 2, 0x3, {{3, {-20, -300}}}, -23.0103, false},
  };
}

// Each test signal with its samples and the meter's reading, made once for both tests below: a
// minute and a half of sound takes the meter seconds under the thread sanitizer.
struct MeasuredSignal {
  SignalCase signal;
  std::vector<float> samples;
  ClipLoudnessMeasurement measurement;
};

const std::vector<MeasuredSignal>& MeasuredSignals() {
  static const std::vector<MeasuredSignal> measured = [] {
    std::vector<MeasuredSignal> all;
    for (const SignalCase& c : TestSignals()) {
      std::vector<float> samples = Sines(c.segments, c.channels);
      const ClipLoudnessMeasurement m = Measure(samples, c.channels);
      all.push_back({c, std::move(samples), m});
    }
    return all;
  }();
  return measured;
}

TEST(LoudnessMeterTest, TestSignalsReadTheirValue) {
  for (const MeasuredSignal& s : MeasuredSignals()) {
    EXPECT_NEAR(s.measurement.integratedLufs, s.signal.expected, 0.1) << s.signal.what;
  }
}

TEST(LoudnessMeterTest, TestSignalsAgreeWithFfmpeg) {
  crl::platform::testing::TempFolder folder("crl-loudness");
  for (const MeasuredSignal& s : MeasuredSignals()) {
    const SignalCase& c = s.signal;
    if (!c.withFfmpeg) continue;
    const std::vector<float>& samples = s.samples;
    const ClipLoudnessMeasurement& m = s.measurement;
    const std::filesystem::path wav = folder / "signal.wav";
    WriteWav(wav, samples, c.channels, c.mask);
    const double ffmpeg = FfmpegIntegrated(wav);
    ASSERT_FALSE(std::isnan(ffmpeg)) << c.what;
    EXPECT_NEAR(m.integratedLufs, ffmpeg, 0.1) << c.what;
  }
}

TEST(LoudnessMeterTest, SilenceShortRangesAndBadSamples) {
  const ClipLoudnessMeasurement silent = Measure(std::vector<float>(kRate, 0.0f), 1);
  for (const float value : {silent.integratedLufs, silent.shortTermMaxLufs, silent.momentaryMaxLufs,
                            silent.truePeakDbtp, silent.samplePeakDb}) {
    EXPECT_EQ(value, -160.0f);
  }
  // 300 ms: fewer than four sub-blocks make one gating block.
  const ClipLoudnessMeasurement brief = Measure(Sines({{0.3, {-20.0}}}, 1), 1);
  EXPECT_NEAR(brief.integratedLufs, -23.0, 0.2);
  std::vector<float> poisoned = Sines({{1, {-20.0}}}, 1);
  poisoned[100] = NAN;
  poisoned[200] = INFINITY;
  EXPECT_NEAR(Measure(poisoned, 1).integratedLufs, -23.0, 0.1);

  LoudnessMeter nothing(kRate, 2);
  ClipLoudnessMeasurement none;
  nothing.Finish(none);
  EXPECT_EQ(none.measuredFrames, 0u);
  EXPECT_EQ(none.integratedLufs, -160.0f);
}

project::Clip AudioClip(double seconds) {
  project::Clip clip;
  clip.kind = project::ClipKind::Audio;
  clip.sourceOut = clip.timelineDuration = static_cast<int64_t>(seconds * 254016000000);
  return clip;
}

project::MediaItem Media(int channels) {
  project::MediaItem item;
  item.audioStreams = 1;
  item.sampleRate = kRate;
  item.channelCount = channels;
  item.path = u"/media/a.wav";
  return item;
}

OpenClipDecoder MemoryOpener(std::vector<float> samples, int* openedChannels = nullptr) {
  return [samples, openedChannels](const std::u16string&, int32_t, int32_t rate, int32_t channels,
                                   rhv::media::SourceBytesProvider*, const std::function<bool()>&,
                                   std::string&) {
    if (openedChannels != nullptr) *openedChannels = channels;
    std::vector<float> shaped;
    for (size_t i = 0; i < samples.size(); ++i) {
      for (int32_t c = 0; c < channels; ++c)
        shaped.push_back(samples[i]);
    }
    return std::make_unique<rhv::engine::testing::MemoryDecoder>(shaped, channels, rate);
  };
}

TEST(MeasureClipLoudnessTest, RefusalsComeBackAsSentences) {
  struct Case {
    std::function<void(project::Clip&, project::MediaItem&)> change;
    std::string error;
  };
  const std::vector<Case> cases = {
      {[](project::Clip& c, project::MediaItem&) { c.kind = project::ClipKind::Video; },
       "Only an audio clip can be measured."},
      {[](project::Clip&, project::MediaItem& m) { m.audioStreams = 0; },
       "This clip's media has no audio to measure."},
      {[](project::Clip&, project::MediaItem& m) { m.offline = true; },
       "The media is offline. Link it before measuring."},
      {[](project::Clip& c, project::MediaItem&) { c.sourceIn = c.sourceOut; },
       "This clip has no length to measure."},
  };
  for (const Case& c : cases) {
    project::Clip clip = AudioClip(1);
    project::MediaItem item = Media(1);
    c.change(clip, item);
    const ClipLoudnessMeasurement m =
        MeasureClipLoudness(clip, item, nullptr, {}, MemoryOpener(Sines({{1, {-20}}}, 1)));
    EXPECT_EQ(m.error, c.error);
    EXPECT_EQ(m.integratedLufs, -160.0f);
  }
  const ClipLoudnessMeasurement unopened = MeasureClipLoudness(
      AudioClip(1), Media(1), nullptr, {},
      [](const std::u16string&, int32_t, int32_t, int32_t, rhv::media::SourceBytesProvider*,
         const std::function<bool()>&,
         std::string&) { return std::unique_ptr<rhv::engine::ClipAudioDecoder>(); });
  EXPECT_EQ(unopened.error, "The media could not be opened for measuring.");
  std::atomic<bool> cancel{true};
  const ClipLoudnessMeasurement canceled = MeasureClipLoudness(
      AudioClip(1), Media(1), &cancel, {}, MemoryOpener(Sines({{1, {-20}}}, 1)));
  EXPECT_TRUE(canceled.canceled);
  EXPECT_TRUE(canceled.error.empty());
}

TEST(MeasureClipLoudnessTest, GainChannelModeAndProgress) {
  project::MediaItem item = Media(2);
  item.interpretation.audioChannels = project::AudioChannelMapping::Left;
  project::Clip clip = AudioClip(5);
  clip.audio.gainDb = project::Curve(-6.0);
  int opened = 0;
  std::vector<double> reports;
  const ClipLoudnessMeasurement m = MeasureClipLoudness(
      clip, item, nullptr, [&](double s) { reports.push_back(s); },
      MemoryOpener(Sines({{5, {-20}}}, 1), &opened));
  EXPECT_EQ(opened, 1);
  EXPECT_EQ(m.channels, 1);
  EXPECT_NEAR(m.integratedLufs, -29.0, 0.05);
  EXPECT_EQ(reports.size(), 2u);

  // A keyed gain that drops by 40 dB halfway, followed on the timeline of a reversed clip at
  // 200 %: its first timeline half plays the source's second half.
  project::Clip keyed = AudioClip(4);
  keyed.speed.rate = {2, 1};
  keyed.speed.reverse = true;
  keyed.timelineDuration = keyed.TimelineDurationOf(keyed.sourceOut);
  keyed.audio.gainDb.SetKeyValue(0, 0.0, project::Interpolation::Hold);
  keyed.audio.gainDb.SetKeyValue(keyed.timelineDuration / 2, -40.0, project::Interpolation::Hold);
  const ClipLoudnessMeasurement followed =
      MeasureClipLoudness(keyed, Media(1), nullptr, {}, MemoryOpener(Sines({{4, {-20}}}, 1)));
  const ClipLoudnessMeasurement expected = Measure(Sines({{2, {-60}}, {2, {-20}}}, 1), 1);
  EXPECT_NEAR(followed.integratedLufs, expected.integratedLufs, 0.01);
  EXPECT_NEAR(followed.momentaryMaxLufs, expected.momentaryMaxLufs, 0.01);
}

}  // namespace
}  // namespace rhv::media
