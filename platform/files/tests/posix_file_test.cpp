#include "platform/files/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>
#include <string>

#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

using testing::ReadText;
using testing::TempFolder;
using testing::WriteText;

TEST(PosixFileTest, OpensOnlyRegularFilesAndNeverBlocksOnAFifo) {
  TempFolder folder;
  WriteText(folder / "file", "x");
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  std::filesystem::create_symlink(folder / "file", folder / "link");

  EXPECT_TRUE(OpenRegularFile(folder / "file", O_RDONLY).valid());
  EXPECT_TRUE(OpenRegularFile(folder / "link", O_RDONLY).valid());
  EXPECT_FALSE(OpenRegularFile(folder / "fifo", O_RDONLY).valid());
  EXPECT_FALSE(OpenRegularFile(folder.path(), O_RDONLY).valid());
  EXPECT_FALSE(OpenRegularFile(folder / "missing", O_RDONLY).valid());
  EXPECT_FALSE(OpenRegularFile("", O_RDONLY).valid());

  UniqueFd fd = OpenRegularFile(folder / "file", O_RDONLY);
  EXPECT_EQ(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  EXPECT_EQ(fcntl(fd.get(), F_GETFL) & O_NONBLOCK, 0);
}

TEST(PosixFileTest, CreatingReplacesWhatStandsAtTheNameWithoutFollowingIt) {
  TempFolder folder;
  WriteText(folder / "victim", "precious");
  std::filesystem::create_symlink(folder / "victim", folder / "link");
  std::filesystem::create_symlink(folder / "nowhere", folder / "dangling");
  WriteText(folder / "old", "old");
  std::filesystem::create_directory(folder / "dir");

  for (const char* name : {"link", "dangling", "old", "new"}) {
    UniqueFd fd = CreateFileReplacingName(folder / name);
    ASSERT_TRUE(fd.valid()) << name;
    EXPECT_EQ(fcntl(fd.get(), F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
    EXPECT_TRUE(WriteAll(fd.get(), "fresh"));
    EXPECT_TRUE(fd.Close());
    EXPECT_FALSE(std::filesystem::is_symlink(folder / name)) << name;
    EXPECT_EQ(ReadText(folder / name), "fresh") << name;
  }
  EXPECT_EQ(ReadText(folder / "victim"), "precious");
  EXPECT_FALSE(std::filesystem::exists(folder / "nowhere"));
  EXPECT_FALSE(CreateFileReplacingName(folder / "dir").valid());
  EXPECT_TRUE(std::filesystem::is_directory(folder / "dir"));
}

// Bytes this process has read through read(2) and its kin so far.
std::uint64_t BytesReadByThisProcess() {
  std::ifstream io("/proc/self/io");
  std::string field;
  std::uint64_t value = 0;
  while (io >> field >> value) {
    if (field == "rchar:") return value;
  }
  return 0;
}

TEST(PosixFileTest, ReadsWholeFilesUpToTheLimit) {
  TempFolder folder;
  const struct {
    std::size_t size;
    std::size_t max;
    bool read;
  } cases[] = {
      {0, 0, true},
      {0, 10, true},
      {10, 10, true},
      {11, 10, false},
      // More than one read's worth.
      {20000, 20000, true},
      {20001, 20000, false},
  };
  for (const auto& c : cases) {
    const std::string content(c.size, 'x');
    WriteText(folder / "file", content);
    const std::optional<std::string> read = ReadRegularFile(folder / "file", c.max);
    EXPECT_EQ(read.has_value(), c.read) << c.size << " of at most " << c.max;
    if (read) {
      EXPECT_EQ(*read, content);
    }
  }
  EXPECT_FALSE(ReadRegularFile(folder / "missing", 10));
  EXPECT_FALSE(ReadRegularFile(folder.path(), 10));
  // Files of the kernel's own report a size of zero and are read all the same.
  const std::optional<std::string> status = ReadRegularFile("/proc/self/status", 1 << 20);
  ASSERT_TRUE(status);
  EXPECT_NE(status->find("Pid:"), std::string::npos);
}

TEST(PosixFileTest, AFileOverTheLimitIsRefusedUnread) {
  TempFolder folder;
  constexpr std::size_t kMax = 8 << 20;
  {
    // Sparse: the test writes nothing of its size.
    UniqueFd fd = CreateFileReplacingName(folder / "large", 0600);
    ASSERT_TRUE(fd.valid());
    ASSERT_EQ(ftruncate(fd.get(), static_cast<off_t>(kMax) + 1), 0);
  }
  const std::uint64_t before = BytesReadByThisProcess();
  ASSERT_GT(before, 0u);
  EXPECT_FALSE(ReadRegularFile(folder / "large", kMax));
  // Reading /proc/self/io itself counts a few hundred bytes.
  EXPECT_LT(BytesReadByThisProcess() - before, std::uint64_t{1} << 20);
}

}  // namespace
}  // namespace crl::platform
