#include "project/volumes/mount_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/testing/temp_folder.h"

namespace rhv::project {
namespace {

using crl::platform::MountEntry;
using crl::platform::ParseMountTable;

class FakeSysfs : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(temp_.path().empty());
    root_ = temp_.path();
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

  crl::platform::testing::TempFolder temp_{"rhv-sysfs", ::testing::TempDir()};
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
