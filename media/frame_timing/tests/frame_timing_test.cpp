#include "media/frame_timing/frame_timing.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "media/ffmpeg/readable_media.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using rhv::media::testing::Fixture;
constexpr std::int64_t kMs = 254016000;  // ticks per millisecond
constexpr std::int64_t kFrame25 = 10160640000;

TEST(FrameTimingIndexTest, StartsAndSteps) {
  FrameTimingIndex index;
  index.times = {100 * kMs, 0, 33 * kMs, 67 * kMs, 33 * kMs};  // unsorted, one duplicate
  FinishFrameTimingIndex(index, 0, 0);
  ASSERT_EQ(index.times, (std::vector<std::int64_t>{0, 33 * kMs, 67 * kMs, 100 * kMs}));
  EXPECT_TRUE(index.irregular);  // gaps of 33 and 34 ms
  EXPECT_EQ(index.end, 133 * kMs);
  struct Case {
    std::int64_t time;
    std::int64_t count;
    std::int64_t stepped;
  };
  const Case cases[] = {
      {50 * kMs, 1, 67 * kMs}, {50 * kMs, -5, 0},         {50 * kMs, 10, 100 * kMs},
      {50 * kMs, 0, 50 * kMs}, {100 * kMs, 1, 100 * kMs}, {67 * kMs, -1, 33 * kMs},
  };
  for (const Case& c : cases)
    EXPECT_EQ(index.Step(c.time, c.count), c.stepped) << c.time << " " << c.count;
  EXPECT_EQ(index.FrameStartAt(50 * kMs), 33 * kMs);
  EXPECT_EQ(index.FrameStartAt(500 * kMs), 100 * kMs);
  // Before the first picture.
  FrameTimingIndex later;
  later.times = {10 * kMs, 20 * kMs, 30 * kMs};
  FinishFrameTimingIndex(later, 10 * kMs, 0);
  EXPECT_FALSE(later.irregular);
  EXPECT_EQ(later.FrameStartAt(5 * kMs), 5 * kMs);
  EXPECT_EQ(later.Step(5 * kMs, 1), 20 * kMs);
  EXPECT_EQ(later.Step(5 * kMs, -1), 5 * kMs);
  // Regular gaps that do not match the declared rate are irregular too.
  FrameTimingIndex offRate = later;
  FinishFrameTimingIndex(offRate, 12 * kMs, 0);
  EXPECT_TRUE(offRate.irregular);
  // No times: everything comes back unchanged.
  const FrameTimingIndex empty;
  EXPECT_EQ(empty.FrameStartAt(7), 7);
  EXPECT_EQ(empty.Step(7, 3), 7);
}

TEST(FrameTimingIndexTest, EndOfTheLastPicture) {
  struct Case {
    std::vector<std::int64_t> times;
    std::int64_t nominal;
    std::int64_t largestEnd;
    std::int64_t end;
  };
  const Case cases[] = {
      {{0, 40, 80}, 0, 0, 120},             // the last gap
      {{0, 40, 80}, 0, 130, 130},           // a packet that ends later
      {{50}, 40, 0, 90},                    // one picture: the nominal duration
      {{50}, 0, 0, 51},                     // or one tick
      {{INT64_MAX - 1}, 40, 0, INT64_MAX},  // saturated
  };
  for (const Case& c : cases) {
    FrameTimingIndex index;
    index.times = c.times;
    FinishFrameTimingIndex(index, c.nominal, c.largestEnd);
    EXPECT_EQ(index.end, c.end);
  }
}

TEST(ScanFrameTimingTest, WhatAFileGives) {
  // Regular 25 fps: no times, no warning.
  const FrameTimingScan regular = ScanFrameTiming(Fixture("h264_576p.mp4").u16string(), 4000000);
  EXPECT_EQ(regular.error, "");
  EXPECT_TRUE(regular.index.times.empty());
  // Matroska with missing pictures declares 25 fps twice; its timestamps show the gaps.
  const FrameTimingScan gappy = ScanFrameTiming(Fixture("vfr.mkv").u16string(), 4000000);
  EXPECT_EQ(gappy.error, "");
  ASSERT_EQ(gappy.index.times.size(), 20u);
  EXPECT_TRUE(gappy.index.irregular);
  EXPECT_EQ(gappy.index.times[2], 2 * kFrame25);
  EXPECT_EQ(gappy.index.times[3], 6 * kFrame25);
  EXPECT_EQ(gappy.index.Step(2 * kFrame25, 1), 6 * kFrame25);
  // Too many pictures for the limit.
  const FrameTimingScan cut = ScanFrameTiming(Fixture("vfr.mkv").u16string(), 3);
  EXPECT_TRUE(cut.index.times.empty());
  EXPECT_EQ(
      cut.error,
      "The video contains more than 3 timestamped pictures. RHV is using the declared frame rate "
      "instead of an incomplete picture grid.");
  struct Case {
    std::u16string path;
    std::int64_t limit;
    const char* error;
  };
  const Case cases[] = {
      {Fixture("vfr.mkv").u16string(), 0, "The frame timing scan limit must be positive."},
      {u"", 10, "The media file does not exist or is not a regular file."},
      {Fixture("vfr.mkv").parent_path().u16string(), 10,
       "The media file does not exist or is not a regular file."},
      {Fixture("audio.wav").u16string(), 10, "The file has no video stream."},
      {Fixture("text.mp4").u16string(), 10, "FFmpeg could not open the media: "},
      {Fixture("concat_list.mp4").u16string(), 10, kUnreadableMediaSentence},
      {Fixture("jpegxl.mp4").u16string(), 10, kUnreadableMediaSentence},
  };
  for (const Case& c : cases) {
    const FrameTimingScan scan = ScanFrameTiming(c.path, c.limit);
    EXPECT_EQ(scan.error.rfind(c.error, 0), 0u) << scan.error;
    EXPECT_TRUE(scan.index.times.empty());
  }
}

TEST(ScanFrameTimingTest, AStopEndsTheScanBeforeTheNextPacket) {
  const std::u16string path = Fixture("vfr.mkv").u16string();
  const FrameTimingScan whole = ScanFrameTiming(path, 4000000);
  ASSERT_EQ(whole.error, "");
  ASSERT_GT(whole.packetCount, 5);
  // The first question comes before the stream information is read, the others before each
  // packet.
  struct Case {
    int stopAtAsk;  // 0: never
    bool packetsRead;
    std::int64_t packets;
  };
  const Case cases[] = {{1, false, 0}, {2, true, 0}, {5, true, 3}, {0, true, whole.packetCount}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stopAtAsk);
    int asks = 0;
    const FrameTimingScan scan =
        ScanFrameTiming(path, 4000000, [&] { return ++asks == c.stopAtAsk; });
    EXPECT_EQ(scan.packetsRead, c.packetsRead);
    EXPECT_EQ(scan.packetCount, c.packets);
    EXPECT_EQ(scan.stopped, c.stopAtAsk != 0);
    if (c.stopAtAsk != 0) {
      EXPECT_EQ(asks, c.stopAtAsk);
      EXPECT_TRUE(scan.index.times.empty());
      EXPECT_EQ(scan.error, "The frame timing scan was stopped before it finished.");
    } else {
      EXPECT_EQ(scan.index.times, whole.index.times);
      EXPECT_EQ(scan.error, "");
    }
  }
}

// Waits until the cache holds an index for the path whose source is `key`.
std::shared_ptr<const FrameTimingIndex> WaitFor(FrameTimingCache& cache, const std::u16string& path,
                                                const FileChangeKey& key) {
  const auto deadline = std::chrono::steady_clock::now() + crl::platform::test_sync::kDeadline;
  for (;;) {
    std::shared_ptr<const FrameTimingIndex> index = cache.Find(path);
    if ((index && index->source == key) || std::chrono::steady_clock::now() > deadline)
      return index;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

TEST(FrameTimingCacheTest, ScansInTheBackgroundAndNoticesReplacedFiles) {
  crl::platform::testing::TempFolder temp("rhv-frame-timing");
  const fs::path file = temp.path() / "clip.mkv";
  fs::copy_file(Fixture("vfr.mkv"), file);
  const std::u16string path = file.u16string();
  FrameTimingCache cache;
  EXPECT_EQ(cache.Find(path), nullptr);
  for (int i = 0; i < 10; ++i)
    cache.RequestScan(path);
  const std::shared_ptr<const FrameTimingIndex> first = WaitFor(cache, path, FileChangeKeyOf(path));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->times.size(), 20u);
  EXPECT_EQ(cache.EntryCount(), 1u);
  EXPECT_EQ(cache.BytesUsed(), 8 * 20 + 2 * path.size() + 122);
  // Replaced on disk: Find keeps the old index until a new request rescans.
  fs::remove(file);
  fs::copy_file(Fixture("h264_576p.mp4"), file);
  EXPECT_EQ(cache.Find(path), first);
  cache.RequestScan(path);
  const std::shared_ptr<const FrameTimingIndex> second =
      WaitFor(cache, path, FileChangeKeyOf(path));
  ASSERT_NE(second, nullptr);
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->times.empty());
  EXPECT_EQ(first->times.size(), 20u);  // readers keep what they hold
  // A failed scan is cached with its warning.
  const std::u16string text = Fixture("text.mp4").u16string();
  cache.RequestScan(text);
  const std::shared_ptr<const FrameTimingIndex> failed =
      WaitFor(cache, text, FileChangeKeyOf(text));
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->warning.rfind("FFmpeg could not open the media: ", 0), 0u);
  cache.Clear();
  EXPECT_EQ(cache.EntryCount(), 0u);
  EXPECT_EQ(cache.BytesUsed(), 0u);
  EXPECT_EQ(cache.Stats().budget, FrameTimingCache::kBudget);
}

// The scan under way is held at its third question (one packet read) until the stop reaches it;
// it must end at that question and store nothing. Without the stop the hold would last until the
// test deadline and the scan would read the whole file.
TEST(FrameTimingCacheTest, DestroyingOrClearingStopsTheScanUnderWay) {
  const std::u16string path = Fixture("vfr.mkv").u16string();
  for (const bool destroy : {true, false}) {
    SCOPED_TRACE(destroy ? "destroyed" : "cleared");
    crl::platform::test_sync::Gate held;
    std::atomic<int> asks{0};
    std::atomic<int> asksAfterStop{0};
    std::atomic<bool> stopReached{false};
    auto cache = std::make_unique<FrameTimingCache>();
    cache->SetScanHookForTesting([&](const std::function<bool()>& stopRequested) {
      if (stopRequested()) ++asksAfterStop;
      if (++asks != 3) return;
      held.Open();
      stopReached = crl::platform::test_sync::Eventually(stopRequested);
      if (stopReached) ++asksAfterStop;
    });
    cache->RequestScan(path);
    ASSERT_TRUE(held.Wait());
    if (destroy) {
      cache.reset();
      EXPECT_EQ(asks, 3) << "the scan read one packet and ended";
    } else {
      cache->Clear();
      // The worker takes one file at a time: once the next file is in, the held scan is over.
      const std::u16string next = Fixture("h264_576p.mp4").u16string();
      cache->RequestScan(next);
      ASSERT_NE(WaitFor(*cache, next, FileChangeKeyOf(next)), nullptr);
      EXPECT_EQ(cache->Find(path), nullptr) << "a stopped scan stores nothing";
      EXPECT_EQ(cache->EntryCount(), 1u);
    }
    EXPECT_TRUE(stopReached);
    EXPECT_EQ(asksAfterStop, 1) << "no packet is read once the stop is seen";
  }
}

}  // namespace
}  // namespace rhv::media
