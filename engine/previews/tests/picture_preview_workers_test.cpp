#include "engine/previews/picture_preview_workers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "catalog/looks/look_presets.h"
#include "engine/previews/tests/gallery_tile_pixels.h"
#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

namespace sync = crl::platform::test_sync;
using namespace std::chrono_literals;

constexpr std::int32_t kBlurType = 1;  // Gaussian Blur draws on its own

// The compositions a worker asked for, passed on to the real compositor unless told to fail:
// `failAt` (from 1) answers no picture, `throwAt` throws, `holdAt` waits for `release`.
struct RecordingCompose {
  struct Shared {
    std::mutex lock;
    std::vector<rhv::gfx::CompositeRequest> requests;
    std::atomic<int> calls{0};
    int failAt = 0;
    int throwAt = 0;
    bool throwStandard = true;
    int holdAt = 0;
    sync::Gate release;
    sync::Counter held;
  };
  std::shared_ptr<Shared> shared = std::make_shared<Shared>();

  static RecordingCompose Failing(int failAt, int throwAt, bool throwStandard) {
    RecordingCompose compose;
    compose.shared->failAt = failAt;
    compose.shared->throwAt = throwAt;
    compose.shared->throwStandard = throwStandard;
    return compose;
  }

  PictureComposeStep Step() const {
    return [s = shared](rhv::gfx::VideoCompositor& compositor,
                        const rhv::gfx::CompositeRequest& request) {
      const int call = ++s->calls;
      {
        std::lock_guard guard(s->lock);
        s->requests.push_back(request);
      }
      if (call == s->holdAt) {
        s->held.Add();
        s->release.Wait();
      }
      if (call == s->throwAt) {
        if (s->throwStandard) throw std::runtime_error("The tile shader failed to compile.");
        throw 7;
      }
      if (call == s->failAt) return rhv::gfx::CompositeResult{};
      return compositor.Compose(request, true);
    };
  }
  std::vector<rhv::gfx::CompositeRequest> Requests() {
    std::lock_guard guard(shared->lock);
    return shared->requests;
  }
};

class PicturePreviewFixture : public ::testing::Test {
 protected:
  void SetUp() override { device_ = crl::ui::GraphicsDevice::Create(true, true, 0); }

  // A width × height picture whose left quarter is blue and the rest red.
  VideoFrame Source(std::int32_t width, std::int32_t height) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * 4));
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) {
        std::uint8_t* p = bytes.data() + (y * width + x) * 4;
        const bool blue = x < width / 4;
        p[0] = blue ? 255 : 0;
        p[1] = 0;
        p[2] = blue ? 0 : 255;
        p[3] = 255;
      }
    }
    auto uploaded = device_->UploadBgraTexture(bytes.data(), width, height);
    VideoFrame frame;
    frame.width = width;
    frame.height = height;
    frame.onGpu = true;
    frame.texture = std::shared_ptr<void>(uploaded, uploaded->texture.get());
    return frame;
  }

  // BGRA bytes of a tile picture.
  std::vector<std::uint8_t> Pixels(const VideoFrame& picture) {
    return testing::GalleryTilePixels(*device_, picture);
  }

  template <typename Worker>
  static auto Answers(Worker& worker, std::int64_t number, bool untilFinal) {
    std::vector<std::decay_t<decltype(worker.TakeResults().front())>> answers;
    sync::Eventually([&] {
      for (auto& result : worker.TakeResults()) {
        if (result.requestNumber == number) answers.push_back(std::move(result));
      }
      if constexpr (requires { answers.back().final; }) {
        return untilFinal && !answers.empty() && answers.back().final;
      }
      return !answers.empty();
    });
    return answers;
  }

  std::shared_ptr<crl::ui::GraphicsDevice> device_;
};

TEST_F(PicturePreviewFixture, EffectTilesCoverTheTileAndSkipWhatCannotBePreviewed) {
  RecordingCompose compose;
  EffectPreviewWorker worker(compose.Step());
  worker.SetGraphicsDevice(device_);
  // Transform, Stabilize, Particle System, Music Visualization, Follow, a sound effect and a
  // backdrop give no tile and no error; the blur gives one.
  const std::int64_t number = worker.Request({.source = Source(40, 30),
                                              .ids = {0, 8, 39, 40, 78, 42, 46, kBlurType, 5},
                                              .token = 4,
                                              .tileWidth = 16,
                                              .tileHeight = 16});
  const auto answers = Answers(worker, number, false);
  ASSERT_EQ(answers.size(), 1u);
  const EffectPreviewResult& result = answers[0];
  EXPECT_EQ(result.token, 4);
  EXPECT_EQ(result.error, "");
  ASSERT_FALSE(result.tiles.empty());
  EXPECT_EQ(result.tiles[0].id, kBlurType);
  for (const PreviewTile& tile : result.tiles) {
    EXPECT_EQ(tile.picture.width, 16);
    EXPECT_EQ(tile.picture.height, 16);
    EXPECT_TRUE(tile.picture.onGpu);
    EXPECT_EQ(tile.picture.layout, kLayoutBgra8);
  }

  const auto requests = compose.Requests();
  ASSERT_GE(requests.size(), 2u);
  // The 4:3 source is scaled once to cover the tile: its sides are cut, not squeezed.
  const rhv::gfx::CompositeLayer& cover = requests[0].layers.at(0);
  EXPECT_FLOAT_EQ(cover.scale[0], 16.0f / 30.0f);
  EXPECT_FLOAT_EQ(cover.scale[1], 16.0f / 30.0f);
  EXPECT_EQ(requests[0].ditherSeed, 0.0f);
  // Each tile is seeded by its type wherever it stands: ((5 × 433) AND 1023) ÷ 1024 = 117 ÷ 1024.
  for (std::size_t i = 1; i < requests.size(); ++i) {
    EXPECT_EQ(requests[i].width, 16);
    EXPECT_FALSE(requests[i].layers.at(0).effects.empty());
    EXPECT_FALSE(requests[i].transparent);
    EXPECT_EQ(requests[i].outputDepth, 8);
  }
  EXPECT_EQ(requests[1].ditherSeed, TileFrameSeed(kBlurType));
  EXPECT_EQ(TileFrameSeed(5), 117.0f / 1024.0f);

  // A real picture: the red of the source fills the middle of the blurred tile.
  const std::vector<std::uint8_t> pixels = Pixels(result.tiles[0].picture);
  ASSERT_EQ(pixels.size(), 16u * 16u * 4u);
  const std::uint8_t* middle = pixels.data() + (8 * 16 + 12) * 4;
  EXPECT_GT(middle[2], 200);
  EXPECT_LT(middle[0], 60);
}

TEST_F(PicturePreviewFixture, EffectRequestWithoutAUsablePictureIsAnsweredEmpty) {
  EffectPreviewWorker worker;
  VideoFrame flat = Source(4, 4);
  flat.width = 0;
  // Checked before the device: no device yet, still no error.
  const std::int64_t first = worker.Request({.source = flat, .ids = {kBlurType}});
  auto answers = Answers(worker, first, false);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].tiles.empty());
  EXPECT_EQ(answers[0].error, "");

  const std::int64_t second = worker.Request({.source = Source(4, 4), .ids = {kBlurType}});
  answers = Answers(worker, second, false);
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].error, "Effect preview graphics are unavailable");
}

TEST_F(PicturePreviewFixture, EffectFailuresGiveTheirTextAndKeepTheWorkerAlive) {
  struct Case {
    const char* what;
    int failAt;
    int throwAt;
    bool throwStandard;
    std::string error;
    std::size_t tiles;
  };
  const Case cases[] = {
      {"scaling gives no picture", 1, 0, true, "Effect preview scaling returned no surface", 0},
      {"a tile gives no picture", 2, 0, true, "An effect preview returned no surface", 1},
      {"the render throws", 0, 2, true, "The tile shader failed to compile.", 0},
      {"the render throws a non-exception", 0, 2, false, "An effect preview returned no surface",
       0},
  };
  for (const Case& c : cases) {
    const RecordingCompose compose =
        RecordingCompose::Failing(c.failAt, c.throwAt, c.throwStandard);
    EffectPreviewWorker worker(compose.Step());
    worker.SetGraphicsDevice(device_);
    const std::int64_t number = worker.Request(
        {.source = Source(8, 8), .ids = {kBlurType, kBlurType}, .tileWidth = 16, .tileHeight = 16});
    auto answers = Answers(worker, number, false);
    ASSERT_EQ(answers.size(), 1u) << c.what;
    EXPECT_EQ(answers[0].error, c.error) << c.what;
    EXPECT_EQ(answers[0].tiles.size(), c.tiles) << c.what;
    // The worker goes on with the next request.
    const std::int64_t next =
        worker.Request({.source = Source(8, 8), .ids = {kBlurType}, .tileWidth = 16});
    answers = Answers(worker, next, false);
    ASSERT_EQ(answers.size(), 1u) << c.what;
    EXPECT_EQ(answers[0].error, "") << c.what;
    EXPECT_EQ(answers[0].tiles.size(), 1u) << c.what;
  }
}

TEST_F(PicturePreviewFixture, LookTilesArrivePartlyThenWholeOnAGreyField) {
  RecordingCompose compose;
  LookPreviewWorker worker(compose.Step());
  worker.SetGraphicsDevice(device_);
  const std::int32_t outside = rhv::project::kLookPresetCount;  // keeps the Look's defaults
  const std::int64_t number = worker.Request(
      {.source = {}, .ids = {0, 3, outside}, .token = 2, .tileWidth = 0, .tileHeight = 0});
  const auto answers = Answers(worker, number, true);
  ASSERT_EQ(answers.size(), 4u);
  const std::int32_t expected[] = {0, 3, outside};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_FALSE(answers[i].final);
    ASSERT_EQ(answers[i].tiles.size(), 1u);
    EXPECT_EQ(answers[i].tiles[0].id, expected[i]);
  }
  const LookPreviewResult& final = answers[3];
  EXPECT_TRUE(final.final);
  EXPECT_EQ(final.error, "");
  ASSERT_EQ(final.tiles.size(), 3u);
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(final.tiles[i].id, expected[i]);
    EXPECT_EQ(final.tiles[i].picture.width, 16);  // a 0 × 0 request is drawn at 16 × 16
    EXPECT_EQ(final.tiles[i].picture.height, 16);
  }

  // The Look at its defaults leaves the grey field as it is.
  const std::vector<std::uint8_t> grey = Pixels(final.tiles[2].picture);
  for (const std::size_t channel : {0u, 1u, 2u}) {
    EXPECT_NEAR(grey[(8 * 16 + 8) * 4 + channel], channel == 0 ? 117 : 115, 6) << channel;
  }

  const auto requests = compose.Requests();
  ASSERT_EQ(requests.size(), 4u);
  const rhv::gfx::CompositeLayer& field = requests[0].layers.at(0);
  EXPECT_TRUE(field.solid);
  EXPECT_EQ(field.solidColor, (std::array<float, 4>{0.45f, 0.45f, 0.46f, 1.0f}));
  EXPECT_EQ(requests[3].ditherSeed, TileFrameSeed(outside));
  for (std::size_t i = 1; i < 4; ++i)
    EXPECT_EQ(requests[i].layers.at(0).effects.size(), 1u);
}

TEST_F(PicturePreviewFixture, LookTilesStretchTheSourcePicture) {
  RecordingCompose compose;
  LookPreviewWorker worker(compose.Step());
  worker.SetGraphicsDevice(device_);
  const std::int64_t number =
      worker.Request({.source = Source(40, 30), .ids = {1}, .tileWidth = 16, .tileHeight = 16});
  ASSERT_EQ(Answers(worker, number, true).size(), 2u);
  const auto requests = compose.Requests();
  const rhv::gfx::CompositeLayer& base = requests.at(0).layers.at(0);
  EXPECT_FALSE(base.solid);
  EXPECT_FLOAT_EQ(base.scale[0], 16.0f / 40.0f);
  EXPECT_FLOAT_EQ(base.scale[1], 16.0f / 30.0f);
}

TEST_F(PicturePreviewFixture, LookFailuresGiveTheirTextInAFinalResult) {
  struct Case {
    const char* what;
    bool device;
    int failAt;
    int throwAt;
    bool throwStandard;
    std::string error;
    std::size_t partials;
    std::size_t tiles;
  };
  const Case cases[] = {
      {"no device", false, 0, 0, true, "Look preview graphics are unavailable", 0, 0},
      {"scaling gives no picture", true, 1, 0, true, "Look preview scaling returned no surface", 0,
       0},
      {"a tile gives no picture", true, 2, 0, true, "A Look preview returned no surface", 1, 1},
      // A throw drops the tiles kept so far; the partial result already posted stays.
      {"the render throws", true, 0, 3, true, "The tile shader failed to compile.", 1, 0},
      {"the render throws a non-exception", true, 0, 3, false, "A Look preview returned no surface",
       1, 0},
  };
  for (const Case& c : cases) {
    const RecordingCompose compose =
        RecordingCompose::Failing(c.failAt, c.throwAt, c.throwStandard);
    LookPreviewWorker worker(compose.Step());
    if (c.device) worker.SetGraphicsDevice(device_);
    const std::int64_t number = worker.Request({.source = {}, .ids = {0, 1}});
    auto answers = Answers(worker, number, true);
    ASSERT_FALSE(answers.empty()) << c.what;
    ASSERT_TRUE(answers.back().final) << c.what;
    EXPECT_EQ(answers.size() - 1, c.partials) << c.what;
    EXPECT_EQ(answers.back().error, c.error) << c.what;
    EXPECT_EQ(answers.back().tiles.size(), c.tiles) << c.what;
  }
}

TEST_F(PicturePreviewFixture, CancelWhileALookRequestRendersPostsNothingMore) {
  RecordingCompose compose;
  compose.shared->holdAt = 3;  // the second tile
  LookPreviewWorker worker(compose.Step());
  worker.SetGraphicsDevice(device_);
  const std::int64_t number = worker.Request({.source = {}, .ids = {0, 1, 2}});
  ASSERT_TRUE(compose.shared->held.WaitFor(1));
  worker.CancelPending();
  compose.shared->release.Open();
  // The first tile was posted before the cancel and stays until taken; nothing follows it.
  const std::int64_t next = worker.Request({.source = {}, .ids = {4}});
  std::vector<LookPreviewResult> ofFirst;
  std::vector<LookPreviewResult> ofNext;
  ASSERT_TRUE(sync::Eventually([&] {
    for (auto& result : worker.TakeResults()) {
      (result.requestNumber == number ? ofFirst : ofNext).push_back(std::move(result));
    }
    return !ofNext.empty() && ofNext.back().final;
  }));
  EXPECT_EQ(ofNext.front().requestNumber, next);
  ASSERT_EQ(ofFirst.size(), 1u);
  EXPECT_FALSE(ofFirst[0].final);
  EXPECT_EQ(compose.shared->calls.load(), 3 + 2);
}

}  // namespace
}  // namespace rhv::media
