#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace crl::ui {

// Word characters are '_' and the letters and digits of the Unicode tables; everything else
// separates words. A surrogate half is never a letter.
bool IsWordUnit(char16_t unit);

// One code point back from or forward of `index` (a surrogate pair counts as one).
size_t PreviousCodePoint(std::u16string_view text, size_t index);
size_t NextCodePoint(std::u16string_view text, size_t index);

// The single-line editor's words: spaces and tabs are skipped, a run of word characters is one
// word, every other character (punctuation) is a word of its own, and a line feed is never
// crossed.
size_t PreviousWordBoundary(std::u16string_view text, size_t index);
size_t NextWordBoundary(std::u16string_view text, size_t index);
// What a double click selects: the word at the index, or the run of separators around it.
std::pair<size_t, size_t> WordRangeAt(std::u16string_view text, size_t index);

// The multi-line editor's words: every non-word character, line feeds included, is skipped.
size_t WordStartBefore(std::u16string_view text, size_t index);
size_t WordEndAfter(std::u16string_view text, size_t index);

// Units that typing never inserts: the C0 controls and DEL.
inline bool IsControlUnit(char16_t unit) {
  return unit < 0x20 || unit == 0x7F;
}

// Clipboard text as a single-line editor takes it: line breaks dropped (not replaced), and every
// other control character dropped too, so that a pasted NUL can never shorten a path behind the
// user's back.
std::u16string SingleLinePasteText(std::u16string_view text);
// Clipboard text as a multi-line editor takes it: CR dropped (CR LF becomes LF); line feeds and
// tabs kept; the other control characters dropped.
std::u16string MultiLinePasteText(std::u16string_view text);

}  // namespace crl::ui
