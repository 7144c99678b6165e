#include "engine/previews/gallery_preview_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

namespace sync = crl::platform::test_sync;

struct TileRequest {
  std::int64_t token = 0;
  int tiles = 1;
  bool throwStd = false;
  bool throwOther = false;
};

struct TileResult {
  std::int64_t requestNumber = 0;
  std::int64_t token = 0;
  int tile = -1;
  std::string error;
  std::chrono::steady_clock::time_point postedAt{};
};

// Stands for the shared graphics device: the worker only hands it to its render step.
struct TileDevice {};

using TileWorker = GalleryPreviewWorker<TileRequest, TileResult, TileDevice>;

// A render step whose first item can be held until the test lets it go, so that requests and
// cancels land while a render is in progress.
struct HeldRenderer {
  sync::Gate release;
  sync::Counter started;
  sync::Counter finished;
  std::atomic<bool> hold{false};

  TileWorker::RenderStep Step() {
    return [this](TileRequest& request, const std::shared_ptr<TileDevice>&,
                  TileWorker::RenderContext& context) {
      started.Add();
      if (hold.exchange(false)) release.Wait();
      if (request.throwStd) throw std::runtime_error("The tile shader failed to compile.");
      if (request.throwOther) throw 7;
      for (int tile = 0; tile < request.tiles && !context.IsStale(); ++tile) {
        TileResult result;
        result.tile = tile;
        context.Post(std::move(result));
      }
      finished.Add();
    };
  }
};

GalleryWorkerSettings NoDeviceNeeded(GalleryWorkerSettings settings) {
  settings.needsDevice = false;
  return settings;
}

TEST(GalleryPreviewWorker, NumbersRequestsAndRendersOnlyTheNewestWaitingOne) {
  HeldRenderer renderer;
  renderer.hold = true;
  TileWorker worker(NoDeviceNeeded(EffectWorkerSettings()), renderer.Step());
  EXPECT_EQ(worker.Request({.token = 10}), 1);
  ASSERT_TRUE(renderer.started.WaitFor(1));
  // While request 1 renders, two more arrive: the second replaces the first before it starts.
  EXPECT_EQ(worker.Request({.token = 20}), 2);
  EXPECT_EQ(worker.Request({.token = 30}), 3);
  renderer.release.Open();
  ASSERT_TRUE(renderer.finished.WaitFor(2));
  const auto results = worker.TakeResults();
  // Request 1 went stale when 2 arrived, so it posted nothing; 2 was never rendered.
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].requestNumber, 3);
  EXPECT_EQ(results[0].token, 30);
  EXPECT_EQ(renderer.started.Value(), 2);
  EXPECT_TRUE(worker.TakeResults().empty());
}

TEST(GalleryPreviewWorker, CancelStopsTheRenderInProgressAndLaterRequestsStillRender) {
  HeldRenderer renderer;
  renderer.hold = true;
  TileWorker worker(NoDeviceNeeded(LookWorkerSettings()), renderer.Step());
  worker.Request({.token = 1, .tiles = 5});
  ASSERT_TRUE(renderer.started.WaitFor(1));
  worker.CancelPending();
  EXPECT_TRUE(worker.IsStale(1));
  renderer.release.Open();
  ASSERT_TRUE(renderer.finished.WaitFor(1));
  EXPECT_TRUE(worker.TakeResults().empty());

  const std::int64_t next = worker.Request({.token = 2, .tiles = 3});
  EXPECT_EQ(next, 2);
  ASSERT_TRUE(renderer.finished.WaitFor(2));
  const auto results = worker.TakeResults();
  ASSERT_EQ(results.size(), 3u);
  for (const auto& result : results)
    EXPECT_EQ(result.requestNumber, 2);
}

TEST(GalleryPreviewWorker, AThrowingRenderStepAnswersWithItsFailureAndTheWorkerGoesOn) {
  struct Case {
    const char* what;
    GalleryWorkerSettings settings;
    TileRequest request;
    std::string error;
  };
  const Case cases[] = {
      {"a standard exception keeps its message",
       ParticleWorkerSettings(),
       {.token = 4, .throwStd = true},
       "The tile shader failed to compile."},
      {"anything else gets the worker's failure text",
       ParticleWorkerSettings(),
       {.token = 4, .throwOther = true},
       "The Particle preview renderer failed."},
      {"the effect worker answers too",
       NoDeviceNeeded(EffectWorkerSettings()),
       {.token = 4, .throwOther = true},
       "An effect preview returned no surface"},
  };
  for (const Case& c : cases) {
    HeldRenderer renderer;
    TileWorker worker(c.settings, renderer.Step());
    worker.Request(c.request);
    ASSERT_TRUE(sync::Eventually([&] { return renderer.started.Value() == 1; })) << c.what;
    std::vector<TileResult> results;
    ASSERT_TRUE(sync::Eventually([&] {
      for (auto& r : worker.TakeResults())
        results.push_back(std::move(r));
      return !results.empty();
    })) << c.what;
    ASSERT_EQ(results.size(), 1u) << c.what;
    EXPECT_EQ(results[0].error, c.error) << c.what;
    EXPECT_EQ(results[0].requestNumber, 1) << c.what;
    EXPECT_EQ(results[0].token, 4) << c.what;
    // Still alive: the next request renders.
    worker.Request({.token = 5});
    ASSERT_TRUE(renderer.finished.WaitFor(1)) << c.what;
  }
}

TEST(GalleryPreviewWorker, WithoutADeviceEveryRequestGetsTheNoDeviceText) {
  HeldRenderer renderer;
  std::vector<std::shared_ptr<TileDevice>> attached;
  TileWorker worker(EffectWorkerSettings(), renderer.Step(),
                    [&](const std::shared_ptr<TileDevice>& d) { attached.push_back(d); });
  worker.Request({.token = 1});
  std::vector<TileResult> results;
  ASSERT_TRUE(sync::Eventually([&] {
    for (auto& r : worker.TakeResults())
      results.push_back(std::move(r));
    return !results.empty();
  }));
  EXPECT_EQ(results[0].error, "Effect preview graphics are unavailable");
  EXPECT_EQ(renderer.started.Value(), 0);

  const auto device = std::make_shared<TileDevice>();
  worker.SetGraphicsDevice(device);
  worker.Request({.token = 2});
  worker.Request({.token = 2});
  ASSERT_TRUE(renderer.finished.WaitFor(1));
  worker.Shutdown();
  // Attached once, however many requests use it.
  ASSERT_EQ(attached.size(), 1u);
  EXPECT_EQ(attached[0], device);
}

TEST(GalleryPreviewWorker, EachWorkerKeepsItsResultsAsItsTableSays) {
  struct Case {
    const char* worker;
    GalleryWorkerSettings settings;
    std::size_t kept;
    int firstKeptTile;
  };
  const Case cases[] = {
      {"effect", NoDeviceNeeded(EffectWorkerSettings()), 6, 0},
      {"graphic", NoDeviceNeeded(GraphicWorkerSettings()), 1, 5},
      {"particle", ParticleWorkerSettings(), 4, 2},
  };
  for (const Case& c : cases) {
    HeldRenderer renderer;
    TileWorker worker(c.settings, renderer.Step());
    worker.Request({.token = 1, .tiles = 6});
    ASSERT_TRUE(renderer.finished.WaitFor(1)) << c.worker;
    const auto results = worker.TakeResults();
    ASSERT_EQ(results.size(), c.kept) << c.worker;
    EXPECT_EQ(results.front().tile, c.firstKeptTile) << c.worker;
  }
}

TEST(GalleryPreviewWorker, ResultsPostedBeforeANewerRequestCanStillBeTaken) {
  HeldRenderer renderer;
  TileWorker effects(NoDeviceNeeded(EffectWorkerSettings()), renderer.Step());
  effects.Request({.token = 1});
  ASSERT_TRUE(renderer.finished.WaitFor(1));
  renderer.hold = true;
  effects.Request({.token = 2});
  ASSERT_TRUE(renderer.started.WaitFor(2));
  auto results = effects.TakeResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].requestNumber, 1);  // the owner drops it: its latest number is 2
  renderer.release.Open();

  // The graphic worker's request empties the list, so no superseded result is left behind.
  HeldRenderer graphicRenderer;
  TileWorker graphics(NoDeviceNeeded(GraphicWorkerSettings()), graphicRenderer.Step());
  graphics.Request({.token = 1});
  ASSERT_TRUE(graphicRenderer.finished.WaitFor(1));
  graphicRenderer.hold = true;
  graphics.Request({.token = 2});
  ASSERT_TRUE(graphicRenderer.started.WaitFor(2));
  EXPECT_TRUE(graphics.TakeResults().empty());
  graphicRenderer.release.Open();
}

TEST(GalleryPreviewWorker, ShutdownDropsThePendingRequestAndJoins) {
  HeldRenderer renderer;
  renderer.hold = true;
  TileWorker worker(NoDeviceNeeded(EffectWorkerSettings()), renderer.Step());
  worker.Request({.token = 1});
  ASSERT_TRUE(renderer.started.WaitFor(1));
  worker.Request({.token = 2});  // pending when shutdown comes
  auto opener = crl::platform::StartThread({"test-opener"}, [&] {
    // The render in progress is let go only once shutdown has begun, which must wait for it.
    EXPECT_TRUE(sync::Eventually([&] { return worker.IsStale(2); }));
    renderer.release.Open();
  });
  worker.Shutdown();
  opener.join();
  EXPECT_EQ(renderer.started.Value(), 1) << "the pending request never rendered";
  EXPECT_TRUE(worker.TakeResults().empty());
}

TEST(GalleryPreviewWorker, BackdropResultsAreStampedByTheInjectedClock) {
  const auto when = std::chrono::steady_clock::time_point(std::chrono::seconds(42));
  HeldRenderer renderer;
  TileWorker worker(NoDeviceNeeded(BackdropWorkerSettings()), renderer.Step(), {},
                    [when] { return when; });
  worker.Request({.token = 1});
  ASSERT_TRUE(renderer.finished.WaitFor(1));
  const auto results = worker.TakeResults();
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].postedAt, when);
}

TEST(GalleryPreviewWorker, TileSidesAndSeeds) {
  struct Case {
    std::int32_t side;
    std::int32_t largest;
    std::int32_t clamped;
  };
  for (const Case& c : {Case{0, 0, 16}, Case{15, 512, 16}, Case{4000, 0, 4000},
                        Case{4000, 512, 512}, Case{300, 512, 300}}) {
    EXPECT_EQ(ClampTileSide(c.side, c.largest), c.clamped) << c.side << " " << c.largest;
  }
  EXPECT_EQ(TileFrameSeed(0), 0.0f);
  EXPECT_EQ(TileFrameSeed(1), 433.0f / 1024.0f);
  EXPECT_EQ(TileFrameSeed(3), static_cast<float>((3 * 433) & 1023) / 1024.0f);
  EXPECT_NE(TileFrameSeed(1), TileFrameSeed(2));
}

}  // namespace
}  // namespace rhv::media
