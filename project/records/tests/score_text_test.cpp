#include "project/records/score_text.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/encoding/base64.h"

namespace rhv::project {
namespace {

std::string TextOfPairs(const std::vector<std::uint8_t>& pairs) {
  return crl::platform::Base64Encode(pairs);
}

TEST(ScoreTextTest, RoundTripsImagesOfEveryShape) {
  std::vector<std::uint8_t> gradient(3000);
  for (std::size_t i = 0; i < gradient.size(); ++i)
    gradient[i] = static_cast<std::uint8_t>(i);
  const std::vector<std::vector<std::uint8_t>> images = {
      {},
      {0},
      {255, 255, 255, 0, 0, 7},
      std::vector<std::uint8_t>(1024 * 1024, 128),  // one run longer than two LEB128 bytes
      gradient,  // no runs at all: the pair text is longer than a decoding chunk
  };
  for (const auto& image : images) {
    std::vector<std::uint8_t> decoded;
    ASSERT_TRUE(DecodeScoreText(EncodeScoreText(image), image.size(), decoded)) << image.size();
    EXPECT_EQ(decoded, image);
  }
}

TEST(ScoreTextTest, RunLengthsAreLeb128LeastSignificantGroupFirst) {
  const std::vector<std::uint8_t> image(300, 9);
  // 300 = 0b10'0101100: low group 0x2C with the high bit, then 0x02.
  EXPECT_EQ(EncodeScoreText(image), TextOfPairs({9, 0xAC, 0x02}));
}

TEST(ScoreTextTest, RefusesDamagedTextAndLeavesTheOutput) {
  const std::vector<std::uint8_t> nineByteRun = {1,    0x85, 0x80, 0x80, 0x80,
                                                 0x80, 0x80, 0x80, 0x80, 0x00};
  struct Case {
    const char* what;
    std::string text;
    std::size_t expected;
  };
  const std::vector<Case> cases = {
      {"not Base64", "@@@@", 1},
      {"padding inside the text", "AQE=AQE=", 2},
      {"run of length 0", TextOfPairs({1, 0}), 0},
      {"run past the expected count", TextOfPairs({1, 5}), 4},
      {"short total", TextOfPairs({1, 3}), 4},
      {"pair without a length", TextOfPairs({1, 3, 2}), 3},
      {"unfinished length", TextOfPairs({1, 0x83}), 3},
      {"length longer than nine bytes",
       TextOfPairs({1, 0x81, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), 1},
      {"huge claimed run", TextOfPairs({1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
       1024},
      {"nine-byte length of 5 against 4", TextOfPairs(nineByteRun), 4},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> out = {42};
    EXPECT_FALSE(DecodeScoreText(c.text, c.expected, out)) << c.what;
    EXPECT_EQ(out, std::vector<std::uint8_t>{42}) << c.what;
  }
}

TEST(ScoreTextTest, NineByteLengthIsStillAccepted) {
  std::vector<std::uint8_t> out;
  ASSERT_TRUE(DecodeScoreText(
      TextOfPairs({1, 0x85, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}), 5, out));
  EXPECT_EQ(out, std::vector<std::uint8_t>(5, 1));
}

TEST(ScoreTextTest, EmptyTextIsAnEmptyImageOnly) {
  std::vector<std::uint8_t> out = {1};
  EXPECT_TRUE(DecodeScoreText("", 0, out));
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(DecodeScoreText("", 1, out));
}

}  // namespace
}  // namespace rhv::project
