#include "ui/views/common/type_ahead.h"

#include <algorithm>

#include "platform/text/char_class.h"
#include "platform/time/monotonic_clock.h"

namespace crl::ui {
namespace {

constexpr int64_t kTypeAheadPauseMs = 900;

bool StartsWithFolded(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (platform::LowerCaseUnit(text[i]) != platform::LowerCaseUnit(prefix[i])) return false;
  }
  return true;
}

bool OneRepeatedLetter(std::u16string_view typed) {
  const char16_t first = platform::LowerCaseUnit(typed.front());
  return std::all_of(typed.begin(), typed.end(),
                     [first](char16_t c) { return platform::LowerCaseUnit(c) == first; });
}

}  // namespace

void TypeAheadReset(TypeAheadBuffer& buffer) {
  buffer.typed.clear();
  buffer.lastKey = 0;
}

int32_t TypeAheadSearch(TypeAheadBuffer& buffer, char16_t character, int32_t current,
                        int32_t count, const std::function<std::u16string(int32_t)>& label) {
  const int64_t now = platform::MonotonicMilliseconds();
  if (buffer.lastKey != 0 && now - buffer.lastKey > kTypeAheadPauseMs) buffer.typed.clear();
  buffer.lastKey = now;
  buffer.typed.push_back(character);
  if (count <= 0 || !label) {
    buffer.typed.pop_back();
    return -1;
  }
  const bool cycling = buffer.typed.size() > 1 && OneRepeatedLetter(buffer.typed);
  const std::u16string_view prefix =
      cycling ? std::u16string_view(buffer.typed).substr(0, 1) : std::u16string_view(buffer.typed);
  const int32_t start = cycling ? std::clamp(current + 1, 0, count) % count : 0;
  for (int32_t step = 0; step < count; ++step) {
    const int32_t index = (start + step) % count;
    if (StartsWithFolded(label(index), prefix)) return index;
  }
  buffer.typed.pop_back();
  return -1;
}

}  // namespace crl::ui
