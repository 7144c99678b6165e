#include "platform/files/network_path.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

constexpr std::string_view kMountTable =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "30 22 0:40 / /mnt/share rw,relatime shared:5 - nfs4 server:/export rw\n"
    "31 30 8:2 / /mnt/share/local rw - ext4 /dev/sdb1 rw\n"
    "32 22 0:41 / /media/My\\040Share rw - cifs //srv/x rw\n"
    "33 22 0:42 / /home/u/remote rw - fuse.sshfs u@h:/ rw\n"
    "34 22 0:43 / /srv rw - ext4 /dev/sdc rw\n"
    "35 34 0:44 / /srv rw - nfs h:/srv rw\n"
    "36 22 0:45 / /mnt/sharex rw - ext4 /dev/sdd rw\n"
    "37 22 0:46 / /opt rw master:3 shared:4 - 9p hostshare rw\n"
    "garbage line without fields\n"
    "38 22 0:47 / /var/lib/x rw - tmpfs tmpfs rw";

TEST(NetworkPathTest, TheInnermostMountDecides) {
  struct Case {
    const char* path;
    bool network;
  };
  const Case cases[] = {
      {"/", false},
      {"/home/u/clip.mov", false},
      {"/mnt/share", true},
      {"/mnt/share/a/b.mov", true},
      {"/mnt/share/local/x.mov", false},
      {"/mnt/sharex/y.mov", false},
      {"/media/My Share/clip.mov", true},
      {"/media/My", false},
      {"/home/u/remote/f", true},
      {"/srv/over-mounted", true},
      {"/opt/x", true},
      {"/var/lib/x/y", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsNetworkPathInMountTable(kMountTable, c.path), c.network) << c.path;
  }
  EXPECT_FALSE(IsNetworkPathInMountTable("", "/mnt/share"));
}

TEST(NetworkPathTest, LocalFoldersOfThisMachineAreNotNetworkPaths) {
  testing::TempFolder folder;
  EXPECT_FALSE(IsNetworkPath(folder / "file.mov"));
  EXPECT_FALSE(IsNetworkPath("relative/file.mov"));
  EXPECT_FALSE(IsNetworkPath(""));
}

}  // namespace
}  // namespace crl::platform
