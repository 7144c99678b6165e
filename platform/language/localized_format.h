#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace crl::platform {

// Translates the format, then replaces each "{n}" whose n is below the number of arguments
// with argument n, untranslated. Anything else that looks like a placeholder ("{", "{x}",
// "{7}" with fewer arguments, "{12" without its brace) stays as written. Translating first
// lets a translation move the placeholders.
std::u16string FormatLocalized(std::u16string_view format,
                               std::initializer_list<std::u16string_view> arguments);
std::u16string FormatLocalized(std::u16string_view format,
                               const std::vector<std::u16string_view>& arguments);

// The singular format for a count of 1, the plural one otherwise, with the count in decimal
// digits as argument 0.
std::u16string FormatCount(uint64_t count, std::u16string_view singular,
                           std::u16string_view plural);

// Translates a text in which the given terms (key names, product names, file names) must
// stay as they are: each whole-word occurrence becomes a placeholder before the lookup and
// the term is put back afterwards, wherever the translation placed it. Where two terms match
// at one place the longer wins.
std::u16string TranslateKeepingTerms(std::u16string_view text,
                                     const std::vector<std::u16string>& terms);

}  // namespace crl::platform
