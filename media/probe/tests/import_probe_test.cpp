#include "media/probe/import_probe.h"

#include <fstream>

#include <gtest/gtest.h>

#include "media/ffmpeg/readable_media.h"
#include "media/probe/tests/probe_test_paths.h"
#include "media/testing/media_fixtures.h"
#include "platform/testing/temp_folder.h"
#include "platform/testing/unprivileged.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using rhv::media::testing::Fixture;

bool StartsWith(const std::string& text, const std::string& head) {
  return text.rfind(head, 0) == 0;
}

struct MessageCase {
  const char* fixture;
  const char* head;  // the beginning of the rewritten message
};

class ProbeMessageTest : public ::testing::TestWithParam<MessageCase> {};

TEST_P(ProbeMessageTest, FailuresTellTheUserWhatToDo) {
  const MediaProbeResult result = ProbeMedia(Wide(Fixture(GetParam().fixture)));
  EXPECT_TRUE(StartsWith(result.error, GetParam().head)) << result.error;
  EXPECT_TRUE(result.item.pixelAspectKnown);
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ProbeMessageTest,
    ::testing::Values(
        MessageCase{"empty.mp4", "The media file is empty. Recopy or restore the source file"},
        MessageCase{"truncated.mp4", "The media file is damaged or incomplete."},
        MessageCase{"text.mp4", "The media file is damaged or incomplete."},
        MessageCase{"concat_list.mp4", kUnreadableMediaSentence},
        MessageCase{"jpegxl.mp4", kUnreadableMediaSentence}));

TEST(ImportProbeTest, OtherRewrites) {
  crl::platform::testing::TempFolder folder;
  EXPECT_TRUE(StartsWith(ProbeMedia(Wide(folder.path())).error,
                         "The media file was not found or is not a regular file."));
  std::ofstream(folder / "notes.xyz") << "plain words that no demuxer takes for media";
  EXPECT_TRUE(StartsWith(ProbeMedia(Wide(folder / "notes.xyz")).error,
                         "RHV does not recognize this as a video, audio, image, or font file. "
                         "Choose a supported media file. Decoder detail: FFmpeg could not open"));
  // HEIC stills are offered for import, and the FFmpeg here cannot read them.
  std::ofstream(folder / "photo.heic", std::ios::binary)
      << std::string("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) << std::string(64, '\0');
  const std::string heic = ProbeMedia(Wide(folder / "photo.heic")).error;
  EXPECT_NE(heic.find("Decoder detail: "), std::string::npos) << heic;

  StreamProbe noStreams;
  noStreams.sourcePath = Wide(Fixture("h264_576p.mp4"));
  noStreams.error = "The file has no supported video or audio streams.";
  ExplainProbeError(noStreams);
  EXPECT_TRUE(StartsWith(noStreams.error, "The file contains no video or audio stream RHV can edit."));
  StreamProbe denied = noStreams;
  denied.error = "FFmpeg could not open the media: Permission denied";
  ExplainProbeError(denied);
  EXPECT_TRUE(StartsWith(denied.error, "RHV cannot read this file."));
}

// "Operation not permitted" is also FFmpeg's generic failure (its -1 is EPERM here): the advice to
// grant access to the folder is for a path that really refuses to be read.
TEST(ImportProbeTest, GrantAccessAdviceOnlyWhenThePathRefusesReading) {
  crl::platform::testing::TempFolder folder;
  std::filesystem::permissions(folder.path(), std::filesystem::perms::all);
  const std::filesystem::path file = folder / "clip.mp4";
  std::ofstream(file) << "some bytes FFmpeg failed on";
  StreamProbe probe;
  probe.sourcePath = Wide(file);
  probe.error = "FFmpeg could not open the media: Operation not permitted";
  const auto explained = [&probe] {
    StreamProbe copy = probe;
    ExplainProbeError(copy);
    return copy.error;
  };
  const std::string readable = explained();
  EXPECT_TRUE(StartsWith(readable, "RHV could not read this media file.")) << readable;
  std::filesystem::permissions(file, std::filesystem::perms::none);
  EXPECT_TRUE(crl::platform::testing::RunUnprivileged([&] {
    return StartsWith(explained(), "RHV does not have permission to read this folder. Choose "
                                   "File > Grant Access to Media Folder...");
  }));
}

TEST(ImportProbeTest, StillsLastOneFrameAt25) {
  const MediaProbeResult result = ProbeMedia(Wide(Fixture("still.png")));
  ASSERT_EQ(result.error, "");
  EXPECT_TRUE(result.item.stillImage);
  EXPECT_EQ(result.item.frameRate, (crl::Rational{25, 1}));
  EXPECT_EQ(result.item.duration, 10160640000);
  EXPECT_EQ(result.item.width, 128);
  EXPECT_FALSE(result.item.offline);
}

TEST(ImportProbeTest, EveryStillFormatProbes) {
  for (const char* name : {"still.jpg", "still.bmp", "still.tif", "still.webp", "still.tga"}) {
    const MediaProbeResult result = ProbeMedia(Wide(Fixture(name)));
    EXPECT_EQ(result.error, "") << name;
    EXPECT_TRUE(result.item.stillImage) << name;
    EXPECT_EQ(result.item.width, 128) << name;
  }
}

TEST(ImportProbeTest, GifsTakeTheirOwnTiming) {
  MediaProbeResult result = ProbeMedia(Wide(Fixture("anim.gif")));
  ASSERT_EQ(result.error, "");
  EXPECT_TRUE(result.item.animatedImage);
  EXPECT_FALSE(result.item.stillImage);
  EXPECT_EQ(result.item.duration, 254016000000 / 2);
  EXPECT_EQ(result.item.frameRate, (crl::Rational{10, 1}));
  result = ProbeMedia(Wide(Fixture("single.gif")));
  ASSERT_EQ(result.error, "");
  EXPECT_TRUE(result.item.stillImage);
  EXPECT_EQ(result.item.duration, 10160640000);

  std::ifstream in(Fixture("anim.gif"), std::ios::binary);
  auto bytes = std::make_shared<MediaBytes>(std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>());
  const MediaProbeResult fromMemory = ProbeMediaInMemory(Wide(Fixture("anim.gif")), bytes);
  EXPECT_EQ(fromMemory.error, "");
  EXPECT_EQ(fromMemory.item.duration, 254016000000 / 2);
}

TEST(ImportProbeTest, VideoItemIsFilled) {
  const MediaProbeResult result = ProbeMedia(Wide(Fixture("rotated.mp4")));
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.path, Wide(Fixture("rotated.mp4")));
  EXPECT_EQ(result.item.path, result.path);
  EXPECT_EQ(result.item.rotationDegrees, 270);
  EXPECT_EQ(result.item.codec, u"h264");
  EXPECT_FALSE(result.item.stillImage);
  EXPECT_TRUE(result.item.pixelAspectKnown);
}

// Stand-in readers: what the vector media code answers, by path.
class VectorProbeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VectorMediaReaders readers;
    readers.inspectLottieFile = [](std::u16string_view path) {
      LottieInfo info;
      if (path.find(u"zero") != std::u16string_view::npos) return info;
      info.width = 640;
      info.height = 360;
      info.rateNum = 30;
      info.duration = 2 * 254016000000;
      info.unsupportedFeatures = {"expressions", "effects"};
      return info;
    };
    readers.inspectSvgFile = [](std::u16string_view path) {
      SvgInfo info;
      info.width = 100;
      info.height = 50;
      if (path.find(u"anim") != std::u16string_view::npos) {
        info.animationDuration = 4 * 254016000000;
        info.unsupportedFeatures = {"SVG animation (SMIL)"};
      }
      return info;
    };
    InstallVectorMediaReaders(std::move(readers));
  }
  void TearDown() override { InstallVectorMediaReaders({}); }
  crl::platform::testing::TempFolder folder_;
};

TEST_F(VectorProbeTest, LottieAndSvgItems) {
  MediaProbeResult result = ProbeMedia(u"/media/logo.lottie");
  ASSERT_EQ(result.error, "");
  EXPECT_EQ(result.item.codec, u"lottie");
  EXPECT_EQ(result.item.alphaMode, rhv::project::AlphaMode::Premultiplied);
  EXPECT_EQ(result.item.videoDuration, 2 * 254016000000);
  EXPECT_EQ(result.item.metadata.description, u"Some Lottie features are not drawn: expressions, effects.");
  EXPECT_EQ(ProbeMedia(u"/media/zero.lottie").error, "RHV could not read this Lottie file.");

  result = ProbeMedia(u"/media/anim.svg");
  ASSERT_EQ(result.error, "");
  EXPECT_FALSE(result.item.stillImage);
  EXPECT_EQ(result.item.frameRate, (crl::Rational{30, 1}));
  EXPECT_EQ(result.item.duration, 4 * 254016000000);
  EXPECT_EQ(result.item.metadata.description,
            u"Some SVG features are not drawn: SVG animation (SMIL). This SVG is currently shown "
            u"as a still image; its animation is not evaluated.");
  result = ProbeMedia(u"/media/still.svg");
  EXPECT_TRUE(result.item.stillImage);
  EXPECT_EQ(result.item.duration, 10160640000);
}

TEST_F(VectorProbeTest, JsonWithoutLottieKeysGoesToFfmpeg) {
  std::ofstream(folder_ / "data.json") << R"({"name":"not an animation"})";
  EXPECT_TRUE(StartsWith(ProbeMedia(Wide(folder_ / "data.json")).error,
                         "RHV does not recognize this as a video, audio, image, or font file."));
}

TEST(VectorReadersTest, MissingReadersFailWithAMessage) {
  EXPECT_EQ(ProbeMedia(u"/media/logo.lottie").error, "RHV could not read this Lottie file.");
  EXPECT_FALSE(ProbeMedia(u"/media/logo.svg").error.empty());
}

TEST(ImportProbeTest, FontWithoutFamiliesFails) {
  crl::platform::testing::TempFolder folder;
  std::ofstream(folder / "bad.ttf") << "not a font at all";
  const MediaProbeResult result = ProbeMedia(Wide(folder / "bad.ttf"));
  EXPECT_EQ(result.error, "The file is not a TrueType or OpenType font RHV can read.");
  EXPECT_TRUE(StartsWith(ProbeMedia(Wide(folder / "missing.ttf")).error,
                         "The media file was not found"));
}

}  // namespace
}  // namespace rhv::media
