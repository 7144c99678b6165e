#include "media/import/image_sequence.h"

#include <fstream>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {
namespace {

using crl::platform::WidenText;
using crl::platform::testing::TempFolder;

class ImageSequenceTest : public ::testing::Test {
 protected:
  std::u16string Frame(const std::string& name) {
    std::ofstream(folder_ / name) << "x";
    return Path(name);
  }
  std::u16string Path(const std::string& name) { return WidenText((folder_ / name).string()); }
  ImageSequenceDetection Detect(const std::string& chosen, std::int64_t num = 24,
                                std::int64_t den = 1) {
    return DetectImageSequence(Path(chosen), num, den, nullptr);
  }
  TempFolder folder_;
};

TEST_F(ImageSequenceTest, FindsEveryFrameInOrderFromTheLowest) {
  for (int i = 10; i >= 1; --i) Frame("shot_" + std::string(i < 10 ? "000" : "00") + std::to_string(i) + ".png");
  Frame("shot_01.png");     // other padding
  Frame("shot_0011.jpg");   // other extension
  Frame("Shot_0012.png");   // other prefix
  const ImageSequenceDetection result = Detect("shot_0005.png", 24000, 1001);
  ASSERT_EQ(result.status, ImageSequenceStatus::Found);
  ASSERT_TRUE(result.sequence);
  ASSERT_EQ(result.sequence->frames.size(), 10u);
  EXPECT_EQ(result.sequence->frames.front(), Path("shot_0001.png"));
  EXPECT_EQ(result.sequence->frames.back(), Path("shot_0010.png"));
  EXPECT_EQ(result.sequence->rateNum, 24000);
  EXPECT_EQ(result.sequence->rateDen, 1001);
  EXPECT_EQ(ImageSequenceDisplayName(result.sequence->frames), u"shot_[0001-0010].png");
}

struct StatusCase {
  std::vector<std::string> files;
  std::vector<std::string> folders;
  std::string chosen;
  std::int64_t num;
  ImageSequenceStatus status;
  std::int64_t frame;
};

class ImageSequenceStatusTest : public ImageSequenceTest,
                                public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ImageSequenceStatusTest, ReportsWhyNot) {
  for (const std::string& file : GetParam().files) Frame(file);
  for (const std::string& dir : GetParam().folders) std::filesystem::create_directory(folder_ / dir);
  const ImageSequenceDetection result = Detect(GetParam().chosen, GetParam().num);
  EXPECT_EQ(result.status, GetParam().status);
  EXPECT_EQ(result.frameNumber, GetParam().frame);
  EXPECT_EQ(result.sequence.has_value(), GetParam().status == ImageSequenceStatus::Found);
}

using S = ImageSequenceStatus;
INSTANTIATE_TEST_SUITE_P(
    Cases, ImageSequenceStatusTest,
    ::testing::Values(
        StatusCase{{"s_0001.png", "s_0002.png", "s_0004.png"}, {}, "s_0001.png", 24, S::NumberingGap, 3},
        StatusCase{{"s_0001.png", "s_0001.PNG", "s_0002.png"}, {}, "s_0002.png", 24, S::DuplicateFrameNumber, 1},
        StatusCase{{"s_0001.png"}, {}, "s_0001.png", 24, S::TooFewFrames, 0},
        StatusCase{{"cover.png"}, {}, "cover.png", 24, S::NotNumbered, 0},
        StatusCase{{"take01.mov"}, {}, "take01.mov", 24, S::NotNumbered, 0},
        StatusCase{{"s_0001.png", "s_0002.png"}, {"s_0003.png"}, "s_0001.png", 24, S::FolderUnreadable, 3},
        StatusCase{{}, {}, "s_0001.png", 24, S::SelectedFrameMissing, 0},
        StatusCase{{"s_0001.png", "s_0002.png"}, {}, "s_0001.png", 1, S::Found, 0},
        StatusCase{{"s_0001.png", "s_0002.png"}, {}, "s_0001.png", 240, S::Found, 0},
        StatusCase{{"s_0001.png", "s_0002.png"}, {}, "s_0001.png", 241, S::InvalidFrameRate, 0},
        StatusCase{{"s_0001.png", "s_0002.png"}, {}, "s_0001.png", 0, S::InvalidFrameRate, 0}));

TEST_F(ImageSequenceTest, RaisedCancelFlagStops) {
  Frame("s_1.png");
  Frame("s_2.png");
  auto flag = std::make_shared<std::atomic<bool>>(true);
  EXPECT_EQ(DetectImageSequence(Path("s_1.png"), 24, 1, flag).status, S::Canceled);
  EXPECT_EQ(flag.use_count(), 1);
}

TEST(ImageSequenceNameTest, ParsesAndNames) {
  const SequenceFrameName parsed = ParseSequenceFrameName(u"/x/0001.PNG");
  EXPECT_TRUE(parsed.valid);
  EXPECT_EQ(parsed.prefix, u"");
  EXPECT_EQ(parsed.extension, u".png");
  EXPECT_EQ(parsed.frameNumber, 1);
  EXPECT_EQ(parsed.digitCount, 4u);
  EXPECT_FALSE(ParseSequenceFrameName(u"/x/f99999999999999999999.png").valid);
  EXPECT_EQ(ImageSequenceDisplayName({}), u"");
  EXPECT_EQ(ImageSequenceDisplayName({u"/x/a_1.png"}), u"a_1.png");
  EXPECT_EQ(ImageSequenceDisplayName({u"/x/a_1.png", u"/x/b_2.png"}), u"a_1.png");
  EXPECT_EQ(FormatFrameNumber(7, 3), u"007");
  EXPECT_EQ(FormatFrameNumber(1234, 2), u"1234");
}

}  // namespace
}  // namespace rhv::media
