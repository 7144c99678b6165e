// Parses arbitrary bytes as UTF-16 Markdown (unpaired surrogates, control characters and runaway
// markup included): every text must parse without crashing, and no run may be longer than the
// text it came from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "ui/views/markdown/markdown_parser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  if (!text.empty()) std::memcpy(text.data(), data, text.size() * 2);
  const auto blocks = crl::ui::markdown::Parse(text);
  for (const auto& block : blocks) {
    for (const auto& run : block.runs) {
      if (run.text.size() > text.size()) __builtin_trap();
    }
  }
  return 0;
}
