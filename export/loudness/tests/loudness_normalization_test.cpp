#include "export/loudness/loudness_normalization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "audio/clip_audio/clip_audio_reading.h"
#include "audio/clip_audio/testing/memory_decoder.h"
#include "export/mixdown/export_audio_mixer.h"
#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace rhv::exporting {
namespace {

constexpr double kPi = 3.14159265358979323846;

LoudnessSettings Enabled(std::int32_t standard = 1) {
  LoudnessSettings settings;
  settings.enabled = true;
  settings.standard = standard;
  return settings;
}

// A 1 kHz tone whose level swells and fades every second, the same in every channel.
LoudnessPull SwellingTone(std::int32_t rate, std::int32_t channels, double amplitude) {
  auto position = std::make_shared<std::int64_t>(0);
  return [=](float* frames, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i, ++*position) {
      const double t = static_cast<double>(*position) / rate;
      const double level = amplitude * (0.55 + 0.45 * std::sin(2 * kPi * 1.0 * t));
      const float v = static_cast<float>(level * std::sin(2 * kPi * 1000.0 * t));
      for (std::int32_t c = 0; c < channels; ++c)
        frames[i * channels + c] = v;
    }
    return count;
  };
}

std::vector<float> ReadFloats(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The last value that FFmpeg's own meter prints after `label` in its summary.
double MeterSummaryValue(const std::string& output, const std::string& label) {
  const std::regex pattern(label + R"(:\s+(-?[0-9.]+|-inf))");
  double value = NAN;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    value = (*it)[1] == "-inf" ? -INFINITY : std::stod((*it)[1]);
  }
  return value;
}

TEST(LoudnessNormalizationTest, FilterStepsCarryTheTargetAndTheLimiter) {
  struct Case {
    std::int32_t standard;
    double customTarget;
    bool limiter;
    double ceiling;
    const char* loudness;
    const char* limit;  // null: no limiter step
  };
  const Case cases[] = {
      {0, -16.0, false, -1.0, "I=-24.000:LRA=7.0:TP=0.0:linear=false:print_format=none", nullptr},
      {1, -16.0, false, -1.0, "I=-23.000:LRA=7.0:TP=0.0:linear=false:print_format=none", nullptr},
      {2, -16.0, true, -1.0, "I=-16.000:LRA=7.0:TP=0.0:linear=false:print_format=none",
       "limit=0.891250938134:attack=10.000:release=100.000:level=false:latency=true"},
      {7, -16.0, true, 0.0, "I=-24.000:LRA=7.0:TP=0.0:linear=false:print_format=none",
       "limit=1:attack=10.000:release=100.000:level=false:latency=true"},
  };
  for (const Case& c : cases) {
    LoudnessSettings settings = Enabled(c.standard);
    settings.customTarget = c.customTarget;
    settings.limiterEnabled = c.limiter;
    settings.limiterCeiling = c.ceiling;
    const std::vector<LoudnessFilterStep> steps = LoudnessFilterSteps(settings, 44100, "stereo");
    std::vector<std::string> names;
    for (const LoudnessFilterStep& step : steps)
      names.push_back(step.instance + "=" + step.filter);
    std::vector<std::string> want{"source=abuffer", "loudness=loudnorm"};
    if (c.limit != nullptr) want.push_back("limiter=alimiter");
    want.insert(want.end(), {"resample=aresample", "meter=ebur128", "format=aformat",
                             "sink=abuffersink"});
    ASSERT_EQ(names, want) << c.standard;
    EXPECT_EQ(steps[0].options,
              "time_base=1/44100:sample_rate=44100:sample_fmt=flt:channel_layout=stereo");
    EXPECT_EQ(steps[1].options, c.loudness);
    if (c.limit != nullptr) EXPECT_EQ(steps[2].options, c.limit);
    const size_t resample = c.limit != nullptr ? 3 : 2;
    EXPECT_EQ(steps[resample].options, "44100:ochl=stereo");
    EXPECT_EQ(steps[resample + 1].options, "metadata=1:peak=true");
    EXPECT_EQ(steps[resample + 2].options,
              "sample_fmts=flt:sample_rates=44100:channel_layouts=stereo");
    EXPECT_EQ(steps.back().options, "");
  }
}

TEST(LoudnessNormalizationTest, InvalidRequestsAreRefusedBeforeAnyFile) {
  const crl::platform::testing::TempFolder folder("rhv-loudness");
  const std::filesystem::path path = folder.path() / "out.tmp-1.mp4.loudness.f32";
  struct Case {
    const char* what;
    bool enabled;
    bool pull;
    bool path;
    std::int32_t rate;
    std::int32_t channels;
    std::int64_t frames;
  };
  const Case cases[] = {
      {"disabled", false, true, true, 48000, 2, 4800},
      {"no pull", true, false, true, 48000, 2, 4800},
      {"no path", true, true, false, 48000, 2, 4800},
      {"rate below 8000", true, true, true, 7999, 2, 4800},
      {"four channels", true, true, true, 48000, 4, 4800},
      {"no frames", true, true, true, 48000, 2, 0},
  };
  for (const Case& c : cases) {
    LoudnessSettings settings = Enabled();
    settings.enabled = c.enabled;
    std::string error;
    LoudnessReport report;
    EXPECT_FALSE(NormalizeLoudness(settings, c.rate, c.channels, c.frames,
                                   c.pull ? SwellingTone(48000, 2, 0.1) : LoudnessPull(),
                                   c.path ? path : std::filesystem::path(), &report, &error))
        << c.what;
    EXPECT_EQ(error, "The loudness normalization request is invalid.") << c.what;
    EXPECT_FALSE(std::filesystem::exists(path)) << c.what;
  }
  EXPECT_TRUE(LoudnessChannelsSupported(6));
  EXPECT_FALSE(LoudnessChannelsSupported(4));
}

// The report agrees with FFmpeg's own meter run over the written file, and the limiter's
// ceiling holds in the samples.
TEST(LoudnessNormalizationTest, ReportAgreesWithAnIndependentMeter) {
  const crl::platform::testing::TempFolder folder("rhv-loudness");
  const std::filesystem::path path = folder.path() / "clip.loudness.f32";
  LoudnessSettings settings = Enabled(2);
  settings.customTarget = -14.0;
  settings.limiterEnabled = true;
  settings.limiterCeiling = -1.0;
  const std::int64_t total = 48000 * 7 / 2 + 17;  // loudnorm adapts only past 3 s
  std::vector<std::int64_t> progress;
  LoudnessReport report;
  std::string error;
  ASSERT_TRUE(NormalizeLoudness(settings, 48000, 1, total, SwellingTone(48000, 1, 0.05), path,
                                &report, &error,
                                [&](std::int64_t done, std::int64_t all) {
                                  EXPECT_EQ(all, total);
                                  progress.push_back(done);
                                }))
      << error;
  ASSERT_FALSE(progress.empty());
  EXPECT_EQ(progress.back(), total);
  EXPECT_EQ(progress.front(), 4096);
  EXPECT_EQ(report.targetLufs, -14.0);
  EXPECT_EQ(report.sampleRate, 48000);
  EXPECT_EQ(report.channels, 1);
  EXPECT_EQ(report.sampleFrames, total);
  const std::vector<float> samples = ReadFloats(path);
  ASSERT_EQ(samples.size(), static_cast<size_t>(total));
  float peak = 0.0f;
  for (float s : samples)
    peak = std::max(peak, std::fabs(s));
  EXPECT_LE(peak, 0.8913f + 1e-4f);

  const crl::platform::testing::ToolRun meter = crl::platform::testing::RunTool(
      {"ffmpeg", "-nostdin", "-hide_banner", "-f", "f32le", "-ar", "48000", "-ac", "1", "-i",
       path.string(), "-af", "ebur128=peak=true", "-f", "null", "-"});
  ASSERT_EQ(meter.exit_code, 0) << meter.output;
  const double integrated = MeterSummaryValue(meter.output, "I");
  const double true_peak = MeterSummaryValue(meter.output, "Peak");
  ASSERT_TRUE(std::isfinite(integrated)) << meter.output;
  EXPECT_NEAR(report.integratedLufs, integrated, 0.2);
  EXPECT_NEAR(report.integratedLufs, -14.0, 1.5);
  EXPECT_NEAR(report.maximumTruePeakDbtp, true_peak, 0.2);
  EXPECT_LE(report.maximumTruePeakDbtp, -1.0 + 0.2);
  EXPECT_GE(report.loudnessRangeLu, 0.0);
}

TEST(LoudnessNormalizationTest, SilenceKeepsTheDefaultPeakAndFillsTheFile) {
  const crl::platform::testing::TempFolder folder("rhv-loudness");
  const std::filesystem::path path = folder.path() / "silence.loudness.f32";
  const std::int64_t total = 8000 / 2 + 5;
  LoudnessReport report;
  std::string error;
  ASSERT_TRUE(NormalizeLoudness(
      Enabled(0), 8000, 1, total,
      [](float* frames, std::int64_t count) {
        std::fill_n(frames, count, 0.0f);
        return count;
      },
      path, &report, &error))
      << error;
  EXPECT_EQ(report.maximumTruePeakDbtp, -99.0);
  EXPECT_EQ(report.targetLufs, -24.0);
  const std::vector<float> samples = ReadFloats(path);
  ASSERT_EQ(samples.size(), static_cast<size_t>(total));
  EXPECT_TRUE(std::all_of(samples.begin(), samples.end(), [](float s) { return s == 0.0f; }));
}

TEST(LoudnessNormalizationTest, FiveOneIsAccepted) {
  const crl::platform::testing::TempFolder folder("rhv-loudness");
  const std::filesystem::path path = folder.path() / "six.loudness.f32";
  std::string error;
  LoudnessReport report;
  ASSERT_TRUE(NormalizeLoudness(Enabled(), 48000, 6, 9600, SwellingTone(48000, 6, 0.1), path,
                                &report, &error))
      << error;
  EXPECT_EQ(report.channels, 6);
  EXPECT_EQ(ReadFloats(path).size(), 9600u * 6u);
}

TEST(LoudnessNormalizationTest, FailuresOfThePullAndCancelEndWithTheirSentence) {
  const crl::platform::testing::TempFolder folder("rhv-loudness");
  const std::filesystem::path path = folder.path() / "fail.loudness.f32";
  LoudnessReport untouched;
  untouched.integratedLufs = 12.5;
  {
    std::string error;
    LoudnessReport report = untouched;
    int calls = 0;
    EXPECT_FALSE(NormalizeLoudness(
        Enabled(), 48000, 2, 48000,
        [&](float* frames, std::int64_t count) {
          std::fill_n(frames, count * 2, 0.0f);
          return ++calls == 3 ? count - 1 : count;
        },
        path, &report, &error));
    EXPECT_EQ(error, "The export audio mixer ended during loudness analysis.");
    EXPECT_EQ(report.integratedLufs, 12.5);
  }
  {
    std::string error;
    LoudnessReport report = untouched;
    int asked = 0;
    EXPECT_FALSE(NormalizeLoudness(Enabled(), 48000, 2, 48000, SwellingTone(48000, 2, 0.1), path,
                                   &report, &error, {}, [&] { return ++asked == 2; }));
    EXPECT_EQ(error, "Loudness normalization was canceled.");
    EXPECT_EQ(report.integratedLufs, 12.5);
  }
}

// A link standing at the temporary name is replaced, never written through.
TEST(LoudnessNormalizationTest, TheTemporaryFileIsMadeAfresh) {
  const crl::platform::testing::TempFolder folder("rhv-loudness");
  const std::filesystem::path target = folder.path() / "precious.txt";
  std::ofstream(target) << "keep";
  const std::filesystem::path path = folder.path() / "linked.loudness.f32";
  std::filesystem::create_symlink(target, path);
  std::string error;
  ASSERT_TRUE(NormalizeLoudness(Enabled(), 8000, 1, 800, SwellingTone(8000, 1, 0.1), path,
                                nullptr, &error))
      << error;
  EXPECT_FALSE(std::filesystem::is_symlink(path));
  EXPECT_EQ(std::filesystem::file_size(path), 800u * sizeof(float));
  std::ifstream in(target);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()),
            "keep");
}

// An export range that starts between two samples: the frame count the export asks for is the
// one the mixer delivers, so the loudness pass reads the mix to its end without running dry.
TEST(LoudnessNormalizationTest, PullsAMixerRangeThatStartsBetweenSamples) {
  const std::int64_t second = engine::kTicksPerSecond;
  const std::int32_t rate = 44100;
  std::vector<float> tone(44100);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = 0.2f * static_cast<float>(std::sin(2 * kPi * 440.0 * static_cast<double>(i) / rate));
  engine::AudioMix mix;
  mix.sampleRate = rate;
  mix.channels = 1;
  mix.duration = second;
  engine::AudioMixSource source;
  source.mediaItem.path = u"/media/tone.wav";
  source.mediaItem.duration = second;
  source.clip.id = 1;
  source.clip.kind = project::ClipKind::Audio;
  source.clip.sourceOut = second;
  source.clip.timelineDuration = second;
  mix.sources.push_back(source);
  ExportAudioMixer mixer([&](const std::u16string&, std::int32_t, std::int32_t, std::int32_t,
                             media::SourceBytesProvider*, const std::function<bool()>&,
                             std::string&) -> std::unique_ptr<engine::ClipAudioDecoder> {
    return std::make_unique<engine::testing::MemoryDecoder>(tone, 1, rate);
  });
  const std::int64_t tick = second / rate;
  const std::int64_t start = 2 * tick / 3;               // two thirds into the first sample
  const std::int64_t end = start + 1000 * tick + 2 * tick / 3;
  ASSERT_TRUE(mixer.Prepare(std::move(mix), nullptr, start, end));
  const std::int64_t total = ExportAudioFrameCount(start, end, rate);
  ASSERT_EQ(total, 1000);  // rounding the length alone would ask for 1001

  const crl::platform::testing::TempFolder folder("rhv-loudness");
  const std::filesystem::path path = folder.path() / "range.loudness.f32";
  std::string error;
  ASSERT_TRUE(NormalizeLoudness(
      Enabled(), rate, 1, total, ExportAudioPull(mixer), path, nullptr, &error))
      << error;
  EXPECT_EQ(mixer.RemainingFrames(), 0);
  EXPECT_EQ(ReadFloats(path).size(), 1000u);
}

}  // namespace
}  // namespace rhv::exporting
