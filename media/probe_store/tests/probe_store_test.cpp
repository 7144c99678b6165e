#include "media/probe_store/probe_store.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "media/testing/media_fixtures.h"
#include "platform/json/json_file.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/test_sync.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using crl::platform::Json;
using rhv::media::testing::Fixture;

std::u16string Wide(const fs::path& path) {
  return path.u16string();
}

// A store over a fresh folder, with a private copy of a probed video it may touch and rename.
class ProbeStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(media_);
    fs::copy_file(Fixture("h264_576p.mp4"), video_);
    probe_ = ProbeMedia(Wide(video_));
    ASSERT_EQ(probe_.error, "");
    store_.SetFolder(Wide(temp_.path() / "cache"), 1 << 20);
  }

  fs::path EntryOf(const fs::path& file) const {
    const auto identity = crl::platform::QueryFileIdentity(file);
    return temp_.path() / "cache" / "probes" /
           fs::path(MediaProbeCache::EntryName(identity.volume_serial, identity.file_id));
  }

  crl::platform::testing::TempFolder temp_{"rhv-probe-store"};
  fs::path media_ = temp_.path() / "media";
  fs::path video_ = media_ / "clip.mp4";
  MediaProbeResult probe_;
  MediaProbeCache store_;
};

void ExpectSameProbeFields(const project::MediaItem& a, const project::MediaItem& b) {
  EXPECT_EQ(a.fileSize, b.fileSize);
  EXPECT_EQ(a.identityHigh, b.identityHigh);
  EXPECT_EQ(a.identityLow, b.identityLow);
  EXPECT_EQ(a.sourceWriteStamp, b.sourceWriteStamp);
  EXPECT_EQ(a.sourceChangeStamp, b.sourceChangeStamp);
  EXPECT_EQ(a.duration, b.duration);
  EXPECT_EQ(a.videoDuration, b.videoDuration);
  EXPECT_EQ(a.stillImage, b.stillImage);
  EXPECT_EQ(a.animatedImage, b.animatedImage);
  EXPECT_EQ(a.animatedImageLoopCount, b.animatedImageLoopCount);
  EXPECT_EQ(a.fontFamilies, b.fontFamilies);
  EXPECT_EQ(a.frameRate, b.frameRate);
  EXPECT_EQ(a.width, b.width);
  EXPECT_EQ(a.height, b.height);
  EXPECT_EQ(a.videoStreams, b.videoStreams);
  EXPECT_EQ(a.audioStreams, b.audioStreams);
  EXPECT_EQ(a.sampleRate, b.sampleRate);
  EXPECT_EQ(a.channelCount, b.channelCount);
  EXPECT_EQ(a.codec, b.codec);
  EXPECT_EQ(a.pixelFormat, b.pixelFormat);
  EXPECT_EQ(a.videoBitDepth, b.videoBitDepth);
  EXPECT_EQ(a.codecProfile, b.codecProfile);
  EXPECT_EQ(a.codecLevel, b.codecLevel);
  EXPECT_EQ(a.color, b.color);
  EXPECT_EQ(a.pixelAspect, b.pixelAspect);
  EXPECT_EQ(a.fieldOrder, b.fieldOrder);
  EXPECT_EQ(a.alphaMode, b.alphaMode);
  EXPECT_EQ(a.rotationDegrees, b.rotationDegrees);
  EXPECT_EQ(a.metadata.title, b.metadata.title);
  EXPECT_EQ(a.metadata.keywords, b.metadata.keywords);
}

TEST_F(ProbeStoreTest, UnchangedFileHitsWithEveryField) {
  MediaProbeResult found;
  EXPECT_FALSE(store_.Lookup(Wide(video_), &found));
  ASSERT_TRUE(store_.Store(Wide(video_), probe_));
  ASSERT_TRUE(store_.Lookup(Wide(video_), &found));
  EXPECT_EQ(found.error, "");
  EXPECT_EQ(found.path, Wide(video_));
  EXPECT_EQ(found.item.path, Wide(video_));
  EXPECT_EQ(found.item.name, u"clip.mp4");
  EXPECT_TRUE(found.item.pixelAspectKnown);
  ExpectSameProbeFields(found.item, probe_.item);
  const MediaProbeCache::Statistics stats = store_.Stats();
  EXPECT_EQ(stats.hits, 1u);
  EXPECT_EQ(stats.misses, 1u);
  EXPECT_EQ(stats.writes, 1u);
  EXPECT_EQ(stats.fileCount, 1u);
  EXPECT_EQ(stats.totalBytes, fs::file_size(EntryOf(video_)));
}

TEST_F(ProbeStoreTest, TouchedFileMissesAndLosesItsEntry) {
  ASSERT_TRUE(store_.Store(Wide(video_), probe_));
  const fs::path entry = EntryOf(video_);
  ASSERT_TRUE(fs::exists(entry));
  fs::last_write_time(video_, fs::last_write_time(video_) + std::chrono::seconds(5));
  MediaProbeResult found;
  EXPECT_FALSE(store_.Lookup(Wide(video_), &found));
  EXPECT_FALSE(fs::exists(entry));
  EXPECT_EQ(store_.Stats().misses, 1u);
}

TEST_F(ProbeStoreTest, RenamedFileKeepsItsEntry) {
  ASSERT_TRUE(store_.Store(Wide(video_), probe_));
  const fs::path renamed = media_ / "renamed.mp4";
  fs::rename(video_, renamed);  // moves the change time, which is not compared at a new path
  MediaProbeResult found;
  ASSERT_TRUE(store_.Lookup(Wide(renamed), &found));
  EXPECT_EQ(found.item.path, Wide(renamed));
  EXPECT_EQ(found.item.name, u"renamed.mp4");
  EXPECT_EQ(found.item.width, 720);
}

TEST_F(ProbeStoreTest, DamagedOrForeignEntriesAreRefusedAndDeleted) {
  struct Case {
    const char* what;
    const char* key;
    Json value;
  };
  const Case cases[] = {
      {"older version", "version", Json(std::uint64_t{5})},
      {"kind in another case", "kind", Json("RHV-media-probe-cache-entry")},
      {"no frame rate denominator", "frameRateDen", Json(std::int64_t{0})},
      {"negative video duration", "videoDuration", Json(std::int64_t{-1})},
      {"video duration as text", "videoDuration", Json("5")},
      {"loop count below -1", "animatedImageLoopCount", Json(std::int64_t{-2})},
      {"still flag as a number", "stillImage", Json(std::int64_t{1})},
      {"empty font family", "fontFamilies", Json(Json::Array{Json("Sans"), Json("")})},
      {"other file size", "fileSize", Json(std::uint64_t{1})},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(store_.Store(Wide(video_), probe_));
    const fs::path entry = EntryOf(video_);
    Json json;
    ASSERT_TRUE(crl::platform::ParseJsonFile(entry, &json));
    json.Set(c.key, c.value);
    std::ofstream(entry, std::ios::trunc) << json.Dump(2);
    MediaProbeResult found;
    EXPECT_FALSE(store_.Lookup(Wide(video_), &found)) << c.what;
    EXPECT_FALSE(fs::exists(entry)) << c.what;
  }
  // Text that is not JSON at all.
  ASSERT_TRUE(store_.Store(Wide(video_), probe_));
  std::ofstream(EntryOf(video_), std::ios::trunc) << "{\"kind\":";
  MediaProbeResult found;
  EXPECT_FALSE(store_.Lookup(Wide(video_), &found));
  EXPECT_FALSE(fs::exists(EntryOf(video_)));
}

TEST(ProbeCacheEntryTest, ReadingBringsValuesIntoRange) {
  crl::platform::FileIdentity identity;
  identity.volume_serial = 9;
  identity.size = 100;
  identity.file_id = u"0123456789abcdef0123456789abcdef";
  identity.last_write_time = 77;
  identity.change_time = 88;
  identity.valid = true;
  project::MediaItem item;
  item.frameRate = {25, 1};
  const Json base = MakeProbeCacheEntry(identity, 77, item);
  struct Case {
    const char* what;
    const char* key;
    Json value;  // null: the member is removed
    std::function<bool(const project::MediaItem&)> holds;
  };
  const Case cases[] = {
      {"rotation -90", "rotationDegrees", Json(std::int64_t{-90}),
       [](const project::MediaItem& i) { return i.rotationDegrees == 270; }},
      {"rotation 725", "rotationDegrees", Json(std::int64_t{725}),
       [](const project::MediaItem& i) { return i.rotationDegrees == 5; }},
      {"bit depth 300", "sourceColor", Json(Json::Object{{"bitDepth", Json(std::uint64_t{300})}}),
       [](const project::MediaItem& i) {
         return i.color.bitDepth == 255 && i.color.matrix == project::ColorMatrix::Auto;
       }},
      {"no codec profile", "codecProfile", Json(),
       [](const project::MediaItem& i) { return i.codecProfile == -99; }},
      {"no field order", "fieldOrder", Json(),
       [](const project::MediaItem& i) {
         return i.fieldOrder == project::FieldOrder::Progressive;
       }},
      {"width past 32 bits keeps its low bits", "width", Json(std::int64_t{0x100000005}),
       [](const project::MediaItem& i) { return i.width == 5; }},
      {"pixel aspect with a zero part", "pixelAspectNum", Json(std::int64_t{0}),
       [](const project::MediaItem& i) {
         return i.pixelAspect == crl::Rational{1, 1};
       }},
      {"stamps come from the file, not the entry", "lastWrite", Json(std::int64_t{77}),
       [](const project::MediaItem& i) {
         return i.sourceWriteStamp == 77 && i.sourceChangeStamp == 88;
       }},
  };
  for (const Case& c : cases) {
    Json entry = base;
    if (c.value.Kind() == crl::platform::JsonKind::kNull) {
      Json::Object members = entry.ObjectItems();
      members.erase(c.key);
      entry = Json(members);
    } else {
      entry.Set(c.key, c.value);
    }
    MediaProbeResult out;
    ASSERT_TRUE(ReadProbeCacheEntry(entry, u"/media/a.mov", identity, 77, &out)) << c.what;
    EXPECT_TRUE(c.holds(out.item)) << c.what;
  }
  // The change time counts only at the recorded path.
  Json moved = base;
  moved.Set("sourcePath", Json(u"/media/a.mov"));
  moved.Set("changeStamp", Json(std::int64_t{1}));
  MediaProbeResult out;
  EXPECT_FALSE(ReadProbeCacheEntry(moved, u"/media/a.mov", identity, 77, &out));
  EXPECT_TRUE(ReadProbeCacheEntry(moved, u"/media/b.mov", identity, 77, &out));
}

TEST(ProbeCacheEntryTest, EntryNamesDependOnVolumeAndFileIdOnly) {
  const std::u16string a = MediaProbeCache::EntryName(1, u"00ff");
  EXPECT_EQ(a.size(), 21u);
  EXPECT_EQ(a.substr(16), u".json");
  EXPECT_EQ(a, u"2d9140ae0de5d66e.json");  // volume bytes lowest first, then the id's units
  EXPECT_NE(a, MediaProbeCache::EntryName(2, u"00ff"));
  EXPECT_NE(a, MediaProbeCache::EntryName(1, u"00fe"));
  EXPECT_EQ(MediaProbeCache::EntryName(0, u""), u"47fe0d7eaf8e51e3.json");
}

TEST_F(ProbeStoreTest, BudgetsDecideWhatStays) {
  // Budget 0: no lookups, no stores, and the next rescan empties the folder.
  const fs::path probes = temp_.path() / "cache" / "probes";
  ASSERT_TRUE(store_.Store(Wide(video_), probe_));
  std::ofstream(probes / "stray.txt") << "left by someone";
  store_.SetFolder(Wide(temp_.path() / "cache"), 0);
  MediaProbeResult found;
  EXPECT_FALSE(store_.Lookup(Wide(video_), &found));
  EXPECT_FALSE(store_.Store(Wide(video_), probe_));
  // The folder is emptied by the new generation's background rescan.
  const auto deadline = std::chrono::steady_clock::now() + crl::platform::test_sync::kDeadline;
  while (!fs::is_empty(probes) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(fs::is_empty(probes));
  EXPECT_EQ(store_.Stats().evictions, 2u);
  EXPECT_EQ(store_.Stats().writes, 1u);
  // A budget below one entry: the store succeeds and its rescan evicts, the new entry included.
  store_.SetFolder(Wide(temp_.path() / "cache"), 10);
  EXPECT_TRUE(store_.Store(Wide(video_), probe_));
  EXPECT_FALSE(fs::exists(EntryOf(video_)));
  EXPECT_EQ(store_.Stats().fileCount, 0u);
}

TEST_F(ProbeStoreTest, SuspendedStoreCountsNothing) {
  ASSERT_TRUE(store_.Store(Wide(video_), probe_));
  const MediaProbeCache::Statistics before = store_.Stats();
  store_.Suspend();
  MediaProbeResult found;
  EXPECT_FALSE(store_.Lookup(Wide(video_), &found));
  EXPECT_FALSE(store_.Store(Wide(video_), probe_));
  const MediaProbeCache::Statistics after = store_.Stats();
  EXPECT_EQ(after.hits, before.hits);
  EXPECT_EQ(after.misses, before.misses);
  EXPECT_EQ(after.writes, before.writes);
  store_.Resume();
  EXPECT_TRUE(store_.Lookup(Wide(video_), &found));
}

TEST_F(ProbeStoreTest, ClearDeletesEntriesOnly) {
  ASSERT_TRUE(store_.Store(Wide(video_), probe_));
  const fs::path probes = temp_.path() / "cache" / "probes";
  std::ofstream(probes / "UPPER.JSON") << "{}";
  std::ofstream(probes / "note.txt") << "x";
  const std::uint64_t entryBytes = fs::file_size(EntryOf(video_));
  EXPECT_EQ(store_.Clear(), entryBytes);
  EXPECT_FALSE(fs::exists(EntryOf(video_)));
  EXPECT_TRUE(fs::exists(probes / "UPPER.JSON"));
  EXPECT_TRUE(fs::exists(probes / "note.txt"));
  EXPECT_EQ(store_.Stats().fileCount, 2u);  // leftovers count toward the budget
  // A cancel before the first file deletes nothing.
  ASSERT_TRUE(store_.Store(Wide(video_), probe_));
  EXPECT_EQ(store_.Clear([] { return true; }), 0u);
  EXPECT_TRUE(fs::exists(EntryOf(video_)));
}

TEST_F(ProbeStoreTest, FailedProbesAndMissingFilesAreNotStored) {
  MediaProbeResult failed = probe_;
  failed.error = "The file could not be read.";
  EXPECT_FALSE(store_.Store(Wide(video_), failed));
  EXPECT_FALSE(store_.Store(Wide(media_ / "missing.mp4"), probe_));
  MediaProbeCache disabled;
  EXPECT_FALSE(disabled.Store(Wide(video_), probe_));
  EXPECT_EQ(store_.Stats().writes, 0u);
}

}  // namespace
}  // namespace rhv::media
