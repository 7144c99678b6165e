#include "engine/previews/source_decode_worker.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kDecodeSecond = 254016000000;

// 160 × 90 H.264 at 5 frames a second, six seconds.
rhv::project::MediaItem SixSeconds() {
  const MediaProbeResult probe = ProbeMedia(
      crl::platform::WidenText(testing::Fixture("six_seconds.mp4").string()));
  EXPECT_EQ(probe.error, "");
  rhv::project::MediaItem item = probe.item;
  item.id = 42;
  return item;
}

// Takes results until `count` have come; gives up after five seconds.
std::vector<SourceDecodeResult> Collect(SourceDecodeWorker& worker, std::size_t count) {
  std::vector<SourceDecodeResult> all;
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  while (all.size() < count && std::chrono::steady_clock::now() < deadline) {
    for (auto& result : worker.TakeResults(count - all.size())) all.push_back(std::move(result));
    if (all.size() < count) std::this_thread::sleep_for(1ms);
  }
  return all;
}

bool Covers(const SourceDecodeResult& result, std::int64_t time) {
  return result.frame && result.frame->time <= time &&
         time < result.frame->time + result.frame->duration;
}

TEST(SourceDecodeWorker, DecodesTheFrameShownAtTheTime) {
  SourceDecodeWorker worker;
  const rhv::project::MediaItem item = SixSeconds();
  const struct {
    std::int64_t asked, shown;
  } cases[] = {{kDecodeSecond * 11 / 10, kDecodeSecond * 11 / 10},
               {kDecodeSecond * 3, kDecodeSecond * 3},  // read forward or sought
               {kDecodeSecond / 2, kDecodeSecond / 2},  // backwards: sought
               {-kDecodeSecond, 0}};
  for (const auto& c : cases) {
    const std::uint64_t id = worker.Request(item, c.asked, {});
    const auto results = Collect(worker, 1);
    ASSERT_EQ(results.size(), 1u) << c.asked;
    EXPECT_EQ(results[0].requestId, id);
    EXPECT_EQ(results[0].mediaId, 42u);
    EXPECT_EQ(results[0].error, "");
    EXPECT_TRUE(Covers(results[0], c.shown)) << c.asked;
    EXPECT_TRUE(CheckBgraFrame(*results[0].frame).ok);
  }
  EXPECT_GT(worker.Status().framesDecoded, 0u);
}

TEST(SourceDecodeWorker, ReadsAheadWhilePlayingAsFarAsTheResultsAllow) {
  SourceDecodeWorker worker;
  worker.SetReadAhead(3);
  const rhv::project::MediaItem item = SixSeconds();
  const std::uint64_t id = worker.Request(item, kDecodeSecond, {true, 1.0});
  auto results = Collect(worker, 5);
  ASSERT_EQ(results.size(), 5u);
  for (std::size_t i = 0; i < results.size(); ++i) {
    EXPECT_EQ(results[i].requestId, id) << i;
    EXPECT_TRUE(Covers(results[i], kDecodeSecond + static_cast<std::int64_t>(i) * kDecodeSecond / 5))
        << i;
  }
  // Backwards play never reads ahead; a new request ends the old read-ahead.
  const std::uint64_t backwards = worker.Request(item, kDecodeSecond * 4, {true, -1.0});
  const auto deadline = std::chrono::steady_clock::now() + 5s;
  std::vector<SourceDecodeResult> mine;
  while (mine.empty() && std::chrono::steady_clock::now() < deadline) {
    for (auto& result : worker.TakeResults(100)) {
      if (result.requestId == backwards) mine.push_back(std::move(result));
    }
  }
  ASSERT_EQ(mine.size(), 1u);
  while (worker.Status().decodingId != 0) std::this_thread::yield();
  for (const auto& result : worker.TakeResults(100)) EXPECT_NE(result.requestId, id);
  EXPECT_TRUE(worker.TakeResults(100).empty());
}

TEST(SourceDecodeWorker, ReadAheadStopsAtTheEndOfTheMedia) {
  SourceDecodeWorker worker;
  worker.SetReadAhead(100);
  const rhv::project::MediaItem item = SixSeconds();
  worker.Request(item, item.duration - kDecodeSecond / 2, {true, 1.0});
  const auto results = Collect(worker, 3);
  EXPECT_LE(results.size(), 3u);
  for (const auto& result : results) EXPECT_LT(result.time, item.duration);
}

TEST(SourceDecodeWorker, FailuresAreResultsWithTheirReason) {
  SourceDecodeWorker worker;
  rhv::project::MediaItem item = SixSeconds();
  item.path = u"/nonexistent/clip.mp4";
  worker.Request(item, 0, {});
  const auto results = Collect(worker, 1);
  ASSERT_EQ(results.size(), 1u);
  EXPECT_FALSE(results[0].frame);
  EXPECT_NE(results[0].error, "");
}

TEST(SourceDecodeWorker, AStoppedWorkerAnswersNothing) {
  SourceDecodeWorker worker;
  const rhv::project::MediaItem item = SixSeconds();
  worker.Request(item, kDecodeSecond, {});
  worker.Stop();
  EXPECT_TRUE(worker.TakeResults(10).empty());
  EXPECT_EQ(worker.Request(item, 0, {}), 0u);
}

TEST(SourceDecodeWorker, ADecoderLeftForAnotherItemIsParkedAndTakenBack) {
  DecodedFrameStore store;
  store.SetBudget(1ull << 30);
  SourceDecodeWorker worker;
  worker.SetFrameStore(&store);
  rhv::project::MediaItem a = SixSeconds();
  rhv::project::MediaItem b = a;
  b.id = 43;
  b.path = crl::platform::WidenText(testing::Fixture("h264_576p.mp4").string());
  for (const auto* item : {&a, &b, &a}) {
    worker.Request(*item, kDecodeSecond / 5, {});
    const auto results = Collect(worker, 1);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0].mediaId, item->id);
    EXPECT_TRUE(results[0].frame.has_value()) << results[0].error;
  }
  const DecodedFrameStore::Statistics stats = store.Stats();
  EXPECT_EQ(stats.parked, 2u);
  EXPECT_EQ(stats.hits, 1u);
}

TEST(SourceDecodeWorker, FrameDurationsAndDecoderIdentities) {
  rhv::project::MediaItem item;
  EXPECT_EQ(SourceDecodeFrameDuration(item), kDecodeSecond / 30) << "no rate";
  item.frameRate = {25, 1};
  EXPECT_EQ(SourceDecodeFrameDuration(item), 10160640000);
  item.frameRate = {30000, 1001};
  EXPECT_EQ(SourceDecodeFrameDuration(item), 8475667200);
  item.frameRate = {0, 1};
  EXPECT_EQ(SourceDecodeFrameDuration(item), kDecodeSecond / 30);

  rhv::project::MediaItem plain;
  plain.identityHigh = 7;
  plain.identityLow = 9;
  rhv::project::MediaItem tagged = plain;
  tagged.colorOverride.matrix = rhv::project::ColorMatrix::Bt709;
  rhv::project::MediaItem ranged = plain;
  ranged.colorOverride.range = rhv::project::ColorRange::Full;
  const DecodeSettingsKey keys[] = {SourceDecoderSettings(plain), SourceDecoderSettings(tagged),
                                    SourceDecoderSettings(ranged)};
  for (int i = 0; i < 3; ++i) {
    for (int j = i + 1; j < 3; ++j) EXPECT_NE(keys[i].words, keys[j].words) << i << j;
  }
  EXPECT_EQ(SourceDecoderSettings(plain).words, keys[0].words);
}

}  // namespace
}  // namespace rhv::media
