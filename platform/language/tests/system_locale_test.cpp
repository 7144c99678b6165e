#include "platform/language/system_locale.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/testing/scoped_environment.h"

namespace crl::platform {
namespace {

// Sets the three locale variables for one test and restores what was there.
class ScopedLocaleEnvironment {
 public:
  ScopedLocaleEnvironment(const char* lcAll, const char* lcMessages, const char* lang)
      : lcAll_("LC_ALL", lcAll), lcMessages_("LC_MESSAGES", lcMessages), lang_("LANG", lang) {}

 private:
  testing::ScopedEnvironment lcAll_;
  testing::ScopedEnvironment lcMessages_;
  testing::ScopedEnvironment lang_;
};

TEST(UserLocaleTest, FollowsPosixPrecedenceAndReadsAsATag) {
  struct Case {
    const char* lcAll;
    const char* lcMessages;
    const char* lang;
    std::u16string_view localeName;
    std::u16string_view languageCode;
    std::u16string_view uiLanguage;
  };
  const Case cases[] = {
      {"sv_SE.UTF-8", "de_DE.UTF-8", "fr_FR.UTF-8", u"sv-SE", u"sv", u"sv"},
      {nullptr, "sv_FI", "fr_FR.UTF-8", u"sv-FI", u"sv", u"sv"},
      {"", "", "de_DE.UTF-8@euro", u"de-DE", u"de", u"de"},  // empty counts as unset
      {nullptr, nullptr, "zh-Hant-TW", u"zh-Hant-TW", u"zh", u"zh"},
      {nullptr, nullptr, "pt_BR.UTF-8", u"pt-BR", u"pt", u"en"},
      {nullptr, nullptr, "es_ES", u"es-ES", u"es", u"en"},
      {nullptr, nullptr, "uk_UA.UTF-8", u"uk-UA", u"uk", u"en"},
      {nullptr, nullptr, "KO_KR", u"KO-KR", u"ko", u"ko"},
      {"C", nullptr, "de_DE.UTF-8", u"en", u"en", u"en"},
      {nullptr, nullptr, "C.UTF-8", u"en", u"en", u"en"},
      {nullptr, "POSIX", "de_DE", u"en", u"en", u"en"},
      {nullptr, nullptr, nullptr, u"", u"en", u"en"},
      {nullptr, nullptr, ".UTF-8", u"", u"en", u"en"},
      {nullptr, nullptr, "_DE", u"-DE", u"en", u"en"},  // the cut leaves nothing
  };
  for (const Case& c : cases) {
    ScopedLocaleEnvironment environment(c.lcAll, c.lcMessages, c.lang);
    const std::string where = std::string(c.lcAll ? c.lcAll : "-") + " / " +
                              (c.lcMessages ? c.lcMessages : "-") + " / " + (c.lang ? c.lang : "-");
    EXPECT_EQ(UserLocaleName(), c.localeName) << where;
    EXPECT_EQ(UserLanguageCode(), c.languageCode) << where;
    EXPECT_EQ(ResolveUiLanguageFromLocale(), c.uiLanguage) << where;
  }
}

TEST(UserLocaleTest, CapsTheNameAt85Units) {
  const std::string longName = "de_" + std::string(200, 'X');
  ScopedLocaleEnvironment environment(nullptr, nullptr, longName.c_str());
  const std::u16string name = UserLocaleName();
  EXPECT_EQ(name.size(), 85u);
  EXPECT_EQ(name.substr(0, 4), u"de-X");
}

TEST(LanguageDisplayNameTest, NamesKnownLocalesInTheUsersLanguage) {
  struct Case {
    const char* userLocale;
    std::u16string_view code;
    std::u16string_view name;
  };
  const Case cases[] = {
      {"en_US.UTF-8", u"pt_BR", u"Portuguese (Brazil)"},
      {"en_US.UTF-8", u"de", u"German"},
      {"en_US.UTF-8", u"zh-Hant-TW", u"Chinese (Traditional, Taiwan)"},
      {"C", u"sv_FI", u"Swedish (Finland)"},
      {nullptr, u"sv_FI", u"Swedish (Finland)"},
      {"de_DE.UTF-8", u"pt_BR", u"Portugiesisch (Brasilien)"},
  };
  for (const Case& c : cases) {
    ScopedLocaleEnvironment environment(c.userLocale, nullptr, nullptr);
    EXPECT_EQ(LanguageDisplayName(c.code), c.name)
        << ::testing::PrintToString(std::u16string(c.code));
  }
}

TEST(LanguageDisplayNameTest, ReturnsTheCodeAsGivenWhenUnknown) {
  ScopedLocaleEnvironment environment("en_US.UTF-8", nullptr, nullptr);
  EXPECT_EQ(LanguageDisplayName(u""), u"");
  for (std::u16string_view code :
       {u"xx_YY", u"xx", u"de_YY", u"not a tag", u"de__DE", u"12", u"\u00E9t\u00E9"}) {
    EXPECT_EQ(LanguageDisplayName(code), code) << ::testing::PrintToString(std::u16string(code));
  }
}

}  // namespace
}  // namespace crl::platform
