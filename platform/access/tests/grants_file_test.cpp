#include "platform/access/grants_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/access/tests/grant_test_values.h"

namespace crl::platform {
namespace {


// "/home/u/Media" in Base64.
constexpr std::string_view kMedia = "L2hvbWUvdS9NZWRpYQ==";

TEST(GrantsFileTest, WritesHeaderAndOneLinePerGrant) {
  EXPECT_EQ(FormatGrantsFile(kTag, {}), "CRLFOLDERGRANTS\t1\n");

  const std::vector<FolderGrant> grants = {
      {u"/home/u/Media", {}, FolderAccess::ReadWrite},
      {u"/a", {0, 1, 2}, FolderAccess::Read},
      // Any stored value other than ReadWrite is written as read-only.
      {u"/b", {}, static_cast<FolderAccess>(7)},
  };
  EXPECT_EQ(FormatGrantsFile("RHVFOLDERGRANTS", grants),
            "RHVFOLDERGRANTS\t1\n"
            "W\tL2hvbWUvdS9NZWRpYQ==\t\n"
            "R\tL2E=\tAAEC\n"
            "R\tL2I=\t\n");
}

TEST(GrantsFileTest, RoundTripsPathsAndPlatformData) {
  const std::vector<FolderGrant> grants = {
      {u"/m\u00e9dia/\U0001F3AC clips", {0xff, 0x00, 0x10}, FolderAccess::ReadWrite},
      {u"relative\\name", {}, FolderAccess::Read},
  };
  const auto read = ParseGrantsFile(FormatGrantsFile(kTag, grants), kTag);
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(*read, grants);
}

TEST(GrantsFileTest, RefusesAnyOtherHeader) {
  const std::string line = "\nW\t" + std::string(kMedia) + "\t\n";
  for (const std::string header : {"", "RHVFOLDERGRANTS\t1", "CRLFOLDERGRANTS\t2",
                                   "CRLFOLDERGRANTS 1", "CRLFOLDERGRANTS\t1 ", "crlfoldergrants\t1",
                                   "\xef\xbb\xbf"
                                   "CRLFOLDERGRANTS\t1"}) {
    EXPECT_FALSE(ParseGrantsFile(header + line, kTag).has_value()) << header;
  }
  EXPECT_FALSE(ParseGrantsFile("", kTag).has_value());
}

TEST(GrantsFileTest, AcceptsHeaderWithoutLineFeedOrWithCarriageReturn) {
  for (const std::string_view text : {"CRLFOLDERGRANTS\t1", "CRLFOLDERGRANTS\t1\r\n"}) {
    const auto read = ParseGrantsFile(text, kTag);
    ASSERT_TRUE(read.has_value()) << text;
    EXPECT_TRUE(read->empty());
  }
}

TEST(GrantsFileTest, SkipsMalformedLinesAndKeepsTheRest) {
  struct Case {
    std::string line;
    bool kept;
  };
  const std::string path(kMedia);
  const std::vector<Case> cases = {
      {"W\t" + path + "\t", true},
      {"R\t" + path + "\tAAEC", true},
      {"W\t" + path + "\t\r", true},   // CR LF line end
      {"W\t" + path, false},           // two fields
      {"W\t" + path + "\t\t", false},  // four fields
      {"w\t" + path + "\t", false},    // lower-case letter
      {"X\t" + path + "\t", false},
      {"WW\t" + path + "\t", false},
      {"W\t" + path.substr(1) + "\t", false},  // length not a multiple of four
      {"W\tL2=hL2E=\t", false},                // "=" inside
      {"W\tL2E=\tA=AA", false},                // bad platform data
      {"W\t\t", false},                        // empty path
      {"W\tAA==\t", true},                     // a NUL is not an empty path
      {"", false},
      {"\r", false},
  };
  for (const Case& c : cases) {
    const std::string text = "CRLFOLDERGRANTS\t1\nR\tL2E=\t\n" + c.line + "\nW\tL2I=\t\n";
    const auto read = ParseGrantsFile(text, kTag);
    ASSERT_TRUE(read.has_value()) << c.line;
    ASSERT_EQ(read->size(), c.kept ? 3u : 2u) << c.line;
    EXPECT_EQ(read->front().path, u"/a");
    EXPECT_EQ(read->back().path, u"/b");
    EXPECT_EQ(read->back().access, FolderAccess::ReadWrite);
  }
}

TEST(GrantsFileTest, TruncatedFilesKeepTheWholeLinesBeforeTheCut) {
  const std::vector<FolderGrant> grants = {
      {u"/first", {1, 2, 3}, FolderAccess::ReadWrite},
      {u"/second", {}, FolderAccess::Read},
      {u"/third", {4}, FolderAccess::ReadWrite},
  };
  const std::string text = FormatGrantsFile(kTag, grants);
  for (std::size_t length = 0; length <= text.size(); ++length) {
    const auto read = ParseGrantsFile(std::string_view(text).substr(0, length), kTag);
    if (!read) continue;
    ASSERT_LE(read->size(), grants.size());
    // The cut may leave a shorter but valid last line; all before it are whole.
    for (std::size_t i = 0; i + 1 < read->size(); ++i)
      EXPECT_EQ((*read)[i], grants[i]);
  }
}

TEST(GrantsFileTest, SurvivesBinaryGarbage) {
  std::string garbage = "CRLFOLDERGRANTS\t1\n";
  std::uint32_t state = 12345;
  for (int i = 0; i < 20000; ++i) {
    state = state * 1103515245u + 12345u;
    garbage.push_back(static_cast<char>(state >> 16));
  }
  const auto read = ParseGrantsFile(garbage, kTag);
  ASSERT_TRUE(read.has_value());
  for (const FolderGrant& grant : *read)
    EXPECT_FALSE(grant.path.empty());
  EXPECT_FALSE(ParseGrantsFile(garbage.substr(18), kTag).has_value());
}

}  // namespace
}  // namespace crl::platform
