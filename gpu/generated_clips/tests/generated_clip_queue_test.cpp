#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

#include "gpu/generated_clips/generated_clip_queue.h"
#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

using crl::platform::test_sync::Counter;
using crl::platform::test_sync::Eventually;
using crl::platform::test_sync::Gate;

GeneratedClipJob Job(std::uint64_t hash) {
  GeneratedClipJob job;
  job.key.hash = hash;
  return job;
}

// A renderer that counts its jobs, keeps a weak reference to every picture it made, and (when
// asked) holds the first job until its gate opens.
struct Recorder {
  Counter started;
  Gate release;
  bool holdFirst = false;
  std::mutex mutex;
  std::vector<std::uint64_t> order;
  std::vector<std::weak_ptr<const std::vector<std::byte>>> pictures;

  GeneratedClipRenderer Renderer() {
    return [this](const GeneratedClipJob& job, const std::shared_ptr<crl::ui::GraphicsDevice>&) {
      const bool first = started.Value() == 0;
      started.Add();
      if (holdFirst && first) release.Wait();
      GeneratedClipThumbnail thumbnail = RenderSwatch(job);
      std::lock_guard lock(mutex);
      order.push_back(job.key.hash);
      pictures.push_back(thumbnail.pixels);
      return thumbnail;
    };
  }
  bool AllPicturesGone() {
    std::lock_guard lock(mutex);
    for (const auto& picture : pictures) {
      if (!picture.expired()) return false;
    }
    return true;
  }
};

TEST(GeneratedClipJob, TheDefaultJobIsABlankClipAtThumbnailHeight) {
  const GeneratedClipJob job;
  EXPECT_EQ(job.key.kind, 7);
  EXPECT_EQ(job.key.hash, 0u);
  EXPECT_EQ(job.key.height, 80);
  EXPECT_EQ(job.frameWidth, 1920);
  EXPECT_EQ(job.frameHeight, 1080);
  EXPECT_EQ(job.swatchColor, (std::array<float, 4>{0, 0, 0, 1}));
  EXPECT_EQ(static_cast<int>(job.backdropType), 46);
  EXPECT_TRUE(job.particleParameters.empty());
  EXPECT_TRUE(job.backdropParameters.empty());
  EXPECT_TRUE(job.visualizationParameters.empty());
  EXPECT_FALSE(job.hasGraphicDefinition);
  EXPECT_EQ(job.graphicDefinition.canvasWidth, 1920);
  EXPECT_EQ(job.graphicDefinition.presetVersion, 1u);
  EXPECT_EQ(job.title.text, u"Title");
  EXPECT_EQ(job.title.fontFamily, u"Urbanist");
  EXPECT_EQ(job.title.fontSize, 72);
}

TEST(GeneratedClipJob, PicturesAreSixteenByNineAtLeastOnePixel) {
  struct Case {
    std::int32_t height;
    std::int32_t width;
    std::int32_t rows;
  };
  for (const Case& c :
       {Case{80, 142, 80}, Case{1, 2, 1}, Case{0, 2, 1}, Case{-5, 2, 1}, Case{9, 16, 9}}) {
    EXPECT_EQ(GeneratedClipPictureWidth(c.height), c.width) << c.height;
    EXPECT_EQ(GeneratedClipPictureHeight(c.height), c.rows) << c.height;
  }
  GeneratedClipJob job;
  job.swatchColor = {1.0f, 0.5f, 0.0f, 0.5f};
  const GeneratedClipThumbnail swatch = RenderSwatch(job);
  ASSERT_EQ(swatch.pixels->size(), 142u * 80u * 4u);
  EXPECT_EQ(static_cast<int>((*swatch.pixels)[0]), 0);
  EXPECT_EQ(static_cast<int>((*swatch.pixels)[1]), 64);
  EXPECT_EQ(static_cast<int>((*swatch.pixels)[2]), 128);
  EXPECT_EQ(static_cast<int>((*swatch.pixels)[3]), 128);
  EXPECT_EQ(swatch.color, job.swatchColor);
}

TEST(GeneratedClipRenderWorker, TheLastSubmittedJobRunsFirstAndEqualKeysWaitOnce) {
  Recorder recorder;
  recorder.holdFirst = true;
  GeneratedClipRenderWorker queue(recorder.Renderer());
  ASSERT_TRUE(queue.Submit(Job(1)));
  ASSERT_TRUE(recorder.started.WaitFor(1));
  EXPECT_TRUE(queue.Submit(Job(2)));
  EXPECT_TRUE(queue.Submit(Job(3)));
  EXPECT_TRUE(queue.Submit(Job(2)));  // already waiting: dropped
  recorder.release.Open();
  std::vector<GeneratedClipThumbnail> results;
  ASSERT_TRUE(Eventually([&] {
    for (auto& thumbnail : queue.TakeResults())
      results.push_back(std::move(thumbnail));
    return results.size() >= 3;
  }));
  ASSERT_EQ(results.size(), 3u);
  EXPECT_EQ(results[0].key.hash, 1u);
  EXPECT_EQ(results[1].key.hash, 3u);
  EXPECT_EQ(results[2].key.hash, 2u);
  EXPECT_EQ(results[1].width, 142);
}

TEST(GeneratedClipRenderWorker, AtMost256JobsWait) {
  Recorder recorder;
  recorder.holdFirst = true;
  GeneratedClipRenderWorker queue(recorder.Renderer());
  ASSERT_TRUE(queue.Submit(Job(0)));
  ASSERT_TRUE(recorder.started.WaitFor(1));
  for (std::uint64_t i = 1; i <= GeneratedClipRenderWorker::kMaxPending; ++i)
    ASSERT_TRUE(queue.Submit(Job(i)));
  EXPECT_FALSE(queue.Submit(Job(1000)));
  recorder.release.Open();
}

TEST(GeneratedClipRenderWorker, DestroyedAtOnceItRendersNothing) {
  Recorder recorder;
  { GeneratedClipRenderWorker queue(recorder.Renderer()); }
  EXPECT_EQ(recorder.started.Value(), 0);
}

// The job being rendered is finished, its picture dropped, and the waiting jobs never run.
TEST(GeneratedClipRenderWorker, DestructionWaitsForTheJobInHandAndDropsTheRest) {
  Recorder recorder;
  recorder.holdFirst = true;
  auto queue = std::make_unique<GeneratedClipRenderWorker>(recorder.Renderer());
  ASSERT_TRUE(queue->Submit(Job(1)));
  ASSERT_TRUE(recorder.started.WaitFor(1));
  ASSERT_TRUE(queue->Submit(Job(2)));
  ASSERT_TRUE(queue->Submit(Job(3)));
  GeneratedClipRenderWorker* raw = queue.get();
  std::thread destroyer([&] { queue.reset(); });
  ASSERT_TRUE(Eventually([&] { return raw->Stopping(); }));
  recorder.release.Open();
  destroyer.join();
  EXPECT_EQ(recorder.started.Value(), 1);
  EXPECT_TRUE(recorder.AllPicturesGone());
}

TEST(GeneratedClipRenderWorker, AWorkerWaitingForRoomStopsPromptly) {
  Recorder recorder;
  auto queue = std::make_unique<GeneratedClipRenderWorker>(recorder.Renderer());
  const int total = static_cast<int>(GeneratedClipRenderWorker::kMaxResults) + 1;
  for (int i = 0; i < total; ++i) {
    ASSERT_TRUE(Eventually([&] { return queue->Submit(Job(static_cast<std::uint64_t>(i))); }));
  }
  ASSERT_TRUE(recorder.started.WaitFor(total));
  queue.reset();
  EXPECT_TRUE(recorder.AllPicturesGone());
}

TEST(GeneratedClipRenderWorker, TakingResultsMakesRoomForTheWaitingPicture) {
  Recorder recorder;
  GeneratedClipRenderWorker queue(recorder.Renderer());
  const int total = static_cast<int>(GeneratedClipRenderWorker::kMaxResults) + 1;
  for (int i = 0; i < total; ++i)
    ASSERT_TRUE(Eventually([&] { return queue.Submit(Job(static_cast<std::uint64_t>(i))); }));
  ASSERT_TRUE(recorder.started.WaitFor(total));
  std::size_t taken = 0;
  ASSERT_TRUE(Eventually([&] {
    taken += queue.TakeResults().size();
    return taken == static_cast<std::size_t>(total);
  }));
  EXPECT_FALSE(queue.Stopping());
}

TEST(GeneratedClipRenderWorker, AThrowingRendererGivesTheSwatchAndTheWorkerGoesOn) {
  Counter calls;
  GeneratedClipRenderWorker queue(
      [&](const GeneratedClipJob& job, const std::shared_ptr<crl::ui::GraphicsDevice>&) {
        calls.Add();
        if (job.key.hash == 1) throw std::runtime_error("The particle rasteriser failed.");
        if (job.key.hash == 2) throw 7;
        return RenderSwatch(job);
      });
  GeneratedClipJob failing = Job(1);
  failing.swatchColor = {0.0f, 1.0f, 0.0f, 1.0f};
  ASSERT_TRUE(queue.Submit(failing));
  ASSERT_TRUE(calls.WaitFor(1));
  ASSERT_TRUE(queue.Submit(Job(2)));
  ASSERT_TRUE(calls.WaitFor(2));
  ASSERT_TRUE(queue.Submit(Job(3)));
  std::vector<GeneratedClipThumbnail> results;
  ASSERT_TRUE(Eventually([&] {
    for (auto& result : queue.TakeResults())
      results.push_back(std::move(result));
    return results.size() == 3;
  }));
  const GeneratedClipThumbnail expected = RenderSwatch(failing);
  EXPECT_EQ(results[0].key, failing.key);
  ASSERT_NE(results[0].pixels, nullptr);
  EXPECT_EQ(*results[0].pixels, *expected.pixels);
  EXPECT_EQ(results[0].color, failing.swatchColor);
  EXPECT_EQ(results[1].key.hash, 2u);
  EXPECT_NE(results[1].pixels, nullptr);
  EXPECT_EQ(results[2].key.hash, 3u);
}

TEST(GeneratedClipRenderWorker, TheRendererSeesTheDeviceItWasGiven) {
  std::atomic<int> withDevice{-1};
  Counter done;
  GeneratedClipRenderWorker queue(
      [&](const GeneratedClipJob& job, const std::shared_ptr<crl::ui::GraphicsDevice>& device) {
        withDevice = device != nullptr ? 1 : 0;
        done.Add();
        return RenderSwatch(job);
      });
  ASSERT_TRUE(queue.Submit(Job(1)));
  ASSERT_TRUE(done.WaitFor(1));
  EXPECT_EQ(withDevice.load(), 0);
  auto device = crl::ui::GraphicsDevice::Create(true, false, 0);
  ASSERT_NE(device, nullptr);
  std::weak_ptr<crl::ui::GraphicsDevice> watch = device;
  queue.SetGraphicsDevice(std::move(device));
  ASSERT_TRUE(queue.Submit(Job(2)));
  ASSERT_TRUE(done.WaitFor(2));
  EXPECT_EQ(withDevice.load(), 1);
  // Replacing the device lets the queue's share of the old one go.
  queue.SetGraphicsDevice(nullptr);
  EXPECT_TRUE(Eventually([&] { return watch.expired(); }));
}

}  // namespace
}  // namespace rhv::media
