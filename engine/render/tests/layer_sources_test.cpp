#include "engine/render/layer_sources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "catalog/effects/make_effect.h"
#include "engine/render/tests/numbered_clips.h"
#include "gpu/device/frame_texture_copier.h"
#include "gpu/device/graphics_device.h"
#include "media/analyses/converter/decoder_surface.h"
#include "media/frame_store/decoded_frame_store.h"
#include "media/frame_store/program_frame_cache.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "project/clips/testing/clip_builders.h"

namespace rhv::engine {
namespace {

using rhv::engine::testing::FrameNumberOf;
using rhv::engine::testing::NumberedClip;
using rhv::project::testing::Frames;
using rhv::project::testing::kFrame;
using rhv::project::testing::kSecond;

constexpr std::int64_t k30 = 8467200000;  // one frame at 30 fps
constexpr std::int64_t k10 = 25401600000;

TEST(LayerSourcesTest, SeekOrReadOnFollowsTheWindow) {
  struct Case {
    const char* name;
    std::int64_t position;
    std::int64_t target;
    std::int64_t frame;
    bool forward;
    bool seek;
  };
  const std::int64_t p = 100 * k30;
  const std::vector<Case> cases = {
      {"unknown position", kUnknownDecoderPosition, 0, k30, false, true},
      {"the frame before the cached one", p, p - 2 * k30 + k30 / 8, k30, false, true},
      {"30 fps, 14 frames on", p, p + 14 * k30 + k30 / 8, k30, false, false},
      {"30 fps, 15 frames on", p, p + 15 * k30 + k30 / 8, k30, false, true},
      {"10 fps, 7 frames on", p, p + 7 * k10 + k10 / 8, k10, false, false},
      {"10 fps, 8 frames on", p, p + 8 * k10 + k10 / 8, k10, false, true},
      {"forward play reads through 100 frames", p, p + 100 * k30, k30, true, false},
      {"forward play stops at 4 s", p, p + 4 * kSecond + 1, k10, true, true},
      {"no frame duration counts as one tick", p, p + kHalfSecondTicks, 0, false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SourceNeedsSeek(c.position, c.target, c.frame, c.forward), c.seek) << c.name;
  }
}

TEST(LayerSourcesTest, CacheModesFollowPlaybackAndSharing) {
  struct Case {
    bool playing, exact, backwards, shared;
    SourceCacheMode mode;
  };
  const std::vector<Case> cases = {
      {false, false, false, false, {true, true, false}},
      {false, true, false, false, {false, false, false}},
      {true, false, false, false, {false, false, false}},
      {true, false, false, true, {true, false, false}},
      {true, false, true, false, {true, true, true}},
      {true, true, true, true, {false, false, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseSourceCacheMode(c.playing, c.exact, c.backwards, c.shared), c.mode)
        << c.playing << c.exact << c.backwards << c.shared;
  }
}

TEST(LayerSourcesTest, FrameDurationAndDecoderIdentity) {
  rhv::project::MediaItem media;
  EXPECT_EQ(SourceFrameDuration(media), k30);
  media.frameRate = {30000, 1001};
  EXPECT_EQ(SourceFrameDuration(media), 8475667200);
  media.interpretation.frameRate = {10, 1};
  EXPECT_EQ(SourceFrameDuration(media), k10);

  media.identityHigh = 7;
  media.identityLow = 0x100;
  const DecoderConfig plain = MakeDecoderConfig(media);
  EXPECT_EQ(plain.identity, 7u ^ 0x100u);
  media.colorOverride.range = rhv::project::ColorRange::Full;
  const DecoderConfig full = MakeDecoderConfig(media);
  EXPECT_NE(full.identity, plain.identity);
  EXPECT_FALSE(full == plain);
  media.colorOverride.range = rhv::project::ColorRange::Limited;
  EXPECT_NE(MakeDecoderConfig(media).identity, full.identity);

  media.path = u"/a.mov";
  media.optimizedPath = u"/a.proxy.mov";
  EXPECT_EQ(LayerMediaPath(media), u"/a.mov");
  media.optimizedState = rhv::project::OptimizedMediaState::Ready;
  EXPECT_EQ(LayerMediaPath(media), u"/a.proxy.mov");
}

// A layer showing a file of 320 x 240 at 25 fps, and the device and counters its sources use.
struct Rig {
  std::shared_ptr<crl::ui::GraphicsDevice> device = crl::ui::GraphicsDevice::Create(true, true, 0);
  SourceStatistics stats;
  std::string error;
  ProgramLayer layer;

  explicit Rig(const std::filesystem::path& path, std::int32_t width = 320,
               std::int32_t height = 240) {
    layer.media.id = 9;
    layer.media.path = path.u16string();
    layer.media.width = width;
    layer.media.height = height;
    layer.media.frameRate = {25, 1};
    layer.media.videoStreams = 1;
    layer.media.duration = 2 * kSecond;
    layer.media.videoDuration = 2 * kSecond;
    layer.clip = rhv::project::testing::FrameClip(1, rhv::project::ClipKind::Video, 0, 50, 9);
  }

  SourceJob Job() {
    SourceJob job;
    job.device = device;
    job.statistics = &stats;
    job.lastError = &error;
    return job;
  }

  // A job that shares converted frames through `store`, outside playback.
  SourceJob StoreJob(rhv::media::ProgramFrameCache& store,
                     crl::ui::GraphicsDeviceFrameCopier& copier) {
    store.SetBudget(64 << 20);
    SourceJob job = Job();
    job.frameCache = &store;
    job.copier = &copier;
    job.cache = ChooseSourceCacheMode(false, false, false, false);
    return job;
  }

  // The number the frame shows, or -1 without a frame.
  int Number(const std::optional<rhv::media::VideoFrame>& frame) {
    if (!frame || !frame->texture) return -1;
    std::vector<std::uint8_t> pixels;
    const bool read = device->ReadBackBgra(
        std::static_pointer_cast<crl::gpu::soft::Resource>(frame->texture), frame->width,
        frame->height, pixels);
    if (!read) return -1;
    const std::size_t x = static_cast<std::size_t>(frame->width) * 16 / 320;
    const std::size_t y = static_cast<std::size_t>(frame->height) * 16 / 240;
    return FrameNumberOf(&pixels[(y * frame->width + x) * 4]);
  }

  int At(LayerSourceState& state, std::int64_t sourceTime, const SourceJob& job) {
    layer.sourceTime = sourceTime;
    bool coarse = false;
    return Number(PrepareLayerSource(state, layer, job, coarse));
  }
};

TEST(LayerSourcesTest, EveryTickShowsItsFrameAcrossSeeksAndReadOn) {
  Rig rig(NumberedClip("numbered.mp4"));
  ASSERT_TRUE(rig.device);
  auto state = NewSourceState();
  const SourceJob job = rig.Job();
  struct Step {
    std::int64_t time;
    int frame;
  };
  const std::vector<Step> steps = {
      {0, 0},
      {Frames(1), 1},
      {Frames(2) - kFrame / 16, 2},  // within an eighth of a frame of the boundary
      {Frames(3) - kFrame / 4, 2},   // a quarter before it: still the earlier frame
      {Frames(12), 12},              // reads on past a key picture
      {Frames(12) + kFrame / 2, 12},
      {Frames(5), 5},   // backwards: seeks
      {Frames(45), 45},  // far ahead: seeks
      {Frames(49), 49},
      {Frames(20), 20},
  };
  for (const Step& step : steps) {
    EXPECT_EQ(rig.At(*state, step.time, job), step.frame) << step.time / kFrame;
  }
  EXPECT_EQ(rig.stats.opens, 1u);
  EXPECT_EQ(rig.stats.seeks, 4u);  // the first frame, 5, 45 and 20
  EXPECT_TRUE(rig.error.empty()) << rig.error;
}

TEST(LayerSourcesTest, TheLastFrameStandsJustPastTheStreamEnd) {
  Rig rig(NumberedClip("numbered.mp4"));
  const SourceJob job = rig.Job();
  struct Case {
    std::int64_t past;  // ticks after the last frame's end
    int frame;
  };
  const std::vector<Case> cases = {
      {kSecond / 25, 49}, {kSecond * 6 / 100, 49}, {kSecond / 10, -1}};
  for (const Case& c : cases) {
    auto state = NewSourceState();
    EXPECT_EQ(rig.At(*state, 2 * kSecond + c.past, job), c.frame) << c.past;
  }
}

TEST(LayerSourcesTest, AGapInVariableRateVideoShowsTheFrameBeforeIt) {
  Rig rig(NumberedClip("numbered_vfr.mkv"));
  const SourceJob job = rig.Job();
  auto state = NewSourceState();
  EXPECT_EQ(rig.At(*state, Frames(9), job), 9);
  EXPECT_EQ(rig.At(*state, Frames(12), job), 9);
  EXPECT_EQ(rig.At(*state, Frames(15), job), 15);
  auto fresh = NewSourceState();
  EXPECT_EQ(rig.At(*fresh, Frames(13), job), 9);
  EXPECT_EQ(rig.At(*fresh, Frames(20), job), 20);
}

TEST(LayerSourcesTest, ProxiesAreReadAndBrokenOptimizedMediaFallsBackForGood) {
  const crl::platform::testing::TempFolder folder("rhv-layer-sources");
  const std::filesystem::path broken = folder.path() / "broken.mp4";
  std::ofstream(broken) << "not a video";

  Rig proxy(NumberedClip("numbered.mp4"));
  proxy.layer.media.optimizedPath = NumberedClip("numbered_half.mp4").u16string();
  proxy.layer.media.optimizedState = rhv::project::OptimizedMediaState::Ready;
  auto proxyState = NewSourceState();
  bool coarse = false;
  proxy.layer.sourceTime = Frames(30);
  const auto half = PrepareLayerSource(*proxyState, proxy.layer, proxy.Job(), coarse);
  ASSERT_TRUE(half);
  EXPECT_EQ(half->width, 160);
  EXPECT_EQ(proxy.Number(half), 30);
  EXPECT_FALSE(proxyState->fellBack);

  Rig rig(NumberedClip("numbered.mp4"));
  rig.layer.media.optimizedPath = broken.u16string();
  rig.layer.media.optimizedState = rhv::project::OptimizedMediaState::Ready;
  auto state = NewSourceState();
  EXPECT_EQ(rig.At(*state, Frames(7), rig.Job()), 7);
  EXPECT_TRUE(state->fellBack);
  EXPECT_EQ(state->path, rig.layer.media.path);
  EXPECT_EQ(rig.stats.opens, 2u);
  EXPECT_EQ(rig.At(*state, Frames(8), rig.Job()), 8);
  EXPECT_EQ(rig.stats.opens, 2u);  // the original straight away from now on
}

TEST(LayerSourcesTest, AFileThatCannotBeOpenedAnswersNothingWithTheDecodersReason) {
  Rig rig("/nonexistent/clip.mp4");
  auto state = NewSourceState();
  EXPECT_EQ(rig.At(*state, 0, rig.Job()), -1);
  EXPECT_FALSE(rig.error.empty());
}

TEST(LayerSourcesTest, ScrubJumpsAnswerAnEarlierFrameAtOnce) {
  Rig rig(NumberedClip("numbered.mp4"));
  auto state = NewSourceState();
  SourceJob job = rig.Job();
  job.earlyMode = 2;
  rig.layer.sourceTime = Frames(9);
  bool coarse = false;
  const auto early = PrepareLayerSource(*state, rig.layer, job, coarse);
  EXPECT_TRUE(coarse);
  EXPECT_EQ(rig.Number(early), 0);  // the key picture the seek landed on
  job.earlyMode = 0;
  EXPECT_EQ(rig.At(*state, Frames(9), job), 9);
}

TEST(LayerSourcesTest, ConvertedFramesAreSharedThroughTheFrameCache) {
  Rig rig(NumberedClip("numbered.mp4"));
  rhv::media::ProgramFrameCache cache;
  crl::ui::GraphicsDeviceFrameCopier copier(rig.device);
  SourceJob job = rig.StoreJob(cache, copier);
  auto first = NewSourceState();
  EXPECT_EQ(rig.At(*first, Frames(3), job), 3);
  EXPECT_GE(cache.Stats().inserts, 1u);
  // Another clip of the same file finds the frame without decoding.
  auto second = NewSourceState();
  second->lastWidth = 320;
  second->lastHeight = 240;
  const std::uint32_t decoded = rig.stats.decodedFrames;
  EXPECT_EQ(rig.At(*second, Frames(3), job), 3);
  EXPECT_EQ(rig.stats.decodedFrames, decoded);
}

TEST(LayerSourcesTest, DisplaySizeFollowsTheScaleInFiveSteps) {
  ProgramLayer layer;
  layer.clip.timelineDuration = kSecond;
  struct Case {
    std::int32_t outputWidth;
    SourceSize size;
  };
  // A 320 x 240 canvas shown at the output width: the scale is output ÷ canvas.
  const std::vector<Case> cases = {
      {320, {320, 240}}, {192, {240, 180}}, {160, {160, 120}}, {100, {120, 90}},
      {40, {80, 60}},
  };
  for (const Case& c : cases) {
    const LayerGeometry geometry{true, 320, 240, c.outputWidth, c.outputWidth * 3 / 4, 0};
    EXPECT_EQ(SourceDisplaySize(geometry, layer, 320, 240), c.size) << c.outputWidth;
  }
  EXPECT_EQ(SourceDisplaySize({}, layer, 320, 240), (SourceSize{320, 240}));

  // Half a tile across is stretched over the layer: its width is shown at twice the scale.
  layer.clip.motion.uv.enabled = true;
  layer.clip.motion.uv.tileU = rhv::project::Curve(0.5);
  const LayerGeometry half{true, 320, 240, 160, 120, 0};
  EXPECT_EQ(SourceDisplaySize(half, layer, 320, 240), (SourceSize{320, 120}));
  layer.clip.motion.uv.tileU = rhv::project::Curve(2.0);
  EXPECT_EQ(SourceDisplaySize(half, layer, 320, 240), (SourceSize{160, 120}));
}

TEST(LayerSourcesTest, NearFramesKeepToTheirBudgets) {
  struct Case {
    const char* name;
    bool reverse;
    std::uint32_t stored;
    std::uint64_t spentUs;
    std::uint64_t elapsedUs;
    std::int64_t frame;
    std::int64_t distance;
    bool allowed;
  };
  const std::vector<Case> cases = {
      {"the frame just before", false, 0, 0, 0, k30, 0, true},
      {"one frame further", false, 1, 1499, 7999, k30, 2 * k30 - 1, true},
      {"two frames further", false, 0, 0, 0, k30, 2 * k30, false},
      {"a third near frame", false, 2, 0, 0, k30, 0, false},
      {"converting took too long", false, 1, 1500, 0, k30, 0, false},
      {"the preparation is too old", false, 0, 0, 8000, k30, 0, false},
      {"a frame ending after the target", false, 0, 0, 0, k30, -1, false},
      {"no frame duration", false, 0, 0, 0, 0, 0, false},
      {"reverse: 23 frames back", true, 23, 11999, 1000000, k30, 24 * k30 - 1, true},
      {"reverse: 24 frames back", true, 0, 0, 0, k30, 24 * k30, false},
      {"reverse: a 25th frame", true, 24, 0, 0, k30, 0, false},
      {"reverse: converting took too long", true, 0, 12000, 0, k30, 0, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NearFrameAllowed(c.reverse, c.stored, c.spentUs, c.elapsedUs, c.frame, c.distance),
              c.allowed)
        << c.name;
  }
}

TEST(LayerSourcesTest, FramesDecodedOnTheWayAreStoredForTheRequestsThatFollow) {
  struct Case {
    const char* name;
    SourceCacheMode mode;
    std::vector<int> free;  // frames found in the store after frame 19
  };
  const std::vector<Case> cases = {
      {"paused: the two frames before", ChooseSourceCacheMode(false, false, false, false),
       {18, 17}},
      {"reverse playback: back to the key picture",
       ChooseSourceCacheMode(true, false, true, false),
       {18, 17, 16, 15, 14, 13, 12, 11, 10}},
  };
  for (const Case& c : cases) {
    Rig rig(NumberedClip("numbered.mp4"));
    rhv::media::ProgramFrameCache cache;
    crl::ui::GraphicsDeviceFrameCopier copier(rig.device);
    SourceJob job = rig.StoreJob(cache, copier);
    job.cache = c.mode;
    job.clock = [] { return std::uint64_t{0}; };  // no budget runs out of time
    auto state = NewSourceState();
    EXPECT_EQ(rig.At(*state, Frames(19), job), 19) << c.name;
    EXPECT_EQ(rig.stats.nearFrames, c.free.size()) << c.name;
    const std::uint32_t decoded = rig.stats.decodedFrames;
    for (const int frame : c.free) EXPECT_EQ(rig.At(*state, Frames(frame), job), frame) << c.name;
    EXPECT_EQ(rig.stats.decodedFrames, decoded) << c.name;
    // The frame before those was not kept: it is decoded again.
    const int before = c.free.back() - 1;
    EXPECT_EQ(rig.At(*state, Frames(before), job), before) << c.name;
    EXPECT_GT(rig.stats.decodedFrames, decoded) << c.name;
  }
}

TEST(LayerSourcesTest, AnotherClipTakesOverAnOpenDecoderOfTheSameFile) {
  Rig rig(NumberedClip("numbered.mp4"));
  SourceStateMap states;
  auto first = NewSourceState();
  first->clipId = 1;
  EXPECT_EQ(rig.At(*first, Frames(20), rig.Job()), 20);
  states[1] = std::move(first);
  ProgramLayer other = rig.layer;
  other.clip.id = 2;
  other.sourceTime = Frames(21);
  EXPECT_EQ(AdoptSourceState(other, states, {1, 2}), nullptr);  // still in the plan
  auto adopted = AdoptSourceState(other, states, {2});
  ASSERT_TRUE(adopted);
  EXPECT_TRUE(states.empty());
  const std::uint32_t seeks = rig.stats.seeks;
  rig.layer = other;
  EXPECT_EQ(rig.At(*adopted, Frames(21), rig.Job()), 21);
  EXPECT_EQ(rig.stats.seeks, seeks);
  EXPECT_EQ(rig.stats.opens, 1u);
}

TEST(LayerSourcesTest, AKeyedFrameNeitherStandsForAnotherKeyNorTravelsWithAParkedDecoder) {
  Rig rig(NumberedClip("numbered.mp4"));
  ASSERT_TRUE(rig.device);
  rig.layer.media.softwareDecodeOnly = true;  // as the plan builder makes it for Cutout clips
  rhv::project::Effect cutout = rhv::project::MakeEffect(rhv::project::EffectType{70}, 70);
  const SourceJob job = rig.Job();
  auto state = NewSourceState();
  bool coarse = false;
  auto prepare = [&](LayerSourceState& s) {
    rig.layer.sourceTime = Frames(3);
    return PrepareLayerSource(s, rig.layer, job, coarse);
  };

  const auto plain = prepare(*state);
  ASSERT_TRUE(plain);
  EXPECT_EQ(state->cutoutKey, 0u);
  EXPECT_EQ(prepare(*state)->texture, plain->texture) << "the held frame answers again";
  rig.layer.clip.effects.push_back(cutout);
  const auto keyed = prepare(*state);
  ASSERT_TRUE(keyed);
  EXPECT_NE(keyed->texture, plain->texture);
  EXPECT_NE(state->cutoutKey, 0u);
  EXPECT_EQ(prepare(*state)->texture, keyed->texture);
  rig.layer.clip.effects[0].FindParam(u"Invert")->value.constant = 1;
  EXPECT_NE(prepare(*state)->texture, keyed->texture);

  // Parked and taken again: only an unkeyed frame comes along with its decoder.
  rhv::media::DecodedFrameStore pool;
  pool.SetBudget(1ull << 30);
  for (const bool keyedClip : {true, false}) {
    rig.layer.clip.effects.clear();
    if (keyedClip) rig.layer.clip.effects.push_back(cutout);
    auto parked = NewSourceState();
    ASSERT_TRUE(prepare(*parked));
    ParkSourceState(std::move(parked), &pool, &pool);
    const auto taken = TakePooledSource(rig.layer, &pool, &pool);
    ASSERT_TRUE(taken) << keyedClip;
    EXPECT_EQ(taken->cachedFrame.has_value(), !keyedClip);
  }
}

TEST(LayerSourcesTest, SvgStillsAreDrawnAtTheirShownSizeInSteps) {
  struct Case {
    std::int32_t width, height;
    double scale;
    SourceSize raster;
  };
  const std::vector<Case> cases = {
      {1000, 500, 1.5, {1536, 768}},  // 1500 rises to the 1536 step
      {100, 50, 1.0, {128, 64}},
      {33, 20, 1.0, {64, 39}},
      {10, 10, 0.01, {1, 1}},
      {20000, 100, 1.0, {8192, 41}},  // the largest step
      {64, 64, 1.0, {64, 64}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SvgStillRasterSize(c.width, c.height, c.scale), c.raster)
        << c.width << "x" << c.height << " at " << c.scale;
  }
}

TEST(LayerSourcesTest, AScaledSvgStillIsRasterisedOnceAndThenTakenFromTheStore) {
  const crl::platform::testing::TempFolder folder("rhv-layer-sources-svg");
  const std::filesystem::path svg = folder.path() / "Plate.SVG";
  std::ofstream(svg) << "<svg xmlns='http://www.w3.org/2000/svg' width='1000' height='500'>"
                        "<rect width='1000' height='500' fill='#ff0000'/></svg>";
  Rig rig(svg, 1000, 500);
  rig.layer.media.stillImage = true;
  rig.layer.media.frameRate = {0, 1};
  rig.layer.clip.motion.Reset(1000, 500);
  rig.layer.clip.motion.scale = rhv::project::Curve(150.0);
  rhv::media::ProgramFrameCache cache;
  crl::ui::GraphicsDeviceFrameCopier copier(rig.device);
  SourceJob job = rig.StoreJob(cache, copier);
  job.geometry = {true, 1000, 500, 1000, 500, 0};
  auto state = NewSourceState();
  bool coarse = false;
  const auto drawn = PrepareLayerSource(*state, rig.layer, job, coarse);
  ASSERT_TRUE(drawn) << rig.error;
  EXPECT_EQ(drawn->width, 1536);
  EXPECT_EQ(drawn->height, 768);
  EXPECT_EQ(drawn->displayWidth, 1000);
  EXPECT_EQ(drawn->displayHeight, 500);
  EXPECT_EQ(rig.stats.opens, 0u) << "no decoder for a still SVG";
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(rig.device->ReadBackBgra(std::static_pointer_cast<crl::gpu::soft::Resource>(drawn->texture),
                                       drawn->width, drawn->height, pixels));
  const std::size_t centre = (static_cast<std::size_t>(384) * 1536 + 768) * 4;
  EXPECT_EQ(pixels[centre + 2], 255);
  EXPECT_EQ(pixels[centre + 1], 0);

  // A later frame of another clip of the file finds the raster without drawing it again.
  const std::uint64_t hits = cache.Stats().hits;
  auto other = NewSourceState();
  rig.layer.sourceTime = kSecond;
  job.geometry.planTime = kSecond;
  const auto again = PrepareLayerSource(*other, rig.layer, job, coarse);
  ASSERT_TRUE(again);
  EXPECT_EQ(again->width, 1536);
  EXPECT_EQ(cache.Stats().hits, hits + 1);

  // Without the store (forward playback) the state's own raster stands until the size changes.
  job.cache = ChooseSourceCacheMode(true, false, false, false);
  const std::uint64_t misses = cache.Stats().misses;
  const auto held = PrepareLayerSource(*other, rig.layer, job, coarse);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->texture, again->texture);
  rig.layer.clip.motion.scale = rhv::project::Curve(50.0);
  const auto smaller = PrepareLayerSource(*other, rig.layer, job, coarse);
  ASSERT_TRUE(smaller);
  EXPECT_EQ(smaller->width, 512);  // 500 rises to the 512 step
  EXPECT_EQ(cache.Stats().misses, misses);

  // A file that draws nothing answers nothing, with the reason.
  std::ofstream(folder.path() / "broken.svg") << "<svg";
  Rig broken(folder.path() / "broken.svg", 100, 100);
  broken.layer.media.stillImage = true;
  auto brokenState = NewSourceState();
  EXPECT_EQ(broken.At(*brokenState, 0, broken.Job()), -1);
  EXPECT_FALSE(broken.error.empty());
}

// The picture a clip frame's NV12 samples (as ffmpeg decodes them) make in a decoder surface: what
// a hardware decoder hands the layer source.
std::optional<rhv::media::VideoFrame> DecoderSurfaceFrame(crl::ui::GraphicsDevice& device,
                                                          const std::filesystem::path& clip,
                                                          int index, std::int32_t width,
                                                          std::int32_t height) {
  const crl::platform::testing::TempFolder folder("rhv-nv12-frame");
  const std::filesystem::path raw = folder.path() / "frame.nv12";
  if (!rhv::media::testing::RunFfmpeg({"-i", clip.string(), "-vf",
                                       "select=eq(n\\," + std::to_string(index) + ")",
                                       "-frames:v", "1", "-pix_fmt", "nv12", "-f", "rawvideo",
                                       raw.string()})) {
    return std::nullopt;
  }
  std::ifstream in(raw, std::ios::binary);
  const std::vector<char> samples((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
  if (samples.size() != static_cast<std::size_t>(width) * height * 3 / 2) return std::nullopt;
  auto surface = rhv::media::CreateDecoderSurface(*device.Device(), width, height, 1, false);
  if (!surface) return std::nullopt;
  const std::uint32_t pitch = surface->Sub(0).rowPitch;
  std::vector<std::uint8_t> rows(static_cast<std::size_t>(pitch) * surface->Sub(0).height);
  for (std::int32_t row = 0; row < height * 3 / 2; ++row) {
    std::memcpy(rows.data() + static_cast<std::size_t>(row) * pitch,
                samples.data() + static_cast<std::size_t>(row) * width, width);
  }
  device.Lock();
  device.Context()->UpdateSubresource(surface, 0, rows.data(), pitch, 0);
  device.Unlock();
  rhv::media::VideoFrame frame;
  frame.time = Frames(index);
  frame.duration = kFrame;
  frame.width = width;
  frame.height = height;
  frame.onGpu = true;
  frame.layout = rhv::media::kLayoutDecoderSurface;
  frame.texture = surface;
  // What the decoder reads an untagged clip below 720 lines as.
  frame.color.matrix = rhv::project::ColorMatrix::Bt601;
  frame.color.range = rhv::project::ColorRange::Limited;
  frame.color.bitDepth = 8;
  return frame;
}

// A decoder's YUV picture goes through the state's frame converter, at the size it is shown at,
// and draws what the software decoder's BGRA rows draw: at full size and reduced.
TEST(LayerSourcesTest, ADecoderSurfaceFrameConvertsLikeTheSoftwarePicture) {
  Rig rig(NumberedClip("numbered.mp4"));
  ASSERT_TRUE(rig.device);
  const int index = 7;
  const auto nv12 = DecoderSurfaceFrame(*rig.device, NumberedClip("numbered.mp4"), index, 320, 240);
  ASSERT_TRUE(nv12);
  auto pixelsOf = [&](const std::optional<rhv::media::VideoFrame>& frame) {
    std::vector<std::uint8_t> pixels;
    if (frame && frame->texture) {
      rig.device->ReadBackBgra(std::static_pointer_cast<crl::gpu::soft::Resource>(frame->texture),
                               frame->width, frame->height, pixels);
    }
    return pixels;
  };
  struct Case {
    std::int32_t outputWidth;
    SourceSize size;
  };
  for (const Case c : {Case{320, {320, 240}}, Case{160, {160, 120}}}) {
    SCOPED_TRACE(c.outputWidth);
    SourceJob job = rig.Job();
    job.geometry = {true, 320, 240, c.outputWidth, c.outputWidth * 3 / 4, 0};
    auto state = NewSourceState();
    rig.layer.sourceTime = Frames(index);
    bool coarse = false;
    const auto software = PrepareLayerSource(*state, rig.layer, job, coarse);
    const auto converted = ConvertSourceFrame(*state, *nv12, rig.layer, job);
    ASSERT_TRUE(software && converted) << rig.error;
    EXPECT_EQ((SourceSize{converted->width, converted->height}), c.size);
    EXPECT_EQ((SourceSize{software->width, software->height}), c.size);
    EXPECT_EQ(converted->displayWidth, 320);
    EXPECT_EQ(converted->displayHeight, 240);
    const std::vector<std::uint8_t> a = pixelsOf(software);
    const std::vector<std::uint8_t> b = pixelsOf(converted);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    // Away from colour edges within two codes; along them the software scaler blends the chroma
    // of neighbouring blocks where the converter takes each block's own sample.
    std::size_t over = 0;
    std::uint64_t sum = 0;
    for (std::size_t i = 0; i < a.size(); ++i) {
      const int d = std::abs(a[i] - b[i]);
      over += d > 2 ? 1 : 0;
      sum += static_cast<std::uint64_t>(d);
    }
    EXPECT_LT(over * 200, a.size());
    EXPECT_LT(sum, a.size());
    EXPECT_EQ(rig.Number(converted), index);
  }
}

}  // namespace
}  // namespace rhv::engine
