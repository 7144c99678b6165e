#include "audio/engine/playback_renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "audio/clip_audio/clip_audio_reading.h"
#include "audio/clip_audio/testing/memory_decoder.h"
#include "audio/engine/tests/engine_test_rate.h"
#include "catalog/effects/make_effect.h"

namespace rhv::engine {
namespace {

constexpr int64_t kFade = kRate * 5 / 1000;

// Mono media whose frame f holds f ÷ 100000, so every sample tells where it came from and stays
// below the limiter's ceiling.
std::vector<float> Ramp(int64_t frames) {
  std::vector<float> samples(static_cast<size_t>(frames));
  for (int64_t f = 0; f < frames; ++f)
    samples[static_cast<size_t>(f)] = f / 100000.0f;
  return samples;
}

// A renderer over media held in memory by path, counting the files it opens.
struct RendererFixture {
  std::atomic<uint64_t> generation{1};
  std::map<std::u16string, std::vector<float>> files;
  std::map<std::u16string, int> opens;
  std::vector<std::string> reports;
  std::function<bool()> last_cancel;
  LiveClipOverrideTable overrides;
  PlaybackRenderer renderer{PlaybackRenderer::Services{
      &generation,
      [this](const std::u16string& path, int32_t, int32_t rate, int32_t channels,
             rhv::media::SourceBytesProvider*, const std::function<bool()>& cancel,
             std::string& error) -> std::unique_ptr<ClipAudioDecoder> {
        ++opens[path];
        last_cancel = cancel;
        if (path == u"/m/given-up") return nullptr;  // stopped by its cancel check: no text
        const auto it = files.find(path);
        if (it == files.end()) {
          error = "The media file could not be opened.";
          return nullptr;
        }
        return std::make_unique<testing::MemoryDecoder>(it->second, channels, rate);
      },
      &overrides, [this](std::string message, int32_t) { reports.push_back(std::move(message)); }}};

  AudioMixSource Source(const std::u16string& path, int64_t atFrame, int64_t frames,
                        uint64_t id = 1) {
    AudioMixSource source;
    source.mediaItem.path = path;
    const auto file = files.find(path);
    source.mediaItem.duration = file == files.end()
                                    ? frames * kFrameTicks
                                    : static_cast<int64_t>(file->second.size()) * kFrameTicks;
    source.clip.id = id;
    source.clip.kind = project::ClipKind::Audio;
    source.clip.timelineStart = atFrame * kFrameTicks;
    source.clip.timelineDuration = frames * kFrameTicks;
    source.clip.sourceOut = frames * kFrameTicks;
    return source;
  }
  static AudioMix Mix(std::vector<AudioMixSource> sources, int64_t frames) {
    AudioMix mix;
    mix.sampleRate = kRate;
    mix.channels = 1;
    mix.duration = frames * kFrameTicks;
    mix.sources = std::move(sources);
    return mix;
  }
  bool Start(AudioMix mix, PlaybackRange range) {
    renderer.Begin(generation.load());
    return renderer.Start(std::move(mix), range);
  }
  // Renders blocks until the range is used up, reading the ring out as the device would.
  std::vector<float> RenderAll(size_t limitFrames = 1 << 20) {
    std::vector<float> out;
    std::vector<float> block(4096);
    int idle = 0;
    while (out.size() < limitFrames && idle < 16) {
      const bool produced = renderer.RenderBlock();
      size_t got;
      while ((got = renderer.Ring()->Read(block.data(), block.size())) > 0) {
        out.insert(out.end(), block.begin(), block.begin() + static_cast<std::ptrdiff_t>(got));
      }
      if (renderer.RangeExhausted()) break;
      idle = produced ? 0 : idle + 1;
    }
    return out;
  }
};

TEST(PlaybackSpeedTest, SpeedsAreNormalised) {
  const struct {
    double asked, played;
  } cases[] = {{0.0, 1.0}, {0.2, 1.0},   {std::nan(""), 1.0}, {0.3, 0.3},
               {1.5, 2.0}, {-3.4, -3.0}, {50.0, 32.0},        {-0.5, -0.5}};
  for (const auto& c : cases)
    EXPECT_DOUBLE_EQ(NormalisePlaybackSpeed(c.asked), c.played) << c.asked;
}

TEST(PlaybackMediaPathTest, PathsCompareByElementWithEitherSeparator) {
  const struct {
    const char16_t *a, *b;
    bool same;
  } cases[] = {{u"/m/a.wav", u"/m/a.wav", true},  {u"/m/a.wav", u"\\m\\a.wav", true},
               {u"/m//a.wav", u"/m/a.wav", true}, {u"/m/a.wav", u"/m/A.wav", false},
               {u"/m/a.wav", u"m/a.wav", false},  {u"/m/a.wav", u"/m/a.wav/b", false}};
  for (const auto& c : cases)
    EXPECT_EQ(SameMediaPath(c.a, c.b), c.same) << "case " << &c - cases;
}

TEST(PlaybackRendererTest, SpeedOneFadesInOnlyWhenStartingInsideTheRange) {
  for (const int64_t startFrame : {int64_t{0}, int64_t{4800}}) {
    RendererFixture f;
    f.files[u"/m/a"] = std::vector<float>(9600, 0.5f);
    ASSERT_TRUE(f.Start(RendererFixture::Mix({f.Source(u"/m/a", 0, 9600)}, 9600),
                        {.start = startFrame * kFrameTicks}));
    const std::vector<float> out = f.RenderAll();
    ASSERT_EQ(out.size(), static_cast<size_t>(9600 - startFrame));
    if (startFrame == 0) {
      EXPECT_FLOAT_EQ(out[0], 0.5f);
    } else {
      EXPECT_FLOAT_EQ(out[0], 0.0f);
      EXPECT_LT(out[kFade / 2], 0.5f);
    }
    EXPECT_FLOAT_EQ(out[kFade], 0.5f) << startFrame;
    EXPECT_FLOAT_EQ(out.back(), 0.5f) << "a range that does not loop has no fade-out";
    EXPECT_TRUE(f.renderer.Ring()->endOfStream.load());
    EXPECT_TRUE(f.reports.empty());
  }
}

TEST(PlaybackRendererTest, EverySampleWrittenIsFiniteAndWithinFullScale) {
  const struct {
    float in, out;
  } cases[] = {{std::numeric_limits<float>::infinity(), 0.0f},
               {std::numeric_limits<float>::quiet_NaN(), 0.0f},
               {1.7f, 1.0f},
               {-2.5f, -1.0f},
               {0.25f, 0.25f}};
  for (const auto& c : cases) {
    RendererFixture f;
    f.files[u"/m/a"] = std::vector<float>(2048, c.in);
    ASSERT_TRUE(f.Start(RendererFixture::Mix({f.Source(u"/m/a", 0, 2048)}, 2048), {}));
    const std::vector<float> out = f.RenderAll();
    ASSERT_EQ(out.size(), 2048u);
    EXPECT_EQ(out[100], c.out) << c.in;
  }
}

TEST(PlaybackRendererTest, ShuttleStepsWholeFramesAndStopsExactlyAtTheEnd) {
  RendererFixture f;
  f.files[u"/m/a"] = Ramp(3001);
  ASSERT_TRUE(f.Start(RendererFixture::Mix({f.Source(u"/m/a", 0, 3001)}, 3001), {.speed = 2.0}));
  EXPECT_EQ(f.renderer.TotalOutputFrames(), 1501);
  const std::vector<float> out = f.RenderAll();
  ASSERT_EQ(out.size(), 1501u);
  EXPECT_EQ(f.renderer.Position(), 3001);
  // Faster than one source frame per output frame: the two frames a step covers are averaged.
  EXPECT_NEAR(out[700], 1400.5f / 100000.0f, 1e-6f);
}

TEST(PlaybackRendererTest, PlayingBackwardsFromTheEndGivesTheLastFrameFirst) {
  RendererFixture f;
  f.files[u"/m/a"] = Ramp(4000);
  ASSERT_TRUE(f.Start(RendererFixture::Mix({f.Source(u"/m/a", 0, 4000)}, 4000),
                      {.start = 4000 * kFrameTicks, .speed = -1.0}));
  const std::vector<float> out = f.RenderAll();
  ASSERT_EQ(out.size(), 4000u);
  EXPECT_NEAR(out[0], 3999 / 100000.0f, 1e-6f);
  EXPECT_NEAR(out[1], 3998 / 100000.0f, 1e-6f);
  EXPECT_EQ(f.renderer.Position(), 0);
}

TEST(PlaybackRendererTest, AScrubSnippetIsAHannWindowWithoutFurtherFades) {
  RendererFixture f;
  f.files[u"/m/a"] = std::vector<float>(48000, 0.5f);
  // 80 ms around second 0.5.
  ASSERT_TRUE(
      f.Start(RendererFixture::Mix({f.Source(u"/m/a", 0, 48000)}, 48000),
              {.start = kTicksPerSecond / 2, .scrubDuration = kTicksPerSecond / 1000 * 80}));
  EXPECT_EQ(f.renderer.RangeStart(), 24000 - 1920);
  const std::vector<float> out = f.RenderAll();
  ASSERT_EQ(out.size(), 3840u);
  EXPECT_LT(out.front(), 1e-5f);
  EXPECT_LT(out.back(), 1e-5f);
  EXPECT_NEAR(out[1920], 0.5f, 1e-5f);
}

TEST(PlaybackRendererTest, ScrubsAtTheEdgesPlayTheFirstAndLastSnippet) {
  const struct { int64_t centre, first; } cases[] = {{0, 0}, {kTicksPerSecond, 48000 - 3840}};
  for (const auto& c : cases) {
    RendererFixture f;
    f.files[u"/m/a"] = std::vector<float>(48000, 0.5f);
    ASSERT_TRUE(f.Start(RendererFixture::Mix({f.Source(u"/m/a", 0, 48000)}, 48000),
                        {.start = c.centre, .scrubDuration = kTicksPerSecond / 1000 * 80}));
    EXPECT_EQ(f.renderer.RangeStart(), c.first);
    EXPECT_EQ(f.renderer.RangeEnd(), c.first + 3840);
  }
}

TEST(PlaybackRendererTest, LoopRangesFadeAroundTheLoopPointAndRefuseEmptyRanges) {
  RendererFixture f;
  f.files[u"/m/a"] = std::vector<float>(9600, 0.5f);
  const AudioMix mix = RendererFixture::Mix({f.Source(u"/m/a", 0, 9600)}, 9600);
  EXPECT_FALSE(
      f.Start(mix, {.loopIn = 100 * kFrameTicks, .loopOut = 100 * kFrameTicks, .loop = true}));
  f.renderer.Reset();
  // Started at the loop out going forwards: begins at the loop in.
  ASSERT_TRUE(f.Start(mix, {.start = 4000 * kFrameTicks,
                            .loopIn = 1000 * kFrameTicks,
                            .loopOut = 4000 * kFrameTicks,
                            .loop = true}));
  EXPECT_EQ(f.renderer.StartPosition(), 1000);
  const std::vector<float> first = f.RenderAll();
  ASSERT_EQ(first.size(), 3000u);
  EXPECT_FLOAT_EQ(first[0], 0.5f) << "the loop's natural start is not faded in";
  EXPECT_FLOAT_EQ(first[3000 - kFade - 1], 0.5f);
  EXPECT_LT(first[3000 - kFade / 2], 0.5f);
  EXPECT_LT(first.back(), 0.01f);
  ASSERT_TRUE(f.renderer.RestartLoop());
  const std::vector<float> second = f.RenderAll();
  ASSERT_EQ(second.size(), 3000u);
  EXPECT_FLOAT_EQ(second[0], 0.0f) << "after the loop point the sound fades in again";
  EXPECT_FLOAT_EQ(second[kFade], 0.5f);
  EXPECT_FALSE(f.renderer.Ring()->endOfStream.load());

  f.renderer.Reset();
  ASSERT_TRUE(f.Start(mix, {.start = 1000 * kFrameTicks,
                            .loopIn = 1000 * kFrameTicks,
                            .loopOut = 4000 * kFrameTicks,
                            .loop = true,
                            .speed = -1.0}));
  EXPECT_EQ(f.renderer.StartPosition(), 4000) << "backwards from the loop in starts at its out";
}

TEST(PlaybackRendererTest, ADenoisedClipStartedMidwayIsPreRolledIntoLine) {
  RendererFixture f;
  f.files[u"/m/a"] = Ramp(30000);
  AudioMixSource source = f.Source(u"/m/a", 0, 30000);
  // Strength keyed at 0: the de-noiser only delays, by 512 frames.
  project::Effect denoise = project::MakeEffect(static_cast<project::EffectType>(71), 9);
  denoise.FindParam(u"Strength")->value.SetKeyValue(0, 0.0, project::Interpolation::Hold);
  source.clip.effects.push_back(denoise);
  ASSERT_EQ(AudioEffectLatency(source.clip, kRate, 1), 512);
  ASSERT_TRUE(f.Start(RendererFixture::Mix({source}, 30000), {.start = 10000 * kFrameTicks}));
  const std::vector<float> out = f.RenderAll(4096);
  ASSERT_GE(out.size(), 2048u);
  for (const int64_t i : {int64_t{500}, int64_t{1500}, int64_t{2047}}) {
    EXPECT_NEAR(out[static_cast<size_t>(i)], (10000 + i) / 100000.0f, 2e-4f) << i;
  }
}

TEST(PlaybackRendererTest, SlowMotionStretchesAndEndsDrained) {
  RendererFixture f;
  f.files[u"/m/a"] = std::vector<float>(9600, 0.25f);
  ASSERT_TRUE(f.Start(RendererFixture::Mix({f.Source(u"/m/a", 0, 9600)}, 9600), {.speed = 0.5}));
  const std::vector<float> out = f.RenderAll();
  EXPECT_TRUE(f.reports.empty()) << f.reports.front();
  // atempo's analysis window trims up to about 20 ms at the edges.
  EXPECT_NEAR(static_cast<double>(out.size()), 19200.0, 1200.0);
  EXPECT_TRUE(f.renderer.RangeExhausted());
  EXPECT_TRUE(f.renderer.Ring()->endOfStream.load());
  EXPECT_NEAR(out[out.size() / 2], 0.25f, 0.02f);
}

TEST(PlaybackRendererTest, AnUnreadableSourceIsSilentAndReportedOnce) {
  RendererFixture f;
  f.files[u"/m/a"] = std::vector<float>(4800, 0.5f);
  ASSERT_TRUE(
      f.Start(RendererFixture::Mix(
                  {f.Source(u"/m/missing", 0, 4800, 1), f.Source(u"/m/a", 0, 4800, 2)}, 4800),
              {}));
  const std::vector<float> out = f.RenderAll();
  ASSERT_EQ(out.size(), 4800u);
  EXPECT_FLOAT_EQ(out[3000], 0.5f);
  ASSERT_EQ(f.reports.size(), 1u);
  EXPECT_EQ(f.reports[0], "The media file could not be opened.");
  EXPECT_EQ(f.opens[u"/m/missing"], 1) << "not retried within the request";
}

TEST(PlaybackRendererTest, DecodersGiveUpOnceANewerCommandArrivesAndSayNothing) {
  RendererFixture f;
  f.files[u"/m/a"] = std::vector<float>(4800, 0.5f);
  ASSERT_TRUE(
      f.Start(RendererFixture::Mix(
                  {f.Source(u"/m/given-up", 0, 4800, 1), f.Source(u"/m/a", 0, 4800, 2)}, 4800),
              {}));
  ASSERT_TRUE(f.renderer.RenderBlock());
  EXPECT_TRUE(f.reports.empty()) << "a cancelled open is not an error";
  ASSERT_TRUE(f.last_cancel);
  EXPECT_FALSE(f.last_cancel());
  ++f.generation;
  EXPECT_TRUE(f.last_cancel()) << "a long open, seek or read of a superseded command stops";
}

TEST(PlaybackRendererTest, ParkedDecodersAreReusedWhileTheyStillFit) {
  RendererFixture f;
  f.files[u"/m/a"] = std::vector<float>(9600, 0.5f);
  f.files[u"/cache/a.mov"] = std::vector<float>(9600, 0.5f);
  AudioMix mix = RendererFixture::Mix({f.Source(u"/m/a", 0, 9600)}, 9600);
  ASSERT_TRUE(f.Start(mix, {}));
  f.RenderAll(2048);
  f.renderer.Reset();
  ASSERT_EQ(f.renderer.PooledStates().size(), 1u);

  // Another position, an edited gain: the same file read the same way.
  mix.sources[0].clip.audio.gainDb = project::Curve(-6.0);
  ASSERT_TRUE(f.Start(mix, {.start = 3000 * kFrameTicks}));
  f.RenderAll(2048);
  EXPECT_EQ(f.opens[u"/m/a"], 1);
  f.renderer.Reset();

  // Another rate opens anew.
  AudioMix other_rate = mix;
  other_rate.sampleRate = 44100;
  ASSERT_TRUE(f.Start(other_rate, {}));
  f.RenderAll(2048);
  EXPECT_EQ(f.opens[u"/m/a"], 2);
  f.renderer.Reset();

  // Optimized media that became ready is read instead.
  mix.sources[0].mediaItem.optimizedState = project::OptimizedMediaState::Ready;
  mix.sources[0].mediaItem.optimizedPath = u"/cache/a.mov";
  ASSERT_TRUE(f.Start(mix, {}));
  f.RenderAll(2048);
  EXPECT_EQ(f.opens[u"/cache/a.mov"], 1);

  // A released file is held neither by the playing sources nor by the pool.
  f.renderer.ReleasePaths({"/cache/a.mov"});
  EXPECT_TRUE(f.renderer.ActiveStates().empty());
  f.renderer.Reset();
  f.renderer.ReleasePaths({"/m/a"});
  EXPECT_TRUE(f.renderer.PooledStates().empty());
}

TEST(PlaybackRendererTest, ANewerCommandEndsTheBlockAtOnce) {
  RendererFixture f;
  f.files[u"/m/a"] = std::vector<float>(9600, 0.5f);
  ASSERT_TRUE(f.Start(RendererFixture::Mix({f.Source(u"/m/a", 0, 9600)}, 9600), {}));
  ++f.generation;
  EXPECT_FALSE(f.renderer.RenderBlock());
  EXPECT_EQ(f.renderer.Ring()->ReadableFrames(), 0u);
}

TEST(PlaybackRendererTest, LiveValuesAreFollowedByClipOrByTheNestingClip) {
  const struct {
    const char* what;
    uint64_t containerId;
    uint64_t publishedId;
    float expected;
  } cases[] = {{"own clip", 0, 1, 0.05f},
               {"other clip", 0, 2, 0.5f},
               {"nesting clip", 7, 7, 0.05f},
               {"piece's own id inside a nest", 7, 1, 0.5f}};
  for (const auto& c : cases) {
    RendererFixture f;
    f.files[u"/m/a"] = std::vector<float>(4800, 0.5f);
    AudioMixSource source = f.Source(u"/m/a", 0, 4800, 1);
    source.containerId = c.containerId;
    ASSERT_TRUE(
        f.overrides.Publish(c.publishedId, project::Curve(-20.0), project::Curve(0.0), 0, 0));
    ASSERT_TRUE(f.Start(RendererFixture::Mix({source}, 4800), {}));
    const std::vector<float> out = f.RenderAll();
    ASSERT_EQ(out.size(), 4800u);
    EXPECT_NEAR(out[2000], c.expected, 1e-5f) << c.what;
  }
}

}  // namespace
}  // namespace rhv::engine
