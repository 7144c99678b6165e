#include "platform/files/desktop_folder.h"

#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/testing/scoped_environment.h"
#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

TEST(DesktopFolderTest, ReadsTheLastValidEntryOfUserDirs) {
  struct Case {
    const char* name;
    const char* text;
    const char* expected;
  };
  const Case cases[] = {
      {"home relative", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n", "/home/u/Desktop"},
      {"comments, other entries and blanks",
       "# XDG_DESKTOP_DIR=\"$HOME/No\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
       "  XDG_DESKTOP_DIR = \"$HOME/Schreibtisch\"\n",
       "/home/u/Schreibtisch"},
      {"absolute", "XDG_DESKTOP_DIR=\"/data/desk\"", "/data/desk"},
      {"home itself", "XDG_DESKTOP_DIR=\"$HOME/\"", "/home/u"},
      {"escaped quotes", "XDG_DESKTOP_DIR=\"$HOME/My \\\"Desk\\\"\"", "/home/u/My \"Desk\""},
      {"last wins", "XDG_DESKTOP_DIR=\"$HOME/One\"\nXDG_DESKTOP_DIR=\"$HOME/Two\"\n",
       "/home/u/Two"},
      {"invalid last keeps earlier",
       "XDG_DESKTOP_DIR=\"$HOME/One\"\nXDG_DESKTOP_DIR=\"relative\"\n", "/home/u/One"},
      {"relative value", "XDG_DESKTOP_DIR=\"desk\"", ""},
      {"other variable that starts alike", "XDG_DESKTOP_DIR=\"$HOMEDIR/desk\"", ""},
      {"unquoted", "XDG_DESKTOP_DIR=$HOME/desk", ""},
      {"no entry", "XDG_MUSIC_DIR=\"$HOME/Music\"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DesktopFolderFromUserDirs(c.text, "/home/u"), std::filesystem::path(c.expected))
        << c.name;
  }
}

using testing::ScopedEnvironment;

TEST(DesktopFolderTest, FollowsTheUserDirsFileOfTheConfigurationFolder) {
  testing::TempFolder home;
  ScopedEnvironment set_home("HOME", home.path().string());
  {
    ScopedEnvironment no_config("XDG_CONFIG_HOME", std::nullopt);
    EXPECT_EQ(DesktopFolder(), home / "Desktop");
    std::filesystem::create_directories(home / ".config");
    testing::WriteText(home / ".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n");
    EXPECT_EQ(DesktopFolder(), home / "Bureau");
  }
  std::filesystem::create_directories(home / "cfg");
  testing::WriteText(home / "cfg/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Escritorio\"\n");
  {
    ScopedEnvironment config("XDG_CONFIG_HOME", (home / "cfg").string());
    EXPECT_EQ(DesktopFolder(), home / "Escritorio");
  }
  {
    // Relative values are not a configuration folder by the XDG rules.
    ScopedEnvironment config("XDG_CONFIG_HOME", "cfg");
    EXPECT_EQ(DesktopFolder(), home / "Bureau");
  }
}

}  // namespace
}  // namespace crl::platform
