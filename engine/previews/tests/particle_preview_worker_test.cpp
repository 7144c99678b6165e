#include "engine/previews/particle_preview_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "graphics/particles/particle_presets.h"

namespace rhv::media {
namespace {

using namespace std::chrono_literals;

// The answer to the request with that number; empty after five seconds.
std::optional<ParticlePreviewResult> AnswerTo(ParticlePreviewWorker& worker, std::int64_t number) {
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (std::chrono::steady_clock::now() < deadline) {
    for (auto& result : worker.TakeResults()) {
      if (result.requestNumber == number) return std::move(result);
    }
    std::this_thread::sleep_for(1ms);
  }
  return std::nullopt;
}

// A drawer that paints nothing but counts its pictures.
struct CountingDrawer {
  std::shared_ptr<std::atomic<int>> drawn = std::make_shared<std::atomic<int>>(0);
  ParticlePreviewWorker::Drawer Function() {
    return [drawn = drawn](rhv::gfx::ParticleRasterScratch&, std::int32_t, std::int64_t,
                           std::int32_t width, std::int32_t height) {
      ++*drawn;
      ParticlePreviewTile tile;
      tile.width = width;
      tile.height = height;
      tile.stride = width * 4;
      tile.pixels = std::make_shared<std::vector<std::uint8_t>>(
          static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4, 0);
      return tile;
    };
  }
};

TEST(ParticlePreviewWorker, KeysNameIndexTimeAndSize) {
  EXPECT_EQ(ParticlePreviewKey(3, 0, 192, 108), "3:0:192x108");
  EXPECT_EQ(ParticlePreviewKey(-1, -5, 16, 16), "-1:-5:16x16");
}

TEST(ParticlePreviewWorker, DrawsRealPresetsIntoPremultipliedPictures) {
  ParticlePreviewWorker worker;
  ParticlePreviewRequest request;
  request.token = 9;
  request.ids = {0, 1};
  request.tileTime = 88905600000;  // 0.35 s
  request.tileWidth = 8;           // raised to 16
  request.tileHeight = 9000;       // lowered to 512
  request.focusIndex = 2;
  request.focusTime = 88905600000;
  request.focusWidth = 5000;
  request.focusHeight = 0;
  const auto result = AnswerTo(worker, worker.Request(request));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->token, 9);
  EXPECT_EQ(result->error, "");
  EXPECT_TRUE(result->settled);
  ASSERT_EQ(result->tiles.size(), 2u);
  EXPECT_EQ(result->tiles[1].index, 1);
  EXPECT_EQ(result->tiles[0].width, 16);
  EXPECT_EQ(result->tiles[0].height, 512);
  EXPECT_EQ(result->tiles[0].pixels->size(), 16u * 512u * 4u);
  EXPECT_EQ(result->focusWidth, 1920);
  EXPECT_EQ(result->focusHeight, 16);
  ASSERT_TRUE(result->focusPixels);
  const auto& pixels = *result->focusPixels;
  for (std::size_t i = 0; i < pixels.size(); i += 4) {
    ASSERT_LE(std::max({pixels[i], pixels[i + 1], pixels[i + 2]}), pixels[i + 3]) << i;
  }
}

TEST(ParticlePreviewWorker, PresetsOutOfRangeAndFailingDrawsAreReported) {
  const auto presets = static_cast<std::int32_t>(rhv::project::ParticlePresetSummaries().size());
  std::atomic<int> calls{0};
  ParticlePreviewWorker worker([&](rhv::gfx::ParticleRasterScratch& scratch, std::int32_t index,
                                   std::int64_t time, std::int32_t width, std::int32_t height) {
    ++calls;
    if (index == 1) throw std::runtime_error("The particle system is empty.");
    if (index == 2) throw 7;  // nothing to read a message from
    return RenderParticlePreview(scratch, index, time, width, height);
  });
  struct Case {
    std::vector<std::int32_t> ids;
    std::int32_t focus;
    std::size_t tiles;
    bool settled;
    bool focusPicture;
    std::string error;
  };
  const Case cases[] = {
      {{0, presets}, -1, 1, true, false, "A Particle preview preset is unavailable."},
      {{0, 1}, -1, 1, true, false, "The particle system is empty."},
      {{2, 0}, -1, 1, true, false, "The Particle preview renderer failed."},
      {{}, 0, 0, false, true, ""},
      {{0}, presets, 1, true, false, "A Particle preview preset is unavailable."},
      {{0}, 1, 1, true, false, "The particle system is empty."},
  };
  for (const Case& c : cases) {
    ParticlePreviewRequest request;
    request.ids = c.ids;
    request.focusIndex = c.focus;
    request.focusWidth = 32;
    request.focusHeight = 18;
    const auto result = AnswerTo(worker, worker.Request(request));
    ASSERT_TRUE(result) << c.error;
    EXPECT_EQ(result->tiles.size(), c.tiles) << c.error;
    EXPECT_EQ(result->settled, c.settled) << c.error;
    EXPECT_EQ(result->focusPixels != nullptr, c.focusPicture) << c.error;
    EXPECT_EQ(result->error, c.error);
  }
  EXPECT_GT(calls.load(), 0);
}

TEST(ParticlePreviewWorker, AtMostSixtyFourTilesAndTheCacheKeepsTwentyFourMebibytes) {
  CountingDrawer drawer;
  ParticlePreviewWorker worker(drawer.Function());
  const auto presets = static_cast<std::int32_t>(rhv::project::ParticlePresetSummaries().size());
  ParticlePreviewRequest many;
  for (int i = 0; i < 70; ++i) many.ids.push_back(i % presets);
  auto result = AnswerTo(worker, worker.Request(many));
  ASSERT_TRUE(result);
  EXPECT_EQ(result->tiles.size(), 64u);
  EXPECT_TRUE(result->settled);
  EXPECT_EQ(drawer.drawn->load(), presets) << "repeated presets come from the cache";

  // 512 × 512 tiles are 1 MiB: the 25th evicts the oldest.
  ParticlePreviewRequest large;
  large.tileWidth = 512;
  large.tileHeight = 512;
  for (int i = 0; i < 25; ++i) large.ids.push_back(i);
  const int before = drawer.drawn->load();
  ASSERT_TRUE(AnswerTo(worker, worker.Request(large)));
  EXPECT_EQ(drawer.drawn->load(), before + 25);
  large.ids = {24, 1};
  ASSERT_TRUE(AnswerTo(worker, worker.Request(large)));
  EXPECT_EQ(drawer.drawn->load(), before + 25) << "still cached";
  large.ids = {0};
  ASSERT_TRUE(AnswerTo(worker, worker.Request(large)));
  EXPECT_EQ(drawer.drawn->load(), before + 26) << "evicted";
}

}  // namespace
}  // namespace rhv::media
