#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "project/titles/title_animation.h"

namespace rhv::project {

// Cuts a title's text into the units that Type On and every per-unit animation step through.
// Offsets are UTF-16 code units, and the units cover the text from start to end in order.
//  - Character: one unit per code unit, except that a high surrogate directly followed by a
//    low surrogate is one unit of two. Spaces, line feeds, combining marks and unpaired
//    surrogates are units of their own.
//  - Line: each line with its line feed; a line feed after a line feed is a unit of its own,
//    and a final line feed leaves no empty unit after it.
//  - Word (and any number other than Character and Line): a word with the spaces or tabs that
//    follow it and at most one line feed. Leading whitespace of the text or of a line is a
//    unit without a word.
// Only U+000A ends a line; a carriage return is ordinary whitespace.
std::vector<TitleTextUnit> SplitTitleUnits(std::u16string_view text, TitleUnit unit);

// The text of each unit of SplitTitleUnits, in order.
std::vector<std::u16string> TitleUnitTexts(std::u16string_view text, TitleUnit unit);

// The ranges of the words of the text equal to the match, trimmed, under FoldTitleChar. Each
// range covers the word alone, without its trailing whitespace. A match that holds whitespace
// inside it never matches, and a word with punctuation attached is not the bare word.
std::vector<TitleTextUnit> FindTitleWordMatches(std::u16string_view text,
                                                std::u16string_view match);

// The text without its leading and trailing Unicode white space.
std::u16string TrimTitleWhitespace(std::u16string_view text);

// A fixed, locale-free lower-casing of one code unit for Latin-1, Latin Extended-A, basic
// Greek (final sigma folds to sigma) and basic Cyrillic capitals; other units are unchanged.
char16_t FoldTitleChar(char16_t unit);

// Same length and equal under FoldTitleChar unit by unit.
bool TitleTextEqualsFolded(std::u16string_view a, std::u16string_view b);

}  // namespace rhv::project
