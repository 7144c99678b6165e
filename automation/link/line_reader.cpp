#include "automation/link/line_reader.h"

#include <algorithm>
#include <cstring>

namespace crl::link {
namespace {

constexpr std::size_t kFirstCapacity = 8192;

}  // namespace

LineReader::LineReader()
    : buffer_(std::make_unique_for_overwrite<char[]>(kFirstCapacity)), capacity_(kFirstCapacity) {}

void LineReader::Clear() {
  size_ = 0;
  begin_ = 0;
  scanned_ = 0;
}

void LineReader::MakeRoom(std::size_t needed) {
  if (begin_ == size_) Clear();
  if (capacity_ - size_ >= needed) return;
  // Lines handed out are spent: only the bytes after them are kept.
  const std::size_t held = size_ - begin_;
  if (capacity_ - held >= needed) {
    std::memmove(buffer_.get(), buffer_.get() + begin_, held);
  } else {
    const std::size_t capacity = std::max(capacity_ * 2, held + needed);
    auto grown = std::make_unique_for_overwrite<char[]>(capacity);
    std::memcpy(grown.get(), buffer_.get() + begin_, held);
    buffer_ = std::move(grown);
    capacity_ = capacity;
  }
  scanned_ -= begin_;
  begin_ = 0;
  size_ = held;
}

void LineReader::Append(std::string_view bytes) {
  if (bytes.empty()) return;
  MakeRoom(bytes.size());
  std::memcpy(buffer_.get() + size_, bytes.data(), bytes.size());
  size_ += bytes.size();
}

std::span<char> LineReader::Room(std::size_t most) {
  MakeRoom(1);
  return std::span<char>(buffer_.get() + size_, std::min(most, capacity_ - size_));
}

void LineReader::Commit(std::size_t written) {
  size_ += std::min(written, capacity_ - size_);
}

std::optional<std::string_view> LineReader::NextLine() {
  for (;;) {
    const std::size_t from = std::max(scanned_, begin_);
    const void* feed = std::memchr(buffer_.get() + from, '\n', size_ - from);
    if (feed == nullptr) {
      scanned_ = size_;
      return std::nullopt;
    }
    const std::size_t end =
        static_cast<std::size_t>(static_cast<const char*>(feed) - buffer_.get());
    std::string_view line(buffer_.get() + begin_, end - begin_);
    begin_ = end + 1;
    scanned_ = begin_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) return line;
  }
}

}  // namespace crl::link
