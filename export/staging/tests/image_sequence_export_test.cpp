#include "export/staging/image_sequence_export.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

namespace rhv::exporting {
namespace {

namespace fs = std::filesystem;
using crl::platform::testing::TempFolder;

// The file name FFmpeg's numbered-file pattern gives a number: "%0Nd" is the number, "%%" a '%'.
std::string SequenceTestFrameName(const std::string& pattern, std::int64_t number) {
  std::string out;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] != '%') {
      out.push_back(pattern[i]);
    } else if (pattern[i + 1] == '%') {
      out.push_back('%');
      ++i;
    } else {
      const std::size_t d = pattern.find('d', i);
      const int width = std::stoi(pattern.substr(i + 1, d - i - 1));
      std::string digits = std::to_string(number);
      if (static_cast<int>(digits.size()) < width) digits.insert(0, width - digits.size(), '0');
      out += digits;
      i = d;
    }
  }
  return out;
}

void SequenceTestWrite(const fs::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::string SequenceTestRead(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// A writer that writes "new <number>" into each of `count` frames, the way FFmpeg names them.
ImageSequenceFrameWriter SequenceTestWriter(std::int64_t count) {
  return [count](const fs::path& pattern, std::int32_t start) {
    for (std::int64_t i = 0; i < count; ++i) {
      SequenceTestWrite(SequenceTestFrameName(pattern.string(), start + i),
                        "new " + std::to_string(i));
    }
    return true;
  };
}

std::vector<std::string> SequenceTestNames(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(ImageSequenceExportTest, PatternsAndFrameNames) {
  struct Case {
    const char* output;
    const char* first;
    const char* encoder;
    std::int32_t start, digits;
  };
  const Case cases[] = {
      {"/v/shot_0100.png", "/v/shot_0100.png", "/v/shot_%04d.png", 100, 4},
      {"/v/frame.png", "/v/frame_000000.png", "/v/frame_%06d.png", 0, 6},
      {"/v/0007.tif", "/v/0007.tif", "/v/%04d.tif", 7, 4},
      {"/v/1234567890123.png", "/v/1234567890123_000000.png", "/v/1234567890123_%06d.png", 0, 6},
      {"/v/123456789.png", "/v/123456789.png", "/v/%09d.png", 123456789, 9},
      // A '%' of the folder or the name reaches FFmpeg as "%%".
      {"/v/100%/take%2_07.png", "/v/100%/take%2_07.png", "/v/100%%/take%%2_%02d.png", 7, 2},
  };
  for (const Case& c : cases) {
    const ImageSequencePattern p = ParseImageSequencePattern(c.output);
    EXPECT_EQ(p.firstFramePath, c.first) << c.output;
    EXPECT_EQ(p.encoderPattern, c.encoder) << c.output;
    EXPECT_EQ(p.startNumber, c.start) << c.output;
    EXPECT_EQ(p.digitCount, c.digits) << c.output;
    EXPECT_EQ(ImageSequenceFramePath(p, 0), c.first) << c.output;
  }
  const ImageSequencePattern wide = ParseImageSequencePattern("/v/s_9999.png");
  EXPECT_EQ(ImageSequenceFramePath(wide, 1), "/v/s_10000.png");
  EXPECT_EQ(ImageSequenceFramePath(wide, -1), "");
  EXPECT_EQ(ImageSequenceFramePath(ParseImageSequencePattern(""), 0), "");
}

TEST(ImageSequenceExportTest, FfmpegWritesThroughThePatternAndFramesAreInstalled) {
  TempFolder root("rhv-sequence");
  // A '%' in the folder and in the name: unescaped, FFmpeg would read "%_" and "%d" as its own.
  const fs::path folder = root.path() / "50%_off";
  fs::create_directories(folder);
  const fs::path output = folder / "take%d_0100.png";
  fs::path handed;
  std::int32_t handedStart = -1;
  const ImageSequenceFrameWriter ffmpeg = [&](const fs::path& pattern, std::int32_t start) {
    handed = pattern;
    handedStart = start;
    const auto run = crl::platform::testing::RunTool(
        {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i", "color=c=red:s=32x32:r=25",
         "-frames:v", "3", "-start_number", std::to_string(start), "-y", pattern.string()});
    return run.exit_code == 0;
  };
  std::string error;
  std::string notice = "stale";
  ASSERT_TRUE(ExportImageSequence(output, 3, ffmpeg, &error, {}, &notice)) << error;
  EXPECT_EQ(handedStart, 100);
  EXPECT_EQ(handed.filename().string(), "take%%d_%04d.png");
  EXPECT_TRUE(notice.empty());
  EXPECT_EQ(SequenceTestNames(folder),
            (std::vector<std::string>{"take%d_0100.png", "take%d_0101.png", "take%d_0102.png"}))
      << "the staging folder is gone";
}

TEST(ImageSequenceExportTest, EarlierFramesAreReplacedAndLeftoversReported) {
  struct Case {
    int existing;
    const char* notice;
  };
  const Case cases[] = {
      {25,
       "This render wrote 10 frames, and the folder still holds 15 higher-numbered frames from "
       "an earlier render, starting at f_000010.png. They were not replaced and were not "
       "removed."},
      {11,
       "This render wrote 10 frames, and the folder still holds 1 higher-numbered frame from an "
       "earlier render, starting at f_000010.png. They were not replaced and were not removed."},
      {-1, ""},  // frames 0..9 and 11, with a gap at 10
  };
  for (const Case& c : cases) {
    TempFolder root("rhv-sequence");
    const ImageSequencePattern p = ParseImageSequencePattern(root.path() / "f.png");
    const int last = c.existing < 0 ? 12 : c.existing;
    for (int i = 0; i < last; ++i) {
      if (c.existing < 0 && i == 10) continue;
      SequenceTestWrite(ImageSequenceFramePath(p, i), "old");
    }
    std::string error, notice;
    ASSERT_TRUE(ExportImageSequence(root.path() / "f.png", 10, SequenceTestWriter(10), &error, {},
                                    &notice));
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(SequenceTestRead(ImageSequenceFramePath(p, 9)), "new 9");
    if (last > 11) EXPECT_EQ(SequenceTestRead(ImageSequenceFramePath(p, 11)), "old");
    EXPECT_EQ(SequenceTestNames(root.path()).size(),
              static_cast<std::size_t>(c.existing < 0 ? 11 : c.existing));
  }
  TempFolder root("rhv-sequence");
  std::string error, notice;
  ASSERT_TRUE(
      ExportImageSequence(root.path() / "one.png", 1, SequenceTestWriter(1), &error, {}, &notice));
  EXPECT_EQ(SequenceTestNames(root.path()), std::vector<std::string>{"one_000000.png"});
}

TEST(ImageSequenceExportTest, FailuresLeaveTheDestinationAsItWasAndNoStagingFolder) {
  struct Case {
    const char* name;
    std::int64_t count;
    ImageSequenceFrameWriter writer;
    std::function<bool()> cancel;
    std::function<void(const ImageSequencePattern&)> prepare;
    std::string error;
  };
  const auto emptyFrame = [](const fs::path& pattern, std::int32_t start) {
    SequenceTestWriter(3)(pattern, start);
    SequenceTestWrite(SequenceTestFrameName(pattern.string(), start + 1), "");
    return true;
  };
  // A writer that fails after writing frames under names of its own.
  const auto failing = [](const fs::path& pattern, std::int32_t) {
    SequenceTestWrite(pattern.parent_path() / "stray%frame.png", "x");
    return false;
  };
  const std::vector<Case> cases = {
      {"a staged frame is empty",
       3,
       emptyFrame,
       {},
       {},
       "The encoder did not produce every image sequence frame."},
      {"a frame is missing",
       4,
       SequenceTestWriter(3),
       {},
       {},
       "The encoder did not produce every image sequence frame."},
      {"canceled", 3, SequenceTestWriter(3), [] { return true; }, {}, "Export canceled."},
      {"the writer failed", 3, failing, {}, {}, "writer's own"},
      {"frame 5 cannot be installed",
       8,
       SequenceTestWriter(8),
       {},
       [](const ImageSequencePattern& p) { fs::create_directory(ImageSequenceFramePath(p, 5)); },
       "An image sequence frame could not be installed."},
  };
  for (const Case& c : cases) {
    TempFolder root("rhv-sequence");
    const fs::path output = root.path() / "s_000.png";
    const ImageSequencePattern p = ParseImageSequencePattern(output);
    for (int i = 0; i < 8; ++i)
      SequenceTestWrite(ImageSequenceFramePath(p, i), "old " + std::to_string(i));
    fs::remove(ImageSequenceFramePath(p, 5));
    if (c.prepare) c.prepare(p);
    const std::vector<std::string> before = SequenceTestNames(root.path());
    std::string error = "writer's own";
    EXPECT_FALSE(ExportImageSequence(output, c.count, c.writer, &error, c.cancel, nullptr))
        << c.name;
    EXPECT_EQ(error, c.error) << c.name;
    EXPECT_EQ(SequenceTestNames(root.path()), before) << c.name;
    for (int i = 0; i < 8; ++i) {
      if (i == 5) continue;
      EXPECT_EQ(SequenceTestRead(ImageSequenceFramePath(p, i)), "old " + std::to_string(i))
          << c.name;
    }
  }
  std::string error;
  EXPECT_FALSE(ExportImageSequence("", 3, SequenceTestWriter(3), &error, {}, nullptr));
  EXPECT_EQ(error, "The image sequence output is invalid.");
  EXPECT_FALSE(ExportImageSequence("/tmp/x.png", 0, SequenceTestWriter(3), &error, {}, nullptr));
  EXPECT_FALSE(ExportImageSequence("/tmp/x.png", 3, {}, &error, {}, nullptr));
  EXPECT_FALSE(ExportImageSequence("/nonexistent-folder/x.png", 3, SequenceTestWriter(3), &error,
                                   {}, nullptr));
  EXPECT_EQ(error, "The image sequence staging folder is unavailable.");
}

}  // namespace
}  // namespace rhv::exporting
