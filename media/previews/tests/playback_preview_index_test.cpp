#include "media/previews/playback_preview_index.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"

namespace rhv::media {
namespace {

TEST(PlaybackPreviewIndexTest, FindsTheReadySegmentHoldingTheTick) {
  const crl::platform::testing::TempFolder folder;
  const std::filesystem::path file = folder.path() / "preview.mp4";
  crl::platform::testing::WriteText(file, "x");
  PlaybackPreviewIndex index;
  auto segment = [&](std::int64_t start, std::int64_t end, std::int32_t state,
                     std::u16string path) {
    PlaybackPreviewSegment s;
    s.start = start;
    s.end = end;
    s.state = state;
    s.path = std::move(path);
    return s;
  };
  index.segments = {segment(0, 100, 3, file.u16string()), segment(100, 200, 2, file.u16string()),
                    segment(300, 400, 3, (folder.path() / "gone.mp4").u16string()),
                    segment(400, 500, 3, file.u16string())};
  EXPECT_EQ(index.Find(0), &index.segments[0]);
  EXPECT_EQ(index.Find(99), &index.segments[0]);
  EXPECT_EQ(index.Find(150), nullptr);  // not ready
  EXPECT_EQ(index.Find(250), nullptr);  // between segments
  EXPECT_EQ(index.Find(350), nullptr);  // its file is gone
  EXPECT_EQ(index.Find(400), &index.segments[3]);
  EXPECT_EQ(index.Find(500), nullptr);
  EXPECT_EQ(index.Find(-1), nullptr);
}

}  // namespace
}  // namespace rhv::media
