#include "platform/files/mount_table.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace crl::platform {
namespace {

// id parent major:minor root mount-point options [optional...] - type source super-options
constexpr std::string_view kTable =
    "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
    "23 22 0:5 / /proc rw - proc proc rw\n"
    "40 22 8:17 / /media/u/CARD rw shared:5 master:2 - vfat /dev/sdb1 rw\n"
    "41 22 0:50 / /mnt/my\\040disk rw - nfs4 server:/export\\040x rw\n"
    "malformed line\n"
    "42 22 8:x / /bad rw - ext4 /dev/sdc1 rw\n"
    "43 22 8:2 / relative rw - ext4 /dev/sda2 rw\n"
    "44 22 8:3 / /no-separator rw ext4 /dev/sda3 rw\n"
    "45 22 8:4 / /bad\\377name rw - ext4 /dev/sda4 rw\n"
    "46 22 0:60 / /media/u/CARD rw - tmpfs tmpfs rw";

TEST(MountTableTest, ParsesUsableLinesInOrder) {
  const std::vector<MountEntry> mounts = ParseMountTable(kTable);
  ASSERT_EQ(mounts.size(), 5u);
  EXPECT_EQ(mounts[0].mountPoint, "/");
  EXPECT_EQ(mounts[0].fsType, "ext4");
  EXPECT_EQ(mounts[0].source, "/dev/sda1");
  EXPECT_EQ(mounts[0].deviceMajor, 8u);
  EXPECT_EQ(mounts[0].deviceMinor, 1u);
  EXPECT_EQ(mounts[2].mountPoint, "/media/u/CARD");
  EXPECT_EQ(mounts[2].fsType, "vfat");
  EXPECT_EQ(mounts[2].deviceMinor, 17u);
  EXPECT_EQ(mounts[3].mountPoint, "/mnt/my disk");
  EXPECT_EQ(mounts[3].source, "server:/export x");
  EXPECT_EQ(mounts[3].deviceMajor, 0u);
  EXPECT_EQ(mounts[4].fsType, "tmpfs");
}

TEST(MountTableTest, EmptyOrTruncatedTables) {
  EXPECT_TRUE(ParseMountTable("").empty());
  EXPECT_TRUE(ParseMountTable("\n\n").empty());
  EXPECT_TRUE(ParseMountTable("22 1 8:1 / / rw -").empty());
  EXPECT_TRUE(ParseMountTable("22 1 8:1 / / rw - ext4").empty());
  EXPECT_EQ(ParseMountTable("22 1 8:1 / / rw - ext4 /dev/sda1").size(), 1u);
}

TEST(MountTableTest, LaterMountOnOnePointCoversTheEarlier) {
  const std::vector<MountEntry> mounts = ParseMountTable(kTable);
  const MountEntry* card = FindMountAt(mounts, "/media/u/CARD");
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->fsType, "tmpfs");
  EXPECT_EQ(FindMountAt(mounts, "/media/u"), nullptr);
  EXPECT_EQ(FindMountAt(mounts, "/media/u/card"), nullptr);
}

TEST(MountTableTest, MountPointContains) {
  struct Case {
    const char* point;
    const char* path;
    bool contains;
  };
  const Case cases[] = {
      {"/", "/", true},           {"/", "/a/b", true},
      {"/", "", false},           {"/home", "/home", true},
      {"/home", "/home/u", true}, {"/home", "/homework", false},
      {"/home", "/", false},      {"/home/u", "/home", false},
      {"", "/home", false},       {"/Home", "/home/u", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MountPointContains(c.point, c.path), c.contains) << c.point << " " << c.path;
  }
}

}  // namespace
}  // namespace crl::platform
