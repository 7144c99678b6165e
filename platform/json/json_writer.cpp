#include "platform/json/json.h"

#include <array>
#include <charconv>
#include <cmath>

namespace crl::platform {
namespace {

// For each byte: 0 when it is copied unchanged, 'u' for a \u00XX escape, else the letter of its
// two-character escape.
constexpr std::array<char, 256> MakeEscapeTable() {
  std::array<char, 256> table{};
  for (int c = 0; c < 0x20; ++c)
    table[c] = 'u';
  table['\b'] = 'b';
  table['\t'] = 't';
  table['\n'] = 'n';
  table['\f'] = 'f';
  table['\r'] = 'r';
  table['"'] = '"';
  table['\\'] = '\\';
  return table;
}

constexpr std::array<char, 256> kEscapes = MakeEscapeTable();

// Bytes from 7F up, whatever UTF-8 they form, are copied unchanged.
void WriteString(std::string& out, const std::string& text) {
  out.push_back('"');
  const char* p = text.data();
  const char* end = p + text.size();
  while (p != end) {
    const char* run = p;
    while (p != end && kEscapes[static_cast<unsigned char>(*p)] == 0)
      ++p;
    out.append(run, p);
    if (p == end) break;
    char escape = kEscapes[static_cast<unsigned char>(*p)];
    if (escape == 'u') {
      static constexpr char kHex[] = "0123456789abcdef";
      unsigned char byte = static_cast<unsigned char>(*p);
      char sequence[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      out.append(sequence, 6);
    } else {
      char sequence[2] = {'\\', escape};
      out.append(sequence, 2);
    }
    ++p;
  }
  out.push_back('"');
}

template <typename Integer>
void WriteInteger(std::string& out, Integer value) {
  char buffer[32];
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

// The "%.17g" form, whatever the process locale: enough digits to read back the same double,
// though not the shortest text. Infinite and NaN values have no JSON form and are written 0.
void WriteDouble(std::string& out, double value) {
  if (!std::isfinite(value)) {
    out.push_back('0');
    return;
  }
  char buffer[40];
  auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  out.append(buffer, result.ptr);
}

void WriteLineBreak(std::string& out, int indent, int depth) {
  out.push_back('\n');
  out.append(static_cast<size_t>(indent) * static_cast<size_t>(depth), ' ');
}

}  // namespace

std::string Json::Dump(int indent) const {
  std::string out;
  out.reserve(256);
  if (indent < 0) indent = 0;
  DumpTo(out, indent, 0);
  if (indent > 0) out.push_back('\n');
  return out;
}

void Json::DumpTo(std::string& out, int indent, int depth) const {
  switch (Kind()) {
    case JsonKind::kNull:
      out.append("null");
      return;
    case JsonKind::kBool:
      out.append(*std::get_if<bool>(&value_) ? "true" : "false");
      return;
    case JsonKind::kInt:
      WriteInteger(out, *std::get_if<int64_t>(&value_));
      return;
    case JsonKind::kUnsigned:
      WriteInteger(out, *std::get_if<uint64_t>(&value_));
      return;
    case JsonKind::kDouble:
      WriteDouble(out, *std::get_if<double>(&value_));
      return;
    case JsonKind::kString:
      WriteString(out, *std::get_if<std::string>(&value_));
      return;
    case JsonKind::kArray: {
      const Array& items = *std::get_if<Array>(&value_);
      if (items.empty()) {
        out.append("[]");
        return;
      }
      out.push_back('[');
      bool first = true;
      for (const Json& item : items) {
        if (!first) out.push_back(',');
        first = false;
        if (indent > 0) WriteLineBreak(out, indent, depth + 1);
        item.DumpTo(out, indent, depth + 1);
      }
      if (indent > 0) WriteLineBreak(out, indent, depth);
      out.push_back(']');
      return;
    }
    case JsonKind::kObject: {
      const Object& members = *std::get_if<Object>(&value_);
      if (members.empty()) {
        out.append("{}");
        return;
      }
      out.push_back('{');
      bool first = true;
      for (const auto& [key, member] : members) {
        if (!first) out.push_back(',');
        first = false;
        if (indent > 0) WriteLineBreak(out, indent, depth + 1);
        WriteString(out, key);
        out.push_back(':');
        if (indent > 0) out.push_back(' ');
        member.DumpTo(out, indent, depth + 1);
      }
      if (indent > 0) WriteLineBreak(out, indent, depth);
      out.push_back('}');
      return;
    }
  }
}

}  // namespace crl::platform
