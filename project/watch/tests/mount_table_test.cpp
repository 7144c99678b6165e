#include "project/watch/mount_table.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace rhv::project {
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

class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = ::testing::TempDir() + "rhv-sysfs-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
  }

  // A disk with one partition, linked the way sysfs links them.
  void AddDisk(const std::string& disk, const std::string& number, const char* removable,
               const std::string& partitionNumber) {
    const std::filesystem::path folder = root_ / "devices" / disk;
    std::filesystem::create_directories(folder / (disk + "1"));
    if (removable) std::ofstream(folder / "removable") << removable;
    std::filesystem::create_directories(root_ / "dev" / "block");
    std::filesystem::create_directories(root_ / "class" / "block");
    std::filesystem::create_directory_symlink("../../devices/" + disk,
                                              root_ / "dev" / "block" / number);
    std::filesystem::create_directory_symlink("../../devices/" + disk + "/" + disk + "1",
                                              root_ / "dev" / "block" / partitionNumber);
    std::filesystem::create_directory_symlink("../../devices/" + disk + "/" + disk + "1",
                                              root_ / "class" / "block" / (disk + "1"));
  }

  std::filesystem::path root_;
};

TEST_F(FakeSysfs, RemovableFlagOfTheDeviceOrItsDisk) {
  AddDisk("sdb", "8:16", "1\n", "8:17");
  AddDisk("sda", "8:0", "0\n", "8:1");
  AddDisk("sdc", "8:32", nullptr, "8:33");

  struct Case {
    const char* line;
    bool removable;
  };
  const Case cases[] = {
      {"1 1 8:16 / /m rw - ext4 /dev/sdb rw", true},    // the disk itself
      {"1 1 8:17 / /m rw - ext4 /dev/sdb1 rw", true},   // a partition of it
      {"1 1 0:40 / /m rw - btrfs /dev/sdb1 rw", true},  // anonymous number, named source
      {"1 1 8:1 / /m rw - ext4 /dev/sda1 rw", false},
      {"1 1 8:33 / /m rw - ext4 /dev/sdc1 rw", false},      // no flag at all
      {"1 1 9:9 / /m rw - ext4 /dev/md9 rw", false},        // unknown to sysfs
      {"1 1 0:40 / /m rw - btrfs /dev/../sdb1 rw", false},  // never walks out of sysfs
      {"1 1 0:30 / /m rw - tmpfs tmpfs rw", false},
  };
  for (const Case& c : cases) {
    const std::vector<MountEntry> mounts = ParseMountTable(c.line);
    ASSERT_EQ(mounts.size(), 1u) << c.line;
    EXPECT_EQ(IsOnRemovableDevice(mounts[0], root_), c.removable) << c.line;
  }
}

}  // namespace
}  // namespace rhv::project
