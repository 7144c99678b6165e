#include "media/video/video_decoder.h"

#include <fstream>

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include "media/ffmpeg/readable_media.h"
#include "media/probe/import_probe.h"
#include "media/testing/media_fixtures.h"
#include "media/video/tests/video_test_media.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using rhv::media::testing::Fixture;

std::vector<VideoFrame> ReadAll(VideoDecoder& decoder) {
  std::vector<VideoFrame> frames;
  while (auto frame = decoder.ReadFrame()) frames.push_back(*frame);
  return frames;
}

struct DecodeCase {
  const char* fixture;
  std::int32_t width;
  std::int32_t height;
  size_t frames;
};

class VideoDecodeTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(VideoDecodeTest, EveryFrameInOrderAsBgra) {
  const DecodeCase& c = GetParam();
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(Item(c.fixture))) << decoder.LastError();
  EXPECT_FALSE(decoder.IsHardwareAccelerated());
  const std::vector<VideoFrame> frames = ReadAll(decoder);
  EXPECT_EQ(decoder.LastError(), "");
  ASSERT_EQ(frames.size(), c.frames);
  for (size_t i = 0; i < frames.size(); ++i) {
    const VideoFrame& frame = frames[i];
    EXPECT_EQ(frame.width, c.width);
    EXPECT_EQ(frame.height, c.height);
    EXPECT_EQ(frame.layout, kLayoutBgra8);
    EXPECT_FALSE(frame.onGpu);
    EXPECT_EQ(frame.rowPitch, c.width * 4);
    ASSERT_TRUE(frame.pixels);
    EXPECT_EQ(frame.pixels->size(), static_cast<size_t>(c.width) * c.height * 4);
    EXPECT_EQ(frame.time, static_cast<std::int64_t>(i) * kFrame25);
    EXPECT_EQ(frame.duration, kFrame25);
    EXPECT_EQ(frame.color.matrix, project::ColorMatrix::Rgb);
  }
  EXPECT_FALSE(decoder.ReadFrame());  // the end stays the end
}

INSTANTIATE_TEST_SUITE_P(Fixtures, VideoDecodeTest,
                         ::testing::Values(DecodeCase{"h264_1080p.mp4", 1920, 1080, 10},
                                           DecodeCase{"h264_576p.mp4", 720, 576, 10},
                                           DecodeCase{"interlaced.mkv", 720, 576, 10},
                                           DecodeCase{"alpha.mov", 160, 120, 10}));

TEST(VideoDecoderTest, SeekThenReadForwardCoversTheTime) {
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(Item("h264_576p.mp4")));
  const std::int64_t wanted = 7 * kFrame25 + 5;
  ASSERT_TRUE(decoder.Seek(wanted));
  std::optional<VideoFrame> frame;
  while ((frame = decoder.ReadFrame()) && frame->time + frame->duration <= wanted) {
    EXPECT_LE(frame->time, wanted);
  }
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->time, 7 * kFrame25);
  ASSERT_TRUE(decoder.Seek(-100));
  frame = decoder.ReadFrame();
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->time, 0);
}

// Containers whose demuxers seek to a key picture after the target (transport streams and HEVC
// with B-frames), and an all-intra file where every picture is a key picture, so a sought time
// rounded up lands on the next one.
class FrameExactSeekTest : public ::testing::TestWithParam<const char*> {};

TEST_P(FrameExactSeekTest, EveryTimeGivesTheLastPictureStartingAtOrBeforeIt) {
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(Item(GetParam()))) << decoder.LastError();
  const std::vector<VideoFrame> frames = ReadAll(decoder);
  ASSERT_EQ(frames.size(), 30u);
  for (size_t k = 0; k < frames.size(); ++k) {
    const std::int64_t start = static_cast<std::int64_t>(k) * kFrame25;
    ASSERT_EQ(frames[k].time, start);
    // The picture's last tick: a time rounded up, or a seek that lands late, gives a later one.
    const std::int64_t wanted = start + kFrame25 - 1;
    ASSERT_TRUE(decoder.Seek(wanted)) << decoder.LastError();
    std::optional<VideoFrame> frame = decoder.ReadFrame();
    ASSERT_TRUE(frame) << wanted;
    EXPECT_LE(frame->time, wanted) << "picture " << k << ", the first after the seek starts late";
    while (frame && frame->time + frame->duration <= wanted) frame = decoder.ReadFrame();
    ASSERT_TRUE(frame) << wanted;
    EXPECT_EQ(frame->time, start) << "picture " << k;
  }
}

INSTANTIATE_TEST_SUITE_P(Containers, FrameExactSeekTest,
                         ::testing::Values("bframes.mts", "bframes.m2ts", "bframes_hevc.mp4",
                                           "intra.mp4"));

TEST(VideoDecoderTest, StillIsDecodedOnceAndServedAgain) {
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(Item("still.png")));
  const auto first = decoder.ReadFrame();
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 128);
  EXPECT_EQ(first->color.transfer, project::ColorTransfer::Srgb);
  const auto second = decoder.ReadFrame();
  ASSERT_TRUE(second);
  EXPECT_EQ(second->pixels, first->pixels);
  EXPECT_TRUE(decoder.Seek(99 * kFrame25));
  EXPECT_EQ(decoder.ReadFrame()->pixels, first->pixels);
}

TEST(VideoDecoderTest, OptimizedCopyIsDecodedWhenReady) {
  project::MediaItem item = Item("h264_1080p.mp4");
  item.optimizedPath = crl::platform::WidenText(Fixture("h264_576p.mp4").string());
  item.optimizedState = project::OptimizedMediaState::Ready;
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(item));
  EXPECT_EQ(decoder.ReadFrame()->width, 720);
  item.optimizedState = project::OptimizedMediaState::Queued;
  ASSERT_TRUE(decoder.Open(item));
  EXPECT_EQ(decoder.ReadFrame()->width, 1920);
}

TEST(VideoDecoderTest, WrongRecordedValuesFallBackToReadingTheStreams) {
  project::MediaItem item = Item("h264_576p.mp4");
  item.codec = u"hevc";  // fast open refuses, the second attempt reads the file itself
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(item)) << decoder.LastError();
  EXPECT_EQ(ReadAll(decoder).size(), 10u);
}

TEST(VideoDecoderTest, DamagedAndForeignFilesFailCleanly) {
  VideoDecoder decoder = VideoDecoder::Create();
  project::MediaItem item;
  item.path = crl::platform::WidenText(Fixture("text.mp4").string());
  EXPECT_FALSE(decoder.Open(item));
  EXPECT_EQ(decoder.LastError().rfind("FFmpeg could not open video: ", 0), 0u) << decoder.LastError();
  EXPECT_FALSE(decoder.IsOpen());
  EXPECT_FALSE(decoder.ReadFrame());
  EXPECT_FALSE(decoder.Seek(0));
  item.path = crl::platform::WidenText(Fixture("audio.wav").string());
  EXPECT_FALSE(decoder.Open(item));
  EXPECT_EQ(decoder.LastError(), "The media has no decodable video stream.");
  item.path = crl::platform::WidenText(Fixture("truncated.mp4").string());
  if (decoder.Open(item)) ReadAll(decoder);  // whatever it yields, it must neither crash nor hang
}

TEST(VideoDecoderTest, FormatsTheEditorDoesNotReadAreRefused) {
  for (const char* fixture : {"concat_list.mp4", "jpegxl.mp4"}) {
    project::MediaItem item;
    item.path = crl::platform::WidenText(Fixture(fixture).string());
    VideoDecoder decoder = VideoDecoder::Create();
    EXPECT_FALSE(decoder.Open(item)) << fixture;
    EXPECT_EQ(decoder.LastError(), kUnreadableMediaSentence) << fixture;
    // From memory, as the fuzz target reads: the JPEG XL stream once crashed the decoder on the
    // read after a seek back to the start.
    std::ifstream in(Fixture(fixture), std::ios::binary);
    FixedSourceBytes bytes(std::make_shared<MediaBytes>(std::istreambuf_iterator<char>(in),
                                                        std::istreambuf_iterator<char>()));
    if (decoder.Open(item, &bytes)) {
      while (decoder.ReadFrame()) {
      }
      decoder.Seek(0);
      while (decoder.ReadFrame()) {
      }
    }
    EXPECT_EQ(decoder.LastError(), kUnreadableMediaSentence) << fixture << " in memory";
  }
}

// Every importable extension that FFmpeg reads, in the codecs the editor writes or cameras use,
// probes and gives its first picture: what the editor refuses must not reach these.
TEST(VideoDecoderTest, EveryImportablePictureKindDecodes) {
  const std::vector<std::filesystem::path> files = rhv::media::testing::ImportableKinds("pictures");
  ASSERT_FALSE(files.empty());
  for (const std::filesystem::path& file : files) {
    const MediaProbeResult probe = ProbeMedia(crl::platform::WidenText(file.string()));
    EXPECT_EQ(probe.error, "") << file.filename();
    VideoDecoder decoder = VideoDecoder::Create();
    ASSERT_TRUE(decoder.Open(probe.item)) << file.filename() << ": " << decoder.LastError();
    const std::optional<VideoFrame> frame = decoder.ReadFrame();
    ASSERT_TRUE(frame) << file.filename() << ": " << decoder.LastError();
    EXPECT_EQ(frame->width, 64) << file.filename();
    EXPECT_EQ(frame->height, 48) << file.filename();
  }
}

// A still is one picture: when it does not decode, reading says why instead of ending quietly.
TEST(VideoDecoderTest, StillWhosePictureDoesNotDecodeSaysWhy) {
  std::ifstream in(Fixture("still.png"), std::ios::binary);
  const std::string png{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_GT(png.size(), 100u);
  // Signature, a 16x16 RGB header and a compressed picture cut short, with sound checksums.
  static const char kCut[] =
      "\x89PNG\r\n\x1a\n\x00\x00\x00\x0dIHDR\x00\x00\x00\x10\x00\x00\x00\x10\x08\x02\x00"
      "\x00\x00\x90\x91\x68\x36\x00\x00\x00\x11IDAT\x78\x9c\x63\x60\x18\x05\xa3\x60\x14"
      "\x0c\x77\x00\x00\x00\x00\x00\x00\x71\xe5\xcd\x26\x00\x00\x00\x00IEND\xae\x42\x60"
      "\x82";
  const std::string cut(kCut, sizeof kCut - 1);
  ASSERT_EQ(cut.size(), 74u);
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {{"the first half of a PNG", png.substr(0, png.size() / 2)},
               {"a PNG whose compressed picture is cut short", cut}};
  crl::platform::testing::TempFolder folder;
  for (const auto& c : cases) {
    const std::filesystem::path file = folder / "broken.png";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << c.bytes;
    project::MediaItem item;
    item.path = crl::platform::WidenText(file.string());
    VideoDecoder decoder = VideoDecoder::Create();
    if (!decoder.Open(item)) {
      EXPECT_NE(decoder.LastError(), "") << c.what;
      continue;
    }
    EXPECT_FALSE(decoder.ReadFrame()) << c.what;
    EXPECT_EQ(decoder.LastError().rfind("FFmpeg ", 0), 0u) << c.what << ": " << decoder.LastError();
    EXPECT_FALSE(decoder.ReadFrame()) << c.what;
    EXPECT_NE(decoder.LastError(), "") << c.what;
  }
}

// A codec that reported a damaged picture is opened again for the next seek, not fed again.
TEST(VideoDecoderTest, AfterADamagedPictureASeekDecodesAgain) {
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(Item("damaged.avi"))) << decoder.LastError();
  const std::vector<VideoFrame> before = ReadAll(decoder);
  ASSERT_EQ(before.size(), 5u);
  EXPECT_NE(decoder.LastError(), "");
  for (int again = 0; again < 2; ++again) {
    ASSERT_TRUE(decoder.Seek(0)) << decoder.LastError();
    const std::vector<VideoFrame> after = ReadAll(decoder);
    ASSERT_EQ(after.size(), 5u) << decoder.LastError();
    EXPECT_EQ(*after[4].pixels, *before[4].pixels);
  }
}

class MemoryProvider : public SourceBytesProvider {
 public:
  SharedMediaBytes Take(std::u16string_view) override {
    ++takes;
    return bytes;
  }
  SharedMediaBytes bytes;
  int takes = 0;
};

TEST(VideoDecoderTest, MemoryInputGivesTheSameFrames) {
  const project::MediaItem item = Item("h264_576p.mp4");
  std::ifstream in(Fixture("h264_576p.mp4"), std::ios::binary);
  MemoryProvider provider;
  provider.bytes = std::make_shared<MediaBytes>(std::istreambuf_iterator<char>(in),
                                                std::istreambuf_iterator<char>());
  VideoDecoder fromMemory = VideoDecoder::Create();
  VideoDecoder fromFile = VideoDecoder::Create();
  ASSERT_TRUE(fromMemory.Open(item, &provider));
  ASSERT_TRUE(fromFile.Open(item));
  EXPECT_EQ(provider.takes, 1);
  const auto a = ReadAll(fromMemory);
  const auto b = ReadAll(fromFile);
  ASSERT_EQ(a.size(), b.size());
  EXPECT_EQ(*a.back().pixels, *b.back().pixels);
}

// Kept planes are the codec's own picture: the file's format and size, with the times and
// colours a converted frame has, and the setting holds when the decoder opens again.
TEST(VideoDecoderTest, KeptPlanesAreTheCodecsPicture) {
  VideoDecoder bgra = VideoDecoder::Create();
  VideoDecoder planes = VideoDecoder::Create();
  planes.SetKeepDecoderPlanes(true);
  ASSERT_TRUE(planes.Open(Item("h264_1080p.mp4")));  // opened twice: the setting stays
  for (const char* fixture : {"h264_576p.mp4", "interlaced.mkv"}) {
    SCOPED_TRACE(fixture);
    ASSERT_TRUE(bgra.Open(Item(fixture)));
    ASSERT_TRUE(planes.Open(Item(fixture)));
    const std::vector<VideoFrame> converted = ReadAll(bgra);
    const std::vector<VideoFrame> kept = ReadAll(planes);
    ASSERT_EQ(kept.size(), converted.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
      EXPECT_EQ(kept[i].layout, kLayoutDecoderPlanes);
      EXPECT_FALSE(kept[i].pixels);
      EXPECT_EQ(DecoderPlanes(converted[i]), nullptr);
      const AVFrame* picture = DecoderPlanes(kept[i]);
      ASSERT_NE(picture, nullptr);
      EXPECT_EQ(picture->width, converted[i].width);
      EXPECT_EQ(picture->height, converted[i].height);
      EXPECT_EQ(kept[i].time, converted[i].time);
      EXPECT_EQ(kept[i].duration, converted[i].duration);
      EXPECT_NE(kept[i].color.matrix, project::ColorMatrix::Rgb);
    }
    const AVPixFmtDescriptor* format =
        av_pix_fmt_desc_get(static_cast<AVPixelFormat>(DecoderPlanes(kept.front())->format));
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->flags & AV_PIX_FMT_FLAG_RGB, 0u);
  }
}

TEST(VideoDecoderTest, MovedFromDecoderIsNotOpen) {
  VideoDecoder decoder = VideoDecoder::Create();
  ASSERT_TRUE(decoder.Open(Item("h264_576p.mp4")));
  VideoDecoder taken = std::move(decoder);
  EXPECT_TRUE(taken.IsOpen());
  EXPECT_FALSE(decoder.IsOpen());  // NOLINT(bugprone-use-after-move): documented empty state
  EXPECT_FALSE(decoder.ReadFrame());
  EXPECT_EQ(decoder.LastError(), "");
}

TEST(FastOpenCheckTest, RecordedValuesMustMatchTheStream) {
  project::MediaItem item;
  item.path = u"/m/a.mp4";
  item.videoStreams = 1;
  item.width = 720;
  item.height = 576;
  item.codec = u"h264";
  item.pixelFormat = u"yuv420p";
  item.frameRate = {25, 1};
  item.videoDuration = 4 * kFrame25;
  FastOpenFacts facts{true, true, u"h264", 720, 576, 1, 1, 12800, 4 * kFrame25, 50, 2, u"yuv420p"};
  EXPECT_TRUE(FastOpenCheck(item, facts));
  const std::vector<std::function<void(project::MediaItem&, FastOpenFacts&)>> breaks{
      [](auto&, auto& f) { f.fileIsItemPath = false; },
      [](auto& i, auto&) { i.stillImage = true; },
      [](auto&, auto& f) { f.streamCodec = u"hevc"; },
      [](auto&, auto& f) { f.streamWidth = 640; },
      [](auto&, auto& f) { f.fileVideoStreams = 2; },
      [](auto&, auto& f) { f.streamDurationTicks = 3 * kFrame25; },
      [](auto&, auto& f) { f.averageRateNum = 30; },
      [](auto& i, auto&) { i.pixelFormat = u"no_such_format"; },
      [](auto& i, auto&) { i.codec = u"h264\u00e9"; },
      [](auto&, auto& f) { f.streamPixelFormat = u"yuv422p"; }};
  for (size_t k = 0; k < breaks.size(); ++k) {
    project::MediaItem changed = item;
    FastOpenFacts changedFacts = facts;
    breaks[k](changed, changedFacts);
    EXPECT_FALSE(FastOpenCheck(changed, changedFacts)) << "break " << k;
  }
}

}  // namespace
}  // namespace rhv::media
