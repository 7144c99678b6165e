#include "speech/synthesis/speech_text.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace rhv::media {
namespace {

TEST(SpeechTextTest, NormalisingReadsWordsAndNumbers) {
  const std::pair<std::string, std::string> cases[] = {
      {"Don't", "do not"},
      {"Mr. Smith", "mister smith"},
      {"mr.x", "mr.x"},
      {"mrs. Jones", "misses jones"},
      {"$1", "one dollar"},
      {"$2,500", "two thousand five hundred dollars"},
      {"$ 5", "$ five"},
      {"50% off", "fifty percent off"},
      {"up 50%", "up fifty percent"},
      {"the 21st", "the twenty-first"},
      {"3rd", "third"},
      {"20th", "twentyth"},
      {"1th", "first"},
      {"7s", "sevens"},
      {"0", "zero"},
      {"1000", "one thousand"},
      {"1000000000000", ""},
      {"5, 6", "five six"},
      {"3.5", "three.five"},
      {"105 21 1,234,567 2,000,010", "one hundred five twenty-one one million two hundred thirty-four "
                                      "thousand five hundred sixty-seven two million ten"},
      {"  lead\r\nand  trail \t", "lead and trail"},
      {"caf\xC3\xA9 12", "caf\xC3\xA9 twelve"},
  };
  for (const auto& [text, normalized] : cases) EXPECT_EQ(NormalizeSpeechText(text), normalized) << text;
  EXPECT_EQ(NumberToWords(-42), "negative forty-two");
  EXPECT_EQ(NumberToWords(2000000000005), "five") << "digits above the billions are dropped";
  EXPECT_EQ(NumberToOrdinalWords(12), "twelfth");
  EXPECT_EQ(NumberToOrdinalWords(8), "eighth");
  EXPECT_EQ(NumberToOrdinalWords(9), "ninth");
  EXPECT_EQ(NumberToOrdinalWords(100), "one hundredth");
  EXPECT_EQ(ReplaceWholeWord("it's its it's", "it's", "it is"), "it is its it is");
}

TEST(SpeechTextTest, EverySpelledOutWord) {
  const std::pair<std::string, std::string> table[] = {
      {"don't", "do not"},    {"can't", "cannot"},      {"won't", "will not"},
      {"it's", "it is"},      {"i'm", "i am"},          {"you're", "you are"},
      {"we're", "we are"},    {"they're", "they are"},  {"mr.", "mister"},
      {"mrs.", "misses"},     {"dr.", "doctor"},
  };
  for (const auto& [found, spoken] : table) {
    EXPECT_EQ(NormalizeSpeechText("so " + found + " go"), "so " + spoken + " go") << found;
    EXPECT_EQ(NormalizeSpeechText("x" + found), "x" + found) << "only whole words: " << found;
  }
}

TEST(SpeechTextTest, ChunksEndInPunctuation) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::vector<std::string> chunks;
  };
  const Case cases[] = {
      {"hello world", 400, {"hello world,"}},
      {"wait... what?", 400, {"wait.", ".", ".", "what?"}},
      {"e.g. this, u.s. that. next!", 400, {"e.g. this, u.s. that.", "next!"}},
      {"dr. who. st. ives.", 400, {"dr. who.", "st. ives."}},
      {std::string(401, 'x'), 400, {std::string(401, 'x') + ","}},
      {"aaa bbb ccc ddd", 7, {"aaa bbb,", "ccc ddd,"}},
      {"  ", 400, {}},
      {"a1. b", 400, {"a1.", "b,"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitSpeechChunks(c.text, c.limit), c.chunks) << c.text;
  EXPECT_FALSE(EndsWithAbbreviation(".", 0));
  EXPECT_TRUE(EndsWithAbbreviation("see etc.", 7));
  EXPECT_FALSE(EndsWithAbbreviation("5.", 1));
}

}  // namespace
}  // namespace rhv::media
