#include "media/probe/gif_timing.h"

#include <gtest/gtest.h>

#include "media/testing/media_fixtures.h"

namespace rhv::media {
namespace {

// Builds GIF block structure without picture data worth decoding.
class GifBuilder {
 public:
  explicit GifBuilder(int width = 4, int height = 3, const char* magic = "GIF89a") {
    bytes_.assign(magic, magic + 6);
    Put16(width);
    Put16(height);
    bytes_.insert(bytes_.end(), {0x80, 0, 0});  // global table of 2 colours
    bytes_.insert(bytes_.end(), 6, 0);
  }
  GifBuilder& Control(int delay) {
    bytes_.insert(bytes_.end(), {0x21, 0xF9, 4, 0});
    Put16(delay);
    bytes_.insert(bytes_.end(), {0, 0});
    return *this;
  }
  GifBuilder& Loop(int count) {
    bytes_.insert(bytes_.end(), {0x21, 0xFF, 11});
    const char* name = "NETSCAPE2.0";
    bytes_.insert(bytes_.end(), name, name + 11);
    bytes_.insert(bytes_.end(), {3, 1});
    Put16(count);
    bytes_.push_back(0);
    return *this;
  }
  GifBuilder& Image() {
    bytes_.insert(bytes_.end(), {0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0});
    return *this;
  }
  GifBuilder& Byte(std::uint8_t b) {
    bytes_.push_back(b);
    return *this;
  }
  SharedMediaBytes Done(bool trailer = true) {
    auto out = std::make_shared<MediaBytes>(bytes_);
    if (trailer) out->push_back(0x3B);
    return out;
  }

 private:
  void Put16(int v) {
    bytes_.push_back(static_cast<std::uint8_t>(v & 0xFF));
    bytes_.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
  }
  MediaBytes bytes_;
};

TEST(GifTimingTest, ZeroDelaysCountAsOneHundredth) {
  GifBuilder gif;
  for (int i = 0; i < 20; ++i) gif.Control(0).Image();
  const GifTiming timing = ReadGifTimingFromBytes(gif.Done());
  ASSERT_TRUE(timing.valid);
  EXPECT_EQ(timing.frameCount, 20);
  EXPECT_EQ(timing.TotalDelay(), 20);
  EXPECT_EQ(timing.loopCount, -1);
  project::MediaItem item;
  ApplyGifTiming(item, timing);
  EXPECT_TRUE(item.animatedImage);
  EXPECT_EQ(item.duration, 254016000000 / 5);
  EXPECT_EQ(item.frameRate, (crl::Rational{100, 1}));
}

TEST(GifTimingTest, ControlAppliesToTheNextImageOnlyAndLoopIsRead) {
  const GifTiming timing =
      ReadGifTimingFromBytes(GifBuilder().Loop(0).Control(7).Image().Image().Control(7).Image().Done());
  ASSERT_TRUE(timing.valid);
  EXPECT_EQ(timing.loopCount, 0);
  EXPECT_EQ(timing.delays, (std::vector<std::int32_t>{7, 10, 7}));
  project::MediaItem item;
  ApplyGifTiming(item, timing);
  EXPECT_EQ(item.frameRate, (crl::Rational{25, 2}));
  EXPECT_EQ(item.animatedImageLoopCount, 0);
}

TEST(GifTimingTest, OneFrameIsAStill) {
  project::MediaItem item;
  item.animatedImageLoopCount = 3;
  ApplyGifTiming(item, ReadGifTimingFromBytes(GifBuilder().Image().Done()));
  EXPECT_TRUE(item.stillImage);
  EXPECT_FALSE(item.animatedImage);
  EXPECT_EQ(item.animatedImageLoopCount, -1);
  EXPECT_EQ(item.duration, 10160640000);
  EXPECT_EQ(item.videoDuration, 10160640000);
}

TEST(GifTimingTest, DamagedStructuresAreInvalidAndChangeNothing) {
  const std::vector<SharedMediaBytes> damaged{
      GifBuilder().Image().Done(false), GifBuilder().Image().Byte(0x99).Done(),
      GifBuilder(0, 5, "GIF87a").Image().Done(), GifBuilder(4, 3, "GIF88a").Image().Done(),
      GifBuilder().Done(), std::make_shared<MediaBytes>(5, 'G')};
  for (const SharedMediaBytes& bytes : damaged) {
    const GifTiming timing = ReadGifTimingFromBytes(bytes);
    EXPECT_FALSE(timing.valid);
    project::MediaItem item;
    item.duration = 5;
    ApplyGifTiming(item, timing);
    EXPECT_EQ(item.duration, 5);
  }
  EXPECT_EQ(ReadGifTimingFromBytes(GifBuilder(0, 5, "GIF87a").Done()).height, 5);
}

TEST(GifTimingTest, FileFromFfmpeg) {
  const GifTiming timing = ReadGifTiming(testing::Fixture("anim.gif"));
  ASSERT_TRUE(timing.valid);
  EXPECT_EQ(timing.frameCount, 5);
  EXPECT_EQ(timing.width, 64);
  EXPECT_EQ(timing.TotalDelay(), 50);
}

}  // namespace
}  // namespace rhv::media
