#include "ui/views/markdown/markdown_parser.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text/text_conversion.h"

namespace crl::ui::markdown {
namespace {

// Blocks written compactly: "P[plain]", "H2[...]", "N1.[...]", "C[code]", "R", "T*[[a|b][c]]"
// (the star marks a header row); runs inside brackets as text with flags "b", "i", "c" after a
// slash, joined by "+".
std::string RunsText(const std::vector<Run>& runs) {
  std::string out;
  for (const Run& run : runs) {
    if (!out.empty()) out += "+";
    out += platform::NarrowText(run.text);
    if (run.bold || run.italic || run.code) {
      out += "/";
      if (run.bold) out += "b";
      if (run.italic) out += "i";
      if (run.code) out += "c";
    }
  }
  return out;
}

std::string Describe(const std::vector<Block>& blocks) {
  static const char* const kNames[] = {"P", "H1", "H2", "H3", "B", "N", "Q", "C", "R", "T"};
  std::string out;
  for (const Block& b : blocks) {
    if (!out.empty()) out += " ";
    out += kNames[static_cast<int>(b.kind)];
    if (b.kind == BlockKind::Rule) continue;
    if (b.kind == BlockKind::NumberedItem) out += platform::NarrowText(b.marker);
    if (b.kind == BlockKind::Table) {
      out += b.hasHeader ? "*[" : "[";
      for (const Row& row : b.rows) {
        out += "[";
        for (size_t i = 0; i < row.size(); ++i) out += (i ? "|" : "") + RunsText(row[i]);
        out += "]";
      }
      out += "]";
      continue;
    }
    out += "[" + RunsText(b.runs) + "]";
  }
  return out;
}

TEST(MarkdownParserTest, BlocksFollowTheLineRules) {
  struct Case {
    const char16_t* source;
    const char* blocks;
  };
  const std::vector<Case> cases = {
      {u"", ""},
      {u"\n \n\t\n", ""},
      {u"> ", "Q[]"},
      {u"# ", "P[#]"},
      {u"- ", "P[-]"},
      {u"12.", "P[12.]"},
      {u"12. Take", "N12.[Take]"},
      {u"#### Four", "P[#### Four]"},
      {u"  - Indented\n* Star", "B[Indented] B[Star]"},
      {u"\tTabbed", "P[\tTabbed]"},  // only spaces are taken off
      {u"1) Not", "P[1) Not]"},
      {u"one\ntwo   \r\n    three", "P[one two three]"},
      {u"one\n\n    code\n\n    more", "P[one] C[code\nmore/c]"},
      {u"```\nfenced\n```\n    after", "C[fenced\nafter/c]"},
      {u"```cpp\n  kept\n``` trailing", "C[  kept/c]"},
      {u"```\n```", "C[/c]"},  // one empty code run
      {u"```", ""},
      {u"```\nunterminated", "C[unterminated/c]"},
      {u"# One\n## Two\n### Three\ntext\n---\n***\n___", "H1[One] H2[Two] H3[Three] P[text] R R R"},
      {u"para\n# Head\nnext", "P[para] H1[Head] P[next]"},
      {u"> quote\nplain", "Q[quote] P[plain]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(Parse(c.source)), c.blocks) << platform::NarrowText(c.source);
  }
}

TEST(MarkdownParserTest, TablesTakeRowsHeadersAndEscapedBars) {
  struct Case {
    const char16_t* source;
    const char* blocks;
  };
  const std::vector<Case> cases = {
      {u"|---|---|", "P[|---|---|]"},
      {u"| a | b |\n|---|:-:|\n| c |\n|---|\n| d \\| e | f", "T*[[a|b][c][d | e|f]]"},
      {u"| a |\n```\n```\n| b |", "T[[a]] C[/c] T[[b]]"},
      {u"| a |\ntext", "T[[a]] P[text]"},
      {u"|", "P[|]"},
      {u"| **x** | `y` |", "T[[x/b|y/c]]"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Describe(Parse(c.source)), c.blocks) << platform::NarrowText(c.source);
  }
}

TEST(MarkdownParserTest, InlineRunsResolveEscapesThenSpansAndEmphasis) {
  struct Case {
    const char16_t* text;
    const char* runs;
  };
  const std::vector<Case> cases = {
      {u"plain", "plain"},
      {u"a *b* c", "a +b/i+ c"},
      {u"__bold__ and _it_", "bold/b+ and +it/i"},
      {u"**a `c` b**", "a /b+c/bc+ b/b"},
      {u"****", "****"},
      {u"a * b", "a * b"},
      {u"`` empty", " empty"},  // an empty span leaves no run
      {u"x `lone", "x `lone"},
      {u"\\*it\\*", "it/i"},  // escapes are resolved before delimiters are looked for
      {u"end\\", "end\\"},
      {u"*a _b_ c*", "a /i+b/i+ c/i"},
      {u"**a*b**", "a*b/b"},
      {u"`*not*`", "*not*/c"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(RunsText(ParseInline(c.text)), c.runs) << platform::NarrowText(c.text);
  }
}

}  // namespace
}  // namespace crl::ui::markdown
