#include "media/filmstrips/filmstrip_builder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

#include "media/ffmpeg/readable_media.h"
#include "media/filmstrips/vector_filmstrip.h"
#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/time/rational.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
using rhv::media::testing::Fixture;

TEST(RotateBgraTest, QuarterTurns) {
  // A 3 × 2 picture whose pixel (x, y) holds 10y + x in every byte.
  std::vector<std::uint8_t> source(3 * 2 * 4);
  for (int y = 0; y < 2; ++y) {
    for (int x = 0; x < 3; ++x)
      std::fill_n(source.begin() + (y * 3 + x) * 4, 4, static_cast<std::uint8_t>(10 * y + x));
  }
  struct Case {
    std::int32_t rotation;
    std::int32_t width;
    std::vector<std::uint8_t> firstBytes;  // one byte per output pixel, rows in order
  };
  const Case cases[] = {
      {0, 3, {0, 1, 2, 10, 11, 12}},
      {90, 2, {10, 0, 11, 1, 12, 2}},  // clockwise: the bottom row becomes the left column
      {180, 3, {12, 11, 10, 2, 1, 0}},
      {270, 2, {2, 12, 1, 11, 0, 10}},
      {-90, 2, {2, 12, 1, 11, 0, 10}},
      {100, 2, {10, 0, 11, 1, 12, 2}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out(6 * 4, 0xEE);
    ASSERT_TRUE(RotateBgra(source.data(), 3, 2, 12, out.data(), c.width * 4, c.rotation))
        << c.rotation;
    std::vector<std::uint8_t> firsts;
    for (std::size_t i = 0; i < 6; ++i)
      firsts.push_back(out[i * 4]);
    EXPECT_EQ(firsts, c.firstBytes) << c.rotation;
  }
  std::vector<std::uint8_t> out(24);
  EXPECT_FALSE(RotateBgra(nullptr, 3, 2, 12, out.data(), 12, 0));
  EXPECT_FALSE(RotateBgra(source.data(), 3, 2, 11, out.data(), 12, 0));  // source stride too small
  EXPECT_FALSE(RotateBgra(source.data(), 3, 2, 12, out.data(), 7, 90));  // output stride too small
  EXPECT_FALSE(RotateBgra(source.data(), 0, 2, 12, out.data(), 12, 0));
}

std::vector<std::uint8_t> Solid(int pixels, std::uint8_t b, std::uint8_t g, std::uint8_t r) {
  std::vector<std::uint8_t> bytes;
  for (int i = 0; i < pixels; ++i)
    bytes.insert(bytes.end(), {b, g, r, 255});
  return bytes;
}

TEST(AccentColorTest, DominantColourOfThePicture) {
  const crl::Color black{0, 0, 0, 1};
  EXPECT_EQ(AccentColor(nullptr, 4, 4, 16), black);
  const std::vector<std::uint8_t> one = Solid(1, 1, 2, 3);
  EXPECT_EQ(AccentColor(one.data(), 0, 1, 4), black);
  // A uniform picture gives its own colour back.
  const std::vector<std::uint8_t> orange = Solid(16, 0, 128, 255);
  const crl::Color c = AccentColor(orange.data(), 4, 4, 16);
  EXPECT_NEAR(c.r, 1.0f, 1e-4f);
  EXPECT_NEAR(c.g, 128 / 255.0f, 1e-4f);
  EXPECT_NEAR(c.b, 0.0f, 1e-4f);
  EXPECT_EQ(c.a, 1.0f);
  // Near-black pixels do not count while enough others are bright: 12 dark, 4 blue.
  std::vector<std::uint8_t> mostlyDark = Solid(12, 5, 5, 5);
  const std::vector<std::uint8_t> blue = Solid(4, 200, 0, 0);
  mostlyDark.insert(mostlyDark.end(), blue.begin(), blue.end());
  EXPECT_NEAR(AccentColor(mostlyDark.data(), 4, 4, 16).b, 200 / 255.0f, 1e-4f);
  // Almost all black: the colour comes from all pixels, not from the one bright pixel.
  std::vector<std::uint8_t> almostBlack = Solid(99, 8, 8, 8);
  const std::vector<std::uint8_t> red = Solid(1, 0, 0, 250);
  almostBlack.insert(almostBlack.end(), red.begin(), red.end());
  const crl::Color dark = AccentColor(almostBlack.data(), 10, 10, 40);
  EXPECT_NEAR(dark.r, 8 / 255.0f, 1e-4f);
  // Equal counts: the lowest cell wins (green 0x10 cell below red 0x100 cell).
  std::vector<std::uint8_t> tie = Solid(2, 0, 200, 0);
  const std::vector<std::uint8_t> reds = Solid(2, 0, 0, 200);
  tie.insert(tie.end(), reds.begin(), reds.end());
  EXPECT_NEAR(AccentColor(tie.data(), 2, 2, 8).g, 200 / 255.0f, 1e-4f);
}

class FilmstripBuildTest : public ::testing::Test {
 protected:
  static project::MediaItem Probed(const char* fixture) {
    const MediaProbeResult probe = ProbeMedia(Fixture(fixture).u16string());
    EXPECT_EQ(probe.error, "") << fixture;
    return probe.item;
  }
  crl::platform::testing::TempFolder temp_{"rhv-filmstrip-build"};
  std::u16string path_ = (temp_.path() / "strip.fstrip").u16string();
};

TEST_F(FilmstripBuildTest, VideoGivesOneTilePerSecond) {
  const project::MediaItem item = Probed("six_seconds.mp4");
  std::vector<FilmstripTile> tiles;
  std::string error;
  ASSERT_TRUE(BuildFilmstrip(
      item, path_, [&](const FilmstripTile& t) { tiles.push_back(t); }, nullptr, &error, 10))
      << error;
  EXPECT_EQ(error, "");
  ASSERT_EQ(tiles.size(), 6u);
  std::int32_t available = 0;
  const std::optional<FilmstripInfo> info = ReadFilmstripHeader(path_, &available);
  ASSERT_TRUE(info);
  EXPECT_EQ(available, 6);
  EXPECT_EQ(info->width, 142);
  for (std::int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tiles[static_cast<std::size_t>(i)].index, i);
    EXPECT_EQ(tiles[static_cast<std::size_t>(i)].time, i * info->interval);
    const std::optional<FilmstripTile> stored = ReadFilmstripTile(path_, i);
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored->pixels, *tiles[static_cast<std::size_t>(i)].pixels) << i;
  }
  // The moving test picture differs from second to second.
  EXPECT_NE(*tiles[0].pixels, *tiles[3].pixels);
}

TEST_F(FilmstripBuildTest, CancelBetweenTilesKeepsWhatIsWritten) {
  const project::MediaItem item = Probed("six_seconds.mp4");
  std::atomic<bool> cancel{false};
  std::string error;
  int calls = 0;
  EXPECT_FALSE(BuildFilmstrip(
      item, path_,
      [&](const FilmstripTile&) {
        if (++calls == 3) cancel = true;
      },
      &cancel, &error, 10));
  EXPECT_EQ(error, "");
  EXPECT_EQ(calls, 3);
  std::int32_t available = 0;
  ASSERT_TRUE(ReadFilmstripHeader(path_, &available));
  EXPECT_EQ(available, 3);
  EXPECT_TRUE(ReadFilmstripTile(path_, 2));
}

TEST_F(FilmstripBuildTest, RotatedVideoGivesUprightNarrowTiles) {
  const project::MediaItem item = Probed("rotated.mp4");
  std::vector<FilmstripTile> tiles;
  ASSERT_TRUE(BuildFilmstrip(
      item, path_, [&](const FilmstripTile& t) { tiles.push_back(t); }, nullptr, nullptr, 10));
  ASSERT_EQ(tiles.size(), 1u);
  EXPECT_EQ(tiles[0].width, 60);
  EXPECT_EQ(tiles[0].height, 80);
  // The same picture left as decoded (squeezed to 80 × 80), turned by hand, shows the same
  // colours in each quarter as the tile; turned the other way it does not.
  project::MediaItem asDecoded = item;
  asDecoded.interpretation.rotation = project::InterpretRotation::None;
  asDecoded.pixelAspect = {3, 4};
  const std::u16string plainPath = (temp_.path() / "plain.fstrip").u16string();
  std::vector<FilmstripTile> plain;
  ASSERT_TRUE(BuildFilmstrip(
      asDecoded, plainPath, [&](const FilmstripTile& t) { plain.push_back(t); }, nullptr, nullptr,
      10));
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(plain[0].width, 80);
  auto quarters = [](const std::vector<std::uint8_t>& pixels, int w, int h) {
    std::vector<double> means(12, 0.0);
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const int q = (y * 2 / h) * 2 + x * 2 / w;
        for (int c = 0; c < 3; ++c)
          means[static_cast<std::size_t>(q * 3 + c)] +=
              pixels[static_cast<std::size_t>((y * w + x) * 4 + c)];
      }
    }
    for (double& m : means)
      m /= (w / 2) * (h / 2);
    return means;
  };
  const std::vector<double> expected = quarters(*tiles[0].pixels, 60, 80);
  double rightTurn = 0;
  double wrongTurn = 0;
  for (const auto& [degrees, distance] : {std::pair{item.rotationDegrees, &rightTurn},
                                          std::pair{item.rotationDegrees + 180, &wrongTurn}}) {
    std::vector<std::uint8_t> turned(80 * 80 * 4);
    ASSERT_TRUE(RotateBgra(plain[0].pixels->data(), 80, 80, 320, turned.data(), 320, degrees));
    const std::vector<double> got = quarters(turned, 80, 80);
    for (std::size_t k = 0; k < 12; ++k)
      *distance = std::max(*distance, std::abs(got[k] - expected[k]));
  }
  EXPECT_LT(rightTurn, 12.0);
  EXPECT_GT(wrongTurn, 30.0);
}

TEST_F(FilmstripBuildTest, FailuresSayWhy) {
  struct Case {
    const char* fixture;
    const char* message;
  };
  const Case cases[] = {
      {"text.mp4", "FFmpeg could not open the file: "},
      {"audio.wav", "The file has no video stream."},
      {"concat_list.mp4", kUnreadableMediaSentence},
      {"jpegxl.mp4", kUnreadableMediaSentence},
  };
  for (const Case& c : cases) {
    project::MediaItem item;
    item.path = Fixture(c.fixture).u16string();
    item.width = 320;
    item.height = 240;
    item.duration = crl::kTicksPerSecond * 3;
    std::string error;
    EXPECT_FALSE(BuildFilmstrip(item, path_, {}, nullptr, &error, 10));
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << error;
  }
  project::MediaItem empty;
  std::string error;
  EXPECT_FALSE(BuildFilmstrip(empty, path_, {}, nullptr, &error, 10));
  EXPECT_EQ(error, "The media has no duration to build a filmstrip from.");
}

// Vector media drawn by scripted renderers: each picture is filled with the tile's time in
// seconds, so the tiles show which time was drawn.
class VectorFilmstripTest : public FilmstripBuildTest {
 protected:
  void SetUp() override {
    VectorFilmstripRenderers renderers;
    auto draw = [this](std::int32_t w, std::int32_t h, std::int64_t ticks) {
      sizes_.emplace_back(w, h);
      VectorRaster raster;
      raster.width = w;
      raster.height = h;
      raster.stride = w * 4;
      raster.pixels = std::make_shared<std::vector<std::uint8_t>>(
          static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4,
          static_cast<std::uint8_t>(ticks / crl::kTicksPerSecond + 100));
      return raster;
    };
    renderers.loadLottie = [draw](std::u16string_view path, std::int32_t w, std::int32_t h,
                                  std::string* error) -> VectorFrameSource {
      if (path.find(u"broken") != std::u16string_view::npos) {
        *error = "The Lottie document has no layers.";
        return {};
      }
      return [draw, w, h](std::int64_t t) { return draw(w, h, t); };
    };
    renderers.loadSvgAnimation = renderers.loadLottie;
    renderers.rasterizeSvgFile = [this, draw](std::u16string_view, std::int32_t w, std::int32_t h) {
      ++stillRasters_;
      return draw(w, h, 0);
    };
    InstallVectorFilmstripRenderers(renderers);
  }
  void TearDown() override { InstallVectorFilmstripRenderers({}); }

  static project::MediaItem Vector(const char16_t* path, std::int64_t duration, bool still) {
    project::MediaItem item;
    item.path = path;
    item.width = 160;
    item.height = 80;
    item.duration = duration;
    item.stillImage = still;
    return item;
  }

  std::vector<std::pair<std::int32_t, std::int32_t>> sizes_;
  int stillRasters_ = 0;
};

TEST_F(VectorFilmstripTest, KindsAndTiles) {
  struct Case {
    const char16_t* path;
    std::int64_t duration;
    bool still;
    std::int32_t tiles;
    std::int32_t stillRasters;
    std::int64_t interval;
  };
  const Case cases[] = {
      {u"/m/a.lottie", 10 * crl::kTicksPerSecond, false, 10, 0, crl::kTicksPerSecond},
      {u"/m/a.svg", 4 * crl::kTicksPerSecond, false, 4, 0, crl::kTicksPerSecond},
      {u"/m/b.svg", 4 * crl::kTicksPerSecond, true, 1, 1, 4 * crl::kTicksPerSecond},  // marked still: drawn once
      {u"/m/c.svg", 0, true, 1, 1, 1},
  };
  for (const Case& c : cases) {
    stillRasters_ = 0;
    std::vector<FilmstripTile> tiles;
    std::string error;
    ASSERT_TRUE(BuildFilmstrip(
        Vector(c.path, c.duration, c.still), path_,
        [&](const FilmstripTile& t) { tiles.push_back(t); }, nullptr, &error, 10))
        << error;
    ASSERT_EQ(static_cast<std::int32_t>(tiles.size()), c.tiles);
    EXPECT_EQ(stillRasters_, c.stillRasters);
    std::int32_t available = 0;
    const std::optional<FilmstripInfo> info = ReadFilmstripHeader(path_, &available);
    ASSERT_TRUE(info);
    EXPECT_EQ(available, c.tiles);
    EXPECT_EQ(info->interval, c.interval);
    EXPECT_EQ(tiles.back().pixels->front(), c.still ? 100 : 100 + c.tiles - 1);
  }
}

TEST_F(VectorFilmstripTest, LoadFailureCreatesNoFile) {
  std::string error;
  EXPECT_FALSE(BuildFilmstrip(Vector(u"/m/broken.lottie", 10 * crl::kTicksPerSecond, false), path_, {}, nullptr,
                              &error, 10));
  EXPECT_EQ(error, "The Lottie document has no layers.");
  EXPECT_FALSE(fs::exists(fs::path(path_)));
}

TEST_F(VectorFilmstripTest, CancelAfterTheThirdTile) {
  std::atomic<bool> cancel{false};
  int calls = 0;
  std::string error;
  EXPECT_FALSE(BuildFilmstrip(
      Vector(u"/m/a.lottie", 10 * crl::kTicksPerSecond, false), path_,
      [&](const FilmstripTile&) {
        if (++calls == 3) cancel = true;
      },
      &cancel, &error, 10));
  EXPECT_EQ(error, "");
  std::int32_t available = 0;
  ASSERT_TRUE(ReadFilmstripHeader(path_, &available));
  EXPECT_EQ(available, 3);
}

TEST_F(VectorFilmstripTest, QuarterTurnRendersInTheDecodedOrientation) {
  project::MediaItem item = Vector(u"/m/a.lottie", 2 * crl::kTicksPerSecond, false);
  item.rotationDegrees = 90;
  std::vector<FilmstripTile> tiles;
  ASSERT_TRUE(BuildFilmstrip(
      item, path_, [&](const FilmstripTile& t) { tiles.push_back(t); }, nullptr, nullptr, 10));
  ASSERT_FALSE(sizes_.empty());
  EXPECT_EQ(sizes_[0], std::make_pair(80, 40));  // tiles are 40 × 80
  EXPECT_EQ(tiles[0].width, 40);
  EXPECT_EQ(tiles[0].height, 80);
}

TEST_F(VectorFilmstripTest, WithoutRenderersVectorMediaFails) {
  InstallVectorFilmstripRenderers({});
  std::string error;
  EXPECT_FALSE(
      BuildFilmstrip(Vector(u"/m/a.lottie", 10 * crl::kTicksPerSecond, false), path_, {}, nullptr, &error, 10));
  EXPECT_EQ(error, "No Lottie renderer is available.");
}

}  // namespace
}  // namespace rhv::media
