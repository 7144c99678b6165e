#include "engine/previews/backdrop_preview_worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <vector>

#include "catalog/backdrops/backdrop_catalog.h"
#include "engine/previews/tests/gallery_tile_pixels.h"
#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

namespace sync = crl::platform::test_sync;

// The backdrop compositions asked for, passed on to the real compositor; `throwAt` (from 1)
// throws instead.
struct BackdropComposeLog {
  std::mutex lock;
  std::vector<rhv::gfx::CompositeRequest> requests;
  int throwAt = 0;

  std::size_t Count() {
    std::lock_guard guard(lock);
    return requests.size();
  }
  rhv::gfx::CompositeRequest At(std::size_t i) {
    std::lock_guard guard(lock);
    return requests.at(i);
  }
};

PictureComposeStep LoggedBackdropCompose(std::shared_ptr<BackdropComposeLog> log) {
  return [log](rhv::gfx::VideoCompositor& compositor, const rhv::gfx::CompositeRequest& request) {
    std::size_t call = 0;
    {
      std::lock_guard guard(log->lock);
      log->requests.push_back(request);
      call = log->requests.size();
    }
    if (static_cast<int>(call) == log->throwAt)
      throw std::runtime_error("The backdrop shader failed.");
    return compositor.Compose(request, false);
  };
}

class BackdropPreviewTest : public ::testing::Test {
 protected:
  BackdropPreviewTest()
      : device_(crl::ui::GraphicsDevice::Create(true, true, 0)),
        log_(std::make_shared<BackdropComposeLog>()),
        worker_(LoggedBackdropCompose(log_)) {
    worker_.SetGraphicsDevice(device_);
  }

  // The one answer to the request.
  BackdropPreviewResult Answer(std::int64_t number) {
    std::vector<BackdropPreviewResult> answers;
    EXPECT_TRUE(sync::Eventually([&] {
      for (auto& result : worker_.TakeResults()) {
        if (result.requestNumber == number) answers.push_back(std::move(result));
      }
      return !answers.empty();
    }));
    EXPECT_EQ(answers.size(), 1u);
    return answers.empty() ? BackdropPreviewResult{} : std::move(answers.front());
  }

  std::vector<std::uint8_t> Pixels(const VideoFrame& picture) {
    return testing::GalleryTilePixels(*device_, picture);
  }

  std::shared_ptr<crl::ui::GraphicsDevice> device_;
  std::shared_ptr<BackdropComposeLog> log_;
  BackdropPreviewWorker worker_;
};

TEST(BackdropPreviewBlockTest, EveryBackdropHasASeededBlockWhoseClockIsSetInSeconds) {
  const auto& blocks = BackdropPreviewBlocks();
  ASSERT_EQ(blocks.size(), rhv::project::AllBackdropTypes().size());
  ASSERT_EQ(blocks.size(), 83u);
  EXPECT_EQ(BackdropPreviewEffects().size(), 83u);
  // Each effect has its defaults, and neighbouring blocks are seeded apart.
  EXPECT_FALSE(BackdropPreviewEffects()[0].params.empty());
  EXPECT_NE(blocks[0].p[4], blocks[1].p[4]);

  rhv::gfx::EffectBlock block;
  for (const std::int32_t outside : {-1, 83}) {
    EXPECT_FALSE(BackdropPreviewBlock(outside, 0, block)) << outside;
  }
  ASSERT_TRUE(BackdropPreviewBlock(7, 254016000000 * 3 / 2, block));
  EXPECT_EQ(block.kind, 14);
  EXPECT_EQ(block.p[0], 7.0f);      // the backdrop's index
  EXPECT_EQ(block.p[5], 1.5f);      // its clock
  EXPECT_EQ(blocks[7].p[5], 0.0f);  // the table itself stays at 0
}

TEST_F(BackdropPreviewTest, SevenTilesShareOneAtlasInRowsOfSix) {
  const std::int64_t number =
      worker_.Request({.token = 3, .ids = {0, 1, 2, 3, 4, 5, 6}, .atlasTime = 1024});
  const BackdropPreviewResult result = Answer(number);
  EXPECT_EQ(result.token, 3);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.focusIndex, -1);
  EXPECT_FALSE(result.focusPicture.texture);
  EXPECT_NE(result.postedAt, std::chrono::steady_clock::time_point{});
  ASSERT_EQ(result.tiles.size(), 7u);
  for (std::size_t i = 0; i < result.tiles.size(); ++i) {
    const AtlasTile& tile = result.tiles[i];
    EXPECT_EQ(tile.index, static_cast<std::int32_t>(i));
    EXPECT_EQ(tile.x, 192 * static_cast<std::int32_t>(i % 6));
    EXPECT_EQ(tile.y, 108 * static_cast<std::int32_t>(i / 6));
    EXPECT_EQ(tile.width, 192);
    EXPECT_EQ(tile.height, 108);
    EXPECT_EQ(tile.picture.texture, result.tiles[0].picture.texture);
  }
  EXPECT_EQ(result.tiles[6].x, 0);
  EXPECT_EQ(result.tiles[6].y, 108);
  const VideoFrame& atlas = result.tiles[0].picture;
  EXPECT_EQ(atlas.width, 1152);
  EXPECT_EQ(atlas.height, 216);

  ASSERT_EQ(log_->Count(), 1u);  // one composition for all tiles
  const rhv::gfx::CompositeRequest request = log_->At(0);
  EXPECT_TRUE(request.transparent);
  EXPECT_EQ(request.ditherSeed, 0.0f);  // atlas time 1024 ticks
  ASSERT_EQ(request.layers.size(), 7u);
  EXPECT_EQ(request.layers[6].position, (std::array<float, 2>{96.0f, 162.0f}));
  EXPECT_TRUE(request.layers[6].solid);

  // Drawn cells are opaque; the five empty cells of the second row stay transparent.
  const std::vector<std::uint8_t> pixels = Pixels(atlas);
  ASSERT_EQ(pixels.size(), 1152u * 216u * 4u);
  const auto alpha = [&](int x, int y) { return pixels[(y * 1152 + x) * 4 + 3]; };
  EXPECT_EQ(alpha(96, 54), 255);
  EXPECT_EQ(alpha(96, 162), 255);
  EXPECT_EQ(alpha(300, 162), 0);
  EXPECT_EQ(alpha(1151, 215), 0);
}

TEST_F(BackdropPreviewTest, AnAnimationInThirtiethsIsDrawnOneStepAhead) {
  const std::vector<std::int32_t> ids{2, 9};
  const std::int64_t t = 1023;
  // First step: drawn on demand. Second: on demand, and the third drawn ahead. Third: from
  // the read-ahead, with the fourth drawn ahead.
  const std::size_t expected[] = {1, 3, 4};
  for (int step = 0; step < 3; ++step) {
    SCOPED_TRACE(step);
    const BackdropPreviewResult result =
        Answer(worker_.Request({.ids = ids, .atlasTime = t + step * kBackdropAnimationStep}));
    EXPECT_EQ(result.tiles.size(), 2u);
    ASSERT_TRUE(sync::Eventually([&] { return log_->Count() == expected[step]; }));
  }
  EXPECT_EQ(log_->At(0).ditherSeed, 1023.0f / 1024.0f);
  // The read-ahead of the third step ran at its own time.
  const float third =
      static_cast<float>(static_cast<double>(t + 2 * kBackdropAnimationStep) / 254016000000.0);
  EXPECT_EQ(log_->At(2).layers[0].effects[0].params[5], third);

  // A focus picture stops the read-ahead: the continued step draws its atlas and focus only.
  const BackdropPreviewResult focused = Answer(
      worker_.Request({.ids = ids, .atlasTime = t + 3 * kBackdropAnimationStep, .focusIndex = 9}));
  EXPECT_EQ(focused.focusIndex, 9);
  EXPECT_EQ(focused.tiles.size(), 2u);
  ASSERT_TRUE(sync::Eventually([&] { return log_->Count() == 5u; }));  // the focus picture
  EXPECT_FALSE(log_->At(4).transparent);
  EXPECT_EQ(log_->At(4).ditherSeed, TileFrameSeed(9));
}

TEST_F(BackdropPreviewTest, TileSidesAreKeptWithinBoundsAndTheFocusIsTwiceTheTile) {
  const BackdropPreviewResult result =
      Answer(worker_.Request({.ids = {1}, .focusIndex = 4, .tileWidth = 8, .tileHeight = 600}));
  ASSERT_EQ(result.tiles.size(), 1u);
  EXPECT_EQ(result.tiles[0].width, 16);
  EXPECT_EQ(result.tiles[0].height, 512);
  EXPECT_EQ(result.tiles[0].picture.width, 6 * 16);
  EXPECT_EQ(result.focusIndex, 4);
  EXPECT_EQ(result.focusPicture.width, 32);
  EXPECT_EQ(result.focusPicture.height, 1024);
  EXPECT_TRUE(result.focusPicture.onGpu);
}

TEST_F(BackdropPreviewTest, BackdropsOutsideTheCatalogAndFailuresAreReported) {
  // One unknown id spoils the atlas; the focus is still drawn.
  BackdropPreviewResult result = Answer(worker_.Request({.ids = {1, 83}, .focusIndex = 2}));
  EXPECT_TRUE(result.tiles.empty());
  EXPECT_EQ(result.error, "That Backdrop is not in this build's catalog");
  EXPECT_EQ(result.focusIndex, 2);

  // An unknown focus draws no focus picture.
  result = Answer(worker_.Request({.ids = {1}, .focusIndex = 200}));
  EXPECT_EQ(result.tiles.size(), 1u);
  EXPECT_EQ(result.focusIndex, -1);
  EXPECT_EQ(result.error, "That Backdrop is not in this build's catalog");

  // A composition that throws answers with its text, and the worker goes on.
  log_->throwAt = static_cast<int>(log_->Count()) + 1;
  result = Answer(worker_.Request({.ids = {1}}));
  EXPECT_TRUE(result.tiles.empty());
  EXPECT_EQ(result.error, "The backdrop shader failed.");
  result = Answer(worker_.Request({.ids = {1}}));
  EXPECT_EQ(result.tiles.size(), 1u);
  EXPECT_EQ(result.error, "");
}

TEST(BackdropPreviewWorkerTest, WithoutADeviceEveryRequestSaysSo) {
  BackdropPreviewWorker worker;
  const std::int64_t number = worker.Request({.ids = {1}});
  std::vector<BackdropPreviewResult> answers;
  ASSERT_TRUE(sync::Eventually([&] {
    for (auto& result : worker.TakeResults())
      answers.push_back(std::move(result));
    return !answers.empty();
  }));
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].requestNumber, number);
  EXPECT_TRUE(answers[0].tiles.empty());
  EXPECT_EQ(answers[0].error, "Backdrop preview graphics are unavailable");
}

}  // namespace
}  // namespace rhv::media
