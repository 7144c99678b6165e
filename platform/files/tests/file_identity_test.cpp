#include "platform/files/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

using testing::TempFolder;
using testing::WriteText;

TEST(FileIdentityTest, FoldersMissingAndEmptyPathsHaveNoIdentity) {
  TempFolder folder;
  EXPECT_FALSE(QueryFileIdentity(folder.path()).valid);
  EXPECT_FALSE(QueryFileIdentity(folder / "missing").valid);
  EXPECT_FALSE(QueryFileIdentity("").valid);
  EXPECT_TRUE(QueryFileIdentity(folder / "missing").file_id.empty());
}

TEST(FileIdentityTest, DescribesAFileWithoutOpeningIt) {
  TempFolder folder;
  const auto file = folder / "clip.json";
  WriteText(file, "12345");
  // 2001-09-09 01:46:40.1234567 UTC.
  const timespec times[2] = {{1000000000, 123456700}, {1000000000, 123456700}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);

  const FileIdentity identity = QueryFileIdentity(file);
  ASSERT_TRUE(identity.valid);
  EXPECT_EQ(identity.size, 5);
  EXPECT_EQ(identity.last_write_time, 126444736001234567LL);
  EXPECT_GT(identity.change_time, identity.last_write_time);
  EXPECT_NE(identity.volume_serial, 0u);
  ASSERT_EQ(identity.file_id.size(), 32u);
  EXPECT_EQ(identity.file_id.find_first_not_of(u"0123456789abcdef"), std::u16string::npos);
  EXPECT_TRUE(SameUnchangedFile(identity, QueryFileIdentity(file)));

  std::filesystem::create_symlink(file, folder / "link");
  EXPECT_TRUE(SameUnchangedFile(QueryFileIdentity(folder / "link"), identity));

  // A FIFO would block an open until a writer came; the identity is read from the path.
  ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
  EXPECT_EQ(QueryFileIdentity(folder / "fifo").file_id.size(), 32u);
}

TEST(FileIdentityTest, ChangesWhenTheFileIsRewrittenTouchedOrReplaced) {
  TempFolder folder;
  const auto file = folder / "a.json";
  WriteText(file, "one");
  const FileIdentity original = QueryFileIdentity(file);

  WriteText(file, "three");
  const FileIdentity rewritten = QueryFileIdentity(file);
  EXPECT_FALSE(SameUnchangedFile(original, rewritten));
  EXPECT_EQ(rewritten.file_id, original.file_id) << "rewritten in place: still the same file";

  const timespec times[2] = {{UTIME_OMIT, UTIME_OMIT}, {12345, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
  const FileIdentity touched = QueryFileIdentity(file);
  EXPECT_NE(touched.last_write_time, rewritten.last_write_time);
  EXPECT_FALSE(SameUnchangedFile(touched, rewritten));

  WriteText(folder / "b.json", "three");
  std::filesystem::rename(folder / "b.json", file);
  EXPECT_NE(QueryFileIdentity(file).file_id, touched.file_id);
}

}  // namespace
}  // namespace crl::platform
