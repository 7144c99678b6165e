// Block Markdown: lines become headings, paragraphs, items, quotes, code, rules and tables.

#include <string>

#include "ui/views/markdown/markdown_parser.h"

namespace crl::ui::markdown {
namespace {

bool IsTrailingBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

std::u16string_view TrimEnd(std::u16string_view s) {
  while (!s.empty() && IsTrailingBlank(s.back())) s.remove_suffix(1);
  return s;
}

std::u16string_view TrimLeadingSpaces(std::u16string_view s) {
  while (!s.empty() && s.front() == u' ') s.remove_prefix(1);
  return s;
}

bool StartsWith(std::u16string_view s, std::u16string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

std::vector<std::u16string_view> SplitLines(std::u16string_view source) {
  std::vector<std::u16string_view> lines;
  size_t start = 0;
  for (;;) {
    const size_t end = source.find(u'\n', start);
    if (end == std::u16string_view::npos) {
      lines.push_back(TrimEnd(source.substr(start)));
      return lines;
    }
    lines.push_back(TrimEnd(source.substr(start, end - start)));
    start = end + 1;
  }
}

// The cells of a line that begins with "|"; a bar after a backslash belongs to its cell.
std::vector<std::u16string_view> TableCells(std::u16string_view line) {
  std::vector<std::u16string_view> cells;
  size_t start = 1;
  for (size_t i = 1; i <= line.size(); ++i) {
    const bool ends = i == line.size() || (line[i] == u'|' && line[i - 1] != u'\\');
    if (!ends) continue;
    cells.push_back(TrimLeadingSpaces(TrimEnd(line.substr(start, i - start))));
    start = i + 1;
  }
  if (!cells.empty() && cells.back().empty() && line.back() == u'|') cells.pop_back();
  return cells;
}

bool IsSeparatorRow(const std::vector<std::u16string_view>& cells) {
  if (cells.empty()) return false;
  for (const std::u16string_view cell : cells) {
    if (cell.empty() || cell.find_first_not_of(u"-: ") != std::u16string_view::npos ||
        cell.find(u'-') == std::u16string_view::npos) {
      return false;
    }
  }
  return true;
}

class BlockParser {
 public:
  std::vector<Block> Run(std::u16string_view source) {
    for (const std::u16string_view line : SplitLines(source)) Line(line);
    if (fenceOpen_ && !fence_.empty()) AppendCode(std::move(fence_));
    FinishParagraph();
    return std::move(blocks_);
  }

 private:
  void Line(std::u16string_view line) {
    if (line.size() >= 3 && StartsWith(line, u"```")) {
      tableOpen_ = false;
      if (!fenceOpen_) {
        FinishParagraph();
        fenceOpen_ = true;
      } else {
        AppendCode(std::move(fence_));
        fence_.clear();
        fenceOpen_ = false;
      }
      return;
    }
    if (fenceOpen_) {
      if (!fence_.empty()) fence_ += u'\n';
      fence_ += line;
      return;
    }
    if (StartsWith(line, u"|") && TableRow(line)) return;
    tableOpen_ = false;
    if (line.find_first_not_of(u" \t\r") == std::u16string_view::npos) {
      FinishParagraph();
      return;
    }
    if (StartsWith(line, u"    ") && paragraph_.empty()) {
      const std::u16string_view code = line.substr(4);
      // Indented lines join the code block before them, blank lines and fences included.
      if (!blocks_.empty() && blocks_.back().kind == BlockKind::Code && !blocks_.back().runs.empty()) {
        blocks_.back().runs.front().text += u'\n';
        blocks_.back().runs.front().text += code;
      } else {
        AppendCode(std::u16string(code));
      }
      return;
    }
    if (line == u"---" || line == u"***" || line == u"___") {
      FinishParagraph();
      blocks_.push_back({BlockKind::Rule, {}, {}, {}, false});
      return;
    }
    if (StartsWith(line, u"### ")) return Append(BlockKind::Heading3, line.substr(4));
    if (StartsWith(line, u"## ")) return Append(BlockKind::Heading2, line.substr(3));
    if (StartsWith(line, u"# ")) return Append(BlockKind::Heading1, line.substr(2));
    if (StartsWith(line, u"> ")) return Append(BlockKind::Quote, line.substr(2));
    if (line == u">") return Append(BlockKind::Quote, {});
    const std::u16string_view item = TrimLeadingSpaces(line);
    if (StartsWith(item, u"- ") || StartsWith(item, u"* ")) return Append(BlockKind::BulletItem, item.substr(2));
    const size_t digits = item.find_first_not_of(u"0123456789");
    if (digits != 0 && digits != std::u16string_view::npos && StartsWith(item.substr(digits), u". ")) {
      Append(BlockKind::NumberedItem, item.substr(digits + 2));
      blocks_.back().marker = std::u16string(item.substr(0, digits + 1));
      return;
    }
    if (!paragraph_.empty()) paragraph_ += u' ';
    paragraph_ += item;
  }

  // Takes a line that begins with "|" as a table row when it can be one.
  bool TableRow(std::u16string_view line) {
    const std::vector<std::u16string_view> cells = TableCells(line);
    const bool separator = IsSeparatorRow(cells);
    if (cells.empty() || (!tableOpen_ && separator)) return false;
    FinishParagraph();
    if (!tableOpen_) {
      blocks_.push_back({BlockKind::Table, {}, {}, {}, false});
      tableOpen_ = true;
    }
    Block& table = blocks_.back();
    if (separator) {
      if (table.rows.size() == 1) table.hasHeader = true;
      return true;
    }
    Row row;
    for (const std::u16string_view cell : cells) row.push_back(ParseInline(cell));
    table.rows.push_back(std::move(row));
    return true;
  }

  void Append(BlockKind kind, std::u16string_view text) {
    FinishParagraph();
    blocks_.push_back({kind, ParseInline(text), {}, {}, false});
  }

  void AppendCode(std::u16string text) {
    blocks_.push_back({BlockKind::Code, {{std::move(text), false, false, true}}, {}, {}, false});
  }

  void FinishParagraph() {
    if (paragraph_.empty()) return;
    blocks_.push_back({BlockKind::Paragraph, ParseInline(paragraph_), {}, {}, false});
    paragraph_.clear();
  }

  std::vector<Block> blocks_;
  bool fenceOpen_ = false;
  std::u16string fence_;
  std::u16string paragraph_;
  bool tableOpen_ = false;
};

}  // namespace

std::vector<Block> Parse(std::u16string_view source) { return BlockParser().Run(source); }

}  // namespace crl::ui::markdown
