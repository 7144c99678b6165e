#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace crl::link {

// Cuts the byte stream of a connection into lines: at every line feed, with one trailing
// carriage return removed and empty lines skipped. A partial last line waits for more bytes.
// Each byte is scanned once, however many pieces a long line arrives in.
//
// A connection reads straight into the reader's free room (Room, then Commit), so that the
// bytes of a long line are not copied on their way in. The buffer starts at 8192 bytes and
// doubles when it is full.
class LineReader {
 public:
  LineReader();

  void Clear();
  void Append(std::string_view bytes);
  // Free room for at most `most` more bytes (at least one); Commit says how many were written.
  // Lines handed out before are no longer valid.
  std::span<char> Room(std::size_t most);
  void Commit(std::size_t written);
  // The next whole, non-empty line; valid until the next Append, Room or Clear.
  std::optional<std::string_view> NextLine();
  // Bytes not yet handed out as lines (a partial line, and whole lines not yet taken).
  std::size_t Size() const { return size_ - begin_; }

 private:
  // Makes at least `needed` bytes free after the held ones, moving or growing the buffer.
  void MakeRoom(std::size_t needed);

  std::unique_ptr<char[]> buffer_;
  std::size_t capacity_ = 0;
  std::size_t size_ = 0;     // bytes held, from the start of the buffer
  std::size_t begin_ = 0;    // start of the first byte not handed out
  std::size_t scanned_ = 0;  // bytes before this hold no line feed past begin_
};

}  // namespace crl::link
