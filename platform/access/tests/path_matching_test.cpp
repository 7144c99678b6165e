#include "platform/access/path_matching.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/access/path_objects.h"
#include "platform/access/tests/grant_test_values.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

class PathMatchingFolders : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(temp_ / "Media" / "Clips");
    fs::create_directories(temp_ / "media");
    fs::create_directories(temp_ / "\u00c9t\u00e9");
    fs::create_directories(temp_ / "\u00e9t\u00e9");
    fs::create_directory_symlink(temp_ / "Media", temp_ / "link");
  }

  std::u16string At(const std::string& relative) const {
    return Text(temp_.path()) + u"/" + WidenText(relative);
  }

  testing::TempFolder temp_;
};

// Every rule on Linux compares texts unit for unit: names that differ in letter case are
// different folders, and only the same-object test can join two spellings.
TEST_F(PathMatchingFolders, LetterCaseNeverJoinsPaths) {
  for (const auto& [a, b] :
       {std::pair{At("Media"), At("media")}, std::pair{At("\u00c9t\u00e9"), At("\u00e9t\u00e9")},
        std::pair{At("Missing"), At("missing")}}) {
    EXPECT_FALSE(SamePath(a, b));
    EXPECT_FALSE(GrantPathsMatch(a, b));
    EXPECT_FALSE(ScopePathsMatch(a, b));
    EXPECT_FALSE(LapsedPathsMatch(a, b));
  }
}

TEST_F(PathMatchingFolders, SpellingsOfAnExistingFolderMatchThroughTheObject) {
  const std::u16string plain = At("Media/Clips");
  for (const std::u16string& other :
       {At("Media/./Clips"), At("Media//Clips/"), At("media/../Media/Clips"), At("link/Clips")}) {
    EXPECT_TRUE(SamePath(plain, other)) << NarrowText(other);
    EXPECT_TRUE(GrantPathsMatch(plain, other)) << NarrowText(other);
    EXPECT_TRUE(ScopePathsMatch(plain, other)) << NarrowText(other);
    EXPECT_FALSE(LapsedPathsMatch(plain, other)) << NarrowText(other);
  }
}

TEST_F(PathMatchingFolders, SpellingsOfAMissingFolderMatchOnlyAsSamePath) {
  const std::u16string plain = At("Gone/Clips");
  const std::u16string dotted = At("Gone/./Clips");
  EXPECT_TRUE(SamePath(plain, dotted));
  EXPECT_FALSE(GrantPathsMatch(plain, dotted));
  EXPECT_FALSE(ScopePathsMatch(plain, dotted));
  EXPECT_FALSE(LapsedPathsMatch(plain, dotted));

  for (const std::u16string& same : {plain, At("Media")}) {
    EXPECT_TRUE(SamePath(same, same));
    EXPECT_TRUE(GrantPathsMatch(same, same));
    EXPECT_TRUE(ScopePathsMatch(same, same));
    EXPECT_TRUE(LapsedPathsMatch(same, same));
  }
}

TEST_F(PathMatchingFolders, SameObjectTestAnswersOnlyForExistingPaths) {
  EXPECT_EQ(TestSameObject(At("link"), At("Media")), SameObjectResult::kSame);
  EXPECT_EQ(TestSameObject(At("media"), At("Media")), SameObjectResult::kDifferent);
  EXPECT_EQ(TestSameObject(At("Media"), At("Gone")), SameObjectResult::kError);
  std::u16string withNul = At("Media");
  withNul += u'\0';
  withNul += u"x";
  // The system would stop reading at the NUL and find "Media".
  EXPECT_EQ(TestSameObject(withNul, At("Media")), SameObjectResult::kError);
  EXPECT_FALSE(PathExists(withNul));
}

}  // namespace
}  // namespace crl::platform
