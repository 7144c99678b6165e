#include "project/watch/watch_folders.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace rhv::project {
namespace {

using crl::platform::Json;
using ::testing::ElementsAre;

Json Parse(std::string_view text) {
  Json value;
  std::string error;
  EXPECT_TRUE(Json::Parse(text, &value, &error)) << error;
  return value;
}

WatchFolders ReadDocument(std::string_view text) {
  WatchFolders document;
  EXPECT_TRUE(document.FromJson(Parse(text)));
  return document;
}

std::vector<std::uint64_t> FolderIds(const WatchFolders& document) {
  std::vector<std::uint64_t> ids;
  for (const WatchFolder& folder : document.folders)
    ids.push_back(folder.id);
  return ids;
}

// Two enabled folders with one registered file each.
WatchFolders ScannedDocument() {
  WatchFolders document = ReadDocument(
      R"({"folders":[{"id":1,"path":"/media/in"},{"id":2,"path":"/media/other","enabled":false}]})");
  for (auto [folder, path] : {std::pair<std::uint64_t, std::u16string>{1, u"/media/in/a.mp4"},
                              {2, u"/media/other/b.mp4"}}) {
    const std::uint64_t token = document.AddToken(folder, path);
    EXPECT_NE(token, 0u);
    EXPECT_TRUE(document.SetTokenState(token, WatchFolders::kTokenRegistered));
  }
  return document;
}

TEST(WatchFoldersTest, DocumentThatIsNotAnObjectIsRefusedAndChangesNothing) {
  WatchFolders document = ReadDocument(R"({"nextId":5,"folders":[{"path":"/a"}]})");
  const std::uint64_t revision = document.revision;
  for (const char* text : {"[1,2]", "null", "\"text\"", "7"}) {
    std::vector<std::string> messages;
    EXPECT_FALSE(document.FromJson(Parse(text), &messages)) << text;
    EXPECT_THAT(messages, ElementsAre("Watch folders document is not an object.")) << text;
    EXPECT_FALSE(document.FromJson(Parse(text))) << text;
  }
  EXPECT_EQ(document.revision, revision);
  EXPECT_EQ(document.nextId, 6u);
  EXPECT_THAT(FolderIds(document), ElementsAre(5u));
}

TEST(WatchFoldersTest, CountersReadAsIntegersWithOneAsTheFloor) {
  struct Case {
    const char* text;
    std::uint64_t nextId;
    std::uint64_t nextToken;
  };
  const Case cases[] = {
      {R"({})", 1, 1},
      {R"({"nextId":0,"nextToken":0})", 1, 1},
      {R"({"nextId":-5,"nextToken":-1})", 1, 1},
      {R"({"nextId":1})", 1, 1},
      {R"({"nextId":2,"nextToken":40})", 2, 40},
      {R"({"nextId":6.5,"nextToken":true})", 7, 1},
      {R"({"nextId":"9","nextToken":[3]})", 1, 1},
      {R"({"nextId":9223372036854775807})", 9223372036854775807u, 1},
      {R"({"nextId":9223372036854775808})", 1, 1},
  };
  for (const Case& c : cases) {
    const WatchFolders document = ReadDocument(c.text);
    EXPECT_EQ(document.nextId, c.nextId) << c.text;
    EXPECT_EQ(document.nextToken, c.nextToken) << c.text;
  }
}

TEST(WatchFoldersTest, FolderIdsAndNextId) {
  struct Case {
    const char* text;
    std::vector<std::uint64_t> ids;
    std::uint64_t nextId;
  };
  const Case cases[] = {
      {R"({"nextId":7,"folders":[{"path":"/a"},{"path":"/b"}]})", {7, 8}, 9},
      {R"({"nextId":3,"folders":[{"id":20,"path":"/a"}]})", {20}, 21},
      {R"({"nextId":30,"folders":[{"id":20,"path":"/a"},{"path":"/b"}]})", {20, 30}, 31},
      {R"({"folders":[{"id":0,"path":"/a"},{"id":4,"path":""},{"id":5}]})", {}, 1},
      {R"({"folders":[1,"x",null,{"id":2,"path":"/a"}]})", {2}, 3},
      {R"({"folders":{"id":2,"path":"/a"}})", {}, 1},
      {R"({"nextId":4,"folders":[{"id":"12","path":"/a"}]})", {4}, 5},
      {R"({"folders":[{"id":2.6,"path":"/a"}]})", {3}, 4},
      // Negative ids and ids from 2^63 - 1 up are malformed and take the default id.
      {R"({"nextId":4,"folders":[{"id":-1,"path":"/a"},{"path":"/b"}]})", {4, 5}, 6},
      {R"({"folders":[{"id":-5,"path":"/a"}]})", {1}, 2},
      {R"({"folders":[{"id":-2,"path":"/a"},{"path":"/b"}]})", {1, 2}, 3},
      {R"({"folders":[{"id":-9223372036854775808,"path":"/a"}]})", {1}, 2},
      {R"({"folders":[{"id":9223372036854775806,"path":"/a"}]})",
       {9223372036854775806u},
       9223372036854775807u},
      {R"({"nextId":3,"folders":[{"id":9223372036854775807,"path":"/a"}]})", {3}, 4},
      {R"({"nextId":3,"folders":[{"id":18446744073709551614,"path":"/a"}]})", {3}, 4},
      {R"({"nextId":3,"folders":[{"id":-3.5,"path":"/a"},{"id":1e300,"path":"/b"}]})", {3, 4}, 5},
      // With nextId at the limit there is no default id left to give.
      {R"({"nextId":9223372036854775807,"folders":[{"path":"/a"},{"id":-2,"path":"/b"}]})",
       {},
       9223372036854775807u},
      {R"({"folders":[{"id":9223372036854775806,"path":"/a"},{"path":"/b"}]})",
       {9223372036854775806u},
       9223372036854775807u},
  };
  for (const Case& c : cases) {
    const WatchFolders document = ReadDocument(c.text);
    EXPECT_EQ(FolderIds(document), c.ids) << c.text;
    EXPECT_EQ(document.nextId, c.nextId) << c.text;
  }
}

// Whatever a read accepts must come back unchanged from a save and another read: the file is
// written after every change, so an id that moves or a folder that vanishes is lost for good.
TEST(WatchFoldersTest, SaveAndReadGiveBackTheSameFolders) {
  struct Case {
    const char* text;
    std::vector<std::u16string> paths;
  };
  const Case cases[] = {
      {R"({"folders":[{"id":-2,"path":"/a"}]})", {u"/a"}},
      {R"({"folders":[{"id":-2,"path":"/a"},{"path":"/b"}]})", {u"/a", u"/b"}},
      {R"({"folders":[{"id":-2,"path":"/b"},{"path":"/b"}]})", {u"/b", u"/b"}},
      {R"({"folders":[{"id":-1,"path":"/a"},{"id":-1,"path":"/b"}]})", {u"/a", u"/b"}},
      {R"({"folders":[{"id":18446744073709551614,"path":"/a"},{"path":"/b"}]})", {u"/a", u"/b"}},
      {R"({"folders":[{"id":9223372036854775807,"path":"/a"},{"path":"/b"}]})", {u"/a", u"/b"}},
      {R"({"folders":[{"id":9223372036854775806,"path":"/a"},{"path":"/b"}]})", {u"/a"}},
      {R"({"nextId":9223372036854775806,"folders":[{"path":"/a"},{"path":"/b"}]})", {u"/a"}},
      {R"({"nextId":5,"nextToken":9,"folders":[{"id":3,"path":"/a"},{"id":3,"path":"/b"}]})",
       {u"/a", u"/b"}},
  };
  for (const Case& c : cases) {
    const WatchFolders first = ReadDocument(c.text);
    std::vector<std::u16string> paths;
    for (const WatchFolder& folder : first.folders)
      paths.push_back(folder.path);
    EXPECT_EQ(paths, c.paths) << c.text;
    for (const WatchFolder& folder : first.folders)
      EXPECT_LT(folder.id, first.nextId) << c.text;

    const WatchFolders second = ReadDocument(first.ToJson().Dump());
    EXPECT_EQ(FolderIds(second), FolderIds(first)) << c.text;
    EXPECT_EQ(second.ToJson(), first.ToJson()) << c.text;
  }
}

TEST(WatchFoldersTest, FolderSettingsAndTheirDefaults) {
  struct Case {
    const char* folder;
    bool recursive;
    bool enabled;
    WatchFolderFilter filter;
  };
  const Case cases[] = {
      {R"({"path":"/a"})", true, true, WatchFolderFilter::kAllMedia},
      {R"({"path":"/a","recursive":false,"enabled":false,"filter":"audio"})", false, false,
       WatchFolderFilter::kAudio},
      {R"({"path":"/a","recursive":0,"enabled":1,"filter":"videoAndStills"})", false, true,
       WatchFolderFilter::kVideoAndStills},
      {R"({"path":"/a","recursive":"no","enabled":0.0,"filter":"Audio"})", true, true,
       WatchFolderFilter::kAllMedia},
      {R"({"path":"/a","filter":2})", true, true, WatchFolderFilter::kAllMedia},
  };
  for (const Case& c : cases) {
    const WatchFolders document = ReadDocument(std::string(R"({"folders":[)") + c.folder + "]}");
    ASSERT_EQ(document.folders.size(), 1u) << c.folder;
    const WatchFolder& folder = document.folders[0];
    EXPECT_EQ(folder.path, u"/a");
    EXPECT_EQ(folder.recursive, c.recursive) << c.folder;
    EXPECT_EQ(folder.enabled, c.enabled) << c.folder;
    EXPECT_EQ(folder.filter, c.filter) << c.folder;
  }
}

TEST(WatchFoldersTest, ReadingReplacesFoldersAndTokensAndRaisesTheRevision) {
  WatchFolders document = ScannedDocument();
  const std::uint64_t revision = document.revision;
  EXPECT_TRUE(document.FromJson(Parse(R"({"folders":[{"id":9,"path":"/x"}]})")));
  EXPECT_EQ(document.revision, revision + 1);
  EXPECT_THAT(FolderIds(document), ElementsAre(9u));
  EXPECT_TRUE(document.tokens.empty());
  EXPECT_EQ(document.nextToken, 1u);
}

TEST(WatchFoldersTest, WritesTheDocumentInKeyOrder) {
  WatchFolders document;
  document.nextId = 12;
  document.nextToken = 40;
  document.folders.push_back({3, u"/home/u/Caméra", true, true, WatchFolderFilter::kAllMedia});
  document.folders.push_back({4, u"/b", false, false, WatchFolderFilter::kVideoAndStills});
  document.folders.push_back({5, u"/c", true, false, WatchFolderFilter::kAudio});
  document.folders.push_back({6, u"/d", true, true, static_cast<WatchFolderFilter>(9)});
  document.tokens.push_back({1, 3, u"/home/u/Caméra/a.mp4", 1});
  EXPECT_EQ(
      document.ToJson().Dump(),
      R"({"folders":[)"
      R"({"enabled":true,"filter":"allMedia","id":3,"path":"/home/u/Caméra","recursive":true},)"
      R"({"enabled":false,"filter":"videoAndStills","id":4,"path":"/b","recursive":false},)"
      R"({"enabled":false,"filter":"audio","id":5,"path":"/c","recursive":true},)"
      R"({"enabled":true,"filter":"allMedia","id":6,"path":"/d","recursive":true}],)"
      R"("nextId":12,"nextToken":40,"version":1})");
}

TEST(WatchFoldersTest, WrittenDocumentReadsBackTheSame) {
  WatchFolders document = ScannedDocument();
  document.folders[1].filter = WatchFolderFilter::kAudio;
  WatchFolders copy;
  ASSERT_TRUE(copy.FromJson(document.ToJson()));
  EXPECT_EQ(copy.ToJson(), document.ToJson());
  EXPECT_EQ(copy.nextToken, 3u);
}

TEST(WatchFoldersTest, FindFolderByIdAndFindTokenByNormalisedPath) {
  const WatchFolders document = ScannedDocument();
  ASSERT_NE(document.FindFolder(2), nullptr);
  EXPECT_EQ(document.FindFolder(2)->path, u"/media/other");
  EXPECT_EQ(document.FindFolder(3), nullptr);

  for (const char16_t* path :
       {u"/media/in/a.mp4", u"/media//in/./a.mp4", u"/media/x/../in/a.mp4"}) {
    const WatchFileToken* entry = document.FindTokenByPath(path);
    ASSERT_NE(entry, nullptr) << std::string(path, path + std::char_traits<char16_t>::length(path));
    EXPECT_EQ(entry->token, 1u);
  }
  // Letter case names another file on Linux.
  for (const char16_t* path : {u"/media/in/A.mp4", u"/media/in", u""}) {
    EXPECT_EQ(document.FindTokenByPath(path), nullptr);
  }
}

TEST(WatchFoldersTest, AddTokenKeepsAFilesTokenAndNeverReusesOne) {
  WatchFolders document = ScannedDocument();
  const std::uint64_t revision = document.revision;

  EXPECT_EQ(document.AddToken(1, u"/media/in/a.mp4"), 1u);
  EXPECT_EQ(document.AddToken(1, u"/media/in/sub/../a.mp4"), 1u);
  EXPECT_EQ(document.nextToken, 3u);
  EXPECT_EQ(document.revision, revision + 2);

  // Found again by another folder: same token, now that folder's.
  EXPECT_EQ(document.AddToken(2, u"/media/in/a.mp4"), 1u);
  EXPECT_EQ(document.FindTokenByPath(u"/media/in/a.mp4")->folderId, 2u);

  EXPECT_EQ(document.AddToken(1, u"/media/in/c.mp4"), 3u);
  EXPECT_EQ(document.tokens.back().path, u"/media/in/c.mp4");
  EXPECT_EQ(document.tokens.back().state, WatchFolders::kTokenCreated);
  EXPECT_EQ(document.nextToken, 4u);

  const std::uint64_t before = document.revision;
  EXPECT_EQ(document.AddToken(7, u"/media/in/d.mp4"), 0u);
  EXPECT_EQ(document.AddToken(1, u""), 0u);
  EXPECT_EQ(document.revision, before);
  EXPECT_EQ(document.nextToken, 4u);
  EXPECT_EQ(document.tokens.size(), 3u);
}

TEST(WatchFoldersTest, AddTokenStoresAnAbsolutePathForARelativeOne) {
  WatchFolders document = ScannedDocument();
  const std::uint64_t token = document.AddToken(1, u"clip.mov");
  ASSERT_NE(token, 0u);
  EXPECT_EQ(document.tokens.back().path.front(), u'/');
  EXPECT_EQ(document.FindTokenByPath(u"./clip.mov")->token, token);
}

TEST(WatchFoldersTest, SetTokenStateAndRemoveTokensOfFolder) {
  WatchFolders document = ScannedDocument();
  document.AddToken(1, u"/media/in/c.mp4");
  std::uint64_t revision = document.revision;

  EXPECT_FALSE(document.SetTokenState(99, 1));
  EXPECT_EQ(document.revision, revision);
  EXPECT_TRUE(document.SetTokenState(3, 1));
  EXPECT_EQ(document.revision, ++revision);

  document.RemoveTokensOfFolder(1);
  EXPECT_EQ(document.revision, ++revision);
  ASSERT_EQ(document.tokens.size(), 1u);
  EXPECT_EQ(document.tokens[0].path, u"/media/other/b.mp4");
}

TEST(WatchFoldersTest, IsPendingFile) {
  WatchFolders document = ScannedDocument();
  document.AddToken(1, u"/media/in/new.mp4");  // found, not yet registered by a scan
  std::set<std::u16string> projectPaths = {u"/media/in/imported.mp4"};
  const std::uint64_t imported = document.AddToken(1, u"/media/in/imported.mp4");
  document.SetTokenState(imported, WatchFolders::kTokenRegistered);
  const WatchFolders::MediaPathLookup lookup = [&](std::u16string_view path) {
    return projectPaths.count(std::u16string(path)) != 0;
  };

  struct Case {
    const char16_t* path;
    bool pending;
  };
  const Case cases[] = {
      {u"/media/in/a.mp4", true},
      {u"/media/in/../in/a.mp4", true},
      {u"", false},
      {u"/media/in/unknown.mp4", false},
      {u"/media/in/new.mp4", false},
      {u"/media/other/b.mp4", false},  // its folder is disabled
      {u"/media/in/imported.mp4", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(document.IsPendingFile(lookup, c.path), c.pending)
        << std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path));
  }
  // The project is asked with the path as passed, so another spelling of an imported file is
  // still pending.
  EXPECT_TRUE(document.IsPendingFile(lookup, u"/media/in/./imported.mp4"));

  // A folder that is gone takes its files' pending state with it.
  document.folders.erase(document.folders.begin());
  EXPECT_FALSE(document.IsPendingFile(lookup, u"/media/in/a.mp4"));
}

TEST(WatchFoldersTest, RescanThatNoLongerFindsAFileEndsItsPendingState) {
  WatchFolders document = ScannedDocument();
  const auto none = [](std::u16string_view) { return false; };
  ASSERT_TRUE(document.IsPendingFile(none, u"/media/in/a.mp4"));

  document.RemoveTokensOfFolder(1);
  const std::uint64_t token = document.AddToken(1, u"/media/in/z.mp4");
  document.SetTokenState(token, WatchFolders::kTokenRegistered);

  EXPECT_EQ(document.FindTokenByPath(u"/media/in/a.mp4"), nullptr);
  EXPECT_FALSE(document.IsPendingFile(none, u"/media/in/a.mp4"));
  EXPECT_TRUE(document.IsPendingFile(none, u"/media/in/z.mp4"));
  EXPECT_EQ(token, 3u);
}

}  // namespace
}  // namespace rhv::project
