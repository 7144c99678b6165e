#include "platform/clipboard/uri_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <optional>
#include <string>
#include <vector>

namespace crl::platform {
namespace {

struct UriCase {
  const char* uri;
  std::optional<std::string> path;
};

TEST(UriListTest, FileUrisBecomeLocalPathsAndEverythingElseIsRefused) {
  const UriCase cases[] = {
      {"file:///tmp/a%20b.mp4", "/tmp/a b.mp4"},
      {"file://localhost/x", "/x"},
      {"file://LocalHost/x", "/x"},
      {"FILE:///x", "/x"},
      {"file:/x", "/x"},
      {"file:///%E2%82%AC/%e2%82%ac", "/\xE2\x82\xAC/\xE2\x82\xAC"},
      {"file:///a%2Fb", "/a/b"},
      {"file:///a?query#fragment", "/a"},
      {"file:///back\\slash", "/back\\slash"},
      {"file://elsewhere.invalid/x", std::nullopt},
      {"https://example.com/a.png", std::nullopt},
      {"file:", std::nullopt},
      {"file://", std::nullopt},
      {"file://localhost", std::nullopt},
      {"file:relative/x", std::nullopt},
      {"file:///a%2", std::nullopt},
      {"file:///a%", std::nullopt},
      {"file:///a%zz", std::nullopt},
      {"file:///a%00b", std::nullopt},
      {"file:///a%FF", std::nullopt},
      {"file:///%C0%AF", std::nullopt},
      {"", std::nullopt},
  };
  for (const UriCase& c : cases) {
    EXPECT_EQ(LocalPathFromFileUri(c.uri), c.path) << c.uri;
  }
}

TEST(UriListTest, ThisMachinesHostNameIsLocal) {
  std::array<char, HOST_NAME_MAX + 1> name{};
  ASSERT_EQ(gethostname(name.data(), name.size() - 1), 0);
  if (name[0] == '\0') GTEST_SKIP() << "this machine has no host name";
  EXPECT_EQ(LocalPathFromFileUri(std::string("file://") + name.data() + "/x"), "/x");
}

TEST(UriListTest, ListSkipsCommentsBlankLinesAndOtherUris) {
  const std::string list =
      "# copied by a file manager\r\n"
      "file:///a/one.png\r\n"
      "\r\n"
      "https://example.com/two.png\r\n"
      "  file:///a/three.png  \n"
      "file:///a/bad%zz\r\n"
      "file:///a/four.png";
  EXPECT_EQ(LocalPathsFromUriList(list),
            (std::vector<std::string>{"/a/one.png", "/a/three.png", "/a/four.png"}));
  EXPECT_TRUE(LocalPathsFromUriList("").empty());
  EXPECT_TRUE(LocalPathsFromUriList("\r\n\r\n").empty());
}

TEST(UriListTest, WrittenListsUseCrLfAndReadBackToTheSamePaths) {
  const std::vector<std::string> paths = {
      "/tmp/plain.mp4", "/tmp/with space/and%percent#hash?query.mov",
      "/tmp/\xC3\xA9t\xC3\xA9/\xE2\x82\xAC.png", "/tmp/line\nbreak", "/tmp/back\\slash"};

  const std::string list = UriListFromPaths(paths);
  EXPECT_EQ(list.substr(0, list.find("\r\n") + 2), "file:///tmp/plain.mp4\r\n");
  EXPECT_EQ(list.find('\n'), list.find("\r\n") + 1);
  EXPECT_EQ(LocalPathsFromUriList(list), paths);

  const std::string gnome = GnomeCopiedFilesFromPaths(paths);
  EXPECT_EQ(gnome.substr(0, gnome.find('\n', 5)), "copy\nfile:///tmp/plain.mp4");
  EXPECT_NE(gnome.back(), '\n');
  EXPECT_EQ(LocalPathsFromGnomeCopiedFiles(gnome), paths);

  EXPECT_EQ(FileUriFromPath("/a b/\xE2\x82\xAC"), "file:///a%20b/%E2%82%AC");
}

TEST(UriListTest, GnomeListReadsWithOrWithoutItsActionLine) {
  EXPECT_EQ(LocalPathsFromGnomeCopiedFiles("cut\nfile:///a\nfile:///b"),
            (std::vector<std::string>{"/a", "/b"}));
  EXPECT_EQ(LocalPathsFromGnomeCopiedFiles("file:///a\nfile:///b\n"),
            (std::vector<std::string>{"/a", "/b"}));
  EXPECT_TRUE(LocalPathsFromGnomeCopiedFiles("copy").empty());
}

}  // namespace
}  // namespace crl::platform
