#include "platform/files/paths.h"

#include <gtest/gtest.h>

#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using std::filesystem::path;

TEST(PathsTest, AbsoluteFormsAreNormalWithoutTrailingSeparator) {
  const path cwd = std::filesystem::current_path();
  struct Case {
    path input;
    path expected;
  };
  const Case cases[] = {
      {"", ""},           {"/", "/"},
      {"//", "/"},        {"/a/b/..", "/a"},
      {"/a//b/", "/a/b"}, {"/a/./b/../c", "/a/c"},
      {"/..", "/"},       {"x/../y", cwd / "y"},
      {".", cwd},         {"a\\b", cwd / "a\\b"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MakeAbsolutePath(c.input), c.expected) << c.input;
    // Linux needs no long-path prefix: the long form is the absolute form.
    EXPECT_EQ(LongPathForm(c.input), c.expected) << c.input;
  }
}

TEST(PathsTest, ForwardSlashTextKeepsBackslashesThatArePartOfNames) {
  EXPECT_EQ(ToForwardSlashes(path("/media/a\\b/Clip \xC3\xA9.mov")),
            u"/media/a\\b/Clip \u00E9.mov");
  EXPECT_EQ(ToForwardSlashes(path()), u"");
}

TEST(PathsTest, PathFromTextTrimsUnquotesAndResolvesAgainstTheBase) {
  struct Case {
    const char* name;
    std::u16string text;
    path base;
    path expected;
  };
  const Case cases[] = {
      {"quoted absolute", u"  \"/Media/clip.mov\"  ", "/base", "/Media/clip.mov"},
      {"relative with ..", u"sub/../x", "/base", "/base/x"},
      {"only blanks", u" \t\r\n ", "/base", ""},
      {"only quotes", u" \"\" ", "/base", ""},
      {"single quotes", u"'clips/a.mov'", "/base", "/base/clips/a.mov"},
      {"unbalanced quote stays", u"'/a b", "/base", "/base/'/a b"},
      {"mixed quotes stay", u"\"x'", "/base", "/base/\"x'"},
      {"backslash is a name character", u"\\clips", "/base", "/base/\\clips"},
      {"trailing separator dropped", u"/abs/dir/", "/base", "/abs/dir"},
      {"relative without a base", u"a/./b", "", "a/b"},
      {"blanks inside quotes", u"\" /x \"", "/base", "/x"},
      // The system's file calls would stop at the NUL and reach another file than the one shown.
      {"a NUL inside", std::u16string(u"/clips/a\0.mov", 13), "/base", ""},
      {"a trailing NUL", std::u16string(u"/clips/a.mov\0", 13), "/base", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PathFromText(c.text, c.base), c.expected) << c.name;
  }
}

TEST(PathsTest, SuffixesGoAfterTheNameOrBeforeTheExtension) {
  EXPECT_EQ(BackupPathOf("/p/settings.json"), path("/p/settings.json.bak"));
  EXPECT_EQ(AppendToPath("/p/a", u".\u00E9"), path("/p/a.\xC3\xA9"));

  struct Case {
    path input;
    path expected;
  };
  const Case cases[] = {
      {"/p/report.json", "/p/report.tmp-0a1b2c3d.json"}, {"/p/README", "/p/README.tmp-0a1b2c3d"},
      {"/p/x.tar.gz", "/p/x.tar.tmp-0a1b2c3d.gz"},       {"/p/.bashrc", "/p/.bashrc.tmp-0a1b2c3d"},
      {"report.json", "report.tmp-0a1b2c3d.json"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(InsertBeforeExtension(c.input, u".tmp-0a1b2c3d"), c.expected) << c.input;
  }
}

TEST(PathsTest, LexicallyNormalForm) {
  struct Case {
    std::u16string_view in;
    std::u16string_view out;
  };
  for (const Case& c : {
           Case{u"", u""}, Case{u"/", u"/"}, Case{u"//", u"/"}, Case{u"/a//b/./c/", u"/a/b/c"},
           Case{u"/a/b/..", u"/a"}, Case{u"/a/b/../../..", u"/"}, Case{u"/../a", u"/a"},
           Case{u"a/..", u"."}, Case{u"a/../..", u".."}, Case{u"../../a/./b", u"../../a/b"},
           Case{u"a\\b/.\\c", u"a\\b/.\\c"},  // '\' is part of a name
       }) {
    EXPECT_EQ(LexicallyNormalForm(c.in), c.out) << NarrowText(c.in);
  }
}

}  // namespace
}  // namespace crl::platform
