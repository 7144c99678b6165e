#include "media/ffmpeg/ffmpeg_libraries.h"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

namespace rhv::media {
namespace {

struct LibraryCase {
  const char* what;
  FfmpegMajors runtime;
  FfmpegMajors compiled;
  const char* configuration;
  bool ok;
  bool gpl;
  bool nonfree;
};

class LibraryCheckTest : public ::testing::TestWithParam<LibraryCase> {};

TEST_P(LibraryCheckTest, Verdict) {
  const LibraryCase& c = GetParam();
  const FfmpegLibraryCheck check = EvaluateFfmpegLibraries(c.runtime, c.compiled, c.configuration);
  EXPECT_EQ(check.ok, c.ok);
  EXPECT_EQ(check.gpl, c.gpl);
  EXPECT_EQ(check.nonfree, c.nonfree);
  EXPECT_EQ(check.avformatMajor, c.runtime.avformat);
  EXPECT_EQ(check.avcodecMajor, c.runtime.avcodec);
  EXPECT_EQ(check.avutilMajor, c.runtime.avutil);
  EXPECT_EQ(check.configuration, c.configuration);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LibraryCheckTest,
    ::testing::Values(
        LibraryCase{"lgpl 5.1", {59, 59, 57}, {59, 59, 57}, "--prefix=/usr", true, false, false},
        LibraryCase{"newer majors matching the build", {62, 62, 60}, {62, 62, 60}, "", true,
                    false, false},
        LibraryCase{"gpl is recorded, not refused", {59, 59, 57}, {59, 59, 57},
                    "--enable-shared --enable-gpl --enable-libx264", true, true, false},
        LibraryCase{"nonfree is refused", {59, 59, 57}, {59, 59, 57}, "--enable-nonfree", false,
                    false, true},
        LibraryCase{"run-time avformat differs from the build", {60, 59, 57}, {59, 59, 57}, "",
                    false, false, false},
        LibraryCase{"run-time avutil differs from the build", {59, 59, 58}, {59, 59, 57}, "",
                    false, false, false},
        LibraryCase{"older than 5.1", {58, 58, 56}, {58, 58, 56}, "", false, false, false},
        LibraryCase{"avutil too old alone", {59, 59, 56}, {59, 59, 56}, "", false, false, false},
        LibraryCase{"pattern shorter text", {59, 59, 57}, {59, 59, 57}, "--enable-gp", true,
                    false, false}),
    [](const ::testing::TestParamInfo<LibraryCase>& info) { return "case" + std::to_string(info.index); });

TEST(FfmpegLibrariesTest, TheLoadedLibrariesPass) {
  const FfmpegLibraryCheck check = CheckFfmpegLibraries();
  EXPECT_TRUE(check.ok) << check.configuration;
  EXPECT_GE(check.avformatMajor, 59u);
}

TEST(FfmpegLibrariesTest, ErrorTextIsFfmpegsOwn) {
  EXPECT_EQ(FfmpegErrorText(AVERROR_EOF), "End of file");
  EXPECT_EQ(FfmpegErrorText(AVERROR_INVALIDDATA), "Invalid data found when processing input");
}

}  // namespace
}  // namespace rhv::media
