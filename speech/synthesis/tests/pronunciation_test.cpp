#include "speech/synthesis/pronunciation.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rhv::media {
namespace {

std::string Le32(std::uint32_t value) {
  std::string bytes(4, '\0');
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

std::string VoiceTableBytes(const char* thirdName) {
  const char* names[] = {"expr-voice-2-f", "expr-voice-2-m", thirdName,         "expr-voice-3-m",
                         "expr-voice-4-f", "expr-voice-4-m", "expr-voice-5-f", "expr-voice-5-m"};
  std::string bytes = std::string("RHVVOI1") + '\0' + Le32(256) + Le32(400) + Le32(8);
  for (const char* name : names) {
    bytes += static_cast<char>(std::string(name).size());
    bytes += name;
    bytes += std::string(400 * 256 * 4, '\0');
  }
  return bytes;
}

std::string LexiconBytes(const std::vector<std::pair<std::string, std::string>>& entries, bool goodMagic) {
  std::string bytes = std::string(goodMagic ? "RHVG2P1" : "RHVXXX1") + '\0' + Le32(static_cast<std::uint32_t>(entries.size()));
  for (const auto& [word, phonemes] : entries) {
    bytes += static_cast<char>(word.size());
    bytes += word;
    bytes += static_cast<char>(phonemes.size() & 0xFF);
    bytes += static_cast<char>(phonemes.size() >> 8);
    bytes += phonemes;
  }
  return bytes;
}

TEST(PronunciationTest, VoiceTablesAreReadWholeOrRefused) {
  std::istringstream good(VoiceTableBytes("expr-voice-3-f"));
  SpeechVoiceTable table;
  ASSERT_TRUE(table.Read(good));
  EXPECT_EQ(table.voices.size(), 8u);
  EXPECT_EQ(table.voices[7].size(), 102400u);
  EXPECT_EQ(VoiceTableBytes("expr-voice-3-f").size(), 3276940u);
  std::istringstream wrongName(VoiceTableBytes("expr-voice-3-m"));
  EXPECT_FALSE(SpeechVoiceTable{}.Read(wrongName));
  std::string bytes = VoiceTableBytes("expr-voice-3-f");
  std::istringstream shortFile(bytes.substr(0, bytes.size() - 1));
  EXPECT_FALSE(SpeechVoiceTable{}.Read(shortFile));
  std::istringstream wrongRows(std::string("RHVVOI1") + '\0' + Le32(256) + Le32(399) + Le32(8));
  EXPECT_FALSE(SpeechVoiceTable{}.Read(wrongRows));
}

TEST(PronunciationTest, WordsFindTheirPhonemes) {
  PronunciationLexicon lexicon;
  std::istringstream bytes(LexiconBytes({{"zebra", "zˈibɹə"}, {"'bout", "bˈaʊt"}, {"cat", "kˈæt"}}, true));
  lexicon.Read(bytes);
  EXPECT_EQ(lexicon.Size(), 3u);
  EXPECT_EQ(lexicon.Lookup("Zebra"), "zˈibɹə");
  EXPECT_EQ(lexicon.Lookup("'bout"), "bˈaʊt");
  EXPECT_EQ(lexicon.Lookup("the"), "ðə") << "the built-in list";
  EXPECT_EQ(lexicon.Lookup("Hello"), "həlˈoʊ");

  PronunciationLexicon wrongMagic;
  std::istringstream wrong(LexiconBytes({{"cat", "x"}}, false));
  wrongMagic.Read(wrong);
  EXPECT_EQ(wrongMagic.Size(), 0u);
  EXPECT_EQ(wrongMagic.Lookup("cat"), "kæt") << "the spelling rules";
  std::string cut = LexiconBytes({{"cat", "x"}, {"dog", "y"}}, true);
  std::istringstream truncated(cut.substr(0, cut.size() - 1));
  PronunciationLexicon partial;
  partial.Read(truncated);
  EXPECT_EQ(partial.Size(), 1u) << "a read past the end adds nothing";
}

TEST(PronunciationTest, SpellingRules) {
  const std::pair<std::string, std::string> cases[] = {
      {"night", "naɪt"}, {"phone", "fɑnɛ"}, {"quick", "kwɪk"}, {"ship", "ʃɪp"},
      {"boat", "boʊt"},  {"x", "ks"},       {"a1'b", "æb"},     {"\xC3\xA9t\xC3\xA9", "t"},
  };
  for (const auto& [word, phonemes] : cases) EXPECT_EQ(LetterToSound(word), phonemes) << word;
}

TEST(PronunciationTest, ChunksBecomeTokensPhonemesAndIds) {
  EXPECT_EQ(TokenizeSpeechText("rock'n'roll co-op, $5"),
            (std::vector<std::string>{"rock'n'roll", "co", "-", "op", ",", "$", "5"}));
  EXPECT_EQ(PhonemizeText("hello, world.", PronunciationLexicon{}), "həlˈoʊ , wˈɝld .");
  EXPECT_EQ(PhonemesToTokenIds("."), (std::vector<std::int64_t>{0, 4, 10, 0}));
  EXPECT_EQ(PhonemesToTokenIds("$ \"'\xE2\x80\xA6"), (std::vector<std::int64_t>{0, 0, 16, 15, 176, 10, 10, 0}));
  EXPECT_EQ(PhonemesToTokenIds("-"), (std::vector<std::int64_t>{0, 10, 0})) << "no symbol, no id";
  EXPECT_EQ(PhonemesToTokenIds("A\xFF"), (std::vector<std::int64_t>{0, 17, 10, 0}));
  const std::vector<std::int64_t> capped = PhonemesToTokenIds(std::string(450, 'a'));
  ASSERT_EQ(capped.size(), 400u);
  EXPECT_EQ(capped.back(), 43) << "cut before the end markers";
}

}  // namespace
}  // namespace rhv::media
