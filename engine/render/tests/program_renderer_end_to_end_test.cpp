#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <vector>

#include "catalog/effects/make_effect.h"
#include "engine/queue/program_frame_queue.h"
#include "engine/render/program_plan_renderer.h"
#include "engine/render/tests/numbered_clips.h"
#include "gpu/device/graphics_device.h"
#include "media/analyses/cutout/cutout_queue.h"
#include "media/analyses/identity/media_source_identity.h"
#include "media/frame_store/decoded_frame_store.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "project/model/project.h"
#include "project/testing/document_fixtures.h"

// Whole frames through a program frame queue: snapshot, plan, decoded sources, composition and
// read-back, checked against the frame number each source frame carries.
namespace rhv::engine {
namespace {

using rhv::engine::testing::FrameNumberOf;
using rhv::engine::testing::NumberedClip;
using rhv::project::ClipKind;
using rhv::project::testing::Frames;
using rhv::project::testing::kSecond;

// A 320 x 240, 25 fps sequence showing the numbered clip from frame 0 for 50 frames.
struct NumberedProject {
  rhv::project::Project project;
  std::uint64_t mediaId = 0;
  std::uint64_t sequenceId = 0;
  std::uint64_t trackId = 0;
  std::uint64_t clipId = 0;

  NumberedProject() {
    rhv::project::MediaItem item;
    item.path = NumberedClip("numbered.mp4").u16string();
    item.width = 320;
    item.height = 240;
    item.frameRate = {25, 1};
    item.videoStreams = 1;
    item.duration = 2 * kSecond;
    item.videoDuration = 2 * kSecond;
    mediaId = project.AddMedia(item, 0).id;
    sequenceId = AddSequence(u"Numbers");
    trackId = rhv::project::testing::VideoTrackOf(project, sequenceId);
    clipId = AddClip(sequenceId, trackId, ClipKind::Video, mediaId, 0, 50);
  }

  std::uint64_t AddSequence(std::u16string name) {
    return project
        .AddSequence(std::move(name), {25, 1}, 320, 240, 48000,
                     rhv::project::SequenceKind::Timeline, 0)
        ->id;
  }

  std::uint64_t AddClip(std::uint64_t sequence, std::uint64_t track, ClipKind kind,
                        std::uint64_t source, std::int64_t start, std::int64_t frames) {
    rhv::project::Clip clip =
        rhv::project::testing::FrameClip(project.NextId(), kind, start, frames, source);
    clip.motion.Reset(320, 240);
    EXPECT_TRUE(project.MutableSequence(sequence)->MutableTrack(track)->InsertClip(clip));
    return clip.id;
  }

  rhv::project::Clip& Clip(std::uint64_t sequence, std::uint64_t id) {
    return *project.MutableSequence(sequence)->MutableClip(id);
  }
  rhv::project::MediaItem& Media() { return project.MutableMediaAt(0); }
};

class ProgramRendererEndToEndTest : public ::testing::Test {
 protected:
  ProgramRendererEndToEndTest() : device_(crl::ui::GraphicsDevice::Create(true, false, 0)) {
    ProgramFrameQueue::Setup setup;
    setup.renderer = &ProgramPlanRenderer::Make;
    queue_ = std::make_unique<ProgramFrameQueue>(std::move(setup));
    queue_->SetGraphicsDevice(device_, nullptr, 1);
    pool_.SetBudget(1ull << 30);
    queue_->SetDecodedFrameStore(&pool_);
  }
  ~ProgramRendererEndToEndTest() override { queue_->Shutdown(); }

  // The number the frame shows at sequence time `time`, -1 without a picture.
  int NumberAt(const NumberedProject& p, std::uint64_t sequence, std::int64_t time,
               std::string* message = nullptr, bool playing = false) {
    ProgramFrameOptions options;
    options.exact = true;
    options.playback.playing = playing;
    auto snapshot = std::make_shared<const rhv::project::Project>(p.project);
    const std::uint64_t serial = queue_->Request(snapshot, sequence, time, 1, options);
    const std::optional<ProgramFrameResult> result = queue_->WaitForResult(serial, nullptr);
    if (!result) return -1;
    if (message != nullptr) *message = result->message;
    if (!result->picture || !result->picture->pixels) return -1;
    const rhv::media::VideoFrame& frame = *result->picture;
    const std::size_t x = static_cast<std::size_t>(frame.width) * 16 / 320;
    const std::size_t y = static_cast<std::size_t>(frame.height) * 16 / 240;
    return FrameNumberOf(&(*frame.pixels)[y * frame.rowPitch + x * 4]);
  }

  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  rhv::media::DecodedFrameStore pool_;
  std::unique_ptr<ProgramFrameQueue> queue_;
};

TEST_F(ProgramRendererEndToEndTest, EveryTickShowsItsSourceFrameAcrossSeeks) {
  NumberedProject p;
  for (const int frame : {0, 1, 2, 9, 10, 30, 3, 49, 48, 25, 26, 0}) {
    std::string message;
    EXPECT_EQ(NumberAt(p, p.sequenceId, Frames(frame), &message), frame) << message;
  }
  const ProgramFrameQueueStats stats = queue_->Statistics();
  EXPECT_GE(stats.completedRequests, 12u);
}

TEST_F(ProgramRendererEndToEndTest, ProxiesRetimingAndNestedSequencesShowTheRightFrame) {
  NumberedProject p;
  // Half-size proxy in place of the file.
  p.Media().optimizedPath = NumberedClip("numbered_half.mp4").u16string();
  p.Media().optimizedState = rhv::project::OptimizedMediaState::Ready;
  for (const int frame : {4, 17, 33}) {
    EXPECT_EQ(NumberAt(p, p.sequenceId, Frames(frame)), frame);
  }
  p.Media().optimizedState = rhv::project::OptimizedMediaState::NotRequested;

  // Twice the speed: timeline frame k shows source frame 2k.
  rhv::project::Clip& clip = p.Clip(p.sequenceId, p.clipId);
  clip.speed.rate = {2, 1};
  clip.UpdateTimelineDuration({25, 1});
  for (const int frame : {0, 5, 12, 20}) {
    EXPECT_EQ(NumberAt(p, p.sequenceId, Frames(frame)), 2 * frame) << frame;
  }
  clip.speed.rate = {1, 1};
  clip.UpdateTimelineDuration({25, 1});

  // The sequence nested 10 frames into another one, from its frame 5 on.
  const std::uint64_t outer = p.AddSequence(u"Outer");
  const std::uint64_t outerTrack = rhv::project::testing::VideoTrackOf(p.project, outer);
  const std::uint64_t nested = p.AddClip(outer, outerTrack, ClipKind::Nested, p.sequenceId, 10, 30);
  rhv::project::Clip& nestedClip = p.Clip(outer, nested);
  nestedClip.sourceIn = Frames(5);
  nestedClip.sourceOut = Frames(35);
  nestedClip.UpdateTimelineDuration({25, 1});
  for (const int frame : {10, 11, 25, 39}) {
    EXPECT_EQ(NumberAt(p, outer, Frames(frame)), frame - 5) << frame;
  }
  EXPECT_EQ(NumberAt(p, outer, Frames(5)), -1);
}

TEST_F(ProgramRendererEndToEndTest, MissingMediaIsDrawnAsASlateInItsPlace) {
  NumberedProject p;
  p.Media().path = u"/nonexistent/numbers.mp4";
  ProgramFrameOptions options;
  options.exact = true;
  const std::uint64_t serial = queue_->Request(
      std::make_shared<const rhv::project::Project>(p.project), p.sequenceId, 0, 1, options);
  const std::optional<ProgramFrameResult> result = queue_->WaitForResult(serial, nullptr);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->provisional);
  ASSERT_EQ(result->slates.size(), 1u);
  EXPECT_EQ(result->slates[0].clipId, p.clipId);
  EXPECT_EQ(result->slates[0].kind, MediaSlateKind::MediaDecodeError);
  // The frame still comes, with the slate's white lettering on its dark plate.
  ASSERT_TRUE(result->picture) << result->message;
  EXPECT_TRUE(result->message.empty()) << result->message;
  ASSERT_TRUE(result->picture->pixels);
  const std::vector<std::uint8_t>& pixels = *result->picture->pixels;
  EXPECT_TRUE(std::any_of(pixels.begin(), pixels.end(), [](std::uint8_t v) { return v > 200; }));
}

TEST_F(ProgramRendererEndToEndTest, PlaybackOpensTheNextClipAheadAndItsFrameAdoptsIt) {
  queue_->Shutdown();
  ProgramFrameQueue::Setup setup;
  setup.renderer = &ProgramPlanRenderer::Make;
  setup.prefetch = ProgramPlanRenderer::MakePrefetchPass();
  queue_ = std::make_unique<ProgramFrameQueue>(std::move(setup));
  queue_->SetGraphicsDevice(device_, nullptr, 0);
  queue_->SetDecodedFrameStore(&pool_);
  queue_->StartPrefetch(true);

  // The file again from its frame 10, right after the first clip: the first clip's decoder,
  // at source frame 50 by then, cannot read on to it.
  NumberedProject p;
  const std::uint64_t second = p.AddClip(p.sequenceId, p.trackId, ClipKind::Video, p.mediaId, 50, 20);
  p.Clip(p.sequenceId, second).sourceIn += Frames(10);
  p.Clip(p.sequenceId, second).sourceOut += Frames(10);

  EXPECT_EQ(NumberAt(p, p.sequenceId, Frames(45), nullptr, true), 45);
  ASSERT_TRUE(crl::platform::test_sync::Eventually(
      [&] { return queue_->Prefetch().ListedCount() >= 1; }));
  EXPECT_GE(queue_->Statistics().prefetchOpens, 1u);

  // The frame at the edit adopts the decoder and shows the second clip's first frame.
  EXPECT_EQ(NumberAt(p, p.sequenceId, Frames(50), nullptr, true), 10);
  EXPECT_GE(queue_->Statistics().prefetchAdoptions, 1u);
  EXPECT_EQ(queue_->Prefetch().ListedCount(), 0u);

  // A third clip goes on where the second ends in the file: the second clip's decoder reaches it
  // by reading on, so nothing is opened for it.
  const std::uint64_t third = p.AddClip(p.sequenceId, p.trackId, ClipKind::Video, p.mediaId, 70, 10);
  p.Clip(p.sequenceId, third).sourceIn += Frames(30);
  p.Clip(p.sequenceId, third).sourceOut += Frames(30);
  const ProgramFrameQueueStats before = queue_->Statistics();
  EXPECT_EQ(NumberAt(p, p.sequenceId, Frames(60), nullptr, true), 20);
  ASSERT_TRUE(crl::platform::test_sync::Eventually([&] {
    return queue_->Statistics().prefetchLayersCovered > before.prefetchLayersCovered;
  }));
  EXPECT_EQ(queue_->Statistics().prefetchOpens, before.prefetchOpens);
  EXPECT_EQ(NumberAt(p, p.sequenceId, Frames(70), nullptr, true), 30);
}

TEST_F(ProgramRendererEndToEndTest, PausedEffectFramesComeFromTheEffectCacheAcrossDevices) {
  NumberedProject p;
  rhv::project::Effect brightness = rhv::project::MakeEffect(rhv::project::EffectType{2}, 90);
  brightness.FindParam(u"Brightness")->value.constant = 30;
  p.Clip(p.sequenceId, p.clipId).effects.push_back(brightness);
  auto snapshot = std::make_shared<const rhv::project::Project>(p.project);
  auto paused = [&] {
    const std::uint64_t serial = queue_->Request(snapshot, p.sequenceId, Frames(12), 1, {});
    const std::optional<ProgramFrameResult> result = queue_->WaitForResult(serial, nullptr);
    return result && result->picture && result->message.empty();
  };
  ASSERT_TRUE(paused());
  ProgramFrameQueueStats stats = queue_->Statistics();
  EXPECT_EQ(stats.effectCacheMisses, 1u);
  EXPECT_EQ(stats.effectCacheHits, 0u);
  EXPECT_EQ(stats.effectCacheEntries, 1u);
  EXPECT_EQ(stats.effectCacheBytes, 320u * 240u * 8u);
  // Another device drops every raster and decoder, but not the chain results.
  queue_->SetGraphicsDevice(crl::ui::GraphicsDevice::Create(true, false, 0), nullptr, 1);
  ASSERT_TRUE(paused());
  stats = queue_->Statistics();
  EXPECT_EQ(stats.effectCacheHits, 1u);
  EXPECT_EQ(stats.effectCacheMisses, 1u);
}

TEST_F(ProgramRendererEndToEndTest, ColourPlatesAreTrimmedAndCountedWithTheOtherCaches) {
  auto matte = [](std::uint64_t clipId) {
    ProgramLayer layer;
    layer.isColorMatte = 1;
    layer.color = {0.2f, 0.4f, 0.6f, 1.0f};
    layer.clip = rhv::project::testing::FrameClip(clipId, ClipKind::Video, 0, 50);
    layer.clip.motion.Reset(64, 48);
    return layer;
  };
  auto draw = [&](std::vector<std::uint64_t> clipIds) {
    ProgramFramePlan plan;
    plan.canvasWidth = plan.outputWidth = 64;
    plan.canvasHeight = plan.outputHeight = 48;
    plan.compositionClass = CompositionClass::General;
    for (const std::uint64_t id : clipIds)
      plan.layers.push_back(matte(id));
    const std::uint64_t serial = queue_->RequestPlan(std::move(plan), false);
    const std::optional<ProgramFrameResult> result = queue_->WaitForResult(serial, nullptr);
    ASSERT_TRUE(result && result->picture) << (result ? result->message : "no result");
  };
  // Clip 6 shows in the first frame only; clip 7 in every frame. A plate is one stretched pixel.
  draw({6, 7});
  ProgramFrameQueueStats stats = queue_->Statistics();
  EXPECT_EQ(stats.colorMatteCacheEntries, 2u);
  EXPECT_EQ(stats.colorMatteCacheBytes, 8u);
  for (int frame = 2; frame <= 121; ++frame)
    draw({7});
  stats = queue_->Statistics();
  EXPECT_EQ(stats.colorMatteCacheEntries, 2u) << "unused for exactly 120 frames, it stays";
  EXPECT_EQ(stats.cacheEvictions, 0u);
  draw({7});
  stats = queue_->Statistics();
  EXPECT_EQ(stats.colorMatteCacheEntries, 1u);
  EXPECT_EQ(stats.colorMatteCacheBytes, 4u);
  EXPECT_EQ(stats.cacheEvictions, 1u);
}

TEST_F(ProgramRendererEndToEndTest,
       CutoutClipsAreKeyedOnceTheirStillIsReadyAndOnlyAsOftenAsNeeded) {
  NumberedProject p;
  p.Clip(p.sequenceId, p.clipId)
      .effects.push_back(rhv::project::MakeEffect(rhv::project::EffectType{70}, 90));
  const crl::platform::testing::TempFolder folder("rhv-cutout-stills");
  std::atomic<int> builds{0};
  rhv::media::CutoutQueue stills(
      folder.path().u16string(),
      [&builds](const rhv::project::MediaItem&, const std::atomic<bool>*, std::string*) {
        ++builds;
        rhv::media::CutoutStill still;
        still.width = still.height = 2;
        still.pixels = std::make_shared<const std::vector<std::uint8_t>>(16, 128);
        return std::optional<rhv::media::CutoutStill>(still);
      });
  queue_->SetCutoutCache(&stills);

  // The picture at frame 12, with the conversion time its request spent.
  struct Drawn {
    std::vector<std::uint8_t> pixels;
    std::uint64_t convertUs = 0;
  };
  auto draw = [&]() -> Drawn {
    ProgramFrameOptions options;
    options.exact = true;
    auto snapshot = std::make_shared<const rhv::project::Project>(p.project);
    const std::uint64_t serial = queue_->Request(snapshot, p.sequenceId, Frames(12), 1, options);
    const std::optional<ProgramFrameResult> result = queue_->WaitForResult(serial, nullptr);
    if (!result || !result->picture || !result->picture->pixels) return {};
    return {*result->picture->pixels, result->convertUs};
  };

  // While the media's still is being built the clip shows unkeyed.
  const Drawn building = draw();
  ASSERT_FALSE(building.pixels.empty());
  // Once it is ready, the same frame is keyed, not taken from the unkeyed one the clip holds.
  ASSERT_TRUE(stills.Request(p.mediaId, p.Media()));
  ASSERT_TRUE(crl::platform::test_sync::Eventually(
      [&] { return stills.Find(rhv::media::MediaSourceIdentityOf(p.Media())) != nullptr; }));
  const Drawn keyed = draw();
  ASSERT_FALSE(keyed.pixels.empty());
  EXPECT_TRUE(keyed.pixels != building.pixels) << "the ready still keys the frame";
  EXPECT_GT(keyed.convertUs, 0u);
  // The same frame again is the keyed frame the clip holds: no matte is computed for it.
  const std::uint64_t decoded = queue_->Statistics().framesDecoded;
  const Drawn again = draw();
  EXPECT_TRUE(again.pixels == keyed.pixels);
  EXPECT_EQ(again.convertUs, 0u);
  EXPECT_EQ(queue_->Statistics().framesDecoded, decoded);
  // Other settings key the same frame anew.
  p.Clip(p.sequenceId, p.clipId).effects[0].FindParam(u"Threshold")->value.constant = 80;
  const Drawn stricter = draw();
  ASSERT_FALSE(stricter.pixels.empty());
  EXPECT_TRUE(stricter.pixels != keyed.pixels) << "a stale matte stood";
  EXPECT_EQ(builds.load(), 1);

  // A queue without the stills (an export) keys the clip whatever state its still is in.
  queue_->SetCutoutCache(nullptr);
  EXPECT_TRUE(draw().pixels == stricter.pixels);
  stills.Clear();
  queue_->SetCutoutCache(&stills);
  EXPECT_TRUE(draw().pixels == building.pixels) << "a cleared still keys nothing";
}

}  // namespace
}  // namespace rhv::engine
