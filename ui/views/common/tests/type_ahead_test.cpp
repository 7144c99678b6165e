#include "ui/views/common/type_ahead.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/time/monotonic_clock.h"

namespace crl::ui {
namespace {

class TypeAheadTest : public ::testing::Test {
 protected:
  TypeAheadTest() { platform::SetMonotonicClockForTesting([this] { return now; }); }
  ~TypeAheadTest() override { platform::SetMonotonicClockForTesting(nullptr); }
  int32_t Type(char16_t c, int32_t current) {
    return TypeAheadSearch(buffer, c, current, static_cast<int32_t>(items.size()),
                           [this](int32_t i) { return items[static_cast<size_t>(i)]; });
  }

  int64_t now = 50000;
  TypeAheadBuffer buffer;
  std::vector<std::u16string> items{u"Banana", u"apple", u"Apricot", u"avocado", u"Cherry"};
};

TEST_F(TypeAheadTest, WalksKeySequences) {
  struct Step {
    char16_t key;
    int64_t advance;
    int32_t current;
    int32_t found;
    const char16_t* typed;
  };
  const Step steps[] = {
      {u'a', 0, -1, 1, u"a"},      // first item starting with a, case-insensitive
      {u'a', 100, 1, 2, u"aa"},    // the same letter again cycles on
      {u'a', 100, 3, 1, u"aaa"},   // and wraps
      {u'p', 100, 1, -1, u"aaa"},  // "aaap" matches nothing: the key is taken back out
      {u'c', 1000, 1, 4, u"c"},    // a pause over 900 ms starts a new prefix
      {u'a', 100, 4, -1, u"c"},
      {u'h', 900, 4, 4, u"ch"},    // exactly 900 ms still continues the prefix
      {u'a', 901, 4, 1, u"a"},
      {u'p', 100, 1, 1, u"ap"},    // a prefix is looked for from the first item
      {u'r', 100, 1, 2, u"apr"},
  };
  for (const Step& s : steps) {
    now += s.advance;
    EXPECT_EQ(Type(s.key, s.current), s.found) << static_cast<char>(s.key);
    EXPECT_EQ(buffer.typed, s.typed);
  }
  TypeAheadReset(buffer);
  EXPECT_TRUE(buffer.typed.empty());
  EXPECT_EQ(Type(u'b', 0), 0);
  items.clear();
  EXPECT_EQ(Type(u'b', 0), -1);
}

}  // namespace
}  // namespace crl::ui
