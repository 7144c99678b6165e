#include "platform/hashing/relative_path_key.h"

#include <gtest/gtest.h>

namespace crl::platform {
namespace {

TEST(NormalizeRelativePathTest, DropsEmptyDotAndDotDotSegments) {
  struct Case {
    const char* path;
    const char* normalized;
  };
  const Case cases[] = {
      {"A/B/./C/../D", "A/B/D"},  // letter case kept
      {"../x", "x"},
      {"/", ""},
      {"", ""},
      {"a//b/", "a/b"},
      {"/a/b/../../..", ""},
      {"./.", ""},
      {"a/.../..b/b..", "a/.../..b/b.."},  // only "." and ".." are special
      {"A\\B/./C/../D", "A\\B/D"},         // a backslash is part of a name
      {"caf\xC3\xA9/x", "caf\xC3\xA9/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NormalizeRelativePath(c.path), c.normalized) << c.path;
  }
}

TEST(RelativePathKeyTest, HashesPrefixLineFeedAndNormalizedPath) {
  // SHA-256 of "prefix\nmusic/intro.wav".
  const std::string expected = "add0d4cbee5e1bb2515b439436ec3d809dd9a90646d4bddacac831308b489de0";
  EXPECT_EQ(RelativePathKey("prefix", "music/intro.wav"), expected);
  EXPECT_EQ(RelativePathKey("prefix", "./music//x/../intro.wav/"), expected);
}

TEST(RelativePathKeyTest, DistinctFilesGetDistinctKeys) {
  const std::string key = RelativePathKey("prefix", "music/intro.wav");
  EXPECT_NE(RelativePathKey("prefix", "Music/Intro.wav"), key);  // differ only in case
  EXPECT_NE(RelativePathKey("prefix", "music\\intro.wav"), key);
  EXPECT_NE(RelativePathKey("other", "music/intro.wav"), key);
}

}  // namespace
}  // namespace crl::platform
