#include "platform/files/posix_file.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace crl::platform
