#include "automation/link/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace crl::link {
namespace {

std::vector<std::string> Feed(const std::vector<std::string>& pieces) {
  LineReader reader;
  std::vector<std::string> lines;
  for (const std::string& piece : pieces) {
    reader.Append(piece);
    while (auto line = reader.NextLine())
      lines.emplace_back(*line);
  }
  return lines;
}

TEST(LineReader, CutsAtLineFeedsAcrossPieces) {
  const struct {
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
  } cases[] = {
      {{"a\nb\n"}, {"a", "b"}},
      {{"a\r\n", "b\n"}, {"a", "b"}},
      {{"a\r\r\n"}, {"a\r"}},
      {{"\n\n\r\nx\n"}, {"x"}},
      {{"par", "tial", " line\nrest"}, {"partial line"}},
      {{"no end"}, {}},
      {{"a", "\n", "\r", "\n"}, {"a"}},
  };
  for (const auto& test : cases) {
    EXPECT_EQ(Feed(test.pieces), test.lines);
  }
}

TEST(LineReader, SizeCountsOnlyBytesNotHandedOut) {
  LineReader reader;
  reader.Append("first\nsec");
  EXPECT_EQ(reader.Size(), 9u);
  ASSERT_EQ(reader.NextLine(), std::optional<std::string_view>("first"));
  EXPECT_EQ(reader.Size(), 3u);
  EXPECT_FALSE(reader.NextLine());
  reader.Append("ond\n");
  EXPECT_EQ(reader.Size(), 7u);
  EXPECT_EQ(reader.NextLine(), std::optional<std::string_view>("second"));
  reader.Clear();
  EXPECT_EQ(reader.Size(), 0u);
}

}  // namespace
}  // namespace crl::link
