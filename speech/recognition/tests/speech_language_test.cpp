#include "speech/recognition/speech_language.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rhv::media {
namespace {

const std::vector<std::u16string> kWhisper{u"auto", u"en", u"es", u"fr", u"de", u"it",
                                           u"pt",   u"nl", u"pl", u"uk", u"ru", u"tr",
                                           u"ar",   u"hi", u"id", u"ja", u"ko", u"zh"};

TEST(SpeechLanguageTest, TagsAreNormalisedOrRefused) {
  const std::pair<std::u16string, std::u16string> cases[] = {
      {u"EN_us", u"en-US"},   {u"zh-hant-tw", u"zh-Hant-TW"}, {u"es-419", u"es-419"},
      {u"english", u"english"}, {u"DE", u"de"},               {u"e", u""},
      {u"en-", u""},          {u"en--US", u""},               {u"1en", u""},
      {u"en-abcdefghi", u""}, {u"zh_Hant?", u""},              {u"", u""},
      {u"-en", u""},          {u"sr-latn-RS-x1", u"sr-Latn-RS-x1"},
  };
  for (const auto& [tag, normalized] : cases)
    EXPECT_EQ(NormalizeSpeechLanguageTag(tag), normalized) << std::string(tag.begin(), tag.end());
  EXPECT_EQ(PrimaryLanguageSubtag(u"ZH-Hant"), u"zh");
  EXPECT_EQ(ScriptSubtag(u"zh-TW-Hant"), u"hant");
  EXPECT_EQ(ScriptSubtag(u"zh-TW"), u"");
}

TEST(SpeechLanguageTest, MatchingRequestsAgainstOfferedTags) {
  struct Case {
    std::vector<std::u16string> offered;
    std::u16string requested;
    SpeechLanguageMatch expected;
  };
  const Case cases[] = {
      {kWhisper, u"EN-us", {u"en", SpeechLanguageMatchKind::Language, true}},
      {kWhisper, u"de", {u"de", SpeechLanguageMatchKind::Exact, true}},
      {kWhisper, u"AUTO", {u"auto", SpeechLanguageMatchKind::Exact, true}},
      {kWhisper, u"", {u"auto", SpeechLanguageMatchKind::Default, true}},
      {kWhisper, u"sv", {u"", SpeechLanguageMatchKind::None, true}},
      {kWhisper, u"en--US", {u"", SpeechLanguageMatchKind::None, false}},
      {{u"en-US", u"en", u"EN"}, u"en-GB", {u"en", SpeechLanguageMatchKind::Language, true}},
      {{u"en-US", u"en", u"EN"}, u"", {u"en", SpeechLanguageMatchKind::Default, true}},
      {{u"zh", u"zh-Hant"}, u"zh-Hant-TW", {u"zh-Hant", SpeechLanguageMatchKind::Language, true}},
      {{u"zh", u"zh-Hant"}, u"zh-Hans", {u"zh", SpeechLanguageMatchKind::Language, true}},
      {{}, u"", {u"", SpeechLanguageMatchKind::None, true}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MatchSpeechLanguage(c.offered, c.requested), c.expected)
        << std::string(c.requested.begin(), c.requested.end());
  }
}

TEST(SpeechLanguageTest, ResolutionFallsBackToTheLocaleThenTheDefault) {
  EXPECT_EQ(ResolveSpeechLanguage(kWhisper, u"", u"de_DE").tag, u"de");
  EXPECT_EQ(ResolveSpeechLanguage(kWhisper, u"", u"de_DE").match, SpeechLanguageMatchKind::Language);
  EXPECT_EQ(ResolveSpeechLanguage(kWhisper, u"", u"sv_SE").tag, u"auto");
  EXPECT_EQ(ResolveSpeechLanguage(kWhisper, u"sv", u"de").tag, u"") << "a named request is final";
}

TEST(SpeechLanguageTest, ProblemTextsNameTheRequestAsGiven) {
  EXPECT_EQ(SpeechLanguageProblemText({u"", SpeechLanguageMatchKind::None, true}, u"sv"),
            u"Speech recognition for \"sv\" is not installed. Choose a language offered by the "
            u"speech engine.");
  EXPECT_EQ(SpeechLanguageProblemText({u"", SpeechLanguageMatchKind::None, false}, u"en--US"),
            u"Speech language tag \"en--US\" is not valid. Choose a language offered by the speech "
            u"engine.");
  EXPECT_EQ(SpeechLanguageProblemText({u"", SpeechLanguageMatchKind::None, true}, u""),
            u"The speech engine did not report an installed language.");
  EXPECT_EQ(SpeechLanguageMatchName(SpeechLanguageMatchKind::Language), "language");
  EXPECT_EQ(SpeechLanguageMatchName(static_cast<SpeechLanguageMatchKind>(7)), "none");
  std::u16string message = u"stale";
  EXPECT_EQ(QuerySpeechPermission(message), 0);
  EXPECT_TRUE(message.empty());
  EXPECT_TRUE(SpeechPermissionAllowsUse(3, false));
  EXPECT_FALSE(SpeechPermissionAllowsUse(3, true));
  EXPECT_FALSE(SpeechPermissionAllowsUse(1, true));
  EXPECT_TRUE(SpeechPermissionAllowsUse(2, true));
}

}  // namespace
}  // namespace rhv::media
