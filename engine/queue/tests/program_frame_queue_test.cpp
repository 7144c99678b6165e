#include "engine/queue/program_frame_queue.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "engine/queue/tests/tick_units.h"
#include "gpu/device/graphics_device.h"
#include "media/frame_store/decoded_frame_store.h"
#include "media/previews/effect_cost_factor.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "project/model/project.h"

namespace rhv::engine {
namespace {

namespace sync = crl::platform::test_sync;

using testing::kSecond;
constexpr std::int64_t kFrame = testing::kFrame30;
constexpr std::size_t kAll = std::numeric_limits<std::size_t>::max();

// What the test's renderer does; set before the queue starts, read-only afterwards except for
// the log.
struct Script {
  std::function<ProgramFrameAnswer(const ProgramFrameDraw&)> draw;
  // Nothing: the sequence is gone.
  std::function<std::optional<ProgramPlanBuild>(std::uint64_t sequenceId, std::int64_t time)> build;

  struct Drawn {
    std::int64_t time = 0;
    bool allowCoarse = false;
    bool exact = false;
    std::int64_t scrubDelta = 0;
    std::u16string firstMedia;  // the name of the bottom layer's media
  };
  std::vector<Drawn> Log() {
    std::lock_guard lock(mutex);
    return drawn;
  }
  std::mutex mutex;
  std::vector<Drawn> drawn;
};

class ScriptedRenderer final : public ProgramFrameRenderer {
 public:
  explicit ScriptedRenderer(std::shared_ptr<Script> script) : script_(std::move(script)) {}

  std::optional<ProgramPlanBuild> BuildPlan(const rhv::project::Project&, std::uint64_t sequenceId,
                                            std::int64_t time, const ProgramFrameOptions&,
                                            rhv::media::AudioAnalysisStore*) override {
    return script_->build(sequenceId, time);
  }
  void SwitchDevice(const std::shared_ptr<crl::ui::GraphicsDevice>&) override {}
  ProgramFrameAnswer Draw(const ProgramFrameDraw& draw) override {
    {
      std::lock_guard lock(script_->mutex);
      script_->drawn.push_back({draw.plan.time, draw.allowCoarse, draw.exact, draw.scrubDelta,
                                draw.plan.layers.empty() ? u"" : draw.plan.layers[0].media.name});
    }
    return script_->draw(draw);
  }

 private:
  std::shared_ptr<Script> script_;
};

// One layer whose picture can change every frame, so that playback renders every frame.
ProgramFramePlan OneLayerPlan(std::uint64_t sequenceId, std::int64_t time) {
  ProgramFramePlan plan;
  plan.sequenceId = sequenceId;
  plan.time = time;
  plan.canvasWidth = plan.outputWidth = 4;
  plan.canvasHeight = plan.outputHeight = 2;
  ProgramLayer layer;
  layer.clip.id = 1;
  layer.isTitle = 1;
  plan.layers.push_back(layer);
  return plan;
}

std::optional<ProgramPlanBuild> TenSecondsAt30(std::uint64_t sequenceId, std::int64_t time) {
  return ProgramPlanBuild{OneLayerPlan(sequenceId, time), {30, 1}, 10 * kSecond};
}

rhv::media::VideoFrame Picture(crl::ui::GraphicsDevice& device, std::uint8_t shade) {
  const std::vector<std::uint8_t> pixels(4 * 2 * 4, shade);
  const auto texture = device.UploadBgraTexture(pixels.data(), 4, 2);
  rhv::media::VideoFrame frame;
  frame.onGpu = true;
  frame.texture = texture ? texture->texture : nullptr;
  frame.width = 4;
  frame.height = 2;
  return frame;
}

ProgramFrameAnswer Drawn(const ProgramFrameDraw& draw) {
  ProgramFrameAnswer answer;
  answer.picture = Picture(draw.device, static_cast<std::uint8_t>(draw.plan.time));
  return answer;
}

class ProgramFrameQueueTest : public ::testing::Test {
 protected:
  ProgramFrameQueueTest() : device_(crl::ui::GraphicsDevice::Create(true, false, 0)) {
    script_->draw = Drawn;
    script_->build = TenSecondsAt30;
  }

  std::unique_ptr<ProgramFrameQueue> MakeQueue(std::int32_t background = 0,
                                               ProgramFrameQueue::MicrosecondClock clock = {}) {
    auto queue = std::make_unique<ProgramFrameQueue>(ProgramFrameQueue::Setup{
        [script = script_] { return std::make_unique<ScriptedRenderer>(script); },
        std::move(clock), {}, {}});
    queue->SetGraphicsDevice(device_, nullptr, background);
    return queue;
  }

  static std::uint64_t Post(ProgramFrameQueue& queue, std::int64_t time,
                            ProgramFrameOptions options = {}) {
    return queue.Request(std::make_shared<const rhv::project::Project>(), 5, time, 9,
                         std::move(options));
  }

  static ProgramFrameOptions Playing(double speed = 1.0) {
    ProgramFrameOptions options;
    options.playback.playing = true;
    options.playback.speed = speed;
    return options;
  }

  // Waits until `count` requests completed and the last one's result is in the list.
  static bool WaitCompleted(ProgramFrameQueue& queue, std::uint64_t count) {
    return sync::Eventually([&] {
      const ProgramFrameQueueStats stats = queue.Statistics();
      return stats.completedRequests >= count && stats.renderingSerial == 0;
    });
  }

  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  std::shared_ptr<Script> script_ = std::make_shared<Script>();
};

TEST_F(ProgramFrameQueueTest, OnlyTheNewestRequestIsRendered) {
  sync::Gate entered;
  sync::Gate release;
  script_->draw = [&](const ProgramFrameDraw& draw) {
    if (draw.plan.time == 1) {
      entered.Open();
      release.Wait();
      ProgramFrameAnswer answer;
      answer.canceled = draw.cancelled();
      return answer;
    }
    return Drawn(draw);
  };
  auto queue = MakeQueue();
  const std::uint64_t first = queue->RequestPlan(OneLayerPlan(5, 1), false);
  ASSERT_TRUE(entered.Wait());
  const std::uint64_t second = queue->RequestPlan(OneLayerPlan(5, 2), false);
  const std::uint64_t third = queue->RequestPlan(OneLayerPlan(5, 3), false);
  EXPECT_EQ(second, first + 1);
  EXPECT_EQ(third, first + 2);
  EXPECT_TRUE(queue->IsCancelled(first));
  EXPECT_TRUE(queue->IsCancelled(second));
  EXPECT_FALSE(queue->IsCancelled(third));
  release.Open();

  const auto result = queue->WaitForResult(third, nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->time, 3);
  EXPECT_FALSE(result->provisional);
  ASSERT_TRUE(result->picture);
  EXPECT_TRUE(result->message.empty());
  EXPECT_FALSE(queue->WaitForResult(first, nullptr));  // superseded: empty at once
  const auto log = script_->Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].time, 3);
  EXPECT_TRUE(queue->TakeCompleted(kAll).empty());
  EXPECT_GE(queue->Statistics().supersededRequests, 1u);
}

TEST_F(ProgramFrameQueueTest, CancelPendingEndsWaitsAndDropsTheWork) {
  sync::Gate entered;
  sync::Gate release;
  script_->draw = [&](const ProgramFrameDraw& draw) {
    entered.Open();
    release.Wait();
    ProgramFrameAnswer answer = Drawn(draw);
    answer.canceled = draw.cancelled();
    return answer;
  };
  auto queue = MakeQueue();
  const std::uint64_t serial = Post(*queue, 0, Playing());
  ASSERT_TRUE(entered.Wait());
  EXPECT_EQ(queue->RequestStatus(serial).state, ProgramFrameState::Preparing);
  queue->CancelPending();
  EXPECT_FALSE(queue->WaitForResult(serial, nullptr));
  EXPECT_EQ(queue->RequestStatus(serial), ProgramFrameStatus{});
  EXPECT_EQ(queue->RequestStatus(0), ProgramFrameStatus{});
  release.Open();
  EXPECT_TRUE(sync::Eventually([&] { return queue->Statistics().supersededRequests == 1; }));
  EXPECT_TRUE(queue->TakeCompleted(kAll).empty());
}

TEST_F(ProgramFrameQueueTest, AWaiterGivesUpWhenItsFlagIsRaised) {
  sync::Gate release;
  script_->draw = [&](const ProgramFrameDraw& draw) {
    release.Wait();
    return Drawn(draw);
  };
  auto queue = MakeQueue();
  const std::uint64_t serial = Post(*queue, 0);
  std::atomic<bool> cancel{true};
  EXPECT_FALSE(queue->WaitForResult(serial, &cancel));
  release.Open();
  cancel = false;
  EXPECT_TRUE(queue->WaitForResult(serial, &cancel));
}

TEST_F(ProgramFrameQueueTest, PlaybackRendersAheadUntilTheResultsFillTheRoom) {
  auto queue = MakeQueue();
  queue->SetFramesAhead(5);
  const std::uint64_t serial = Post(*queue, 0, Playing());
  ASSERT_TRUE(WaitCompleted(*queue, 5));
  EXPECT_TRUE(queue->TakeCompleted(0).empty());
  const auto first = queue->TakeCompleted(3);
  ASSERT_EQ(first.size(), 3u);
  for (std::size_t i = 0; i < first.size(); ++i) {
    EXPECT_EQ(first[i].serial, serial);
    EXPECT_EQ(first[i].time, static_cast<std::int64_t>(i) * kFrame);
    EXPECT_EQ(first[i].sequenceId, 5u);
    EXPECT_EQ(first[i].revision, 9u);
  }
  const ProgramFrameStatus status = queue->RequestStatus(serial);
  EXPECT_EQ(status.state, ProgramFrameState::Ready);
  EXPECT_EQ(status.readyTime, 5 * kFrame);
  EXPECT_EQ(status.preparedUntil, 5 * kFrame);

  // Taking three makes room for three more.
  ASSERT_TRUE(WaitCompleted(*queue, 8));
  const auto rest = queue->TakeCompleted(kAll);
  ASSERT_EQ(rest.size(), 5u);
  EXPECT_EQ(rest.back().time, 7 * kFrame);
}

TEST_F(ProgramFrameQueueTest, ReversePlaybackWrapsAtTheLoopStart) {
  auto queue = MakeQueue();
  queue->SetFramesAhead(3);
  ProgramFrameOptions options = Playing(-1.0);
  options.playback.loop = true;
  options.playback.loopStart = kSecond;
  options.playback.loopEnd = 2 * kSecond;
  const std::uint64_t serial = Post(*queue, kSecond + kFrame, options);
  ASSERT_TRUE(WaitCompleted(*queue, 3));
  const auto results = queue->TakeCompleted(kAll);
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].time, kSecond + kFrame);
  EXPECT_EQ(results[1].time, kSecond);
  EXPECT_EQ(results[2].time, 2 * kSecond - kFrame);
  EXPECT_TRUE(queue->RequestStatus(serial).reverse);
}

TEST_F(ProgramFrameQueueTest, OneFrameAheadRendersOnlyTheRequestedFrame) {
  auto queue = MakeQueue();
  queue->SetFramesAhead(0);
  Post(*queue, 0, Playing());
  ASSERT_TRUE(WaitCompleted(*queue, 1));
  EXPECT_EQ(queue->TakeCompleted(kAll).size(), 1u);
  // Room again: a read-ahead frame, were there one, would come before this request is taken.
  const std::uint64_t later = queue->RequestPlan(OneLayerPlan(5, 77), false);
  ASSERT_TRUE(queue->WaitForResult(later, nullptr));
  const auto log = script_->Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[1].time, 77);
}

TEST_F(ProgramFrameQueueTest, ResultsWithoutAPictureSayWhy) {
  script_->build = [](std::uint64_t sequenceId, std::int64_t time) {
    if (sequenceId == 404) return std::optional<ProgramPlanBuild>();
    return TenSecondsAt30(sequenceId, time);
  };
  script_->draw = [](const ProgramFrameDraw& draw) {
    ProgramFrameAnswer answer = Drawn(draw);
    if (draw.plan.time == 13) answer.error = "A clip could not be drawn.";
    return answer;
  };
  auto queue = MakeQueue();
  const std::uint64_t gone =
      queue->Request(std::make_shared<const rhv::project::Project>(), 404, 17, 3, {});
  auto result = queue->WaitForResult(gone, nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message, "The requested sequence no longer exists.");
  EXPECT_EQ(result->sequenceId, 404u);
  EXPECT_EQ(result->time, 17);
  EXPECT_EQ(result->revision, 3u);
  EXPECT_FALSE(result->picture);

  result = queue->WaitForResult(queue->RequestPlan(ProgramFramePlan{}, false), nullptr);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->message.empty());
  EXPECT_FALSE(result->picture);
  result = queue->WaitForResult(queue->RequestPlan(ProgramFramePlan{}, true), nullptr);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->picture);

  result = queue->WaitForResult(queue->RequestPlan(OneLayerPlan(5, 13), false), nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message, "A clip could not be drawn.");

  queue->SetGraphicsDevice(nullptr, nullptr, 0);
  result = queue->WaitForResult(queue->RequestPlan(OneLayerPlan(5, 1), false), nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->message, "No shared GPU is configured for Program playback.");
}

TEST_F(ProgramFrameQueueTest, ExactRequestsCarryTheirPixels) {
  script_->draw = [](const ProgramFrameDraw& draw) {
    ProgramFrameAnswer answer = Drawn(draw);
    if (draw.plan.time == 2) answer.picture->texture.reset();  // nothing to copy from
    return answer;
  };
  auto queue = MakeQueue();
  ProgramFrameOptions exact;
  exact.exact = true;
  auto result = queue->WaitForResult(Post(*queue, 7, exact), nullptr);
  ASSERT_TRUE(result && result->picture);
  ASSERT_TRUE(result->picture->pixels);
  EXPECT_EQ(*result->picture->pixels, std::vector<std::uint8_t>(32, 7));
  EXPECT_EQ(result->picture->rowPitch, 16);

  result = queue->WaitForResult(Post(*queue, 7), nullptr);
  ASSERT_TRUE(result && result->picture);
  EXPECT_FALSE(result->picture->pixels);

  result = queue->WaitForResult(Post(*queue, 2, exact), nullptr);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->picture);
  EXPECT_EQ(result->message, "The composed frame could not be copied from the GPU.");
  const auto log = script_->Log();
  EXPECT_TRUE(log[0].exact);
  EXPECT_FALSE(log[1].exact);
}

TEST_F(ProgramFrameQueueTest, ScrubDeltaFollowsTheSameSequence) {
  auto queue = MakeQueue();
  ASSERT_TRUE(queue->WaitForResult(Post(*queue, 100), nullptr));
  ASSERT_TRUE(queue->WaitForResult(Post(*queue, 160), nullptr));
  ProgramFrameOptions exact;
  exact.exact = true;
  ASSERT_TRUE(queue->WaitForResult(Post(*queue, 500, exact), nullptr));
  ASSERT_TRUE(queue->WaitForResult(Post(*queue, 90), nullptr));
  ASSERT_TRUE(queue->WaitForResult(Post(*queue, 40), nullptr));
  const auto log = script_->Log();
  ASSERT_EQ(log.size(), 5u);
  const std::vector<std::int64_t> deltas{log[0].scrubDelta, log[1].scrubDelta, log[2].scrubDelta,
                                         log[3].scrubDelta, log[4].scrubDelta};
  EXPECT_EQ(deltas, (std::vector<std::int64_t>{0, 60, 0, 0, -50}));
}

TEST_F(ProgramFrameQueueTest, ScrubJumpsAndEarlyAnswersAreCountedOncePerRequest) {
  script_->draw = [](const ProgramFrameDraw& draw) {
    ProgramFrameAnswer answer = Drawn(draw);
    answer.scrubJump = draw.scrubDelta >= kSecond / 2;
    answer.earlyArmed = draw.plan.time != 0;
    answer.coarse = draw.allowCoarse && draw.plan.time == 3 * kSecond;
    return answer;
  };
  auto queue = MakeQueue();
  ASSERT_TRUE(queue->WaitForResult(Post(*queue, 0), nullptr));
  ASSERT_TRUE(queue->WaitForResult(Post(*queue, kSecond / 4), nullptr));
  // A jump answered coarsely first is drawn twice but counted once.
  const std::uint64_t jump = Post(*queue, 3 * kSecond);
  ASSERT_TRUE(queue->WaitForResult(jump, nullptr));
  ASSERT_TRUE(WaitCompleted(*queue, 3));
  const ProgramFrameQueueStats stats = queue->Statistics();
  EXPECT_EQ(stats.coarseWanted, 1u);
  EXPECT_EQ(stats.coarseEligible, 2u);
  EXPECT_EQ(stats.coarseAnswers, 1u);
}

TEST_F(ProgramFrameQueueTest, EarlyAndCoarsePicturesComeFirstAndStaleOnesGo) {
  sync::Gate provisionalTaken;
  script_->draw = [&](const ProgramFrameDraw& draw) {
    ProgramFrameAnswer answer = Drawn(draw);
    if (draw.plan.time == 1) {  // two early frames, then a coarse answer, then the final one
      if (draw.allowCoarse) {
        draw.earlyFrame(Picture(draw.device, 100));
        draw.earlyFrame(Picture(draw.device, 101));
        answer.coarse = true;
      } else {
        provisionalTaken.Wait();
      }
    }
    return answer;
  };
  auto queue = MakeQueue();
  const std::uint64_t serial = queue->RequestPlan(OneLayerPlan(5, 1), false);
  auto first = queue->WaitForResult(serial, nullptr);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->provisional);
  provisionalTaken.Open();
  ASSERT_TRUE(WaitCompleted(*queue, 1));
  // The final frame leaves no stale early copy of itself behind.
  const auto rest = queue->TakeCompleted(kAll);
  ASSERT_EQ(rest.size(), 1u);
  EXPECT_FALSE(rest[0].provisional);
  EXPECT_EQ(queue->Statistics().coarseAnswers, 1u);
}

TEST_F(ProgramFrameQueueTest, ABackgroundQueueHandsOutNoProvisionalResult) {
  script_->draw = [&](const ProgramFrameDraw& draw) {
    ProgramFrameAnswer answer = Drawn(draw);
    draw.earlyFrame(Picture(draw.device, 100));
    answer.coarse = draw.allowCoarse;
    // The first full drawing of frame 1 is still an early one.
    answer.incomplete = draw.plan.time == 1 && script_->Log().size() == 1;
    return answer;
  };
  auto queue = MakeQueue(1);
  const std::uint64_t serial = queue->RequestPlan(OneLayerPlan(5, 1), false);
  const auto result = queue->WaitForResult(serial, nullptr);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->provisional);
  EXPECT_TRUE(result->picture);
  ASSERT_TRUE(WaitCompleted(*queue, 1));
  EXPECT_TRUE(queue->TakeCompleted(kAll).empty());
  const auto log = script_->Log();
  ASSERT_EQ(log.size(), 2u);
  EXPECT_FALSE(log[0].allowCoarse);
}

TEST_F(ProgramFrameQueueTest, AnIncompleteAnswerIsFollowedByTheExactFrame) {
  script_->draw = [&](const ProgramFrameDraw& draw) {
    ProgramFrameAnswer answer = Drawn(draw);
    answer.incomplete = script_->Log().size() == 1;
    return answer;
  };
  auto queue = MakeQueue();
  const std::uint64_t serial = queue->RequestPlan(OneLayerPlan(5, 4), false);
  ASSERT_TRUE(WaitCompleted(*queue, 2));
  const auto results = queue->TakeCompleted(kAll);
  ASSERT_EQ(results.size(), 1u);  // the early answer went once the exact one came
  EXPECT_EQ(results[0].serial, serial);
  EXPECT_FALSE(results[0].provisional);
  EXPECT_EQ(script_->Log().size(), 2u);
}

TEST_F(ProgramFrameQueueTest, ANewRequestDropsResultsNobodyTook) {
  auto queue = MakeQueue();
  const std::uint64_t old = queue->RequestPlan(OneLayerPlan(5, 1), false);
  ASSERT_TRUE(WaitCompleted(*queue, 1));
  const std::uint64_t fresh = queue->RequestPlan(OneLayerPlan(5, 2), false);
  ASSERT_TRUE(WaitCompleted(*queue, 2));
  const auto results = queue->TakeCompleted(kAll);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].serial, fresh);
  EXPECT_NE(old, fresh);
}

TEST_F(ProgramFrameQueueTest, TimingsComeFromTheQueueClock) {
  auto ticks = std::make_shared<std::atomic<std::uint64_t>>(1000);
  auto queue = MakeQueue(0, [ticks] { return ticks->fetch_add(10); });
  const auto result = queue->WaitForResult(queue->RequestPlan(OneLayerPlan(5, 1), false), nullptr);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->planUs, 10u);
  EXPECT_EQ(result->prepareUs, 10u);
  EXPECT_EQ(result->renderUs, 10u);
  EXPECT_EQ(result->retireUs, 10u);
  EXPECT_EQ(result->totalUs, 40u);
  const ProgramFrameQueueStats stats = queue->Statistics();
  EXPECT_EQ(stats.totalUsLast, 40u);
  EXPECT_EQ(stats.requestUsTotal, 40u);
}

TEST_F(ProgramFrameQueueTest, PlaybackPlaysAStretchFromItsPreviewFile) {
  const crl::platform::testing::TempFolder folder;
  const std::filesystem::path file = folder.path() / "preview.mp4";
  crl::platform::testing::WriteText(file, "x");
  auto index = std::make_shared<rhv::media::PlaybackPreviewIndex>();
  index->sequenceId = 5;
  rhv::media::PlaybackPreviewSegment& segment = index->segments.emplace_back();
  segment.sequenceId = 5;
  segment.end = 10 * kSecond;
  segment.path = file.u16string();
  segment.width = 2;  // the 4 x 2 test frame at half size
  segment.height = 1;
  segment.state = rhv::media::kPlaybackPreviewReady;
  segment.ownFlag = 1;
  segment.identity[0] = 42;
  auto queue = MakeQueue();
  ProgramFrameOptions options;
  options.previewDivisor = 2;
  options.playbackPreviews = index;
  auto result = queue->WaitForResult(Post(*queue, kFrame, options), nullptr);
  ASSERT_TRUE(result);
  EXPECT_TRUE(result->fromPlaybackPreview);
  ASSERT_TRUE(result->playbackPreviewKey);
  EXPECT_EQ((*result->playbackPreviewKey)[0], 42);
  EXPECT_EQ(script_->Log().back().firstMedia, u"Playback Preview");

  options.exact = true;  // an exact still is always composed
  result = queue->WaitForResult(Post(*queue, kFrame, options), nullptr);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->fromPlaybackPreview);
  options.exact = false;
  options.previewDivisor = 1;  // a preview of another size does not fit
  result = queue->WaitForResult(Post(*queue, kFrame, options), nullptr);
  ASSERT_TRUE(result);
  EXPECT_FALSE(result->fromPlaybackPreview);
}

TEST_F(ProgramFrameQueueTest, BackgroundQueuesProbeEachDeviceOnce) {
  auto probes = std::make_shared<std::atomic<int>>(0);
  auto queue = std::make_unique<ProgramFrameQueue>(ProgramFrameQueue::Setup{
      [script = script_] { return std::make_unique<ScriptedRenderer>(script); },
      {},
      [probes](rhv::gfx::VideoCompositor*, crl::ui::GraphicsDevice&) {
        probes->fetch_add(1);
        return std::optional<double>(3.0);
      },
      {}});
  queue->SetGraphicsDevice(device_, nullptr, 1);
  ASSERT_TRUE(queue->WaitForResult(queue->RequestPlan(OneLayerPlan(5, 1), false), nullptr));
  ASSERT_TRUE(queue->WaitForResult(queue->RequestPlan(OneLayerPlan(5, 2), false), nullptr));
  EXPECT_EQ(probes->load(), 1);
  EXPECT_EQ(rhv::media::EffectCostFactor(), 3.0);
  queue->SetGraphicsDevice(crl::ui::GraphicsDevice::Create(true, false, 0), nullptr, 1);
  ASSERT_TRUE(queue->WaitForResult(queue->RequestPlan(OneLayerPlan(5, 3), false), nullptr));
  EXPECT_EQ(probes->load(), 2);
  rhv::media::SetEffectCostFactor(1.0);

  // An interactive queue never probes.
  auto interactive = std::make_unique<ProgramFrameQueue>(ProgramFrameQueue::Setup{
      [script = script_] { return std::make_unique<ScriptedRenderer>(script); },
      {},
      [probes](rhv::gfx::VideoCompositor*, crl::ui::GraphicsDevice&) {
        probes->fetch_add(1);
        return std::optional<double>();
      },
      {}});
  interactive->SetGraphicsDevice(device_, nullptr, 0);
  ASSERT_TRUE(interactive->WaitForResult(interactive->RequestPlan(OneLayerPlan(5, 1), false),
                                         nullptr));
  EXPECT_EQ(probes->load(), 2);
}

// A decoder the prefetch thread opened, as far as the queue sees it.
class QueuePrefetchPlayer final : public PrefetchedPlayer {
 public:
  QueuePrefetchPlayer(std::uint64_t clipId, std::atomic<int>& parked)
      : clipId_(clipId), parked_(parked) {}
  std::uint64_t ClipId() const override { return clipId_; }
  std::int64_t ClipEnd() const override { return kSecond; }
  std::uint64_t FrameBytes() const override { return 0; }
  PrefetchDecoderHint Hint() const override { return {clipId_, u"/a.mp4", 0, kSecond, 0}; }
  bool Park(rhv::media::DecodedFrameStore&, const std::shared_ptr<crl::ui::GraphicsDevice>&) override {
    ++parked_;
    return true;
  }

 private:
  std::uint64_t clipId_;
  std::atomic<int>& parked_;
};

TEST_F(ProgramFrameQueueTest, PlayingFramesDirectThePrefetchAndStillsParkItsDecoders) {
  script_->build = TenSecondsAt30;
  script_->draw = Drawn;
  std::atomic<int> passes{0};
  std::atomic<std::int64_t> passTime{-1};
  auto queue = std::make_unique<ProgramFrameQueue>(ProgramFrameQueue::Setup{
      [script = script_] { return std::make_unique<ScriptedRenderer>(script); },
      {},
      {},
      [&](const ProgramPrefetchRequest& request, const PrefetchServices& services,
          PlaybackPrefetch&, std::uint64_t) {
        EXPECT_TRUE(services.device);
        EXPECT_TRUE(request.playback.playing);
        passTime = request.time;
        ++passes;
      }});
  rhv::media::DecodedFrameStore store;
  queue->SetGraphicsDevice(device_, nullptr, 0);
  queue->SetDecodedFrameStore(&store);
  queue->StartPrefetch(true);

  // The playing frame tells the prefetch where playback is.
  ASSERT_TRUE(queue->WaitForResult(Post(*queue, 7 * kFrame, Playing()), nullptr));
  ASSERT_TRUE(sync::Eventually([&] { return passes.load() >= 1; }));
  EXPECT_EQ(passTime.load(), 7 * kFrame);

  std::atomic<int> parked{0};
  PlaybackPrefetch& prefetch = queue->Prefetch();
  ASSERT_EQ(prefetch.List(std::make_unique<QueuePrefetchPlayer>(3, parked), prefetch.Generation()),
            nullptr);
  queue->CancelPending();
  // A still parks what was opened ahead.
  ASSERT_TRUE(queue->WaitForResult(Post(*queue, 0), nullptr));
  EXPECT_EQ(prefetch.ListedCount(), 0u);
  EXPECT_EQ(parked.load(), 1);
  EXPECT_EQ(queue->Statistics().playersParked, 1u);
}

TEST_F(ProgramFrameQueueTest, KeepsAtMost64FontNotices) {
  auto queue = MakeQueue();
  for (int i = 0; i < 65; ++i) queue->PostFontNotice({u"Inter", u"Missing " + std::u16string(1, u'a' + i % 26), false});
  EXPECT_EQ(queue->TakeFontNotices().size(), 64u);
  EXPECT_TRUE(queue->TakeFontNotices().empty());
}

TEST_F(ProgramFrameQueueTest, PlayingFramesAreTracedWhenAFolderIsNamed) {
  const crl::platform::testing::TempFolder folder;
  auto queue = [&] {
    const crl::platform::testing::ScopedEnvironment trace("RHV_PROGRAM_TRACE_DIR",
                                                          folder.path().c_str());
    return MakeQueue();  // the worker reads the folder as it starts
  }();
  queue->SetFramesAhead(3);
  Post(*queue, 0, Playing());
  ASSERT_TRUE(WaitCompleted(*queue, 3));
  ASSERT_TRUE(queue->WaitForResult(queue->RequestPlan(OneLayerPlan(5, 1), false), nullptr));
  queue.reset();
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
    files.push_back(entry.path());
  }
  ASSERT_EQ(files.size(), 1u);
  const std::string text = crl::platform::testing::ReadText(files[0]).value_or("");
  // The header and one row per playing frame; the still frame is not traced.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  EXPECT_NE(text.find("\n5,0,4,2,1,"), std::string::npos);
}

}  // namespace
}  // namespace rhv::engine
