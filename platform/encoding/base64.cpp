#include "platform/encoding/base64.h"

#include <array>

namespace crl::platform {
namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

constexpr std::int8_t kNotInAlphabet = -1;

constexpr std::array<std::int8_t, 256> MakeDecodeTable() {
  std::array<std::int8_t, 256> table{};
  table.fill(kNotInAlphabet);
  for (int i = 0; i < 64; ++i) {
    table[static_cast<unsigned char>(kAlphabet[i])] = static_cast<std::int8_t>(i);
  }
  return table;
}

constexpr std::array<std::int8_t, 256> kDecodeTable = MakeDecodeTable();

int SixBits(char c) {
  return kDecodeTable[static_cast<unsigned char>(c)];
}

// The C locale's isspace, without the C library's undefined behaviour for bytes above 0x7F.
bool IsAsciiSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool DecodeStrict(std::string_view text, std::vector<std::uint8_t>& out) {
  if (text.empty()) return true;
  if (text.size() % 4 != 0) return false;
  std::size_t padding = 0;
  if (text.back() == '=') padding = text[text.size() - 2] == '=' ? 2 : 1;

  out.reserve(text.size() / 4 * 3);
  for (std::size_t group = 0; group < text.size(); group += 4) {
    const bool last = group + 4 == text.size();
    std::uint32_t bits = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      const char c = text[group + i];
      int value = SixBits(c);
      if (value == kNotInAlphabet) {
        const bool paddingAllowed = last && ((i == 3 && padding >= 1) || (i == 2 && padding == 2));
        if (c != '=' || !paddingAllowed) return false;
        value = 0;
      }
      bits = (bits << 6) | static_cast<std::uint32_t>(value);
    }
    const std::size_t byteCount = last ? 3 - padding : 3;
    for (std::size_t i = 0; i < byteCount; ++i) {
      out.push_back(static_cast<std::uint8_t>(bits >> (16 - 8 * i)));
    }
  }
  return true;
}

}  // namespace

std::string Base64Encode(const std::uint8_t* data, std::size_t length) {
  std::string text;
  if (data == nullptr || length == 0) return text;
  text.reserve((length + 2) / 3 * 4);

  std::size_t i = 0;
  for (; i + 3 <= length; i += 3) {
    const std::uint32_t bits = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8) |
                               std::uint32_t{data[i + 2]};
    text.push_back(kAlphabet[bits >> 18]);
    text.push_back(kAlphabet[(bits >> 12) & 0x3F]);
    text.push_back(kAlphabet[(bits >> 6) & 0x3F]);
    text.push_back(kAlphabet[bits & 0x3F]);
  }
  const std::size_t rest = length - i;
  if (rest == 1) {
    const std::uint32_t bits = std::uint32_t{data[i]} << 16;
    text.push_back(kAlphabet[bits >> 18]);
    text.push_back(kAlphabet[(bits >> 12) & 0x3F]);
    text.append("==");
  } else if (rest == 2) {
    const std::uint32_t bits = (std::uint32_t{data[i]} << 16) | (std::uint32_t{data[i + 1]} << 8);
    text.push_back(kAlphabet[bits >> 18]);
    text.push_back(kAlphabet[(bits >> 12) & 0x3F]);
    text.push_back(kAlphabet[(bits >> 6) & 0x3F]);
    text.push_back('=');
  }
  return text;
}

std::string Base64Encode(std::span<const std::uint8_t> bytes) {
  return Base64Encode(bytes.data(), bytes.size());
}

bool Base64Decode(std::string_view text, std::vector<std::uint8_t>& out) {
  out.clear();
  if (DecodeStrict(text, out)) return true;
  out.clear();
  return false;
}

std::optional<std::vector<std::uint8_t>> Base64DecodeLenient(std::string_view text) {
  std::vector<std::uint8_t> bytes;
  bytes.reserve(text.size() / 4 * 3 + 2);
  std::uint32_t pending = 0;
  int pendingBits = 0;
  for (const char c : text) {
    if (IsAsciiSpace(c)) continue;
    if (c == '=') break;
    const int value = SixBits(c);
    if (value == kNotInAlphabet) return std::nullopt;
    pending = (pending << 6) | static_cast<std::uint32_t>(value);
    pendingBits += 6;
    if (pendingBits >= 8) {
      pendingBits -= 8;
      bytes.push_back(static_cast<std::uint8_t>(pending >> pendingBits));
      pending &= (1u << pendingBits) - 1;
    }
  }
  return bytes;
}

}  // namespace crl::platform
