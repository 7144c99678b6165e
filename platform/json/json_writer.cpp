// The text is made in two passes over the value: the first counts its bytes, the second writes
// them into a string of exactly that size. Grown as it is written, a string of megabytes copies
// its content at every growth into memory never touched before, which cost about 2.5 times the
// two walks on the project file benchmark. A document just read, its nodes lying in order in
// memory, walks fast enough that growing would there be about a fifth faster.

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/json/json.h"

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

// The first pass: counts the bytes that the second will write.
class ByteCounter {
 public:
  void Put(char) { ++size_; }
  void Put(std::string_view bytes) { size_ += bytes.size(); }
  void PutSpaces(size_t count) { size_ += count; }

  size_t size() const { return size_; }

 private:
  size_t size_ = 0;
};

// The second pass: writes into the room the first one counted, and never beyond it.
class ByteWriter {
 public:
  explicit ByteWriter(std::string& out) : p_(out.data()), end_(out.data() + out.size()) {}

  void Put(char byte) {
    if (p_ == end_) {
      overflowed_ = true;
      return;
    }
    *p_++ = byte;
  }
  void Put(std::string_view bytes) {
    if (static_cast<size_t>(end_ - p_) < bytes.size()) {
      overflowed_ = true;
      return;
    }
    std::memcpy(p_, bytes.data(), bytes.size());
    p_ += bytes.size();
  }
  void PutSpaces(size_t count) {
    if (static_cast<size_t>(end_ - p_) < count) {
      overflowed_ = true;
      return;
    }
    std::memset(p_, ' ', count);
    p_ += count;
  }

  // Every byte written, and no more than there was room for.
  bool Filled() const { return !overflowed_ && p_ == end_; }

 private:
  char* p_;
  char* const end_;
  bool overflowed_ = false;
};

// Appends as it goes; used only should the two passes ever disagree.
class StringAppender {
 public:
  explicit StringAppender(std::string& out) : out_(out) {}

  void Put(char byte) { out_.push_back(byte); }
  void Put(std::string_view bytes) { out_.append(bytes); }
  void PutSpaces(size_t count) { out_.append(count, ' '); }

 private:
  std::string& out_;
};

// Bytes from 7F up, whatever UTF-8 they form, are copied unchanged.
template <typename Sink>
void WriteString(Sink& sink, std::string_view text) {
  sink.Put('"');
  const char* p = text.data();
  const char* const end = p + text.size();
  while (p != end) {
    const char* run = p;
    while (p != end && kEscapes[static_cast<unsigned char>(*p)] == 0)
      ++p;
    sink.Put(std::string_view(run, static_cast<size_t>(p - run)));
    if (p == end) break;
    const char escape = kEscapes[static_cast<unsigned char>(*p)];
    if (escape == 'u') {
      static constexpr char kHex[] = "0123456789abcdef";
      const unsigned char byte = static_cast<unsigned char>(*p);
      const char sequence[6] = {'\\', 'u', '0', '0', kHex[byte >> 4], kHex[byte & 0xF]};
      sink.Put(std::string_view(sequence, 6));
    } else {
      const char sequence[2] = {'\\', escape};
      sink.Put(std::string_view(sequence, 2));
    }
    ++p;
  }
  sink.Put('"');
}

template <typename Sink, typename Integer>
void WriteInteger(Sink& sink, Integer value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  sink.Put(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

// 2^53: every whole double below it in magnitude is an exact integer of at most 16 digits.
constexpr double kExactIntegerLimit = 9007199254740992.0;

// The "%.17g" form, whatever the process locale: enough digits to read back the same double,
// though not the shortest text. Infinite and NaN values have no JSON form and are written 0.
// Whole doubles below 2^53 take the integer path, whose digits "%.17g" gives them too.
template <typename Sink>
void WriteDouble(Sink& sink, double value) {
  if (!std::isfinite(value)) {
    sink.Put('0');
    return;
  }
  if (std::fabs(value) < kExactIntegerLimit && value == std::trunc(value) &&
      !(value == 0 && std::signbit(value))) {
    WriteInteger(sink, static_cast<int64_t>(value));
    return;
  }
  char buffer[40];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 17);
  sink.Put(std::string_view(buffer, static_cast<size_t>(result.ptr - buffer)));
}

template <typename Sink>
void WriteLineBreak(Sink& sink, int indent, int depth) {
  sink.Put('\n');
  sink.PutSpaces(static_cast<size_t>(indent) * static_cast<size_t>(depth));
}

}  // namespace

template <typename Sink>
void Json::WriteTo(Sink& sink, int indent, int depth) const {
  switch (Kind()) {
    case JsonKind::kNull:
      sink.Put("null");
      return;
    case JsonKind::kBool:
      sink.Put(Scalar<bool>() ? "true" : "false");
      return;
    case JsonKind::kInt:
      WriteInteger(sink, Scalar<int64_t>());
      return;
    case JsonKind::kUnsigned:
      WriteInteger(sink, Scalar<uint64_t>());
      return;
    case JsonKind::kDouble:
      WriteDouble(sink, Scalar<double>());
      return;
    case JsonKind::kString:
      WriteString(sink, Text());
      return;
    case JsonKind::kArray: {
      const Array* items = Scalar<const Array*>();
      if (!items || items->empty()) {
        sink.Put("[]");
        return;
      }
      sink.Put('[');
      bool first = true;
      for (const Json& item : *items) {
        if (!first) sink.Put(',');
        first = false;
        if (indent > 0) WriteLineBreak(sink, indent, depth + 1);
        item.WriteTo(sink, indent, depth + 1);
      }
      if (indent > 0) WriteLineBreak(sink, indent, depth);
      sink.Put(']');
      return;
    }
    case JsonKind::kObject: {
      const Object& members = ObjectRef();
      if (members.empty()) {
        sink.Put("{}");
        return;
      }
      sink.Put('{');
      bool first = true;
      for (const auto& [key, member] : members) {
        if (!first) sink.Put(',');
        first = false;
        if (indent > 0) WriteLineBreak(sink, indent, depth + 1);
        WriteString(sink, key);
        sink.Put(':');
        if (indent > 0) sink.Put(' ');
        member.WriteTo(sink, indent, depth + 1);
      }
      if (indent > 0) WriteLineBreak(sink, indent, depth);
      sink.Put('}');
      return;
    }
  }
}

std::string Json::Dump(int indent) const {
  if (indent < 0) indent = 0;
  ByteCounter counter;
  WriteTo(counter, indent, 0);
  if (indent > 0) counter.Put('\n');
  std::string out(counter.size(), '\0');
  ByteWriter writer(out);
  WriteTo(writer, indent, 0);
  if (indent > 0) writer.Put('\n');
  if (writer.Filled()) return out;
  // Both passes run the same code over the same value, so they agree; were that ever broken,
  // the text would still come out whole rather than cut short.
  out.clear();
  StringAppender appender(out);
  WriteTo(appender, indent, 0);
  if (indent > 0) appender.Put('\n');
  return out;
}

}  // namespace crl::platform
