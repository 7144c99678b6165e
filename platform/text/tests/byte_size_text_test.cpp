#include "platform/text/byte_size_text.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace rhv::app {
namespace {

TEST(ByteSizeTextTest, ShortAndPreciseFormsAtTheUnitBoundaries) {
  struct Case {
    std::uint64_t bytes;
    std::string shortForm;
    std::string preciseForm;
  };
  const Case cases[] = {
      {0, "0 B", "0 B"},
      {1023, "1023 B", "1023 B"},
      {1024, "1 KB", "1.0 KB"},
      {1536, "1 KB", "1.5 KB"},
      {1048575, "1023 KB", "1024.0 KB"},
      {1048576, "1 MB", "1.00 MB"},
      {1073741823, "1023 MB", "1024.00 MB"},
      {1073741824, "1.0 GB", "1.00 GB"},
      {8ull << 30, "8.0 GB", "8.00 GB"},
      {1099511627775ull, "1024.0 GB", "1024.00 GB"},
      {1099511627776ull, "1.0 TB", "1.00 TB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(FormatByteSizeUtf8(c.bytes, false), c.shortForm) << c.bytes;
    EXPECT_EQ(FormatByteSizeUtf8(c.bytes, true), c.preciseForm) << c.bytes;
  }
  EXPECT_EQ(FormatByteSize(1536, true), u"1.5 KB");
}

}  // namespace
}  // namespace rhv::app
