#include "media/analyses/cutout/cutout_still.h"

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "media/video/video_decoder.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

CutoutStill UniformStill(std::int32_t width, std::int32_t height, std::uint8_t value) {
  return CutoutStill{width, height,
                     std::make_shared<std::vector<std::uint8_t>>(
                         static_cast<std::size_t>(width) * height * 4, value)};
}

std::string LittleEndian(std::uint32_t value) {
  std::string out;
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(value >> shift));
  return out;
}

std::string CutoutBytes(const std::string& magic, std::uint32_t version, std::uint32_t width,
                        std::uint32_t height, std::size_t pixelBytes) {
  return magic + LittleEndian(version) + LittleEndian(width) + LittleEndian(height) +
         std::string(pixelBytes, '\x7f');
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

TEST(CutoutCachePathTest, NamesTheFileByIdentityWordsAndSize) {
  project::MediaItem item;
  item.identityHigh = 0x1234;
  item.identityLow = 0xABCDEF0011223344ull;
  item.fileSize = 987654321;
  item.sourceWriteStamp = -1;  // kept as its bit pattern
  item.sourceChangeStamp = 0x42;
  EXPECT_EQ(CutoutCachePath(u"/cache", item, 640, 360),
            u"/cache/0000000000001234abcdef0011223344_987654321_ffffffffffffffff_"
            u"0000000000000042_640x360.cutout");
}

TEST(CutoutFileTest, WritesAndReadsBackTheStillWithNoTemporaryLeft) {
  const crl::platform::testing::TempFolder folder;
  CutoutStill still = UniformStill(3, 2, 0);
  auto pixels = std::make_shared<std::vector<std::uint8_t>>(24);
  for (std::size_t i = 0; i < pixels->size(); ++i) (*pixels)[i] = static_cast<std::uint8_t>(i * 7);
  still.pixels = pixels;
  const fs::path path = folder.path() / "nested/a.cutout";
  ASSERT_TRUE(WriteCutoutFile(path, still));
  EXPECT_EQ(fs::file_size(path), 16u + 24u);
  const std::optional<CutoutStill> back = ReadCutoutFile(path);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width, 3);
  EXPECT_EQ(back->height, 2);
  EXPECT_EQ(*back->pixels, *pixels);
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(path.parent_path())) files.push_back(entry.path());
  EXPECT_EQ(files, std::vector<fs::path>{path});
}

TEST(CutoutFileTest, RefusesStillsWithoutWholePixels) {
  const crl::platform::testing::TempFolder folder;
  CutoutStill noPixels{2, 2, nullptr};
  CutoutStill shortPixels = UniformStill(2, 2, 1);
  shortPixels.width = 3;
  const struct {
    const char* what;
    CutoutStill still;
  } cases[] = {{"no pixels", noPixels},
               {"zero width", CutoutStill{0, 2, UniformStill(1, 2, 1).pixels}},
               {"negative height", CutoutStill{2, -1, UniformStill(2, 1, 1).pixels}},
               {"fewer bytes than the size", shortPixels}};
  for (const auto& c : cases) {
    const fs::path path = folder.path() / (std::string(c.what) + ".cutout");
    EXPECT_FALSE(WriteCutoutFile(path, c.still)) << c.what;
    EXPECT_FALSE(fs::exists(path)) << c.what;
  }
}

TEST(CutoutFileTest, DamagedFilesAreMisses) {
  const crl::platform::testing::TempFolder folder;
  const struct {
    const char* what;
    std::string bytes;
    bool reads;
  } cases[] = {
      {"whole", CutoutBytes("RVCT", 1, 2, 3, 24), true},
      {"trailing bytes ignored", CutoutBytes("RVCT", 1, 2, 3, 30), true},
      {"largest side", CutoutBytes("RVCT", 1, 8192, 1, 8192 * 4), true},
      {"empty", "", false},
      {"short header", CutoutBytes("RVCT", 1, 2, 3, 0).substr(0, 15), false},
      {"wrong magic", CutoutBytes("RVCX", 1, 2, 3, 24), false},
      {"version 2", CutoutBytes("RVCT", 2, 2, 3, 24), false},
      {"zero width", CutoutBytes("RVCT", 1, 0, 3, 24), false},
      {"zero height", CutoutBytes("RVCT", 1, 2, 0, 24), false},
      {"8193 wide", CutoutBytes("RVCT", 1, 8193, 10, 8193 * 40), false},
      {"8193 high", CutoutBytes("RVCT", 1, 10, 8193, 8193 * 40), false},
      {"one pixel byte short", CutoutBytes("RVCT", 1, 2, 3, 23), false},
      // 256 MiB promised by a 20-byte file: refused before any buffer is made.
      {"header promises far more", CutoutBytes("RVCT", 1, 8192, 8192, 4), false},
  };
  for (const auto& c : cases) {
    const fs::path path = folder.path() / "file.cutout";
    WriteBytes(path, c.bytes);
    const std::optional<CutoutStill> still = ReadCutoutFile(path);
    EXPECT_EQ(still.has_value(), c.reads) << c.what;
    if (still) {
      EXPECT_EQ(still->pixels->size(), static_cast<std::size_t>(still->width) * still->height * 4);
    }
  }
  EXPECT_FALSE(ReadCutoutFile(folder.path() / "missing.cutout"));
  fs::create_directory(folder.path() / "folder.cutout");
  EXPECT_FALSE(ReadCutoutFile(folder.path() / "folder.cutout"));
}

// Two editors writing the same still at once: a reader only ever sees one whole file.
TEST(CutoutFileTest, ConcurrentWritersNeverLeaveAMixedFile) {
  const crl::platform::testing::TempFolder folder;
  const fs::path path = folder.path() / "shared.cutout";
  std::atomic<bool> done{false};
  auto writer = [&](std::uint8_t value, std::int32_t height) {
    const CutoutStill still = UniformStill(64, height, value);
    for (int i = 0; i < 40; ++i) WriteCutoutFile(path, still);
  };
  std::thread a(writer, 1, 64);
  std::thread b(writer, 2, 32);
  std::thread reader([&] {
    while (!done) {
      if (const auto still = ReadCutoutFile(path)) {
        const std::uint8_t first = still->pixels->front();
        for (const std::uint8_t byte : *still->pixels) ASSERT_EQ(byte, first);
        ASSERT_EQ(still->height, first == 1 ? 64 : 32);
      }
    }
  });
  a.join();
  b.join();
  done = true;
  reader.join();
  ASSERT_TRUE(ReadCutoutFile(path));
  std::size_t files = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++files;
  EXPECT_EQ(files, 1u);
}

project::MediaItem ProbedItem(const char* fixture) {
  const MediaProbeResult probe =
      ProbeMedia(crl::platform::WidenText(testing::Fixture(fixture).string()));
  EXPECT_EQ(probe.error, "") << fixture;
  return probe.item;
}

TEST(BuildCutoutStillTest, DecodesTheFirstPictureAsRgba) {
  const project::MediaItem item = ProbedItem("still.png");
  std::string message;
  const std::optional<CutoutStill> still = BuildCutoutStill(item, nullptr, &message);
  ASSERT_TRUE(still) << message;
  EXPECT_EQ(message, "");
  EXPECT_EQ(still->width, 128);
  EXPECT_EQ(still->height, 96);
  ASSERT_EQ(still->pixels->size(), 128u * 96u * 4u);
  // The same picture through the decoder, as BGRA: the still swaps red and blue.
  project::MediaItem software = item;
  software.softwareDecodeOnly = true;
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(software));
  const std::optional<VideoFrame> frame = decoder.ReadFrame();
  ASSERT_TRUE(frame);
  const std::vector<std::uint8_t>& bgra = *frame->pixels;
  const std::vector<std::uint8_t>& rgba = *still->pixels;
  for (std::size_t i = 0; i < rgba.size(); i += 4) {
    ASSERT_EQ(rgba[i], bgra[i + 2]);
    ASSERT_EQ(rgba[i + 1], bgra[i + 1]);
    ASSERT_EQ(rgba[i + 2], bgra[i]);
    ASSERT_EQ(rgba[i + 3], bgra[i + 3]);
  }
}

TEST(BuildCutoutStillTest, FailuresSaySo) {
  project::MediaItem missing;
  missing.path = u"/nonexistent/folder/clip.mp4";
  std::string message;
  EXPECT_FALSE(BuildCutoutStill(missing, nullptr, &message));
  EXPECT_NE(message, "");

  std::atomic<bool> cancel{true};
  message.clear();
  EXPECT_FALSE(BuildCutoutStill(ProbedItem("still.png"), &cancel, &message));
  EXPECT_EQ(message, "");  // a cancelled build says nothing
}

}  // namespace
}  // namespace rhv::media
