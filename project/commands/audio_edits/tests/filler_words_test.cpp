#include "project/commands/audio_edits/filler_words.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rhv::project::commands {
namespace {

using Texts = std::vector<std::u16string>;

TEST(FillerWordsTest, PhrasesAreFoundLongestFirstAndNeverOverlap) {
  struct Case {
    const char* name;
    Texts words;
    Texts entries;
    std::vector<FillerMatch> expected;
  };
  const Case cases[] = {
      {"a word and a two-word phrase", {u"So", u"um,", u"you", u"know", u"it"},
       {u"um", u"you know"}, {{1, 1}, {2, 2}}},
      {"the longer entry wins at the same word", {u"you", u"know", u"you"},
       {u"you", u"you know"}, {{0, 2}, {2, 1}}},
      {"a phrase cannot start at the last word", {u"you", u"know?"}, {u"you know", u"know"},
       {{0, 2}}},
      {"a one-word entry still matches there", {u"well", u"know?"}, {u"you know", u"know"},
       {{1, 1}}},
      {"edge punctuation and case go", {u"Um...", u"(uh)", u"u-m"}, {u"um", u"uh", u"um"},
       {{0, 1}, {1, 1}}},
      {"entries of spaces or punctuation are ignored", {u"?", u"..."}, {u"  ", u"?!"}, {}},
      {"an entry twice matches as once", {u"um", u"um"}, {u"um", u"um"}, {{0, 1}, {1, 1}}},
      {"no words", {}, {u"um"}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FindFillerPhrases(c.words, c.entries), c.expected) << c.name;
}

TEST(FillerWordsTest, Normalising) {
  EXPECT_EQ(NormalizeFillerWord(u"Um..."), u"um");
  EXPECT_EQ(NormalizeFillerWord(u"\u00ABDON'T\u00BB"), u"don't");
  EXPECT_EQ(NormalizeFillerWord(u"u-m"), u"u-m");
  EXPECT_EQ(NormalizeFillerWord(u"\u00C9T\u00C9!"), u"\u00E9t\u00E9") << "letters beyond ASCII";
  EXPECT_EQ(NormalizeFillerWord(u"--"), u"");
  EXPECT_EQ(SplitFillerPhrase(u"  You\u00A0 KNOW,  ?? "), (Texts{u"you", u"know"}));
}

TEST(FillerWordsTest, BuiltInWordsByLanguage) {
  for (const char16_t* tag : {u"en", u"EN_us", u"en-GB", u""})
    EXPECT_EQ(DefaultFillerWords(tag).size(), 10u) << std::u16string(tag).size();
  for (const char16_t* tag : {u"de", u"english", u"fr-CA"})
    EXPECT_TRUE(DefaultFillerWords(tag).empty());
  EXPECT_EQ(DefaultFillerWords(u"en").front(), u"um");
  EXPECT_EQ(DefaultFillerWords(u"en").back(), u"mm");
}

}  // namespace
}  // namespace rhv::project::commands
