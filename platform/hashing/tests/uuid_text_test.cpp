#include "platform/hashing/uuid_text.h"

#include <gtest/gtest.h>

#include <set>

namespace crl::platform {
namespace {

TEST(NewUuidTextTest, IsARandomVersion4UuidInLowercase) {
  std::set<std::string> seen;
  for (int round = 0; round < 200; ++round) {
    const std::string text = NewUuidText();
    ASSERT_EQ(text.size(), 36u) << text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (i == 8 || i == 13 || i == 18 || i == 23) {
        ASSERT_EQ(text[i], '-') << text;
      } else {
        ASSERT_TRUE((text[i] >= '0' && text[i] <= '9') || (text[i] >= 'a' && text[i] <= 'f'))
            << text;
      }
    }
    EXPECT_EQ(text[14], '4') << text;
    EXPECT_NE(std::string_view("89ab").find(text[19]), std::string_view::npos) << text;
    seen.insert(text);
  }
  EXPECT_EQ(seen.size(), 200u);
}

}  // namespace
}  // namespace crl::platform
