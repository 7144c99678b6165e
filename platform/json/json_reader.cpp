// Strict single-pass recursive-descent reader. Error positions name the byte where the problem
// was found: the offending byte, or the end of the text when something more was expected.

#include "platform/json/json.h"

#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "platform/text/c_locale.h"

namespace crl::platform {
namespace {

constexpr int kMaxDepth = 100;
constexpr size_t kCancelInterval = 4096;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsWhitespace(char c) {
  return c == ' ' || c == '\n' || c == '\r' || c == '\t';
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Word-at-a-time search for the two bytes that end a run of plain string content. A word that
// holds either byte is finished byte by byte, so the result does not depend on byte order.
const char* FindQuoteOrBackslash(const char* p, const char* end) {
  constexpr uint64_t kOnes = 0x0101010101010101ULL;
  constexpr uint64_t kHighBits = 0x8080808080808080ULL;
  constexpr uint64_t kQuotes = kOnes * '"';
  constexpr uint64_t kBackslashes = kOnes * '\\';
  while (end - p >= 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    uint64_t quotes = word ^ kQuotes;
    uint64_t backslashes = word ^ kBackslashes;
    uint64_t zero_bytes = ((quotes - kOnes) & ~quotes) | ((backslashes - kOnes) & ~backslashes);
    if (zero_bytes & kHighBits) break;
    p += 8;
  }
  while (p < end && *p != '"' && *p != '\\')
    ++p;
  return p;
}

void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    char bytes[2] = {static_cast<char>(0xC0 | (cp >> 6)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(bytes, 2);
  } else if (cp < 0x10000) {
    char bytes[3] = {static_cast<char>(0xE0 | (cp >> 12)),
                     static_cast<char>(0x80 | ((cp >> 6) & 0x3F)),
                     static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(bytes, 3);
  } else {
    char bytes[4] = {
        static_cast<char>(0xF0 | (cp >> 18)), static_cast<char>(0x80 | ((cp >> 12) & 0x3F)),
        static_cast<char>(0x80 | ((cp >> 6) & 0x3F)), static_cast<char>(0x80 | (cp & 0x3F))};
    out.append(bytes, 4);
  }
}

// Correctly rounded and locale-free. from_chars also answers "out of range" for results too
// small for a double; those read as zero with their sign (strtod_l gives that value), while
// results too large for a double are refused.
bool ToDouble(const char* first, const char* last, double& value) {
  auto [ptr, ec] = std::from_chars(first, last, value);
  if (ec == std::errc() && ptr == last) return std::isfinite(value);
  if (ec != std::errc::result_out_of_range) return false;
  const locale_t c_locale = ClassicCLocale();
  if (!c_locale) return false;
  std::string text(first, last);
  char* text_end = nullptr;
  double tiny = strtod_l(text.c_str(), &text_end, c_locale);
  if (text_end != text.c_str() + text.size() || !std::isfinite(tiny) || std::fabs(tiny) >= 1.0) {
    return false;
  }
  value = tiny;
  return true;
}

}  // namespace

// A friend of JsonObject, so that an object takes its members from the stack in one step.
class JsonReader {
 public:
  JsonReader(std::string_view text, const std::function<bool()>& cancel)
      : begin_(text.data()),
        end_(text.data() + text.size()),
        p_(begin_),
        cancel_(cancel),
        next_check_(cancel ? 0 : std::numeric_limits<size_t>::max()) {}

  bool ReadDocument(Json& out) {
    if (!Check() || !SkipWhitespace()) return false;
    stack_.emplace_back();
    if (!ReadValue(0, 0)) return false;
    out = std::move(stack_[0].second);
    if (!SkipWhitespace() || !Check()) return false;
    if (p_ != end_) return Fail("trailing content");
    return true;
  }

  const char* message() const { return message_; }
  size_t Position() const { return static_cast<size_t>(p_ - begin_); }

 private:
  // Without a callback the mark never comes; after a cancel it is always reached, so the fast
  // path is one comparison either way.
  bool Check() { return Position() < next_check_ || ConsultCancel(); }

  bool ConsultCancel() {
    if (canceled_) return false;
    next_check_ = Position() + kCancelInterval;
    if (!cancel_()) return true;
    canceled_ = true;
    next_check_ = 0;
    message_ = "canceled";
    return false;
  }

  bool Fail(const char* message) {
    message_ = message;
    return false;
  }

  bool SkipWhitespace() {
    while (p_ != end_ && IsWhitespace(*p_))
      ++p_;
    return Check();
  }

  // Reads into the value of stack slot `slot`. The stack may grow meanwhile, so the slot is
  // named by its place, never held by reference across the reading of nested values.
  bool ReadValue(int depth, size_t slot) {
    if (!Check()) return false;
    if (depth > kMaxDepth) return Fail("nesting too deep");
    if (p_ == end_) return Fail("unexpected end of input");
    switch (*p_) {
      case '"': {
        std::string text;
        if (!ReadString(text)) return false;
        stack_[slot].second = Json(std::move(text));
        return true;
      }
      case '[':
        return ReadArray(depth, slot);
      case '{':
        return ReadObject(depth, slot);
      case 't':
        return ReadLiteral("true", Json(true), "expected true", slot);
      case 'f':
        return ReadLiteral("false", Json(false), "expected false", slot);
      case 'n':
        return ReadLiteral("null", Json(), "expected null", slot);
      default:
        return ReadNumber(slot);
    }
  }

  // The bytes after the literal are left for the caller to judge.
  bool ReadLiteral(std::string_view literal, Json value, const char* message, size_t slot) {
    if (static_cast<size_t>(end_ - p_) < literal.size() ||
        std::memcmp(p_, literal.data(), literal.size()) != 0) {
      return Fail(message);
    }
    p_ += literal.size();
    stack_[slot].second = std::move(value);
    return true;
  }

  // Elements gather on the stack above the array's own slot and move into an array of their
  // exact size once it is complete.
  bool ReadArray(int depth, size_t slot) {
    ++p_;
    if (!SkipWhitespace()) return false;
    if (p_ != end_ && *p_ == ']') {
      ++p_;
      stack_[slot].second = Json::MakeArray();
      return true;
    }
    if (!Check()) return false;
    const size_t first = stack_.size();
    for (;;) {
      if (!SkipWhitespace()) return false;
      stack_.emplace_back();
      if (!ReadValue(depth + 1, stack_.size() - 1)) return false;
      if (!SkipWhitespace()) return false;
      if (p_ == end_) return Fail("unterminated array");
      if (*p_ == ',') {
        ++p_;
        if (!Check()) return false;
        continue;
      }
      if (*p_ != ']') return Fail("expected , or ] in array");
      ++p_;
      Json::Array items;
      items.reserve(stack_.size() - first);
      for (size_t i = first; i < stack_.size(); ++i)
        items.push_back(std::move(stack_[i].second));
      stack_.resize(first);
      stack_[slot].second = Json(std::move(items));
      return true;
    }
  }

  // Members gather on the stack like array elements. Writers emit them in key order, which the
  // object takes as it is; any other order is sorted once, a repeated key keeping its later
  // value.
  bool ReadObject(int depth, size_t slot) {
    ++p_;
    if (!SkipWhitespace()) return false;
    if (p_ != end_ && *p_ == '}') {
      ++p_;
      stack_[slot].second = Json::MakeObject();
      return true;
    }
    if (!Check()) return false;
    const size_t first = stack_.size();
    for (;;) {
      if (!SkipWhitespace()) return false;
      if (p_ == end_ || *p_ != '"') return Fail("expected a quoted key");
      stack_.emplace_back();
      if (!ReadString(stack_.back().first)) return false;
      if (!SkipWhitespace()) return false;
      if (p_ == end_ || *p_ != ':') return Fail("expected : after key");
      ++p_;
      if (!SkipWhitespace()) return false;
      if (!ReadValue(depth + 1, stack_.size() - 1)) return false;
      if (!SkipWhitespace()) return false;
      if (p_ == end_) return Fail("unterminated object");
      if (*p_ == ',') {
        ++p_;
        if (!Check()) return false;
        continue;
      }
      if (*p_ != '}') return Fail("expected , or } in object");
      ++p_;
      Json::Object members(stack_.data() + first, stack_.data() + stack_.size());
      stack_.resize(first);
      stack_[slot].second = Json(std::move(members));
      return true;
    }
  }

  // Content bytes are copied in runs and not validated: raw control bytes and invalid UTF-8
  // pass through unchanged.
  bool ReadString(std::string& out) {
    ++p_;
    for (;;) {
      if (!Check()) return false;
      const char* stop = FindQuoteOrBackslash(p_, end_);
      out.append(p_, stop);
      p_ = stop;
      if (p_ == end_) return Fail("unterminated string");
      if (*p_ == '"') {
        ++p_;
        return true;
      }
      ++p_;
      if (p_ == end_) return Fail("unterminated escape");
      char escape = *p_;
      switch (escape) {
        case '"':
        case '\\':
        case '/':
          out.push_back(escape);
          break;
        case 'b':
          out.push_back('\b');
          break;
        case 'f':
          out.push_back('\f');
          break;
        case 'n':
          out.push_back('\n');
          break;
        case 'r':
          out.push_back('\r');
          break;
        case 't':
          out.push_back('\t');
          break;
        case 'u':
          ++p_;
          if (!ReadUnicodeEscape(out)) return false;
          continue;
        default:
          return Fail("unknown escape");
      }
      ++p_;
    }
  }

  // The position is just after "\u".
  bool ReadUnicodeEscape(std::string& out) {
    uint32_t unit;
    if (!ReadHexUnit(unit)) return false;
    if (unit < 0xD800 || unit > 0xDBFF) {
      AppendUtf8(out, unit);  // a lone low surrogate becomes U+FFFD there
      return true;
    }
    if (end_ - p_ < 2 || p_[0] != '\\' || p_[1] != 'u') {
      AppendUtf8(out, 0xFFFD);
      return true;
    }
    p_ += 2;
    uint32_t low;
    if (!ReadHexUnit(low)) return false;
    // A high surrogate followed by anything but a low one loses both escapes to one U+FFFD.
    if (low < 0xDC00 || low > 0xDFFF) {
      AppendUtf8(out, 0xFFFD);
    } else {
      AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
    }
    return true;
  }

  bool ReadHexUnit(uint32_t& unit) {
    unit = 0;
    for (int i = 0; i < 4; ++i) {
      if (p_ == end_) return Fail("bad \\u escape");
      int digit = HexValue(*p_);
      if (digit < 0) return Fail("bad \\u escape");
      unit = unit * 16 + static_cast<uint32_t>(digit);
      ++p_;
    }
    return true;
  }

  bool ReadNumber(size_t slot) {
    Json& out = stack_[slot].second;
    const char* start = p_;
    bool negative = false;
    if (*p_ == '-') {
      negative = true;
      ++p_;
    }
    if (p_ == end_ || !IsDigit(*p_)) return Fail("invalid number");
    uint64_t magnitude = 0;
    bool overflow = false;
    if (*p_ == '0') {
      ++p_;
      if (p_ != end_ && IsDigit(*p_)) return Fail("invalid number");
    } else {
      while (p_ != end_ && IsDigit(*p_)) {
        uint64_t digit = static_cast<uint64_t>(*p_ - '0');
        overflow = overflow || __builtin_mul_overflow(magnitude, 10, &magnitude) ||
                   __builtin_add_overflow(magnitude, digit, &magnitude);
        ++p_;
      }
    }
    bool is_double = false;
    if (p_ != end_ && *p_ == '.') {
      ++p_;
      if (!SkipDigits()) return Fail("invalid number");
      is_double = true;
    }
    if (p_ != end_ && (*p_ == 'e' || *p_ == 'E')) {
      ++p_;
      if (p_ != end_ && (*p_ == '+' || *p_ == '-')) ++p_;
      if (!SkipDigits()) return Fail("invalid number");
      is_double = true;
    }
    if (!is_double && !overflow) {
      constexpr uint64_t kInt64Max = std::numeric_limits<int64_t>::max();
      if (!negative) {
        out = magnitude <= kInt64Max ? Json(static_cast<int64_t>(magnitude)) : Json(magnitude);
        return true;
      }
      if (magnitude <= kInt64Max + 1) {
        // Negating in unsigned arithmetic reaches INT64_MIN without signed overflow.
        out = Json(static_cast<int64_t>(0 - magnitude));
        return true;
      }
    }
    double value;
    if (!ToDouble(start, p_, value)) return Fail("number out of range");
    out = Json(value);
    return true;
  }

  // At least one digit is required.
  bool SkipDigits() {
    if (p_ == end_ || !IsDigit(*p_)) return false;
    do {
      ++p_;
    } while (p_ != end_ && IsDigit(*p_));
    return true;
  }

  const char* const begin_;
  const char* const end_;
  const char* p_;
  const std::function<bool()>& cancel_;
  size_t next_check_;
  bool canceled_ = false;
  const char* message_ = "invalid JSON";
  // The values being read, from the document down to the current one, each container's
  // elements or members above it. Keys are empty for everything but object members.
  std::vector<Json::Object::value_type> stack_;
};

bool Json::Parse(std::string_view text, Json* out, std::string* error,
                 const std::function<bool()>& cancel) {
  if (!out) return false;
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  JsonReader reader(text, cancel);
  if (reader.ReadDocument(*out)) return true;
  if (error) {
    *error = reader.message();
    *error += " at byte ";
    *error += std::to_string(reader.Position());
  }
  return false;
}

}  // namespace crl::platform
