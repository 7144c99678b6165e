#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace crl::ui {

// The prefix typed into a list-like view and when its last key came (milliseconds of the steady
// clock; 0 none).
struct TypeAheadBuffer {
  std::u16string typed;
  int64_t lastKey = 0;
};

// Empties the buffer so that the next key starts a new prefix (items changed, focus lost).
void TypeAheadReset(TypeAheadBuffer& buffer);

// Finds the item a typed character leads to: the buffer is emptied when more than 900 ms passed
// since the last key, then the character is added. A buffer of one letter typed more than once
// cycles through the items starting with it, from the item after `current`; any other buffer is a
// prefix looked for from item 0. Case-insensitive, wrapping. Without a match the character is taken back out.
// Answers the index or -1.
int32_t TypeAheadSearch(TypeAheadBuffer& buffer, char16_t character, int32_t current,
                        int32_t count, const std::function<std::u16string(int32_t)>& label);

}  // namespace crl::ui
