#include "platform/files/sibling_names.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "platform/files/process_token.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using std::filesystem::path;

std::string Token() {
  return NarrowText(ProcessToken());
}

TEST(SiblingNamesTest, FixedTemporaryNameCarriesTheProcessToken) {
  EXPECT_EQ(TemporarySiblingPath("/p/a.json"), path("/p/a.tmp-" + Token() + ".json"));
  EXPECT_EQ(TemporarySiblingPath("/p/a.json"), TemporarySiblingPath("/p/a.json"));
  EXPECT_TRUE(TemporarySiblingPath("").empty());
  EXPECT_TRUE(IsTemporarySiblingOf(TemporarySiblingPath("/p/a.json"), "/p/a.json"));
}

TEST(SiblingNamesTest, EveryWriteGetsItsOwnRecognisableTemporaryName) {
  const path target = "/p/a.json";
  std::set<path> seen = {TemporarySiblingPath(target)};
  for (int i = 0; i < 40; ++i) {
    const path temporary = UniqueTemporarySiblingPath(target);
    EXPECT_TRUE(seen.insert(temporary).second) << temporary;
    EXPECT_EQ(temporary.parent_path(), path("/p"));
    EXPECT_EQ(temporary.filename().string().rfind("a.tmp-" + Token(), 0), 0u) << temporary;
    EXPECT_TRUE(IsTemporarySiblingOf(temporary, target)) << temporary;
  }
  EXPECT_TRUE(UniqueTemporarySiblingPath("").empty());

  const path first = UniqueRecoveryPath(target);
  const path second = UniqueRecoveryPath(target);
  EXPECT_NE(first, second);
  const std::string name = first.filename().string();
  EXPECT_EQ(name.rfind("a.json.recovery-" + Token(), 0), 0u) << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".tmp");
  EXPECT_TRUE(IsTemporarySiblingOf(first, target)) << first;
  EXPECT_TRUE(UniqueRecoveryPath("").empty());
}

TEST(SiblingNamesTest, RecognisesOnlyLowerHexTemporariesInTheSameFolder) {
  struct Case {
    path candidate;
    bool expected;
  };
  const Case cases[] = {
      {"/p/a.tmp-0a1b2c3d.json", true},
      {"/p/a.tmp-ff.json", true},
      {"/p/x/../a.tmp-1.json", true},
      {"/p/a.tmp-.json", false},
      {"/p/a.tmp-1F.json", false},
      {"/p/a.tmp-zz.json", false},
      {"/p/a.tmp-1f.txt", false},
      {"/q/a.tmp-1f.json", false},
      {"/p/b.tmp-1f.json", false},
      {"/p/a.json", false},
      {"/p/a.json.bak", false},
      {"", false},
      // Restores from a copy: the whole name, ".recovery-", hexadecimal digits, ".tmp".
      {"/p/a.json.recovery-0a1b2c3d1.tmp", true},
      {"/p/a.json.recovery-f.tmp", true},
      {"/p/a.json.recovery-.tmp", false},
      {"/p/a.json.recovery-1F.tmp", false},
      {"/p/a.json.recovery-1f.tmp2", false},
      {"/p/a.recovery-1f.tmp", false},
      {"/p/b.json.recovery-1f.tmp", false},
      {"/q/a.json.recovery-1f.tmp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsTemporarySiblingOf(c.candidate, "/p/a.json"), c.expected) << c.candidate;
  }
  EXPECT_FALSE(IsTemporarySiblingOf("/p/a.tmp-1.json", ""));
  EXPECT_TRUE(IsTemporarySiblingOf("/p/README.tmp-1", "/p/README"));
}

// The counter value at the end of a unique name ("...-<token>-<n><ext>").
unsigned long long CounterOf(const path& name, const std::string& ext) {
  std::string text = name.filename().string();
  text.resize(text.size() - ext.size());
  return std::stoull(text.substr(text.rfind('-') + 1));
}

TEST(SiblingNamesTest, UniqueFileNamesCleanTheStemAndCount) {
  struct Case {
    std::u16string stem;
    std::u16string extension;
    std::string name;
    std::string ext;
  };
  const Case cases[] = {
      {u"  ", u"wav", "media", ".wav"},
      {u"a:b?", u"", "a_b_", ""},
      {u"clip. .", u".mov", "clip", ".mov"},
      {u"x/y\\z|\u0001*", u"wav", "x_y_z___", ".wav"},
      {u"..", u"", "media", ""},
  };
  unsigned long long previous = 0;
  for (const Case& c : cases) {
    const path result = MakeUniqueFileName("/out/Speech.wav", c.stem, c.extension);
    EXPECT_EQ(result.parent_path(), path("/out"));
    const std::string expected_start = c.name + "-" + Token() + "-";
    EXPECT_EQ(result.filename().string().rfind(expected_start, 0), 0u) << result;
    const unsigned long long n = CounterOf(result, c.ext);
    EXPECT_EQ(result.filename().string(), expected_start + std::to_string(n) + c.ext);
    if (previous != 0) {
      EXPECT_EQ(n, previous + 1);
    }
    previous = n;
  }
}

TEST(SiblingNamesTest, UniqueFileNamesFitAFileNameAndKeepWholeCharacters) {
  const std::u16string emoji = u"\U0001F600";
  std::u16string pairs_across_the_cut = u"a";
  for (int i = 0; i < 80; ++i)
    pairs_across_the_cut += emoji;
  const std::u16string stems[] = {
      std::u16string(200, u'x'),
      std::u16string(160, u'\u00E9'),
      std::u16string(160, u'\u4E2D'),
      pairs_across_the_cut,
  };
  for (const auto& stem : stems) {
    const std::string name = MakeUniqueFileName("/out/x", stem, u"wav").filename().string();
    EXPECT_LE(name.size(), 255u) << name;
    EXPECT_EQ(WidenText(name).find(u'\uFFFD'), std::u16string::npos) << name;
  }
  const std::string plain =
      MakeUniqueFileName("/out/x", std::u16string(200, u'x'), u"").filename().string();
  EXPECT_EQ(plain.find('-'), 160u) << "an ASCII stem is cut to 160 characters";
}

}  // namespace
}  // namespace crl::platform
