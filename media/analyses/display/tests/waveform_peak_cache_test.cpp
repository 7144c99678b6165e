#include "media/analyses/display/waveform_peak_cache.h"

#include <vector>

#include <gtest/gtest.h>

namespace rhv::media {
namespace {

crl::audio::PeakPyramid Pyramid(bool complete, bool empty = false) {
  crl::audio::PeakPyramid pyramid;
  pyramid.complete = complete;
  if (!empty) {
    pyramid.sampleRate = 48000;
    pyramid.channels = 1;
    pyramid.frames = 256;
    pyramid.levels.push_back({256, {{-0.5f, 0.5f, 0.3f}}});
  }
  return pyramid;
}

MediaSourceIdentity Identity(std::uint64_t size) {
  return MediaSourceIdentity{u"/media/a.wav", 1, 2, size, 3, 4};
}

TEST(WaveformPeakCacheTest, RequestsAreFiledOnceAndCarryAForceMarkOnce) {
  WaveformPeakCache cache;
  cache.Request(0, 0);
  cache.Request(5, 0);
  cache.Request(5, 0);
  cache.RequestBands(5, 0);
  std::vector<PeakCacheRequest> requests = cache.TakeRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_FALSE(requests[0].bands);
  EXPECT_TRUE(requests[1].bands);
  EXPECT_EQ(cache.Revision(), 0u);  // filing changes no data

  cache.DropPeaks(5, true);
  cache.Request(5, 1);
  cache.Request(5, 2);
  requests = cache.TakeRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_TRUE(requests[0].force);
  EXPECT_FALSE(requests[1].force);
}

TEST(WaveformPeakCacheTest, StoresIgnoreEarlySnapshotsAndOtherVersions) {
  WaveformPeakCache cache;
  cache.Request(5, 0);
  cache.TakeRequests();
  cache.StorePeaks(5, 0, Pyramid(false, true), Identity(10));  // empty snapshot
  EXPECT_EQ(cache.Find(5, 0), nullptr);
  EXPECT_EQ(cache.Revision(), 0u);
  cache.StorePeaks(5, 0, Pyramid(false), Identity(10));  // a snapshot with data
  ASSERT_NE(cache.Find(5, 0), nullptr);
  EXPECT_FALSE(cache.Find(5, 0)->complete);
  cache.StorePeaks(5, 0, Pyramid(true), Identity(11));  // another version of the file
  EXPECT_FALSE(cache.Find(5, 0)->complete);
  cache.StorePeaks(5, 0, Pyramid(true), Identity(10));
  EXPECT_TRUE(cache.Find(5, 0)->complete);
  cache.Request(5, 0);
  EXPECT_TRUE(cache.TakeRequests().empty());
}

TEST(WaveformPeakCacheTest, AFailedBuildIsRetriedOnce) {
  WaveformPeakCache cache;
  cache.StorePeaks(5, 0, Pyramid(true, true), std::nullopt);
  EXPECT_TRUE(cache.HasFailed(5, 0));
  const std::uint64_t revision = cache.Revision();
  EXPECT_TRUE(cache.RetryFailed(5, 0));
  EXPECT_EQ(cache.Revision(), revision + 1);
  EXPECT_FALSE(cache.RetryFailed(5, 0));
  EXPECT_EQ(cache.TakeRequests().size(), 1u);
  EXPECT_FALSE(cache.HasFailed(5, 0));
  cache.StorePeaks(6, 0, Pyramid(true), std::nullopt);
  EXPECT_FALSE(cache.HasFailed(6, 0));
  EXPECT_FALSE(cache.RetryFailed(6, 0));
}

TEST(WaveformPeakCacheTest, TheLeastRecentlyUsedPeaksGoFirst) {
  WaveformPeakCache cache;
  for (std::uint64_t id = 1; id <= 256; ++id) cache.StorePeaks(id, 0, Pyramid(true), std::nullopt);
  ASSERT_NE(cache.Find(1, 0), nullptr);  // 2 is now the oldest
  cache.StorePeaks(257, 0, Pyramid(true), std::nullopt);
  EXPECT_NE(cache.Find(1, 0), nullptr);
  EXPECT_EQ(cache.Find(2, 0), nullptr);
  cache.Request(2, 0);
  EXPECT_EQ(cache.TakeRequests().size(), 1u);
}

TEST(WaveformPeakCacheTest, ChangedOrGoneSourcesDropTheirPeaks) {
  WaveformPeakCache cache;
  project::MediaItem item;
  item.id = 5;
  item.path = u"/media/a.wav";
  item.fileSize = 10;
  EXPECT_TRUE(cache.NoteSourceIdentity(item));
  cache.StorePeaks(5, 0, Pyramid(true), std::nullopt);
  item.fileSize = 11;
  item.offline = true;
  EXPECT_FALSE(cache.NoteSourceIdentity(item));  // offline: not to be requested
  EXPECT_EQ(cache.Find(5, 0), nullptr);
  cache.Request(5, 0);
  std::vector<PeakCacheRequest> requests = cache.TakeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].force);

  cache.StorePeaks(5, 0, Pyramid(true), std::nullopt);
  const project::Project empty;
  EXPECT_TRUE(cache.SyncSourceIdentities(empty));  // the media is gone
  EXPECT_EQ(cache.Find(5, 0), nullptr);
  EXPECT_FALSE(cache.SyncSourceIdentities(empty));
}

FilmstripTile Tile(std::int32_t index, std::int64_t time, std::uint8_t shade) {
  return FilmstripTile{index, time, 2, 2, std::make_shared<std::vector<std::uint8_t>>(16, shade)};
}

TEST(WaveformPeakCacheTest, FilmstripsMergeTilesAndRefreshOnANewSource) {
  WaveformPeakCache cache;
  cache.SetSourcePath(0, u"/x.mp4");
  cache.SetSourcePath(7, u"/a.mp4");
  cache.SetSourcePath(7, u"/a.mp4");
  std::vector<PeakCacheRequest> requests = cache.TakeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].filmstrip);
  EXPECT_FALSE(requests[0].force);
  EXPECT_EQ(cache.FindFilmstrip(7), nullptr);

  FilmstripInfo header;
  header.count = 3;
  header.colors = {crl::Color{1, 0, 0, 1}};
  cache.StoreFilmstrip(7, header, {Tile(0, 0, 1), Tile(1, 100, 1)}, false);
  FilmstripInfo noColors;
  noColors.count = 3;
  cache.StoreFilmstrip(7, noColors, {Tile(1, 100, 2), Tile(2, 200, 2)}, true);
  const FilmstripCacheEntry* entry = cache.FindFilmstrip(7);
  ASSERT_NE(entry, nullptr);
  ASSERT_EQ(entry->tiles.size(), 3u);
  EXPECT_EQ((*entry->tiles[1].pixels)[0], 2);  // the later picture of index 1
  EXPECT_EQ(entry->header.colors.size(), 1u);  // kept: the new header brought none
  EXPECT_TRUE(entry->complete);
  EXPECT_EQ(cache.NearestFilmstripTile(7, 160)->index, 2);
  EXPECT_EQ(cache.NearestFilmstripTile(7, 150)->index, 1);  // the first on a tie

  // A new source: the old tiles stay until the first tiles of the new one arrive.
  cache.SetSourcePath(7, u"/b.mp4");
  requests = cache.TakeRequests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_TRUE(requests[0].force);
  EXPECT_TRUE(cache.FilmstripStale(7));
  cache.StoreFilmstrip(7, header, {}, false);
  EXPECT_EQ(cache.FindFilmstrip(7)->tiles.size(), 3u);
  cache.StoreFilmstrip(7, header, {Tile(0, 0, 9)}, false);
  EXPECT_EQ(cache.FindFilmstrip(7)->tiles.size(), 1u);
  EXPECT_FALSE(cache.FilmstripStale(7));

  cache.MarkFilmstripFailed(8);
  EXPECT_TRUE(cache.FilmstripFailed(8));
  EXPECT_EQ(cache.FindFilmstrip(8), nullptr);
}

TEST(WaveformPeakCacheTest, ThumbnailsStayWithinTheirBudget) {
  WaveformPeakCache cache;
  GeneratedClipJob job;
  job.key = GeneratedClipKey{2, 99, 80};
  cache.RequestThumbnail(job);
  cache.RequestThumbnail(job);
  EXPECT_EQ(cache.TakeThumbnailRequests().size(), 1u);
  cache.StoreThumbnail(job.key, GeneratedClipThumbnail{job.key, nullptr, 0, 0, {}});
  cache.RequestThumbnail(job);  // a refusal only cleared the pending mark
  EXPECT_EQ(cache.TakeThumbnailRequests().size(), 1u);

  auto pixels = std::make_shared<const std::vector<std::byte>>(16);
  // 2048 x 2048 x 4 = 16 MiB each: the third pushes out the least recently used.
  for (std::uint64_t hash = 1; hash <= 3; ++hash) {
    const GeneratedClipKey key{2, hash, 80};
    cache.StoreThumbnail(key, GeneratedClipThumbnail{key, pixels, 2048, 2048, {}});
    if (hash == 2) ASSERT_NE(cache.FindThumbnail(GeneratedClipKey{2, 1, 80}), nullptr);
  }
  EXPECT_NE(cache.FindThumbnail(GeneratedClipKey{2, 1, 80}), nullptr);
  EXPECT_EQ(cache.FindThumbnail(GeneratedClipKey{2, 2, 80}), nullptr);
  EXPECT_EQ(cache.ThumbnailBytes(), 2u * 2048 * 2048 * 4);
  // A single picture above the budget goes at once.
  const GeneratedClipKey huge{2, 50, 80};
  cache.StoreThumbnail(huge, GeneratedClipThumbnail{huge, pixels, 4097, 2048, {}});
  EXPECT_EQ(cache.FindThumbnail(huge), nullptr);
  EXPECT_LE(cache.ThumbnailBytes(), WaveformPeakCache::kThumbnailBudget);
  cache.ClearThumbnails();
  EXPECT_EQ(cache.ThumbnailBytes(), 0u);
}

TEST(WaveformPeakCacheTest, AFailedCutoutIsResetWhenItsClipComesBack) {
  WaveformPeakCache cache;
  const MediaSourceIdentity identity = Identity(10);
  cache.MarkCutoutPending(0);
  cache.MarkCutoutPending(3);
  EXPECT_TRUE(cache.IsCutoutPending(3));
  EXPECT_TRUE(cache.SyncCutoutClips({{1, 3, identity}}).empty());
  cache.MarkCutoutFailed(3);
  EXPECT_TRUE(cache.CutoutFailed(3));
  EXPECT_FALSE(cache.IsCutoutPending(3));
  cache.MarkCutoutPending(3);  // failed media are not pending again on their own
  EXPECT_FALSE(cache.IsCutoutPending(3));
  // The clip's cutout goes off, then on again.
  EXPECT_TRUE(cache.SyncCutoutClips({}).empty());
  EXPECT_EQ(cache.SyncCutoutClips({{1, 3, identity}}), std::vector<std::uint64_t>{3});
  EXPECT_FALSE(cache.CutoutFailed(3));
  EXPECT_TRUE(cache.SyncCutoutClips({{1, 3, identity}}).empty());  // once
  // A changed file resets the state too.
  cache.MarkCutoutDone(3);
  EXPECT_EQ(cache.SyncCutoutClips({{1, 3, Identity(11)}}), std::vector<std::uint64_t>{3});
  const std::uint64_t revision = cache.Revision();
  cache.ClearCutoutStates();
  EXPECT_EQ(cache.Revision(), revision);  // nothing was set
}

}  // namespace
}  // namespace rhv::media
