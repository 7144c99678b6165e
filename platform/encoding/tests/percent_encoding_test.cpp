#include "platform/encoding/percent_encoding.h"

#include <gtest/gtest.h>

namespace crl::platform {
namespace {

TEST(PercentEncodeTest, KeepsUnreservedAndEncodesEveryOtherByte) {
  struct Case {
    std::string_view bytes;
    const char* encoded;
  };
  const Case cases[] = {
      {"a b/c", "a%20b%2Fc"},
      {"~x-y_z.", "~x-y_z."},
      {"\xC3\xA9", "%C3%A9"},
      {"AZaz09", "AZaz09"},
      {"+/=", "%2B%2F%3D"},  // Base64 punctuation always encoded
      {"%", "%25"},
      {std::string_view("\0\xFF", 2), "%00%FF"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PercentEncode(c.bytes), c.encoded) << c.encoded;
  }
}

}  // namespace
}  // namespace crl::platform
