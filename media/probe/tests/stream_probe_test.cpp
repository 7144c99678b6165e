#include "media/probe/stream_probe.h"

#include <fstream>

#include <gtest/gtest.h>

#include "media/probe/tests/probe_test_paths.h"
#include "media/testing/media_fixtures.h"
#include "platform/text/text_conversion.h"

extern "C" {
#include <libavutil/pixfmt.h>
}

namespace rhv::media {
namespace {

using rhv::media::testing::Fixture;
using namespace rhv::project;

StreamProbe Probe(const char* fixture) {
  const std::filesystem::path path = Fixture(fixture);
  EXPECT_FALSE(path.empty()) << fixture;
  return ProbeMediaFile(Wide(path));
}

TEST(StreamProbeTest, HdVideoWithAudio) {
  const StreamProbe probe = Probe("h264_1080p.mp4");
  EXPECT_EQ(probe.error, "");
  EXPECT_FALSE(probe.offline);
  EXPECT_EQ(probe.name, u"h264_1080p.mp4");
  EXPECT_EQ(probe.width, 1920);
  EXPECT_EQ(probe.height, 1080);
  EXPECT_EQ(probe.frameRateNum, 25);
  EXPECT_EQ(probe.frameRateDen, 1);
  EXPECT_EQ(probe.videoStreams, 1);
  EXPECT_EQ(probe.audioStreams, 1);
  EXPECT_EQ(probe.sampleRate, 48000);
  EXPECT_EQ(probe.channelCount, 2);
  EXPECT_EQ(probe.codec, u"h264");
  EXPECT_EQ(probe.pixelFormat, u"yuv420p");
  EXPECT_EQ(probe.videoBitDepth, 8);
  EXPECT_EQ(probe.alphaMode, 3);
  EXPECT_EQ(probe.fieldOrder, 1);
  EXPECT_NEAR(static_cast<double>(probe.videoDuration), 0.4 * 254016000000.0, 254016000000.0 / 25);
  EXPECT_GE(probe.duration, probe.videoDuration);
  EXPECT_NE(probe.fileSize, 0u);
  EXPECT_NE(probe.identityLow, 0u);
  EXPECT_NE(probe.sourceWriteStamp, 0);
  EXPECT_EQ(probe.sourceColor, (SourceColor{ColorMatrix::Bt709, ColorRange::Limited,
                                            ColorTransfer::Bt1886, ColorPrimaries::Bt709, 8}));
}

struct ProbeCase {
  const char* fixture;
  std::int32_t videoStreams;
  std::int32_t audioStreams;
  const char16_t* codec;
  std::int32_t rotation;
  std::uint8_t fieldOrder;
  std::uint8_t alphaMode;
  ColorMatrix matrix;
  ColorPrimaries primaries;
};

class StreamProbeCaseTest : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(StreamProbeCaseTest, Describes) {
  const ProbeCase& c = GetParam();
  const StreamProbe probe = Probe(c.fixture);
  EXPECT_EQ(probe.error, "");
  EXPECT_EQ(probe.videoStreams, c.videoStreams);
  EXPECT_EQ(probe.audioStreams, c.audioStreams);
  EXPECT_EQ(probe.codec, c.codec);
  EXPECT_EQ(probe.rotationDegrees, c.rotation);
  EXPECT_EQ(probe.fieldOrder, c.fieldOrder);
  EXPECT_EQ(probe.alphaMode, c.alphaMode);
  EXPECT_EQ(probe.sourceColor.matrix, c.matrix);
  EXPECT_EQ(probe.sourceColor.primaries, c.primaries);
  if (c.fieldOrder != 0 && std::u16string(c.codec) != u"png") {
    EXPECT_GT(probe.duration, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, StreamProbeCaseTest,
    ::testing::Values(
        ProbeCase{"h264_576p.mp4", 1, 0, u"h264", 0, 1, 3, ColorMatrix::Bt601, ColorPrimaries::Bt601},
        ProbeCase{"rotated.mp4", 1, 0, u"h264", 270, 1, 3, ColorMatrix::Bt601, ColorPrimaries::Bt601},
        ProbeCase{"interlaced.mkv", 1, 0, u"mpeg2video", 0, 2, 3, ColorMatrix::Bt601, ColorPrimaries::Bt601},
        ProbeCase{"alpha.mov", 1, 0, u"qtrle", 0, 1, 1, ColorMatrix::Rgb, ColorPrimaries::Bt709},
        ProbeCase{"audio.wav", 0, 1, u"pcm_s16le", 0, 1, 1, ColorMatrix::Auto, ColorPrimaries::Auto},
        ProbeCase{"cover.mp3", 1, 1, u"png", 0, 1, 3, ColorMatrix::Rgb, ColorPrimaries::Bt709},
        ProbeCase{"still.png", 1, 0, u"png", 0, 1, 3, ColorMatrix::Rgb, ColorPrimaries::Bt709}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return "case" + std::to_string(info.index); });

TEST(StreamProbeTest, AudioOnlyHasNoPicture) {
  const StreamProbe probe = Probe("audio.flac");
  EXPECT_EQ(probe.codec, u"flac");
  EXPECT_EQ(probe.width, 0);
  EXPECT_EQ(probe.frameRateNum, 0);
  EXPECT_EQ(probe.frameRateDen, 1);
  EXPECT_EQ(probe.videoDuration, 0);
  EXPECT_NEAR(static_cast<double>(probe.duration), 254016000000.0, 254016000000.0 / 100);
}

TEST(StreamProbeTest, FailuresKeepWhatWasLearnt) {
  StreamProbe probe = ProbeMediaFile(u"");
  EXPECT_EQ(probe.error, "The media file does not exist or is not a regular file.");
  EXPECT_TRUE(probe.offline);
  probe = ProbeMediaFile(Wide(Fixture("h264_576p.mp4").parent_path()));
  EXPECT_EQ(probe.error, "The media file does not exist or is not a regular file.");
  probe = Probe("text.mp4");
  EXPECT_EQ(probe.error.rfind("FFmpeg could not open the media: ", 0), 0u) << probe.error;
  EXPECT_TRUE(probe.offline);
  EXPECT_NE(probe.fileSize, 0u);
  probe = Probe("empty.mp4");
  EXPECT_EQ(probe.error.rfind("FFmpeg could not open the media: ", 0), 0u) << probe.error;
}

TEST(StreamProbeTest, MemoryProbeMatchesTheFile) {
  const std::filesystem::path path = Fixture("h264_576p.mp4");
  std::ifstream in(path, std::ios::binary);
  auto bytes = std::make_shared<MediaBytes>(std::istreambuf_iterator<char>(in),
                                            std::istreambuf_iterator<char>());
  const StreamProbe fromMemory = ProbeMediaBytes(Wide(path), bytes);
  const StreamProbe fromFile = ProbeMediaFile(Wide(path));
  EXPECT_EQ(fromMemory.error, "");
  EXPECT_EQ(fromMemory.fileSize, 0u);
  EXPECT_EQ(fromMemory.width, fromFile.width);
  EXPECT_EQ(fromMemory.duration, fromFile.duration);
  EXPECT_EQ(fromMemory.codec, fromFile.codec);
  EXPECT_EQ(ProbeMediaBytes(u"x.mp4", nullptr).error, "The RAM media asset is empty.");
  EXPECT_EQ(ProbeMediaBytes(u"x.mp4", std::make_shared<MediaBytes>()).error,
            "The RAM media asset is empty.");
  auto text = std::make_shared<MediaBytes>(200, 'a');
  EXPECT_EQ(ProbeMediaBytes(u"x.mp4", text).error.rfind("FFmpeg could not open RAM media: ", 0), 0u);
}

struct ColorCase {
  int space, range, transfer, primaries, format, height;
  bool still;
  SourceColor expected;
};

class ResolveColorTest : public ::testing::TestWithParam<ColorCase> {};

TEST_P(ResolveColorTest, FillsEveryCode) {
  const ColorCase& c = GetParam();
  EXPECT_EQ(ResolveSourceColor(c.space, c.range, c.transfer, c.primaries, c.format, 100, c.height,
                               c.still),
            c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResolveColorTest,
    ::testing::Values(
        ColorCase{2, 0, 2, 2, AV_PIX_FMT_YUV420P, 1080, false,
                  {ColorMatrix::Bt709, ColorRange::Limited, ColorTransfer::Bt1886, ColorPrimaries::Bt709, 8}},
        ColorCase{2, 0, 2, 2, AV_PIX_FMT_YUV420P, 576, false,
                  {ColorMatrix::Bt601, ColorRange::Limited, ColorTransfer::Bt1886, ColorPrimaries::Bt601, 8}},
        ColorCase{2, 0, 2, 2, AV_PIX_FMT_YUVJ420P, 576, true,
                  {ColorMatrix::Bt601, ColorRange::Limited, ColorTransfer::Srgb, ColorPrimaries::Bt709, 8}},
        ColorCase{2, 0, 2, 2, AV_PIX_FMT_RGB24, 100, true,
                  {ColorMatrix::Rgb, ColorRange::Full, ColorTransfer::Srgb, ColorPrimaries::Bt709, 8}},
        ColorCase{9, 1, 16, 9, AV_PIX_FMT_YUV420P10LE, 2160, false,
                  {ColorMatrix::Bt2020, ColorRange::Limited, ColorTransfer::Pq, ColorPrimaries::Bt2020, 10}},
        ColorCase{9, 2, 18, 12, AV_PIX_FMT_NONE, 2160, false,
                  {ColorMatrix::Bt2020, ColorRange::Full, ColorTransfer::Hlg, ColorPrimaries::Dcip3, 8}}));

TEST(FileIdHashTest, UsesItsOwnBasis) {
  EXPECT_EQ(HashFileIdText(u""), 0x14650fb0739d0383ULL);
  EXPECT_EQ(HashFileIdText(u"a"), (0x14650fb0739d0383ULL ^ 'a') * 0x100000001b3ULL);
}

}  // namespace
}  // namespace rhv::media
