#include "platform/dialogs/file_dialog_filters.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace crl::platform {
namespace {

using ::testing::ElementsAre;

TEST(FileDialogFiltersTest, EachExtensionBecomesOnePattern) {
  struct Case {
    std::vector<std::u16string> extensions;
    std::vector<std::u16string> patterns;
  };
  const Case cases[] = {
      {{u"mp4"}, {u"*.mp4"}},
      {{u".mp4"}, {u"*.mp4"}},
      {{u"*.mp4"}, {u"*.mp4"}},
      {{u"mp4", u".mov"}, {u"*.mp4", u"*.mov"}},
      {{u""}, {u"*."}},
      {{u"clip*"}, {u"clip*"}},
      // No extensions: every file, names without a dot included.
      {{}, {u"*"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FilterPatterns({u"Video", c.extensions}), c.patterns);
  }
}

TEST(FileDialogFiltersTest, DefaultSaveExtensionComesFromTheFirstFilter) {
  struct Case {
    std::vector<FileDialogFilter> filters;
    std::optional<std::u16string> expected;
  };
  const Case cases[] = {
      {{}, std::nullopt},
      {{{u"Any", {}}, {u"Zip", {u"zip"}}}, std::nullopt},
      {{{u"Zip", {u".zip", u"7z"}}, {u"Tar", {u"tar"}}}, u"zip"},
      {{{u"Archive", {u"*.tar.gz"}}}, u"tar.gz"},
      {{{u"Any", {u"*"}}}, u""},
      {{{u"Odd", {u"..*.x"}}}, u"x"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(DefaultSaveExtension(c.filters), c.expected);
}

TEST(FileDialogFiltersTest, PatternsMatchEitherCaseOfAsciiLetters) {
  EXPECT_EQ(CaseInsensitivePattern(u"*.Mp4"), u"*.[mM][pP]4");
  EXPECT_EQ(CaseInsensitivePattern(u"*"), u"*");
  EXPECT_EQ(CaseInsensitivePattern(u"*.é"), u"*.é");
  // A bracket expression of the caller's own is not taken apart.
  EXPECT_EQ(CaseInsensitivePattern(u"*.[ch]"), u"*.[ch]");
}

TEST(FileDialogFiltersTest, ProposedNameCarriesTheDefaultExtensionWhenItHasNone) {
  const std::optional<std::u16string> zip = u"zip";
  EXPECT_EQ(ProposedSaveName(u"crash logs", zip), u"crash logs.zip");
  EXPECT_EQ(ProposedSaveName(u"logs.tar", zip), u"logs.tar");
  EXPECT_EQ(ProposedSaveName(u".hidden", zip), u".hidden.zip");
  EXPECT_EQ(ProposedSaveName(u"", zip), u"");
  EXPECT_EQ(ProposedSaveName(u"logs", std::u16string()), u"logs");
  EXPECT_EQ(ProposedSaveName(u"logs", std::nullopt), u"logs");
}

}  // namespace
}  // namespace crl::platform
