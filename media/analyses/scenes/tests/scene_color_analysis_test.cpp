#include "media/analyses/scenes/scene_color_analysis.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

// One second of red, then one of blue, at 10 frames a second.
project::MediaItem RedThenBlue() {
  static const crl::platform::testing::TempFolder folder("rhv-scenes");
  static const fs::path path = [] {
    const fs::path file = folder.path() / "red_blue.mp4";
    EXPECT_TRUE(testing::RunFfmpeg(
        {"-f", "lavfi", "-i", "color=c=red:size=64x48:rate=10:duration=1", "-f", "lavfi", "-i",
         "color=c=blue:size=64x48:rate=10:duration=1", "-filter_complex", "[0:v][1:v]concat=n=2:v=1",
         "-c:v", "libx264", "-preset", "ultrafast", "-g", "1", "-pix_fmt", "yuv444p",
         file.string()}));
    return file;
  }();
  const MediaProbeResult probe = ProbeMedia(crl::platform::WidenText(path.string()));
  EXPECT_EQ(probe.error, "");
  return probe.item;
}

TEST(AnalyzeSceneColorsTest, RunsFollowThePicture) {
  std::string error = "untouched";
  const std::optional<project::MediaSceneColors> colors =
      AnalyzeSceneColors(RedThenBlue(), nullptr, &error);
  ASSERT_TRUE(colors) << error;
  EXPECT_EQ(error, "untouched");
  EXPECT_EQ(colors->sampleInterval, crl::kTicksPerSecond / 4);  // 10 fps is sampled 4 times a second
  EXPECT_EQ(colors->streamIndex, 0);
  ASSERT_EQ(colors->runs.size(), 2u);
  EXPECT_GE(colors->runs[0].red, 232);
  EXPECT_EQ(colors->runs[0].blue & 0x0F, 8);  // quantised
  EXPECT_GE(colors->runs[1].blue, 232);
  EXPECT_EQ(colors->runs[0].count + colors->runs[1].count, 8);
  EXPECT_EQ(colors->runs[0].count, 4);
}

TEST(AnalyzeSceneColorsTest, RefusalsFailuresAndCancellation) {
  project::MediaItem still = RedThenBlue();
  still.stillImage = true;
  project::MediaItem noDuration = RedThenBlue();
  noDuration.duration = 0;
  project::MediaItem missing = RedThenBlue();
  missing.path = u"/nonexistent/clip.mp4";
  std::atomic<bool> cancel{true};
  const struct {
    const char* what;
    project::MediaItem item;
    const std::atomic<bool>* cancel;
    bool anyText;
    const char* error;
  } cases[] = {
      {"a still", still, nullptr, false, "That clip has no picture to analyse."},
      {"no duration", noDuration, nullptr, false, "That clip has no picture to analyse."},
      {"cancelled", RedThenBlue(), &cancel, false, "Scene color analysis was canceled."},
      {"missing file", missing, nullptr, true, ""},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(AnalyzeSceneColors(c.item, c.cancel, &error)) << c.what;
    if (c.anyText) {
      EXPECT_NE(error, "") << c.what;
    } else {
      EXPECT_EQ(error, c.error) << c.what;
    }
  }
}

}  // namespace
}  // namespace rhv::media
