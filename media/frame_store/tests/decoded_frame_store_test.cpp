#include "media/frame_store/decoded_frame_store.h"

#include <gtest/gtest.h>

#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"

namespace rhv::media {
namespace {

using rhv::media::testing::Fixture;
constexpr std::uint64_t kGigabyte = 1000000000;
const int kOwnerA = 1;
const int kOwnerB = 2;

TEST(EstimateDecoderBytesTest, ChargesByPictureSizeAndDepth) {
  struct Case {
    std::int32_t width, height, depth;
    std::uint64_t bytes;
  };
  const Case cases[] = {
      {1920, 1080, 8, 1920ull * 1080 * 3 / 2 * 22}, {1920, 1080, 10, 1920ull * 1080 * 3 / 2 * 44},
      {1920, 1080, 0, 1920ull * 1080 * 3 / 2 * 44}, {3840, 2160, 12, kDefaultDecoderBytes},
      {0, 1080, 8, kDefaultDecoderBytes},           {1920, -1, 8, kDefaultDecoderBytes},
  };
  for (const Case& c : cases)
    EXPECT_EQ(EstimateDecoderBytes(c.width, c.height, c.depth), c.bytes) << c.width;
}

class DecodedFrameStoreTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    item_ = new project::MediaItem(ProbeMedia(Fixture("h264_576p.mp4").u16string()).item);
  }
  static void TearDownTestSuite() {
    delete item_;
    item_ = nullptr;
  }

  // An open decoder parked by `owner`, with a last frame at [frameStart, +frameLength) when
  // frameLength is not negative.
  static std::unique_ptr<ParkedDecoder> Open(const void* owner, std::uint64_t bytes = kGigabyte,
                                             std::int64_t position = kNoDecoderPosition,
                                             std::int64_t frameStart = 0,
                                             std::int64_t frameLength = -1,
                                             std::uint64_t word = 0) {
    auto parked = std::make_unique<ParkedDecoder>();
    parked->path = item_->path;
    parked->decoder = VideoDecoder::Create();
    EXPECT_TRUE(parked->decoder.Open(*item_));
    parked->owner = owner;
    parked->bytes = bytes;
    parked->position = position;
    parked->settings.words[0] = word;
    parked->settings.bytes[0] = 3;
    if (frameLength >= 0) {
      VideoFrame frame;
      frame.time = frameStart;
      frame.duration = frameLength;
      parked->lastFrame = frame;
    }
    return parked;
  }
  static DecodeSettingsKey Settings(std::uint64_t word = 0) {
    DecodeSettingsKey key;
    key.words[0] = word;
    key.bytes[0] = 3;
    return key;
  }

  static project::MediaItem* item_;
  DecodedFrameStore store_;
};
project::MediaItem* DecodedFrameStoreTest::item_ = nullptr;

TEST_F(DecodedFrameStoreTest, BudgetZeroKeepsNothing) {
  store_.Park(Open(&kOwnerA));
  EXPECT_EQ(store_.Stats().parked, 0u);
  EXPECT_EQ(store_.Take(item_->path, 0, 0, &kOwnerA, Settings()), nullptr);
  EXPECT_EQ(store_.Stats().misses, 1u);
}

TEST_F(DecodedFrameStoreTest, OldestParkedIsEvictedFirst) {
  store_.SetBudget(kGigabyte * 5 / 2);
  for (int i = 0; i < 3; ++i)
    store_.Park(Open(&kOwnerA, kGigabyte, 1000 * i));
  DecodedFrameStore::Statistics stats = store_.Stats();
  EXPECT_EQ(stats.evictions, 1u);
  EXPECT_EQ(stats.residentBytes, 2 * kGigabyte);
  EXPECT_EQ(stats.parkedDecoders, 2u);
  // The one positioned at 0 is gone: with no exact or forward hit the oldest left comes back.
  std::unique_ptr<ParkedDecoder> taken = store_.Take(item_->path, 0, 0, &kOwnerA, Settings());
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->position, 1000);
  // Larger than the whole budget: parked, then evicted at once, after the older one left.
  store_.Park(Open(&kOwnerA, kGigabyte * 3));
  EXPECT_EQ(store_.Stats().evictions, 3u);
  EXPECT_EQ(store_.Stats().parkedDecoders, 0u);
  store_.Park(Open(&kOwnerA, kGigabyte));
  // Lowering the budget evicts too.
  store_.SetBudget(1);
  EXPECT_EQ(store_.Stats().parkedDecoders, 0u);
}

TEST_F(DecodedFrameStoreTest, ExactHitThenNearestForwardThenOldest) {
  store_.SetBudget(10 * kGigabyte);
  store_.Park(Open(&kOwnerA, kGigabyte, 100));          // sequence 1, far behind
  store_.Park(Open(&kOwnerA, kGigabyte, 900));          // sequence 2, close behind
  store_.Park(Open(&kOwnerA, kGigabyte, 0, 950, 100));  // sequence 3, its frame covers 1000
  std::unique_ptr<ParkedDecoder> exact = store_.Take(item_->path, 1000, 500, &kOwnerA, Settings());
  ASSERT_NE(exact, nullptr);
  EXPECT_TRUE(exact->lastFrame);
  std::unique_ptr<ParkedDecoder> forward =
      store_.Take(item_->path, 1000, 500, &kOwnerA, Settings());
  ASSERT_NE(forward, nullptr);
  EXPECT_EQ(forward->position, 900);
  store_.Park(std::move(forward));  // parked again: now the newest
  // Outside every window: the oldest wins.
  std::unique_ptr<ParkedDecoder> oldest = store_.Take(item_->path, 50, 10, &kOwnerA, Settings());
  ASSERT_NE(oldest, nullptr);
  EXPECT_EQ(oldest->position, 100);
  EXPECT_EQ(store_.Stats().hits, 3u);
}

TEST_F(DecodedFrameStoreTest, OwnersPathsAndSettingsKeepDecodersApart) {
  store_.SetBudget(10 * kGigabyte);
  store_.Park(Open(&kOwnerA, kGigabyte, kNoDecoderPosition, 0, -1, 42));
  EXPECT_EQ(store_.Take(item_->path, 0, 0, &kOwnerB, Settings()), nullptr);
  EXPECT_EQ(store_.Take(item_->path + u"x", 0, 0, &kOwnerA, Settings()), nullptr);
  EXPECT_EQ(store_.Take(item_->path, 0, 0, &kOwnerA, Settings(41)), nullptr);
  DecodeSettingsKey otherBytes = Settings();
  otherBytes.bytes[5] = 1;
  EXPECT_EQ(store_.Take(item_->path, 0, 0, &kOwnerA, otherBytes), nullptr);
  EXPECT_EQ(store_.Stats().misses, 4u);
  // All-zero words take any words when the bytes agree.
  EXPECT_NE(store_.Take(item_->path, 0, 0, &kOwnerA, Settings()), nullptr);
}

TEST_F(DecodedFrameStoreTest, UnusableDecodersAreNotParked) {
  store_.SetBudget(10 * kGigabyte);
  store_.Park(nullptr);
  store_.Park(Open(nullptr));
  auto closed = Open(&kOwnerA);
  closed->decoder.Reset();
  store_.Park(std::move(closed));
  EXPECT_EQ(store_.Stats().parked, 0u);
}

TEST_F(DecodedFrameStoreTest, ClearKeepsTheCounters) {
  store_.SetBudget(10 * kGigabyte);
  store_.Park(Open(&kOwnerA));
  store_.Park(Open(&kOwnerA, 0));  // charged the default
  EXPECT_EQ(store_.Stats().residentBytes, kGigabyte + kDefaultDecoderBytes);
  EXPECT_EQ(store_.Take(item_->path, 0, 0, &kOwnerB, Settings()), nullptr);
  store_.Clear();
  const DecodedFrameStore::Statistics stats = store_.Stats();
  EXPECT_EQ(stats.residentBytes, 0u);
  EXPECT_EQ(stats.parkedDecoders, 0u);
  EXPECT_EQ(stats.parked, 2u);
  EXPECT_EQ(stats.misses, 1u);
}

}  // namespace
}  // namespace rhv::media
