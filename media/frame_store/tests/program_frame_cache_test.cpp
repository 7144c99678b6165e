#include "media/frame_store/program_frame_cache.h"

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

VideoFrame Cpu(std::int64_t time, std::int64_t duration, std::size_t bytes = 400) {
  VideoFrame frame;
  frame.time = time;
  frame.duration = duration;
  frame.width = 10;
  frame.height = 10;
  frame.pixels = std::make_shared<std::vector<std::uint8_t>>(bytes, 7);
  return frame;
}

VideoFrame Gpu(std::int32_t layout) {
  VideoFrame frame;
  frame.width = 10;
  frame.height = 10;
  frame.onGpu = true;
  frame.layout = layout;
  frame.texture = std::make_shared<int>(1);
  frame.keepAlive = frame.texture;
  return frame;
}

// Copies every texture it is asked to, into a fresh object.
class CountingCopier final : public FrameTextureCopier {
 public:
  std::shared_ptr<void> CopyTexture(const std::shared_ptr<void>& source, std::int32_t,
                                    std::int32_t) override {
    ++copies;
    return source ? std::make_shared<int>(2) : nullptr;
  }
  int copies = 0;
};

TEST(ProgramFrameCacheTest, LookupCoversTheFrameInterval) {
  ProgramFrameCache cache;
  cache.SetBudget(1 << 20);
  ASSERT_TRUE(cache.Insert(5, Cpu(100, 50), nullptr));
  ASSERT_TRUE(cache.Insert(5, Cpu(300, 0), nullptr));  // zero duration: one tick
  struct Case {
    std::int64_t time;
    bool hit;
  };
  const Case cases[] = {{99, false}, {100, true},  {149, true},  {150, false},
                        {300, true}, {301, false}, {1000, false}};
  for (const Case& c : cases)
    EXPECT_EQ(cache.Lookup(5, c.time).has_value(), c.hit) << c.time;
  EXPECT_FALSE(cache.Lookup(6, 100));
  EXPECT_FALSE(cache.Lookup(0, 100));
  const ProgramFrameCache::Statistics stats = cache.Stats();
  EXPECT_EQ(stats.hits, 3u);
  EXPECT_EQ(stats.misses, 5u);  // key 0 is not counted
  EXPECT_EQ(stats.frames, 2u);
  EXPECT_EQ(stats.cpuInserts, 2u);
}

TEST(ProgramFrameCacheTest, DuplicateOfferRefreshesWithoutAddingBytes) {
  ProgramFrameCache cache;
  cache.SetBudget(1000);
  ASSERT_TRUE(cache.Insert(1, Cpu(0, 10), nullptr));
  ASSERT_TRUE(cache.Insert(2, Cpu(0, 10), nullptr));
  EXPECT_TRUE(cache.Insert(1, Cpu(0, 10), nullptr));  // now the most recent
  EXPECT_EQ(cache.Stats().duplicateOffers, 1u);
  EXPECT_EQ(cache.Stats().residentBytes, 800u);
  ASSERT_TRUE(cache.Insert(3, Cpu(0, 10), nullptr));  // over budget: the least recent (2) goes
  EXPECT_TRUE(cache.Lookup(1, 0));
  EXPECT_FALSE(cache.Lookup(2, 0));
  EXPECT_EQ(cache.Stats().evictions, 1u);
}

TEST(ProgramFrameCacheTest, LookedUpFrameSurvivesABudgetCut) {
  ProgramFrameCache cache;
  cache.SetBudget(1200);
  ASSERT_TRUE(cache.Insert(1, Cpu(0, 10), nullptr));
  ASSERT_TRUE(cache.Insert(2, Cpu(0, 10), nullptr));
  ASSERT_TRUE(cache.Insert(3, Cpu(0, 10), nullptr));
  ASSERT_TRUE(cache.Lookup(1, 0));
  const std::optional<VideoFrame> handedOut = cache.Lookup(2, 0);
  cache.SetBudget(800);
  EXPECT_TRUE(cache.Lookup(1, 0));
  EXPECT_FALSE(cache.Lookup(3, 0));
  cache.SetBudget(1);
  EXPECT_EQ(cache.Stats().frames, 0u);
  ASSERT_TRUE(handedOut);
  EXPECT_EQ(handedOut->pixels->size(), 400u);  // still usable after its entry went
}

TEST(ProgramFrameCacheTest, RefusalsAreCountedByCause) {
  ProgramFrameCache off;
  EXPECT_FALSE(off.Insert(1, Cpu(0, 10), nullptr));
  EXPECT_EQ(off.Stats().budgetRefusals, 0u);  // off: nothing counted
  EXPECT_FALSE(off.Lookup(1, 0));
  EXPECT_EQ(off.Stats().misses, 1u);

  ProgramFrameCache cache;
  cache.SetBudget(1000);
  CountingCopier copier;
  struct Case {
    const char* what;
    VideoFrame frame;
    FrameTextureCopier* device;
    bool stored;
  };
  const Case cases[] = {
      {"larger than the budget", Cpu(0, 10, 2000), nullptr, false},
      {"decoder surface", Gpu(kLayoutDecoderSurface), &copier, false},
      {"GPU BGRA without a device", Gpu(kLayoutBgra8), nullptr, false},
      {"GPU BGRA with a device", Gpu(kLayoutBgra8), &copier, true},
  };
  std::uint64_t key = 10;
  for (const Case& c : cases)
    EXPECT_EQ(cache.Insert(++key, c.frame, c.device), c.stored) << c.what;
  const ProgramFrameCache::Statistics stats = cache.Stats();
  EXPECT_EQ(stats.budgetRefusals, 1u);
  EXPECT_EQ(stats.uncopyable, 2u);
  EXPECT_EQ(stats.gpuInserts, 1u);
  EXPECT_EQ(stats.residentBytes, 400u);
  EXPECT_EQ(copier.copies, 1);
  // The stored frame holds the cache's own copy, not the caller's texture.
  const VideoFrame offered = cases[3].frame;
  const std::optional<VideoFrame> stored = cache.Lookup(key, 0);
  ASSERT_TRUE(stored);
  EXPECT_NE(stored->texture, offered.texture);
  EXPECT_EQ(stored->keepAlive, stored->texture);
}

TEST(ProgramFrameCacheTest, KeysTellInputsApart) {
  const std::uint64_t settings[5] = {1, 2, 3, 4, 5};
  const std::uint64_t other[5] = {1, 2, 3, 4, 6};
  const std::uint64_t base = ProgramFrameCache::MakeKey(u"/a.mp4", settings, 0, 1920, 1080, 1);
  EXPECT_NE(base, 0u);
  EXPECT_EQ(base, ProgramFrameCache::MakeKey(u"/a.mp4", settings, 0, 1920, 1080, 1));
  EXPECT_NE(base, ProgramFrameCache::MakeKey(u"/b.mp4", settings, 0, 1920, 1080, 1));
  EXPECT_NE(base, ProgramFrameCache::MakeKey(u"/a.mp4", other, 0, 1920, 1080, 1));
  EXPECT_NE(base, ProgramFrameCache::MakeKey(u"/a.mp4", settings, 1, 1920, 1080, 1));
  EXPECT_NE(base, ProgramFrameCache::MakeKey(u"/a.mp4", settings, 0, 1080, 1920, 1));
  EXPECT_NE(base, ProgramFrameCache::MakeKey(u"/a.mp4", settings, 0, 1920, 1080, 2));
  EXPECT_NE(base, ProgramFrameCache::MakeKey(u"/a.mp4", settings, 0, 1920, 1080, 1, 99));
}

}  // namespace
}  // namespace rhv::media
