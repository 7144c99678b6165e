#include "ui/font_picker/font_preview_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/testing/test_sync.h"
#include "ui/render/recording_renderer.h"

namespace crl::ui {
namespace {

// A recording renderer that hands out image ids and remembers which are alive.
class ImageRenderer : public RecordingRenderer {
 public:
  uint32_t RegisterImage(const uint32_t*, int32_t width, int32_t height, int32_t alphaMode) override {
    if (refuse || alphaMode != 1 || width <= 0 || height <= 0) return 0;
    alive.push_back(++lastId);
    return lastId;
  }
  void ReleaseImage(uint32_t id) override {
    released.push_back(id);
    std::erase(alive, id);
  }
  bool refuse = false;
  uint32_t lastId = 0;
  std::vector<uint32_t> alive;
  std::vector<uint32_t> released;
};

// A rasteriser that counts its calls, can fail, and can hold its jobs until released.
struct ScriptedRasterizer {
  std::atomic<int> calls{0};
  std::atomic<bool> fail{false};
  std::mutex mutex;
  std::condition_variable opened;
  bool gateOpen = true;

  FontPreviewCache::Rasterizer Function() {
    return [this](const std::u16string&, float size, uint32_t) -> std::optional<platform::FontPreviewBitmap> {
      ++calls;
      {
        std::unique_lock lock(mutex);
        opened.wait(lock, [this] { return gateOpen; });
      }
      if (fail) return std::nullopt;
      platform::FontPreviewBitmap b;
      b.width = 3;
      b.height = static_cast<int32_t>(size);
      b.pixels.assign(static_cast<size_t>(b.width * b.height), 0xFFFFFFFFu);
      return b;
    };
  }
  void SetGate(bool open) {
    {
      std::lock_guard lock(mutex);
      gateOpen = open;
    }
    opened.notify_all();
  }
};

// Pumps until the key has left the pending set.
void PumpUntilSettled(FontPreviewCache& cache, ImageRenderer& renderer, const std::u16string& key) {
  ASSERT_TRUE(platform::test_sync::Eventually([&] {
    cache.Pump(renderer);
    return !cache.IsPending(key);
  }));
}

TEST(FontPreviewCacheKey, RoundsSizesIntoTheKey) {
  EXPECT_EQ(FontPreviewCache::MakeKey(u"A", 12.4f, 7), u"A\x1F" u"12\x1F" u"7");
  EXPECT_EQ(FontPreviewCache::MakeKey(u"A", 12.6f, 7), u"A\x1F" u"13\x1F" u"7");
  EXPECT_EQ(FontPreviewCache::MakeKey(u"A", 11.6f, 7), FontPreviewCache::MakeKey(u"A", 12.4f, 7));
  EXPECT_EQ(FontPreviewCache::MakeKey(u"A", -2.5f, 4294967295u), u"A\x1F-3\x1F" u"4294967295");
}

TEST(FontPreviewCacheTest, QueuesEachSampleOnceAndHandsOutItsImage) {
  ScriptedRasterizer raster;
  ImageRenderer renderer;
  FontPreviewCache cache(raster.Function());
  EXPECT_EQ(cache.Sample(u"Urbanist", 3.9f, 0xFF000000u), 0u);
  EXPECT_EQ(cache.Sample(u"", 12, 0xFF000000u), 0u);
  EXPECT_FALSE(cache.IsPending(FontPreviewCache::MakeKey(u"Urbanist", 3.9f, 0xFF000000u)));
  raster.SetGate(false);
  EXPECT_EQ(cache.Sample(u"Urbanist", 4, 0xFF000000u), 0u);
  EXPECT_EQ(cache.Sample(u"Urbanist", 4.2f, 0xFF000000u), 0u);
  const std::u16string key = FontPreviewCache::MakeKey(u"Urbanist", 4, 0xFF000000u);
  EXPECT_TRUE(cache.IsPending(key));
  raster.SetGate(true);
  PumpUntilSettled(cache, renderer, key);
  EXPECT_EQ(raster.calls.load(), 1);
  const uint32_t image = cache.Sample(u"Urbanist", 4, 0xFF000000u);
  EXPECT_NE(image, 0u);
  EXPECT_EQ(renderer.alive, std::vector<uint32_t>{image});
}

TEST(FontPreviewCacheTest, TwoFailuresEndTheRequests) {
  ScriptedRasterizer raster;
  raster.fail = true;
  ImageRenderer renderer;
  FontPreviewCache cache(raster.Function());
  const std::u16string key = FontPreviewCache::MakeKey(u"Gone", 20, 1);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    EXPECT_EQ(cache.Sample(u"Gone", 20, 1), 0u);
    PumpUntilSettled(cache, renderer, key);
    EXPECT_EQ(cache.Failures(key), attempt);
  }
  EXPECT_EQ(cache.Sample(u"Gone", 20, 1), 0u);
  EXPECT_FALSE(cache.IsPending(key));
  EXPECT_EQ(raster.calls.load(), 2);
  // A renderer that cannot make the image counts as a failure too.
  raster.fail = false;
  renderer.refuse = true;
  const std::u16string other = FontPreviewCache::MakeKey(u"Other", 20, 1);
  cache.Sample(u"Other", 20, 1);
  PumpUntilSettled(cache, renderer, other);
  EXPECT_EQ(cache.Failures(other), 1);
}

TEST(FontPreviewCacheTest, KeepsTheMostRecentlyUsedSamples) {
  ScriptedRasterizer raster;
  ImageRenderer renderer;
  FontPreviewCache cache(raster.Function());
  const auto family = [](size_t i) { return u"F" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                                            std::u16string(1, static_cast<char16_t>(u'A' + i / 26)); };
  for (size_t i = 0; i < FontPreviewCache::kCapacity; ++i) {
    cache.Sample(family(i), 10, 1);
    PumpUntilSettled(cache, renderer, FontPreviewCache::MakeKey(family(i), 10, 1));
  }
  ASSERT_EQ(cache.CachedCount(), FontPreviewCache::kCapacity);
  const uint32_t oldest = cache.Sample(family(0), 10, 1);  // used: no longer the oldest
  const uint32_t second = cache.Sample(family(1), 10, 1);
  ASSERT_NE(second, 0u);
  cache.Sample(u"Newcomer", 10, 1);
  PumpUntilSettled(cache, renderer, FontPreviewCache::MakeKey(u"Newcomer", 10, 1));
  EXPECT_EQ(cache.CachedCount(), FontPreviewCache::kCapacity);
  // Images were made in order, so the third family holds image 3.
  EXPECT_EQ(renderer.released, std::vector<uint32_t>{3});
  EXPECT_NE(cache.Sample(family(0), 10, 1), 0u);
  EXPECT_EQ(cache.Sample(family(0), 10, 1), oldest);
  EXPECT_NE(cache.Sample(family(1), 10, 1), 0u);
  EXPECT_EQ(cache.Sample(family(2), 10, 1), 0u);  // evicted, asked for again
}

TEST(FontPreviewCacheTest, DestroyingWaitsForRunningJobsAndDropsTheRest) {
  ScriptedRasterizer raster;
  raster.SetGate(false);
  auto cache = std::make_unique<FontPreviewCache>(raster.Function());
  for (int i = 0; i < 10; ++i) cache->Sample(u"F" + std::u16string(1, static_cast<char16_t>(u'a' + i)), 10, 1);
  ASSERT_TRUE(platform::test_sync::Eventually([&] { return raster.calls.load() == 2; }));
  std::thread opener([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    raster.SetGate(true);
  });
  cache.reset();
  opener.join();
  EXPECT_EQ(raster.calls.load(), 2);
}

}  // namespace
}  // namespace crl::ui
