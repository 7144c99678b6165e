// The teleprompter's word splitter over any script: words never overlap, never hold white
// space, and every character outside them is white space.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <string>

#include "app/context/teleprompter.h"

namespace {

bool IsSpace(char16_t unit) {
  return std::iswspace(static_cast<wint_t>(unit)) != 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::u16string script(size / 2, u'\0');
  for (std::size_t i = 0; i < script.size(); ++i)
    script[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
  const rhv::app::TeleprompterWords words = rhv::app::SplitTeleprompterWords(script);
  if (words.starts.size() != words.ends.size()) std::abort();
  std::int64_t covered = 0;
  for (std::size_t w = 0; w < words.starts.size(); ++w) {
    const std::int64_t start = words.starts[w];
    const std::int64_t end = words.ends[w];
    if (start < covered || end <= start || end > static_cast<std::int64_t>(script.size())) {
      std::abort();
    }
    for (std::int64_t i = covered; i < start; ++i) {
      if (!IsSpace(script[static_cast<std::size_t>(i)])) std::abort();
    }
    for (std::int64_t i = start; i < end; ++i) {
      if (IsSpace(script[static_cast<std::size_t>(i)])) std::abort();
    }
    // A word ends at white space or the end, so the next word cannot follow directly.
    if (end < static_cast<std::int64_t>(script.size()) &&
        !IsSpace(script[static_cast<std::size_t>(end)])) {
      std::abort();
    }
    covered = end;
  }
  for (std::size_t i = static_cast<std::size_t>(covered); i < script.size(); ++i) {
    if (!IsSpace(script[i])) std::abort();
  }
  (void)rhv::app::Utf8Length(script);
  return 0;
}
