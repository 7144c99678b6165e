#pragma once

#include <locale.h>

#include <string_view>

namespace crl::platform {

// Unicode-aware character classes and case mapping for UTF-16 text, one unit at a time.
// They use the process's own "C.UTF-8" character tables (never the global locale, so the
// user's environment cannot change a result) and fall back to ASCII rules when that locale
// is missing. Mappings are simple one-to-one ones; a surrogate half is never a letter and
// maps to itself, so surrogate pairs and unit counts survive every mapping.
char16_t LowerCaseUnit(char16_t unit);
char16_t UpperCaseUnit(char16_t unit);
bool IsLetterOrDigitUnit(char16_t unit);

// Same length, and equal after LowerCaseUnit of every unit.
bool CompareNoCase(std::u16string_view a, std::u16string_view b);

// True for the Unicode White_Space characters, the no-break spaces included. The same fixed
// table on every machine: trimming and splitting must not depend on the C library's view.
bool IsWhiteSpaceUnit(char16_t unit);

// The mappings above under an explicit character-table locale; a null locale means the
// ASCII fallback. Exposed so that the fallback can be exercised on machines that have the
// locale.
namespace char_class_detail {
char16_t LowerCaseUnitIn(locale_t ctype, char16_t unit);
char16_t UpperCaseUnitIn(locale_t ctype, char16_t unit);
bool IsLetterOrDigitUnitIn(locale_t ctype, char16_t unit);
}  // namespace char_class_detail

}  // namespace crl::platform
