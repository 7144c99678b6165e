#include "platform/system/recent_documents.h"

#include <gio/gio.h>

#include <gtest/gtest.h>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

const RecentApplication kApp{"rhv", "'/opt/Reel haven/rhv' %u"};

std::string UriOf(const std::filesystem::path& path) {
  gchar* uri = g_filename_to_uri(path.c_str(), nullptr, nullptr);
  std::string text = uri;
  g_free(uri);
  return text;
}

// Reads the list back the way other desktop programs do.
class Bookmarks {
 public:
  explicit Bookmarks(const std::filesystem::path& list) : file_(g_bookmark_file_new()) {
    loaded_ = g_bookmark_file_load_from_file(file_, list.c_str(), nullptr);
  }
  ~Bookmarks() { g_bookmark_file_free(file_); }
  bool Loaded() const { return loaded_; }
  bool Has(const std::string& uri) const { return g_bookmark_file_has_item(file_, uri.c_str()); }
  std::string MimeType(const std::string& uri) const {
    gchar* mime = g_bookmark_file_get_mime_type(file_, uri.c_str(), nullptr);
    std::string text = mime != nullptr ? mime : "";
    g_free(mime);
    return text;
  }
  // The registration of `app` on the item: its command line, with the item put in for "%u", and
  // how often it used it.
  std::pair<std::string, unsigned> Application(const std::string& uri,
                                               const std::string& app) const {
    gchar* exec = nullptr;
    unsigned count = 0;
    if (!g_bookmark_file_get_application_info(file_, uri.c_str(), app.c_str(), &exec, &count,
                                              nullptr, nullptr)) {
      return {"", 0};
    }
    std::string text = exec;
    g_free(exec);
    return {text, count};
  }

 private:
  GBookmarkFile* file_;
  bool loaded_ = false;
};

TEST(RecentDocumentsTest, StartsTheListAndEscapesWhatXmlAndUrisCannotHold) {
  testing::TempFolder temp;
  const auto list = temp.path() / "share" / "recently-used.xbel";
  const auto item = temp.path() / "A&B <cut> \"v2\".mov";
  const auto folder = temp.path() / "Renders";
  testing::WriteFile(item, "x");
  std::filesystem::create_directory(folder);

  ASSERT_TRUE(AddToRecentDocumentsFile(list, item, kApp));
  ASSERT_TRUE(AddToRecentDocumentsFile(list, folder, kApp));
  ASSERT_TRUE(AddToRecentDocumentsFile(list, item, kApp));

  const Bookmarks bookmarks(list);
  ASSERT_TRUE(bookmarks.Loaded()) << testing::ReadFile(list);
  EXPECT_TRUE(bookmarks.Has(UriOf(item)));
  EXPECT_EQ(bookmarks.Application(UriOf(item), "rhv"),
            std::make_pair("'/opt/Reel haven/rhv' " + UriOf(item), 2u));
  EXPECT_EQ(bookmarks.MimeType(UriOf(folder)), "inode/directory");
}

TEST(RecentDocumentsTest, KeepsTheEntriesOfOtherPrograms) {
  testing::TempFolder temp;
  const auto list = temp.path() / "recently-used.xbel";
  GBookmarkFile* other = g_bookmark_file_new();
  g_bookmark_file_add_application(other, "file:///home/u/letter.odt", "writer", "writer %u");
  g_bookmark_file_set_mime_type(other, "file:///home/u/letter.odt", "application/x-test");
  ASSERT_TRUE(g_bookmark_file_to_file(other, list.c_str(), nullptr));
  g_bookmark_file_free(other);
  const auto item = temp.path() / "clip.mov";
  testing::WriteFile(item, "x");

  ASSERT_TRUE(AddToRecentDocumentsFile(list, item, kApp));

  const Bookmarks bookmarks(list);
  EXPECT_TRUE(bookmarks.Has("file:///home/u/letter.odt"));
  EXPECT_EQ(bookmarks.Application("file:///home/u/letter.odt", "writer").first,
            "writer file:///home/u/letter.odt");
  EXPECT_TRUE(bookmarks.Has(UriOf(item)));
}

TEST(RecentDocumentsTest, LeavesAListItCannotReadAsItIs) {
  testing::TempFolder temp;
  const auto list = temp.path() / "recently-used.xbel";
  const std::string damaged = "<?xml version=\"1.0\"?><xbel version=\"1.0\"><bookmark href=";
  testing::WriteFile(list, damaged);
  const auto item = temp.path() / "clip.mov";
  testing::WriteFile(item, "x");

  EXPECT_FALSE(AddToRecentDocumentsFile(list, item, kApp));
  EXPECT_EQ(testing::ReadFile(list), damaged);
  EXPECT_FALSE(AddToRecentDocumentsFile(temp.path() / "other.xbel", "relative.mov", kApp));
}

TEST(RecentDocumentsTest, TheListLivesInTheUsersDataFolder) {
  const struct {
    const char* dataHome;
    const char* expected;
  } cases[] = {
      {"/data/home", "/data/home/recently-used.xbel"},
      {"relative/ignored", "/home/editor/.local/share/recently-used.xbel"},
      {nullptr, "/home/editor/.local/share/recently-used.xbel"},
  };
  testing::ScopedEnvironment home("HOME", "/home/editor");
  for (const auto& c : cases) {
    testing::ScopedEnvironment dataHome("XDG_DATA_HOME", c.dataHome);
    EXPECT_EQ(RecentDocumentsFile(), std::filesystem::path(c.expected));
  }
}

TEST(RecentDocumentsTest, ThisProgramIsNamedByItsExecutable) {
  const RecentApplication app = CurrentRecentApplication();
  EXPECT_EQ(app.name, "crl_platform_system_tests");
  EXPECT_EQ(app.exec, "'" + std::filesystem::read_symlink("/proc/self/exe").string() + "' %u");
}

}  // namespace
}  // namespace crl::platform
