#include "platform/language/localized_format.h"

#include <gtest/gtest.h>

#include "platform/language/tests/test_catalogues.h"

namespace crl::platform {
namespace {

TEST(FormatLocalizedTest, FillsOnlyWellFormedPlaceholdersInRange) {
  test::ScopedTestLanguage english(u"en");
  struct Case {
    std::u16string_view format;
    std::u16string_view expected;
  };
  // Two arguments: "a" and "b".
  const Case cases[] = {
      {u"{0} and {1}", u"a and b"},
      {u"{1}{0}{1}", u"bab"},
      {u"{00}", u"a"},
      {u"{2}", u"{2}"},
      {u"{99999999999999999999999999}", u"{99999999999999999999999999}"},
      {u"{", u"{"},
      {u"{}", u"{}"},
      {u"{x}", u"{x}"},
      {u"{1", u"{1"},
      {u"{{0}}", u"{a}"},
      {u"{-1}", u"{-1}"},
      {u"{ 0}", u"{ 0}"},
      {u"no placeholders", u"no placeholders"},
      {u"", u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatLocalized(c.format, {u"a", u"b"}), c.expected)
        << ::testing::PrintToString(std::u16string(c.format));
    const std::vector<std::u16string_view> arguments = {u"a", u"b"};
    EXPECT_EQ(FormatLocalized(c.format, arguments), c.expected)
        << ::testing::PrintToString(std::u16string(c.format));
  }
  EXPECT_EQ(FormatLocalized(u"{0} {1}", {u"only"}), u"only {1}");
  EXPECT_EQ(FormatLocalized(u"{0}", {}), u"{0}");
  EXPECT_EQ(FormatLocalized(u"{0}", {u"{1}"}), u"{1}");  // arguments are not read again
}

TEST(FormatLocalizedTest, TranslatesTheFormatButNotTheArguments) {
  test::ScopedTestLanguage german(u"de");
  EXPECT_EQ(FormatLocalized(u"Open {0}", {u"Save"}), u"de Open Save");
  EXPECT_EQ(FormatLocalized(u"Copy {0} to {1}", {u"a.mov", u"Bin"}), u"Bin <- a.mov");
}

TEST(FormatCountTest, PicksSingularOnlyForOne) {
  test::ScopedTestLanguage english(u"en");
  EXPECT_EQ(FormatCount(0, u"{0} clip", u"{0} clips"), u"0 clips");
  EXPECT_EQ(FormatCount(1, u"{0} clip", u"{0} clips"), u"1 clip");
  EXPECT_EQ(FormatCount(2, u"{0} clip", u"{0} clips"), u"2 clips");
  EXPECT_EQ(FormatCount(UINT64_MAX, u"{0} clip", u"{0} clips"), u"18446744073709551615 clips");
}

TEST(TranslateKeepingTermsTest, KeepsWholeWordTermsOutOfTheLookup) {
  test::ScopedTestLanguage german(u"de");
  struct Case {
    std::u16string_view text;
    std::vector<std::u16string> terms;
    std::u16string_view expected;
  };
  const Case cases[] = {
      {u"Press Ctrl to start", {u"Ctrl"}, u"de Press Ctrl to start"},
      {u"Press Ctrl+S to start", {u"Ctrl", u"Ctrl+S"}, u"de Press Ctrl+S to start"},
      {u"Press Ctrlx to start", {u"Ctrl"}, u"Press Ctrlx to start"},  // no match: as Translate
      {u"Press xCtrl to start", {u"Ctrl"}, u"Press xCtrl to start"},
      {u"Press _Ctrl to start", {u"Ctrl"}, u"Press _Ctrl to start"},
      {u"Press \u00E9Ctrl to start", {u"Ctrl"}, u"Press \u00E9Ctrl to start"},
      {u"Save", {u""}, u"de Save"},
      {u"Save", {}, u"de Save"},
      {u"", {u"Ctrl"}, u""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TranslateKeepingTerms(c.text, c.terms), c.expected)
        << ::testing::PrintToString(std::u16string(c.text));
  }
}

TEST(TranslateKeepingTermsTest, NumbersTermsByFirstAppearanceAndSharesRepeats) {
  test::ScopedTestLanguage german(u"de");
  std::vector<std::u16string> looked_up;
  SetTranslator([&looked_up](std::u16string_view text) {
    looked_up.emplace_back(text);
    return std::u16string(text);
  });
  const std::u16string_view text = u"a.mov and b.mov, then a.mov+";
  EXPECT_EQ(TranslateKeepingTerms(text, {u"b.mov", u"a.mov", u"+", u"mov"}), text);
  ASSERT_EQ(looked_up.size(), 1u);
  EXPECT_EQ(looked_up[0], u"{0} and {1}, then {0}{2}");
}

TEST(TranslateKeepingTermsTest, TheTranslationPlacesTheTerms) {
  test::ScopedTestLanguage german(u"de");
  EXPECT_EQ(TranslateKeepingTerms(u"Copy a.mov to b.mov", {u"b.mov", u"a.mov"}), u"b.mov <- a.mov");
  // A term that looks like a placeholder is still put back as written.
  EXPECT_EQ(TranslateKeepingTerms(u"Open {1}", {u"{1}"}), u"de Open {1}");
}

}  // namespace
}  // namespace crl::platform
