#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace crl::platform {

// Base64 of RFC 4648 with the standard alphabet ("+" and "/"), "=" padding and no line
// breaks. The URL-safe alphabet is never accepted.

// A null pointer or an empty input gives an empty text.
std::string Base64Encode(const std::uint8_t* data, std::size_t length);
std::string Base64Encode(std::span<const std::uint8_t> bytes);

// Strict: for the program's own stored data. The text must be whole groups of four
// characters, "=" only as padding at the end of the last group, and no whitespace. On failure
// `out` is left empty and false is returned. Bits below the last whole byte of a padded group
// are not checked.
bool Base64Decode(std::string_view text, std::vector<std::uint8_t>& out);

// Lenient: for what other devices send. Whitespace is skipped, padding is optional and
// everything from the first "=" on is ignored; any other byte outside the alphabet gives no
// value. Leftover bits that do not make a whole byte are dropped.
std::optional<std::vector<std::uint8_t>> Base64DecodeLenient(std::string_view text);

}  // namespace crl::platform
