#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace crl::link {

// Cuts the byte stream of a connection into lines: at every line feed, with one trailing
// carriage return removed and empty lines skipped. A partial last line waits for more bytes.
// Each byte is scanned once, however many pieces a long line arrives in.
class LineReader {
 public:
  LineReader() { buffer_.reserve(8192); }

  void Clear();
  void Append(std::string_view bytes);
  // The next whole, non-empty line; valid until the next Append or Clear.
  std::optional<std::string_view> NextLine();
  // Bytes not yet handed out as lines (a partial line, and whole lines not yet taken).
  std::size_t Size() const { return buffer_.size() - begin_; }

 private:
  std::string buffer_;
  std::size_t begin_ = 0;    // start of the first byte not handed out
  std::size_t scanned_ = 0;  // bytes before this hold no line feed past begin_
};

}  // namespace crl::link
