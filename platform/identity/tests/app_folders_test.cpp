#include "platform/identity/app_folders.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <string>

#include <gtest/gtest.h>

#include "platform/identity/app_identity.h"
#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

// Every test runs with HOME in a fresh temporary folder and the XDG and override variables unset;
// the environment and the identity are put back afterwards.
class AppFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME",
                             "CORLANE_DATA_DIR", "RHV_DATA_DIR"}) {
      savedEnv_.emplace_back(name, nullptr);
    }
    ASSERT_FALSE(folder_.path().empty());
    root_ = folder_.path();
    home_ = root_ / "home";
    fs::create_directory(home_);
    SetEnv("HOME", home_.string());
  }

  void TearDown() override {
    ui::SetAppIdentity(savedIdentity_);
    savedEnv_.clear();
  }

  static void SetEnv(const std::string& name, const std::string& value) {
    setenv(name.c_str(), value.c_str(), 1);
  }

  static mode_t Mode(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 0777;
  }

  fs::path DefaultDataDir() const { return home_ / ".local/share/Corlane"; }
  fs::path DefaultTempDir() const { return home_ / ".cache/Corlane/tmp"; }

  fs::path root_;
  fs::path home_;

 private:
  testing::TempFolder folder_{"crl-folders"};
  std::deque<testing::ScopedEnvironment> savedEnv_;
  ui::AppIdentity savedIdentity_ = ui::CurrentAppIdentity();
};

TEST_F(AppFoldersTest, OverrideToMissingFolderMakesEveryFolderAndPath) {
  const fs::path data = root_ / "missing/parent/data";
  SetEnv("CORLANE_DATA_DIR", data.string());

  const auto paths = AppDataFolders();
  ASSERT_TRUE(paths);
  const fs::path cache = data / "Cache";
  const std::pair<fs::path, fs::path> expected[] = {
      {paths->dataDir, data},
      {paths->cacheDir, cache},
      {paths->tempDir, DefaultTempDir()},
      {paths->programDir, fs::read_symlink("/proc/self/exe").parent_path()},
      {paths->libraryFile, data / "library.json"},
      {paths->settingsFile, data / "settings.json"},
      {paths->workspacesFile, data / "workspaces.json"},
      {paths->layoutFile, data / "workspaces.json"},
      {paths->folderAccessFile, data / "folder-access.dat"},
      {paths->startupLogFile, data / "startup.log"},
      {paths->autosaveDir, data / "Autosave"},
      {paths->peaksDir, cache / "peaks"},
      {paths->filmstripsDir, cache / "filmstrips"},
      {paths->proxiesDir, cache / "proxies"},
      {paths->previewsDir, cache / "previews"},
  };
  for (const auto& [actual, wanted] : expected)
    EXPECT_EQ(actual, wanted);

  for (const fs::path& folder :
       {paths->dataDir, paths->cacheDir, paths->tempDir, paths->autosaveDir, paths->peaksDir,
        paths->filmstripsDir, paths->proxiesDir, paths->previewsDir}) {
    EXPECT_TRUE(fs::is_directory(folder)) << folder;
    EXPECT_EQ(Mode(folder), 0700u) << folder;
  }
  EXPECT_FALSE(fs::exists(DefaultDataDir()));

  // Nothing is cached, and folders that already exist are fine.
  fs::remove(paths->previewsDir);
  const auto again = AppDataFolders();
  ASSERT_TRUE(again);
  EXPECT_TRUE(fs::is_directory(again->previewsDir));
}

TEST_F(AppFoldersTest, DataAndCacheHomesFollowTheEnvironment) {
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    fs::path dataDir;
    fs::path tempDir;
  } cases[] = {
      {"nothing set", {}, DefaultDataDir(), DefaultTempDir()},
      {"empty override counts as unset",
       {{"CORLANE_DATA_DIR", ""}},
       DefaultDataDir(),
       DefaultTempDir()},
      {"absolute XDG homes",
       {{"XDG_DATA_HOME", (root_ / "xdata").string()},
        {"XDG_CACHE_HOME", (root_ / "xcache").string()}},
       root_ / "xdata/Corlane",
       root_ / "xcache/Corlane/tmp"},
      {"relative XDG homes are ignored",
       {{"XDG_DATA_HOME", "rel/data"}, {"XDG_CACHE_HOME", "rel/cache"}},
       DefaultDataDir(),
       DefaultTempDir()},
      {"override of another program is ignored",
       {{"RHV_DATA_DIR", (root_ / "rhv").string()}},
       DefaultDataDir(),
       DefaultTempDir()},
  };
  for (const auto& c : cases) {
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "CORLANE_DATA_DIR", "RHV_DATA_DIR"})
      unsetenv(name);
    for (const auto& [name, value] : c.env)
      SetEnv(name, value);
    const auto paths = AppDataFolders();
    ASSERT_TRUE(paths) << c.name;
    EXPECT_EQ(paths->dataDir, c.dataDir) << c.name;
    EXPECT_EQ(paths->tempDir, c.tempDir) << c.name;
    EXPECT_TRUE(fs::is_directory(c.dataDir)) << c.name;
  }
}

TEST_F(AppFoldersTest, IdentityNamesTheFoldersAndTheOverrideVariable) {
  ui::AppIdentity identity = ui::MakeDefaultAppIdentity();
  identity.appName = u"Rhv";
  ui::SetAppIdentity(identity);

  auto paths = AppDataFolders();
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->dataDir, home_ / ".local/share/Rhv");
  EXPECT_EQ(paths->tempDir, home_ / ".cache/Rhv/tmp");

  SetEnv("RHV_DATA_DIR", (root_ / "chosen").string());
  paths = AppDataFolders();
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->dataDir, root_ / "chosen");
}

TEST_F(AppFoldersTest, RefusesFoldersThatCannotBeMadeOrAreNotOurs) {
  const fs::path elsewhere = root_ / "elsewhere";
  const struct {
    const char* name;
    std::function<void()> arrange;
  } cases[] = {
      {"override under an existing file",
       [&] {
         std::ofstream(root_ / "file") << "x";
         SetEnv("CORLANE_DATA_DIR", (root_ / "file/data").string());
       }},
      {"override is a file",
       [&] {
         std::ofstream(root_ / "file") << "x";
         SetEnv("CORLANE_DATA_DIR", (root_ / "file").string());
       }},
      {"symbolic link planted as the data folder",
       [&] {
         fs::create_directories(DefaultDataDir().parent_path());
         fs::create_symlink(elsewhere, DefaultDataDir());
       }},
      {"dangling symbolic link as the data folder",
       [&] {
         fs::create_directories(DefaultDataDir().parent_path());
         fs::create_symlink(root_ / "nowhere", DefaultDataDir());
       }},
      {"symbolic link planted as the temporary folder",
       [&] {
         fs::create_directories(DefaultTempDir().parent_path());
         fs::permissions(elsewhere, fs::perms::owner_all);
         fs::create_symlink(elsewhere, DefaultTempDir());
       }},
      {"temporary folder open to others",
       [&] {
         fs::create_directories(DefaultTempDir());
         fs::permissions(DefaultTempDir(), fs::perms(0755));
       }},
      {"file where the cache folder goes",
       [&] {
         fs::create_directories(DefaultDataDir());
         std::ofstream(DefaultDataDir() / "Cache") << "x";
       }},
      {"file where a cache subfolder goes",
       [&] {
         fs::create_directories(DefaultDataDir() / "Cache");
         std::ofstream(DefaultDataDir() / "Cache/proxies") << "x";
       }},
  };
  for (const auto& c : cases) {
    unsetenv("CORLANE_DATA_DIR");
    for (const fs::path& stale : {home_ / ".local", home_ / ".cache", root_ / "file", elsewhere})
      fs::remove_all(stale);
    fs::create_directory(elsewhere);
    c.arrange();
    EXPECT_FALSE(AppDataFolders()) << c.name;
    EXPECT_TRUE(fs::is_empty(elsewhere)) << c.name;
  }
}

TEST_F(AppFoldersTest, OverrideIsUsedAsGivenEvenThroughASymbolicLink) {
  const fs::path target = root_ / "target";
  fs::create_directory(target);
  fs::create_symlink(target, root_ / "link");
  SetEnv("CORLANE_DATA_DIR", (root_ / "link").string());

  const auto paths = AppDataFolders();
  ASSERT_TRUE(paths);
  EXPECT_EQ(paths->dataDir, root_ / "link");
  EXPECT_TRUE(fs::is_directory(target / "Cache/peaks"));
}

TEST_F(AppFoldersTest, RefusesADataFolderOwnedByAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  fs::create_directories(DefaultDataDir());
  ASSERT_EQ(chown(DefaultDataDir().c_str(), 65534, 65534), 0);
  EXPECT_FALSE(AppDataFolders());
}

TEST_F(AppFoldersTest, VideosFolderComesFromUserDirsElseHome) {
  const struct {
    const char* name;
    std::optional<std::string> userDirs;
    fs::path expected;
  } cases[] = {
      {"no configuration", std::nullopt, home_ / "Videos"},
      {"home-relative entry", "XDG_VIDEOS_DIR=\"$HOME/Films\"\n", home_ / "Films"},
      {"absolute entry with spaces and trailing slash", "  XDG_VIDEOS_DIR = \"/media/clips/\"",
       "/media/clips"},
      {"entry that is only $HOME", "XDG_VIDEOS_DIR=\"$HOME\"", home_},
      {"escaped quotes", "XDG_VIDEOS_DIR=\"$HOME/My \\\"Clips\\\"\"", home_ / "My \"Clips\""},
      {"last entry wins", "XDG_VIDEOS_DIR=\"/a\"\nXDG_VIDEOS_DIR=\"/b\"\n", "/b"},
      {"comment", "# XDG_VIDEOS_DIR=\"/a\"\n", home_ / "Videos"},
      {"relative value", "XDG_VIDEOS_DIR=\"Films\"\n", home_ / "Videos"},
      {"other variable expanded", "XDG_VIDEOS_DIR=\"$HOMEDIR/x\"\n", home_ / "Videos"},
      {"unquoted value", "XDG_VIDEOS_DIR=/a\n", home_ / "Videos"},
      {"unterminated quote", "XDG_VIDEOS_DIR=\"/a\n", home_ / "Videos"},
      {"only other folders", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", home_ / "Videos"},
  };
  const fs::path file = home_ / ".config/user-dirs.dirs";
  fs::create_directories(file.parent_path());
  for (const auto& c : cases) {
    fs::remove(file);
    if (c.userDirs) std::ofstream(file) << *c.userDirs;
    EXPECT_EQ(VideosFolder(), c.expected) << c.name;
  }

  const fs::path config = root_ / "config";
  fs::create_directory(config);
  std::ofstream(config / "user-dirs.dirs") << "XDG_VIDEOS_DIR=\"/from/config/home\"\n";
  SetEnv("XDG_CONFIG_HOME", config.string());
  EXPECT_EQ(VideosFolder(), "/from/config/home");
}

}  // namespace
}  // namespace crl::platform
