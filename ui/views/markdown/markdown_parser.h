#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace crl::ui::markdown {

// The Markdown subset of the help pages and Markdown views: three heading levels, paragraphs,
// bullet and numbered items, quotes, fenced and indented code, rules and pipe tables, with bold,
// italic and code spans inside text. Anything else shows as written.

enum class BlockKind : uint8_t {
  Paragraph = 0,
  Heading1 = 1,
  Heading2 = 2,
  Heading3 = 3,
  BulletItem = 4,
  NumberedItem = 5,
  Quote = 6,
  Code = 7,
  Rule = 8,
  Table = 9,
};

// A piece of text in one style.
struct Run {
  std::u16string text;
  bool bold = false;
  bool italic = false;
  bool code = false;
  friend bool operator==(const Run&, const Run&) = default;
};

using Cell = std::vector<Run>;
using Row = std::vector<Cell>;

struct Block {
  BlockKind kind = BlockKind::Paragraph;
  std::vector<Run> runs;   // empty for rules and tables; one code run for code
  std::u16string marker;   // a numbered item's digits and full stop
  std::vector<Row> rows;   // tables only
  bool hasHeader = false;  // tables only: the first row is a header
};

// The blocks of a text in source order. Every text parses; markup that matches no rule stays
// plain text.
std::vector<Block> Parse(std::u16string_view source);
// The runs of one line of text: backslash escapes, code spans and bold or italic emphasis.
std::vector<Run> ParseInline(std::u16string_view text);

}  // namespace crl::ui::markdown
