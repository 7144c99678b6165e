#include "media/filmstrips/filmstrip_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_folder.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using rhv::project::InterpretRotation;

project::MediaItem Video(std::int32_t width, std::int32_t height, std::int64_t duration) {
  project::MediaItem item;
  item.width = width;
  item.height = height;
  item.duration = duration;
  return item;
}

TEST(FilmstripPlanTest, TileCountsAndIntervals) {
  struct Case {
    const char* what;
    std::int64_t duration;
    bool still;
    std::int32_t requested;
    std::int32_t count;
    std::int64_t interval;
  };
  const Case cases[] = {
      {"0.9 s", crl::kTicksPerSecond * 9 / 10, false, 128, 1, crl::kTicksPerSecond * 9 / 10},
      {"45.5 s", crl::kTicksPerSecond * 91 / 2, false, 128, 45, crl::kTicksPerSecond * 91 / 2 / 45},
      {"2 hours", crl::kTicksPerSecond * 7200, false, 128, 128, crl::kTicksPerSecond * 7200 / 128},
      {"200 asked", crl::kTicksPerSecond * 7200, false, 200, 128, crl::kTicksPerSecond * 7200 / 128},
      {"10 asked of 60 s", crl::kTicksPerSecond * 60, false, 10, 10, crl::kTicksPerSecond * 6},
      {"no duration", 0, false, 10, 0, 0},
      {"nothing asked", crl::kTicksPerSecond * 60, false, 0, 0, 0},
      {"still with a duration", crl::kTicksPerSecond * 5, true, 50, 1, crl::kTicksPerSecond * 5},
      {"still without one", 0, true, 50, 1, 1},
  };
  for (const Case& c : cases) {
    project::MediaItem item = Video(1920, 1080, c.duration);
    item.stillImage = c.still;
    const FilmstripInfo plan = PlanFilmstrip(item, c.requested);
    EXPECT_EQ(plan.count, c.count) << c.what;
    EXPECT_EQ(plan.interval, c.interval) << c.what;
    EXPECT_TRUE(plan.colors.empty());
  }
  EXPECT_EQ(PlanFilmstrip(Video(0, 1080, crl::kTicksPerSecond * 60), 10).count, 0);
}

TEST(FilmstripPlanTest, TileShapeAndRotation) {
  struct Case {
    const char* what;
    crl::Rational aspect;
    crl::Rational interpretedAspect;
    InterpretRotation interpreted;
    std::int32_t degrees;
    std::int32_t width;
    std::int32_t rotation;
  };
  const Case cases[] = {
      {"square pixels", {1, 1}, {0, 1}, InterpretRotation::Source, 0, 142, 0},
      {"4:3 pixels", {4, 3}, {0, 1}, InterpretRotation::Source, 0, 190, 0},
      {"interpreted 4:3 wins", {1, 1}, {4, 3}, InterpretRotation::Source, 0, 190, 0},
      {"clockwise90", {1, 1}, {0, 1}, InterpretRotation::Clockwise90, 0, 45, 90},
      {"clockwise180", {1, 1}, {0, 1}, InterpretRotation::Clockwise180, 90, 142, 180},
      {"none over metadata", {1, 1}, {0, 1}, InterpretRotation::None, 90, 142, 0},
      {"metadata -90", {1, 1}, {0, 1}, InterpretRotation::Source, -90, 45, 270},
      {"metadata 100 rounds but keeps its sides",
       {1, 1},
       {0, 1},
       InterpretRotation::Source,
       100,
       142,
       90},
      {"aspect clamped to 10", {100, 1}, {0, 1}, InterpretRotation::Source, 0, 1422, 0},
  };
  for (const Case& c : cases) {
    project::MediaItem item = Video(1920, 1080, crl::kTicksPerSecond * 10);
    item.pixelAspect = c.aspect;
    item.interpretation.pixelAspect = c.interpretedAspect;
    item.interpretation.rotation = c.interpreted;
    item.rotationDegrees = c.degrees;
    const FilmstripInfo plan = PlanFilmstrip(item, 10);
    EXPECT_EQ(plan.width, c.width) << c.what;
    EXPECT_EQ(plan.height, 80) << c.what;
    EXPECT_EQ(plan.rotation, c.rotation) << c.what;
  }
}

TEST(FilmstripPlanTest, CacheNamesCarryIdentityShapeAndKind) {
  struct Case {
    crl::Rational aspect;
    const char16_t* codec;
    bool still;
    const char16_t* tail;
  };
  const Case cases[] = {
      {{0, 0}, u"h264", false, u"_80_r0_p1x1.fstrip"},
      {{-16, -9}, u"h264", false, u"_80_r0_p16x9.fstrip"},
      {{10, -4}, u"h264", false, u"_80_r0_p-5x2.fstrip"},
      {{1, 1}, u"lottie", false, u"_80_r0_p1x1_lottie2.fstrip"},
      {{1, 1}, u"svg", false, u"_80_r0_p1x1_svg_animation1.fstrip"},
      {{1, 1}, u"svg", true, u"_80_r0_p1x1.fstrip"},
  };
  for (const Case& c : cases) {
    project::MediaItem item = Video(1920, 1080, crl::kTicksPerSecond);
    item.identityHigh = 0xab;
    item.identityLow = 0xcd;
    item.fileSize = 1234;
    item.sourceWriteStamp = 0x10;
    item.sourceChangeStamp = 0x20;
    item.pixelAspect = c.aspect;
    item.codec = c.codec;
    item.stillImage = c.still;
    EXPECT_EQ(
        FilmstripCachePath(u"/cache/strips", item),
        std::u16string(u"/cache/strips/00000000000000ab00000000000000cd_1234_0000000000000010_"
                       u"0000000000000020") +
            c.tail);
  }
}

TEST(FilmstripPlanTest, StoredGeometryMatchesTheItem) {
  project::MediaItem item = Video(1920, 1080, crl::kTicksPerSecond * 10);
  item.pixelAspect = {4, 3};
  FilmstripInfo stored = PlanFilmstrip(item, 10);
  EXPECT_TRUE(stored.MatchesMedia(item));
  stored.pixelAspectNum = 8;
  stored.pixelAspectDen = 6;  // equal by cross-multiplication
  EXPECT_TRUE(stored.MatchesMedia(item));
  item.interpretation.rotation = InterpretRotation::Clockwise90;
  EXPECT_FALSE(stored.MatchesMedia(item));
  item.interpretation.rotation = InterpretRotation::Source;
  item.pixelAspect = {1, 1};
  EXPECT_FALSE(stored.MatchesMedia(item));
}

class FilmstripFileTest : public ::testing::Test {
 protected:
  // A file of `tiles` tiles of 4 × 2 pixels, tile i filled with the byte i + 1.
  std::u16string Write(std::int32_t tiles) {
    project::MediaItem item = Video(16, 8, crl::kTicksPerSecond * 20);
    plan_ = PlanFilmstrip(item, 10);
    plan_.width = 4;
    plan_.height = 2;
    FilmstripFileWriter writer;
    EXPECT_TRUE(writer.Create(path_, plan_, item));
    for (std::int32_t i = 0; i < tiles; ++i) {
      const std::vector<std::uint8_t> bytes(32, static_cast<std::uint8_t>(i + 1));
      EXPECT_TRUE(writer.WriteTile(i, bytes.data(), 0x00FF8000u + static_cast<std::uint32_t>(i)));
    }
    return path_;
  }
  void Patch(std::size_t offset, std::int32_t value) {
    std::fstream file(fs::path(path_), std::ios::binary | std::ios::in | std::ios::out);
    file.seekp(static_cast<std::streamoff>(offset));
    file.write(reinterpret_cast<const char*>(&value), 4);
  }

  crl::platform::testing::TempFolder temp_{"rhv-filmstrip"};
  std::u16string path_ = (temp_.path() / "sub" / "a.fstrip").u16string();
  FilmstripInfo plan_;
};

TEST_F(FilmstripFileTest, HeaderAndTilesReadBack) {
  Write(3);
  std::int32_t available = -1;
  const std::optional<FilmstripInfo> info = ReadFilmstripHeader(path_, &available);
  ASSERT_TRUE(info);
  EXPECT_EQ(available, 3);
  EXPECT_EQ(info->count, 10);
  EXPECT_EQ(info->interval, 2 * crl::kTicksPerSecond);
  ASSERT_EQ(info->colors.size(), 3u);
  EXPECT_EQ(info->colors[2], (crl::Color{1.0f, 128 / 255.0f, 2 / 255.0f, 1.0f}));
  const std::optional<FilmstripTile> tile = ReadFilmstripTile(path_, 2);
  ASSERT_TRUE(tile);
  EXPECT_EQ(tile->time, 4 * crl::kTicksPerSecond);
  EXPECT_EQ(*tile->pixels, std::vector<std::uint8_t>(32, 3));
  EXPECT_FALSE(ReadFilmstripTile(path_, 3));
  EXPECT_FALSE(ReadFilmstripTile(path_, -1));
}

TEST_F(FilmstripFileTest, DamagedHeadersAndShortFiles) {
  struct Case {
    const char* what;
    std::size_t offset;
    std::int32_t value;
    bool valid;
    std::int32_t available;
  };
  const Case cases[] = {
      {"tiles done negative", 36, -4, true, 0},
      {"tiles done above count", 36, 50, true, 10},
      {"bad magic", 0, 0x53465652 + 1, false, 0},
      {"version 2", 4, 2, false, 0},
      {"width 0", 40, 0, false, 0},
      {"height 4097", 44, 4097, false, 0},
      {"count 129", 32, 129, false, 0},
      {"interval whose tile times pass the tick range", 52, 0x40000000, false, 0},
      {"negative interval", 52, -1, false, 0},
  };
  for (const Case& c : cases) {
    Write(10);
    Patch(c.offset, c.value);
    std::int32_t available = -1;
    EXPECT_EQ(ReadFilmstripHeader(path_, &available).has_value(), c.valid) << c.what;
    EXPECT_EQ(available, c.available) << c.what;
  }
  // A file cut short inside tile 5 still gives tiles 0 to 4.
  Write(10);
  fs::resize_file(fs::path(path_), kFilmstripHeaderBytes + 5 * 32 + 10);
  for (std::int32_t i = 0; i < 5; ++i)
    EXPECT_TRUE(ReadFilmstripTile(path_, i)) << i;
  EXPECT_FALSE(ReadFilmstripTile(path_, 5));
  fs::resize_file(fs::path(path_), 100);
  EXPECT_FALSE(ReadFilmstripHeader(path_));
  EXPECT_FALSE(ReadFilmstripHeader(path_ + u".missing"));
}

TEST_F(FilmstripFileTest, SkippedTileStopsTheDoneCount) {
  project::MediaItem item = Video(16, 8, crl::kTicksPerSecond * 20);
  FilmstripInfo plan = PlanFilmstrip(item, 10);
  plan.width = 4;
  plan.height = 2;
  FilmstripFileWriter writer;
  ASSERT_TRUE(writer.Create(path_, plan, item));
  const std::vector<std::uint8_t> bytes(32, 7);
  for (std::int32_t i : {0, 1, 2, 4, 5})
    ASSERT_TRUE(writer.WriteTile(i, bytes.data(), 1));
  EXPECT_EQ(writer.TilesDone(), 3);
  std::int32_t available = 0;
  ASSERT_TRUE(ReadFilmstripHeader(path_, &available));
  EXPECT_EQ(available, 3);
}

}  // namespace
}  // namespace rhv::media
