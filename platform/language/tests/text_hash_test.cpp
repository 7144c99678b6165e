#include "platform/language/text_hash.h"

#include <gtest/gtest.h>

namespace crl::platform {
namespace {

TEST(HashWideTextTest, IsFnv1aOverLittleEndianUnits) {
  struct Case {
    std::u16string_view text;
    uint64_t hash;
  };
  const Case cases[] = {
      {u"", 0xcbf29ce484222325ULL},
      // Two bytes per unit: the single-byte FNV-1a of "a" would be 0xaf63dc4c8601ec8c.
      {u"a", 0x089be207b544f1e4ULL},
      {u"Save", 0xd864ef913c4ce554ULL},
      {u"Gr\u00F6\u00DFe \u25B2", 0x7422d819a732f725ULL},
      {u"\U0001F600", 0xf39a100fb654058aULL},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(HashWideText(c.text), c.hash) << ::testing::PrintToString(std::u16string(c.text));
  }
}

TEST(HashWideTextTest, CountsEmbeddedNulUnits) {
  EXPECT_NE(HashWideText(std::u16string_view(u"a\0", 2)), HashWideText(u"a"));
}

}  // namespace
}  // namespace crl::platform
