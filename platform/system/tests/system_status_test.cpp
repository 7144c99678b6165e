#include "platform/system/system_status.h"

#include <sys/statvfs.h>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

TEST(NearestExistingFolderTest, WalksUpToAnExistingFolder) {
  testing::TempFolder temp;
  const auto root = std::filesystem::path(temp.path());
  std::filesystem::create_directories(root / "media");
  testing::WriteFile(root / "media" / "clip.mov", "x");
  std::filesystem::create_directory_symlink(root / "media", root / "linked");
  const std::filesystem::path cwd = std::filesystem::current_path();
  const struct {
    const char* name;
    std::filesystem::path path;
    std::filesystem::path expected;
  } cases[] = {
      {"existing folder", root / "media", root / "media"},
      {"trailing separator", root / "media/", root / "media"},
      {"file not written yet", root / "media" / "export.mp4", root / "media"},
      {"missing folders below", root / "a" / "b" / "c.mp4", root},
      {"a file is not a folder", root / "media" / "clip.mov" / "x", root / "media"},
      {"dot-dot is resolved first", root / "media" / "nope" / ".." / "x.mp4", root / "media"},
      {"folder link counts", root / "linked" / "new.mp4", root / "linked"},
      {"nothing under the root", "/no-such-root-crl/x", "/"},
      {"relative path", "no-such-folder-crl/x.mp4", cwd},
      {"empty", "", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NearestExistingFolder(c.path), c.expected) << c.name;
  }
}

TEST(QueryDiskSpaceTest, ReportsTheVolumeOfTheNearestFolder) {
  testing::TempFolder temp;
  const std::optional<DiskSpace> folder = QueryDiskSpace(temp.path());
  ASSERT_TRUE(folder.has_value());
  EXPECT_GT(folder->totalBytes, 0u);
  EXPECT_LE(folder->availableBytes, folder->totalBytes);

  struct statvfs volume {};
  ASSERT_EQ(::statvfs(temp.path().c_str(), &volume), 0);
  const std::optional<DiskSpace> unwritten = QueryDiskSpace(temp.path() / "new" / "export.mp4");
  ASSERT_TRUE(unwritten.has_value());
  EXPECT_EQ(unwritten->totalBytes, static_cast<std::uint64_t>(volume.f_blocks) * volume.f_frsize);

  EXPECT_FALSE(QueryDiskSpace("").has_value());
}

TEST(ProcessQueriesTest, ReturnSaneValuesForThisProcess) {
  const std::optional<ProcessCpuTimes> first = QueryProcessCpuTimes();
  ASSERT_TRUE(first.has_value());
  EXPECT_GE(first->userSeconds, 0.0);
  EXPECT_GE(first->kernelSeconds, 0.0);
  const std::optional<ProcessCpuTimes> second = QueryProcessCpuTimes();
  ASSERT_TRUE(second.has_value());
  EXPECT_GE(second->userSeconds + second->kernelSeconds, first->userSeconds + first->kernelSeconds);

  const MemoryStatus memory = QueryMemoryStatus();
  EXPECT_TRUE(memory.valid);
  EXPECT_GT(memory.workingSetBytes, 1024u * 1024u);
  EXPECT_GE(memory.peakWorkingSetBytes, memory.workingSetBytes);
  EXPECT_GT(memory.privateBytes, 0u);
  EXPECT_GT(memory.totalPhysicalBytes, memory.workingSetBytes);
  EXPECT_GT(memory.availablePhysicalBytes, 0u);
  EXPECT_LE(memory.availablePhysicalBytes, memory.totalPhysicalBytes);
}

TEST(ProcessQueriesTest, PowerStatusOfThisMachineIsConsistent) {
  const PowerStatus status = QueryPowerStatus();
  if (!status.known) {
    EXPECT_FALSE(status.onBattery);
    EXPECT_FALSE(status.batterySaver);
  }
}

}  // namespace
}  // namespace crl::platform
