#include "media/capture/frames/capture_preview.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "platform/time/rational.h"

namespace rhv::media::capture {
namespace {

CaptureFrame Bgra(std::int32_t width, std::int32_t height, std::uint8_t value, std::int64_t time) {
  CaptureFrame frame;
  frame.width = width;
  frame.height = height;
  frame.stride = width * 4;
  frame.timestamp = time;
  frame.bytes.assign(static_cast<std::size_t>(frame.stride) * height, value);
  return frame;
}

CaptureFrame Nv12(std::int32_t width, std::int32_t height, std::uint8_t y, std::uint8_t u,
                  std::uint8_t v) {
  CaptureFrame frame;
  frame.width = width;
  frame.height = height;
  frame.stride = width;
  frame.pixelFormat = CapturePixelFormat::Nv12;
  frame.bytes.assign(static_cast<std::size_t>(width) * height, y);
  for (std::int32_t i = 0; i < width * (height / 2); i += 2) {
    frame.bytes.push_back(u);
    frame.bytes.push_back(v);
  }
  return frame;
}

TEST(CapturePreviewTest, PicturesFitTheLongestSide) {
  struct Case {
    std::int32_t width, height, maxSize, outWidth, outHeight;
  };
  const Case cases[] = {{1920, 1080, 720, 720, 405},
                        {1920, 1080, 1920, 1920, 1080},
                        {1, 5000, 720, 1, 720},
                        {640, 480, 720, 640, 480}};
  for (const Case& c : cases) {
    CapturePreviewBuffer buffer;
    buffer.SetEnabled(true);
    buffer.SetMaxSize(c.maxSize);
    ASSERT_TRUE(buffer.Offer(Bgra(c.width, c.height, 90, 0)));
    CapturePreviewImage image;
    ASSERT_TRUE(buffer.ReadPreview(image));
    EXPECT_EQ(image.width, c.outWidth);
    EXPECT_EQ(image.height, c.outHeight);
    EXPECT_EQ(image.pixels[0], 90);
    EXPECT_EQ(image.pixels[3], 255);
  }
}

TEST(CapturePreviewTest, EighthOfASecondBetweenPictures) {
  CapturePreviewBuffer buffer;
  buffer.SetEnabled(true);
  const std::int64_t frame = crl::kTicksPerSecond / 60;
  int made = 0;
  for (int i = 0; i < 60; ++i) made += buffer.Offer(Bgra(8, 8, 1, i * frame)) ? 1 : 0;
  EXPECT_EQ(made, 8);  // frames 0, 8, 16 ... 56
  EXPECT_EQ(buffer.PicturesSkipped(), 52);
  // A frame from before the last picture makes one at once.
  EXPECT_TRUE(buffer.Offer(Bgra(8, 8, 1, 0)));
}

TEST(CapturePreviewTest, Nv12UsesTheMatrixOfItsHeight) {
  struct Case {
    std::int32_t height;
    std::uint8_t y, u, v;
    std::uint8_t blue, green, red;
  };
  const Case cases[] = {
      {720, 16, 128, 128, 0, 0, 0},        {720, 235, 128, 128, 255, 255, 255},
      {719, 16, 128, 128, 0, 0, 0},        {719, 235, 128, 128, 255, 255, 255},
      // Pure red from limited-range YUV of each matrix.
      {720, 63, 102, 240, 0, 0, 255},      {719, 81, 90, 240, 0, 0, 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    CapturePreviewBuffer buffer;
    buffer.SetEnabled(true);
    buffer.SetMaxSize(4000);
    ASSERT_TRUE(buffer.Offer(Nv12(16, c.height, c.y, c.u, c.v)));
    CapturePreviewImage image;
    ASSERT_TRUE(buffer.ReadPreview(image));
    EXPECT_NEAR(image.pixels[0], c.blue, 2);
    EXPECT_NEAR(image.pixels[1], c.green, 2);
    EXPECT_NEAR(image.pixels[2], c.red, 2);
  }
}

TEST(CapturePreviewTest, NothingBeforeTheFirstPictureOrWhileDisabled) {
  CapturePreviewBuffer buffer;
  CapturePreviewImage image;
  EXPECT_FALSE(buffer.ReadPreview(image));
  EXPECT_FALSE(buffer.Offer(Bgra(8, 8, 1, 0)));
  EXPECT_EQ(buffer.PicturesSkipped(), 0);
  EXPECT_EQ(buffer.PicturesMade(), 0);
  buffer.SetEnabled(true);
  CaptureFrame shortFrame = Bgra(8, 8, 1, 0);
  shortFrame.bytes.resize(10);
  EXPECT_FALSE(buffer.Offer(shortFrame));
  EXPECT_EQ(buffer.PicturesSkipped(), 1);
  ASSERT_TRUE(buffer.Offer(Bgra(8, 8, 1, 0)));
  ASSERT_TRUE(buffer.ReadPreview(image));
  EXPECT_EQ(image.sequence, 1);
  ASSERT_TRUE(buffer.ReadPreview(image));
  EXPECT_EQ(image.sequence, 1);
}

TEST(CapturePreviewTest, ReadersNeverSeeATornPicture) {
  CapturePreviewBuffer buffer;
  buffer.SetEnabled(true);
  std::atomic<bool> done{false};
  std::thread writer([&] {
    for (int i = 0; i < 400; ++i) {
      buffer.Offer(Bgra(32, 32, static_cast<std::uint8_t>(i), i * crl::kTicksPerSecond));
    }
    done = true;
  });
  bool consistent = true;
  std::int64_t lastSequence = 0;
  bool increasing = true;
  std::thread reader([&] {
    CapturePreviewImage image;
    while (!done.load()) {
      if (!buffer.ReadPreview(image)) continue;
      for (std::size_t p = 0; p < image.pixels.size(); p += 4) {
        consistent = consistent && image.pixels[p] == image.pixels[0];
      }
      increasing = increasing && image.sequence >= lastSequence;
      lastSequence = image.sequence;
    }
  });
  writer.join();
  reader.join();
  EXPECT_TRUE(consistent);
  EXPECT_TRUE(increasing);
}

}  // namespace
}  // namespace rhv::media::capture
