#include "speech/synthesis/pronunciation.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/testing/run_tool.h"
#include "platform/testing/temp_folder.h"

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


std::size_t CodePoints(const std::string& text) {
  std::size_t count = 0;
  for (const char c : text) count += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return count;
}

// The dictionary script over a small module in the package's form: first pronunciations only,
// stress marks before stressed vowels, lines it cannot read and unknown phones left out, and
// every phoneme it writes is a symbol of the model.
TEST(PronunciationTest, TheDictionaryScriptWritesALexiconOfKnownSymbols) {
  crl::platform::testing::TempFolder folder("rhv-g2p-script");
  const auto module = folder.path() / "index.js";
  std::ofstream(module) << "export const dictionary = {\n"
                           "  \"hello\": \"HH AH0 L OW1\",\n"
                           "  \"hello(2)\": \"HH EH0 L OW1\",\n"
                           "  \"church\": \"CH ER1 CH\",\n"
                           "  \"butter\": \"B AH1 T ER0\",\n"
                           "  \"vowels\": \"AA0 AE0 AO0 AW0 AY2 EH0 EY0 IH0 IY0 OW0 OY0 UH0 UW0\",\n"
                           "  \"consonants\": \"B D DH F G HH JH K L M N NG P R S SH T TH V W Y Z ZH\",\n"
                           "  \"strange\": \"XX1 AH0\",\n"
                           "  broken line\n"
                           "};\n";
  const auto lexiconPath = folder.path() / "g2p.bin";
  const auto run = crl::platform::testing::RunTool(
      {"python3", RHV_G2P_SCRIPT, module.string(), lexiconPath.string()});
  ASSERT_EQ(run.exit_code, 0) << run.output;

  PronunciationLexicon lexicon;
  lexicon.Load(lexiconPath);
  EXPECT_EQ(lexicon.Size(), 5u);
  EXPECT_EQ(lexicon.Lookup("Hello"), "h\u0259l\u02C8o\u028A");
  EXPECT_EQ(lexicon.Lookup("church"), "\u02A7\u02C8\u025D\u02A7");
  EXPECT_EQ(lexicon.Lookup("butter"), "b\u02C8\u028Ct\u025A");
  EXPECT_EQ(lexicon.Lookup("strange"), LetterToSound("strange"));
  for (const char* word : {"hello", "church", "butter", "vowels", "consonants"}) {
    const std::string phonemes = lexicon.Lookup(word);
    EXPECT_EQ(PhonemesToTokenIds(phonemes).size(), CodePoints(phonemes) + 3) << word;
  }
}

}  // namespace
}  // namespace rhv::media
