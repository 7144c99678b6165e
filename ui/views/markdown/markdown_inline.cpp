// Inline Markdown: escapes first, then code spans and emphasis scanned left to right.

#include <string>

#include "ui/views/markdown/markdown_parser.h"

namespace crl::ui::markdown {
namespace {

constexpr char16_t kBacktick = u'`';

std::u16string ResolveEscapes(std::u16string_view text) {
  std::u16string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // A backslash keeps the character after it; one at the very end stays itself.
    if (text[i] == u'\\' && i + 1 < text.size()) ++i;
    out.push_back(text[i]);
  }
  return out;
}

void FlushPlain(std::u16string& plain, std::vector<Run>& runs) {
  if (plain.empty()) return;
  runs.push_back({std::move(plain), false, false, false});
  plain.clear();
}

void ScanRuns(std::u16string_view text, std::vector<Run>& runs) {
  std::u16string plain;
  size_t i = 0;
  while (i < text.size()) {
    const char16_t c = text[i];
    if (c == kBacktick) {
      const size_t close = text.find(kBacktick, i + 1);
      if (close != std::u16string_view::npos) {
        FlushPlain(plain, runs);
        if (close > i + 1) runs.push_back({std::u16string(text.substr(i + 1, close - i - 1)), false, false, true});
        i = close + 1;
        continue;
      }
    } else if (c == u'*' || c == u'_') {
      const bool doubled = i + 1 < text.size() && text[i + 1] == c;
      const size_t length = doubled ? 2 : 1;
      const std::u16string_view delimiter = text.substr(i, length);
      if (i + 2 * length <= text.size()) {
        const size_t close = text.find(delimiter, i + length);
        // The delimiters must hold at least one character between them.
        if (close != std::u16string_view::npos && close > i + length) {
          FlushPlain(plain, runs);
          std::vector<Run> inner;
          ScanRuns(text.substr(i + length, close - i - length), inner);
          for (Run& run : inner) {
            (doubled ? run.bold : run.italic) = true;
            runs.push_back(std::move(run));
          }
          i = close + length;
          continue;
        }
      }
    }
    plain.push_back(c);
    ++i;
  }
  FlushPlain(plain, runs);
}

}  // namespace

std::vector<Run> ParseInline(std::u16string_view text) {
  const std::u16string resolved = ResolveEscapes(text);
  std::vector<Run> runs;
  ScanRuns(resolved, runs);
  return runs;
}

}  // namespace crl::ui::markdown
