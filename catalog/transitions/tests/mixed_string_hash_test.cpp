#include "catalog/transitions/mixed_string_hash.h"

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
      {"", 0, 0, 0xf44c422e3caf3a8eull},
      {"pkg.wipe", 42, 254016000000, 0x6863ee2866ad747cull},
      {"a", UINT64_MAX, static_cast<std::uint64_t>(-5), 0x9d5a19429fc22281ull},
  };
  for (const HashCase& c : cases) {
    EXPECT_EQ(MixedStringHash(c.text, c.a, c.b), c.expected) << c.text;
  }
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
