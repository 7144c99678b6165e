#include "platform/runtime/runtime_folder.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

class RuntimeFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
  }
  void TearDown() override { SetRuntimeFolderForTesting({}); }

  std::filesystem::path MakeFolder(const std::string& name, mode_t mode) {
    const std::filesystem::path folder = root_ / name;
    EXPECT_EQ(mkdir(folder.c_str(), 0700), 0);
    EXPECT_EQ(chmod(folder.c_str(), mode), 0);
    return folder;
  }

  testing::TempFolder temp_{"crl-rt"};
  std::filesystem::path root_;
};

TEST_F(RuntimeFolderTest, AcceptsOnlyAPrivateRealDirectoryOfThisUser) {
  struct Case {
    const char* name;
    std::function<std::filesystem::path()> make;
    bool safe;
  };
  const Case cases[] = {
      {"0700 folder", [&] { return MakeFolder("good", 0700); }, true},
      {"group may read", [&] { return MakeFolder("g", 0750); }, false},
      {"others may enter", [&] { return MakeFolder("o", 0701); }, false},
      {"owner may not write", [&] { return MakeFolder("r", 0500); }, false},
      {"sticky bit", [&] { return MakeFolder("t", 01700); }, false},
      {"symbolic link to a good folder",
       [&] {
         const auto target = MakeFolder("link-target", 0700);
         std::filesystem::create_symlink(target, root_ / "link");
         return root_ / "link";
       },
       false},
      {"regular file",
       [&] {
         std::ofstream(root_ / "file") << "x";
         chmod((root_ / "file").c_str(), 0700);
         return root_ / "file";
       },
       false},
      {"missing", [&] { return root_ / "missing"; }, false},
      {"empty path", [] { return std::filesystem::path(); }, false},
  };
  for (const Case& c : cases) {
    const std::filesystem::path folder = c.make();
    EXPECT_EQ(IsSafeRuntimeFolder(folder), c.safe) << c.name;
    if (folder.empty()) continue;  // An empty override means "no override".
    SetRuntimeFolderForTesting(folder);
    EXPECT_EQ(RuntimeFolder(), c.safe ? folder : std::filesystem::path()) << c.name;
  }
}

TEST_F(RuntimeFolderTest, RefusesAFolderOwnedBySomeoneElse) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give a folder to another user";
  const auto folder = MakeFolder("theirs", 0700);
  ASSERT_EQ(chown(folder.c_str(), 65534, 65534), 0);
  EXPECT_FALSE(IsSafeRuntimeFolder(folder));
}

// The home folder that the password database gives this user.
std::filesystem::path PasswordHome() {
  const passwd* entry = getpwuid(getuid());
  return entry != nullptr && entry->pw_dir != nullptr ? entry->pw_dir : "";
}

TEST_F(RuntimeFolderTest, DefaultFolderIsChosenFromTheUserIdAndPassesTheCheck) {
  SetRuntimeFolderForTesting({});
  const std::string uid = std::to_string(getuid());
  const std::filesystem::path run_user = std::filesystem::path("/run/user") / uid;
  // Never a shared name such as /tmp/crl-<uid>, which another user could make first.
  const std::filesystem::path expected =
      std::filesystem::exists(std::filesystem::symlink_status(run_user))
          ? run_user
          : PasswordHome() / ".cache" / "crl-run";
  if (!IsSafeRuntimeFolder(expected) && std::filesystem::exists(expected)) {
    GTEST_SKIP() << expected << " exists on this machine but is not private";
  }
  {
    // The environment does not steer the choice.
    testing::ScopedEnvironment home("HOME", root_.string());
    EXPECT_EQ(RuntimeFolder(), expected);
  }
  EXPECT_TRUE(IsSafeRuntimeFolder(expected));
}

TEST_F(RuntimeFolderTest, FallbackIsAPrivateFolderInTheHome) {
  struct Case {
    const char* name;
    std::function<void(const std::filesystem::path& home)> prepare;
    mode_t umask;
    bool safe;
  };
  // A folder left by an earlier run, with the given mode.
  const auto existing = [](mode_t mode) {
    return [mode](const std::filesystem::path& home) {
      std::filesystem::create_directories(home / ".cache/crl-run");
      chmod((home / ".cache/crl-run").c_str(), mode);
    };
  };
  const Case cases[] = {
      {"home without .cache", [](const std::filesystem::path&) {}, 022, true},
      {"open .cache",
       [](const std::filesystem::path& home) {
         std::filesystem::create_directory(home / ".cache");
         chmod((home / ".cache").c_str(), 0755);
       },
       022, true},
      {"umask takes every bit", [](const std::filesystem::path&) {}, 0777, true},
      {"folder already there and private", existing(0700), 022, true},
      {"folder already there and open to others", existing(0755), 022, false},
      {"symbolic link in its place",
       [](const std::filesystem::path& home) {
         std::filesystem::create_directories(home / "elsewhere");
         chmod((home / "elsewhere").c_str(), 0700);
         std::filesystem::create_directories(home / ".cache");
         std::filesystem::create_directory_symlink(home / "elsewhere", home / ".cache/crl-run");
       },
       022, false},
  };
  for (const Case& c : cases) {
    const std::filesystem::path home = MakeFolder(c.name, 0700);
    c.prepare(home);
    const mode_t previous = umask(c.umask);
    const std::filesystem::path folder = FallbackRuntimeFolder(home);
    umask(previous);
    EXPECT_EQ(folder, home / ".cache" / "crl-run") << c.name;
    EXPECT_EQ(IsSafeRuntimeFolder(folder), c.safe) << c.name;
  }
  EXPECT_TRUE(FallbackRuntimeFolder("").empty());
  EXPECT_TRUE(FallbackRuntimeFolder("relative/home").empty());
}

}  // namespace
}  // namespace crl::platform
