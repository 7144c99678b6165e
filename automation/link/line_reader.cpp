#include "automation/link/line_reader.h"

namespace crl::link {

void LineReader::Clear() {
  buffer_.clear();
  begin_ = 0;
  scanned_ = 0;
}

void LineReader::Append(std::string_view bytes) {
  if (begin_ > 0) {
    buffer_.erase(0, begin_);
    scanned_ -= begin_;
    begin_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<std::string_view> LineReader::NextLine() {
  for (;;) {
    const std::size_t end = buffer_.find('\n', std::max(scanned_, begin_));
    if (end == std::string::npos) {
      scanned_ = buffer_.size();
      return std::nullopt;
    }
    std::string_view line(buffer_.data() + begin_, end - begin_);
    begin_ = end + 1;
    scanned_ = begin_;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) return line;
  }
}

}  // namespace crl::link
