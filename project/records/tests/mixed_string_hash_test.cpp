#include "project/records/mixed_string_hash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>

namespace rhv::project {
namespace {

struct HashCase {
  std::string_view text;
  std::uint64_t a;
  std::uint64_t b;
  std::uint64_t expected;
};

// Values from an independent implementation of FNV-1a and the splitmix64 finalizer; a saved
// package seed must never change between builds.
TEST(MixedStringHashTest, MatchesReferenceValues) {
  const HashCase cases[] = {
      {"abc", 0, 0, 0xe591c7da39e88393ull},
      {"", 0, 0, 0xa6bbc8dcbe30928cull},
      {"pkg.wipe", 42, 254016000000, 0xbf3cb6368c8114d2ull},
      {"a", UINT64_MAX, static_cast<std::uint64_t>(-5), 0xba860fb1bbe6e77aull},
      {"dissolve", 7, 254016000000, 0x2278f616a6d55f78ull},
  };
  for (const HashCase& c : cases) {
    EXPECT_EQ(MixedStringHash(c.text, c.a, c.b), c.expected) << c.text;
  }
}

TEST(MixedStringHashTest, ReadsExactlyTheGivenBytes) {
  const char bytes[] = {'a', 'b', 'c', 'd'};
  EXPECT_EQ(MixedStringHash(std::string_view(bytes, 3), 0, 0), 0xe591c7da39e88393ull);
  const char withZero[] = {'a', '\0', 'b'};
  EXPECT_NE(MixedStringHash(std::string_view(withZero, 3), 0, 0), MixedStringHash("a", 0, 0));
}

TEST(MixedStringHashTest, EachInputChangesTheHash) {
  const std::uint64_t base = MixedStringHash("pkg", 1, 2);
  EXPECT_NE(MixedStringHash("pkh", 1, 2), base);
  EXPECT_NE(MixedStringHash("pkg", 2, 2), base);
  EXPECT_NE(MixedStringHash("pkg", 1, 3), base);
  EXPECT_NE(MixedStringHash("pkg", 2, 1), base);
}

}  // namespace
}  // namespace rhv::project
