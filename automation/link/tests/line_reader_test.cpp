#include "automation/link/line_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crl::link {
namespace {

// Feeds the pieces through Append, or, when `readSize` is not 0, as a connection does: into the
// reader's room, at most `readSize` bytes at a time, taking the lines after every read.
std::vector<std::string> Feed(const std::vector<std::string>& pieces, std::size_t readSize = 0,
                              std::size_t* left = nullptr) {
  LineReader reader;
  std::vector<std::string> lines;
  const auto takeLines = [&] {
    while (auto line = reader.NextLine())
      lines.emplace_back(*line);
  };
  for (std::string_view piece : pieces) {
    if (readSize == 0) {
      reader.Append(piece);
      takeLines();
      continue;
    }
    while (!piece.empty()) {
      const std::span<char> room = reader.Room(readSize);
      const std::size_t count = std::min(room.size(), piece.size());
      std::copy_n(piece.data(), count, room.data());
      reader.Commit(count);
      piece.remove_prefix(count);
      takeLines();
    }
  }
  if (left != nullptr) *left = reader.Size();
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
    EXPECT_EQ(Feed(test.pieces, 1), test.lines);
    EXPECT_EQ(Feed(test.pieces, 3), test.lines);
  }
}

// Lines longer than the first buffer, read a few bytes or many kilobytes at a time: the buffer
// grows, moves what is left of a line when the lines before it are spent, and loses nothing.
TEST(LineReader, LongLinesArriveWholeWhateverTheReadSize) {
  std::string first(20000, 'a');
  std::string third(9000, 'c');
  for (std::size_t i = 0; i < first.size(); ++i)
    first[i] = static_cast<char>('a' + i % 26);
  const std::string stream = first + "\nb\r\n" + third + "\ntail";
  for (const std::size_t readSize : {1, 7, 4096, 8192, 65536}) {
    SCOPED_TRACE(readSize);
    std::size_t left = 0;
    EXPECT_EQ(Feed({stream}, readSize, &left), (std::vector<std::string>{first, "b", third}));
    EXPECT_EQ(left, 4u);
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
