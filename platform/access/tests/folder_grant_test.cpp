#include "platform/access/folder_grant.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/access/tests/grant_test_values.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

class FolderGrantTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp_ / "Media");
    testing::WriteText(temp_ / "clip.mov", "x");
    fs::create_directory_symlink(temp_ / "Media", temp_ / "link");
    canonical_ = fs::canonical(temp_.path());
  }

  testing::TempFolder temp_;
  fs::path canonical_;
};

TEST_F(FolderGrantTest, GrantCarriesTheCanonicalPath) {
  const auto grant = MakeFolderGrant(Text(temp_ / "link/../link/."), FolderAccess::ReadWrite);
  ASSERT_TRUE(grant.has_value());
  EXPECT_EQ(grant->path, Text(canonical_ / "Media"));
  EXPECT_TRUE(grant->platformData.empty());
  EXPECT_EQ(grant->access, FolderAccess::ReadWrite);
}

TEST_F(FolderGrantTest, AnyExistingObjectQualifies) {
  const auto grant = MakeFolderGrant(Text(temp_ / "clip.mov"), static_cast<FolderAccess>(5));
  ASSERT_TRUE(grant.has_value());
  EXPECT_EQ(grant->path, Text(canonical_ / "clip.mov"));
  EXPECT_EQ(grant->access, static_cast<FolderAccess>(5));
}

TEST_F(FolderGrantTest, NothingForPathsThatLeadNowhere) {
  fs::create_symlink(temp_ / "nowhere", temp_ / "dangling");
  std::u16string withNul = Text(temp_ / "Media");
  withNul += u'\0';
  for (const std::u16string& path :
       {Text(temp_ / "missing"), Text(temp_ / "dangling"), std::u16string(), withNul}) {
    EXPECT_FALSE(MakeFolderGrant(path, FolderAccess::Read).has_value()) << NarrowText(path);
    EXPECT_FALSE(OpenFolderAccessScope({path, {}, FolderAccess::Read}).has_value());
  }
}

TEST_F(FolderGrantTest, ScopeOpensOnlyWhileTheFolderExists) {
  const FolderGrant grant{Text(temp_ / "link"), {9}, FolderAccess::Read};
  const auto scope = OpenFolderAccessScope(grant);
  ASSERT_TRUE(scope.has_value());
  EXPECT_EQ(scope->path, Text(canonical_ / "Media"));
  ASSERT_NE(scope->state, nullptr);
  const FolderAccessScope copy = *scope;
  EXPECT_EQ(copy.state, scope->state);

  fs::remove(temp_ / "Media");
  EXPECT_FALSE(OpenFolderAccessScope(grant).has_value());
}

}  // namespace
}  // namespace crl::platform
