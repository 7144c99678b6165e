#include "media/capture/writer/capture_video_writer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "media/capture/testing/video_probe.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"

namespace rhv::media::capture {
namespace {

using crl::platform::testing::TempFolder;
using testing::ProbeVideo;

constexpr std::int64_t kSecond = crl::kTicksPerSecond;

std::u16string Wide(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.string());
}

CaptureFrame Picture(std::int32_t width, std::int32_t height, std::int64_t time, std::uint8_t blue,
                     std::uint8_t green, std::uint8_t red) {
  CaptureFrame frame;
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4;
  frame.timestamp = time;
  frame.bytes.resize(static_cast<std::size_t>(frame.stride) * height);
  for (std::size_t i = 0; i < frame.bytes.size(); i += 4) {
    frame.bytes[i] = blue;
    frame.bytes[i + 1] = green;
    frame.bytes[i + 2] = red;
    frame.bytes[i + 3] = 255;
  }
  return frame;
}

TEST(CaptureVideoWriterTest, ChosenBitrates) {
  EXPECT_EQ(ChooseCaptureBitrate({1920, 1080, 60, 1}, 0), 24883200);
  EXPECT_EQ(ChooseCaptureBitrate({640, 480, 30, 1}, 0), 4000000);
  EXPECT_EQ(ChooseCaptureBitrate({3840, 2160, 60, 1}, 0), 80000000);
  EXPECT_EQ(ChooseCaptureBitrate({1920, 1080, 60, 1}, 12000000), 12000000);
  EXPECT_EQ(ChooseCaptureBitrate({1280, 720, 0, 0}, 0), 11059200);  // 60 without a rate
}

TEST(CaptureVideoWriterTest, FrameIndexes) {
  const CaptureVideoFormat thirty{64, 64, 30, 1};
  EXPECT_EQ(CaptureFrameIndex(0, thirty), 0);
  EXPECT_EQ(CaptureFrameIndex(kSecond / 60, thirty), 0);
  EXPECT_EQ(CaptureFrameIndex(kSecond / 30, thirty), 1);
  EXPECT_EQ(CaptureFrameIndex(-5, thirty), 0);
  EXPECT_EQ(CaptureFrameIndex(kSecond, {64, 64, 30000, 1001}), 29);
  EXPECT_EQ(CaptureFrameIndex(kSecond, {64, 64, 0, 1}), 0);
}

TEST(CaptureVideoWriterTest, UnusableFormatsAreRefused) {
  TempFolder folder("rhv-writer");
  for (const CaptureVideoFormat format :
       {CaptureVideoFormat{64, 64, 0, 1}, CaptureVideoFormat{64, 64, 30, 0},
        CaptureVideoFormat{0, 64, 30, 1}}) {
    auto writer = MakeCpuCaptureVideoWriter();
    std::string error;
    EXPECT_FALSE(writer->Open(Wide(folder / "x.mp4"), format, 0, &error, CapturePixelFormat::Bgra));
    EXPECT_EQ(error, "The video format is not usable.");
    EXPECT_EQ(writer->LastError(), error);
  }
  EXPECT_EQ(MakeCpuCaptureVideoWriter()->BytesWritten(), 0u);
  std::string error;
  EXPECT_FALSE(MakeCpuCaptureVideoWriter()->Open(
      Wide(folder / "missing" / "x.mp4"), {64, 64, 30, 1}, 0, &error, CapturePixelFormat::Bgra));
  EXPECT_EQ(error, "The video file could not be created.");
}

TEST(CaptureVideoWriterTest, PacedFramesMakeATaggedFragmentedFile) {
  TempFolder folder("rhv-writer");
  const std::filesystem::path path = folder / "1 Screen.mp4";
  auto writer = MakeCpuCaptureVideoWriter();
  ASSERT_TRUE(writer->Open(Wide(path), {320, 240, 25, 1}, 0, nullptr, CapturePixelFormat::Bgra));
  ASSERT_TRUE(writer->Open(Wide(folder / "other.mp4"), {64, 64, 30, 1}, 0, nullptr,
                           CapturePixelFormat::Bgra))
      << "a second Open keeps the first file";
  EXPECT_EQ(writer->Format().width, 320);
  // 50 frames a second for 2.4 s into a 25 fps file: every other frame is kept.
  int written = 0;
  for (int i = 0; i < 120; ++i) {
    const auto shade = static_cast<std::uint8_t>(i * 2);
    ASSERT_TRUE(writer->WriteFrame(Picture(320, 240, i * kSecond / 50, shade, 60, 200)));
    written += writer->LastFrameWritten() ? 1 : 0;
  }
  EXPECT_EQ(written, 60);
  EXPECT_GT(writer->BytesWritten(), 0u);
  writer->Close();
  EXPECT_EQ(writer->LastError(), "");
  EXPECT_FALSE(std::filesystem::exists(folder / "other.mp4"));

  const testing::ProbedVideo video = ProbeVideo(path);
  ASSERT_TRUE(video.ok);
  EXPECT_EQ(video.codec, "h264");
  EXPECT_EQ(video.width, 320);
  EXPECT_EQ(video.height, 240);
  EXPECT_EQ(video.frames, 60);
  EXPECT_EQ(video.keyFrames, (std::vector<int>{0, 50}));  // a key frame every two seconds
  EXPECT_EQ(video.colorRange, "tv");
  EXPECT_EQ(video.colorSpace, "bt709");
  EXPECT_EQ(video.colorPrimaries, "bt709");
  EXPECT_EQ(video.colorTransfer, "bt709");
}

TEST(CaptureVideoWriterTest, AFileCutAfterAFragmentStillPlays) {
  TempFolder folder("rhv-writer");
  const std::filesystem::path path = folder / "cut.mp4";
  auto writer = MakeCpuCaptureVideoWriter();
  ASSERT_TRUE(writer->Open(Wide(path), {160, 120, 25, 1}, 0, nullptr, CapturePixelFormat::Bgra));
  for (int i = 0; i < 125; ++i) {
    ASSERT_TRUE(writer->WriteFrame(Picture(160, 120, i * kSecond / 25, 10, 20, 30)));
  }
  writer->Close();
  const testing::CutFile cut = testing::CutAfterFirstFragment(path);
  ASSERT_GE(cut.fragments, 2u);
  const testing::ProbedVideo video = ProbeVideo(cut.path);
  ASSERT_TRUE(video.ok);
  EXPECT_EQ(video.frames, 50);
}

TEST(CaptureVideoWriterTest, PicturesOfOtherSizesAndFormats) {
  TempFolder folder("rhv-writer");
  const std::filesystem::path path = folder / "mixed.mp4";
  auto writer = MakeCpuCaptureVideoWriter();
  ASSERT_TRUE(writer->Open(Wide(path), {64, 48, 10, 1}, 0, nullptr, CapturePixelFormat::Bgra));
  CaptureFrame nv12;
  nv12.width = 64;
  nv12.height = 48;
  nv12.stride = 64;
  nv12.timestamp = 0;
  nv12.pixelFormat = CapturePixelFormat::Nv12;
  nv12.bytes.assign(64 * 72, 128);
  EXPECT_FALSE(writer->WriteFrame(nv12));
  EXPECT_EQ(writer->LastError(), "The source delivered a NV12 frame into a file opened for BGRA.");
  CaptureFrame empty = Picture(0, 48, 0, 0, 0, 0);
  EXPECT_FALSE(writer->WriteFrame(empty));
  CaptureFrame shortFrame = Picture(64, 48, 0, 0, 0, 0);
  shortFrame.bytes.resize(100);
  EXPECT_FALSE(writer->WriteFrame(shortFrame));
  EXPECT_EQ(writer->LastError(), "The source delivered a NV12 frame into a file opened for BGRA.")
      << "the first failure of a file stays";
  // A smaller white picture sits top left on black; the file stays usable after the failures.
  ASSERT_TRUE(writer->WriteFrame(Picture(32, 24, 0, 255, 255, 255)));
  EXPECT_TRUE(writer->LastFrameWritten());
  writer->Close();
  const std::vector<std::uint8_t> pixels = testing::FirstPictureBgra(path);
  ASSERT_EQ(pixels.size(), 64u * 48 * 4);
  EXPECT_GT(pixels[(5 * 64 + 5) * 4], 200);   // inside the small picture: white
  EXPECT_LT(pixels[(40 * 64 + 60) * 4], 40);  // outside: black
}

TEST(CaptureVideoWriterTest, AFileWithoutAPictureSaysSo) {
  TempFolder folder("rhv-writer");
  auto writer = MakeCpuCaptureVideoWriter();
  ASSERT_TRUE(writer->Open(Wide(folder / "empty.mp4"), {64, 48, 30, 1}, 0, nullptr,
                           CapturePixelFormat::Nv12));
  writer->Close();
  EXPECT_EQ(writer->LastError(), "This source delivered no picture, so its file is empty.");
}

}  // namespace
}  // namespace rhv::media::capture
