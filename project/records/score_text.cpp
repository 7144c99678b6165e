#include "project/records/score_text.h"

#include <utility>

#include "platform/encoding/base64.h"

namespace rhv::project {
namespace {

constexpr int kMaxRunLengthBytes = 9;
// Whole Base64 groups per decoding step, so a long text never turns into one large buffer.
constexpr std::size_t kChunkChars = 4096;

void AppendRunLength(std::uint64_t length, std::vector<std::uint8_t>& pairs) {
  while (length >= 0x80) {
    pairs.push_back(static_cast<std::uint8_t>((length & 0x7F) | 0x80));
    length >>= 7;
  }
  pairs.push_back(static_cast<std::uint8_t>(length));
}

// Turns the decoded pair stream into runs, one byte at a time, across chunk boundaries.
class RunReader {
 public:
  RunReader(std::size_t expectedCount, std::vector<std::uint8_t>& out)
      : expected_(expectedCount), out_(out) {}

  bool Feed(std::span<const std::uint8_t> bytes) {
    for (std::uint8_t byte : bytes) {
      if (!inRun_) {
        value_ = byte;
        inRun_ = true;
        length_ = 0;
        lengthBytes_ = 0;
        continue;
      }
      if (lengthBytes_ == kMaxRunLengthBytes) return false;
      length_ |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * lengthBytes_);
      ++lengthBytes_;
      if ((byte & 0x80) != 0) continue;
      if (length_ == 0 || length_ > expected_ - out_.size()) return false;
      if (out_.capacity() < expected_) out_.reserve(expected_);
      out_.insert(out_.end(), static_cast<std::size_t>(length_), value_);
      inRun_ = false;
    }
    return true;
  }

  bool Finished() const { return !inRun_ && out_.size() == expected_; }

 private:
  std::size_t expected_;
  std::vector<std::uint8_t>& out_;
  bool inRun_ = false;
  std::uint8_t value_ = 0;
  std::uint64_t length_ = 0;
  int lengthBytes_ = 0;
};

// Padding may only close the whole text; decoding chunk by chunk would otherwise accept it at
// the end of any chunk.
bool PaddingOnlyAtEnd(std::string_view text) {
  const std::size_t first = text.find('=');
  if (first == std::string_view::npos) return true;
  return text.size() - first <= 2 && text.find_first_not_of('=', first) == std::string_view::npos;
}

}  // namespace

std::string EncodeScoreText(std::span<const std::uint8_t> bytes) {
  std::vector<std::uint8_t> pairs;
  std::size_t i = 0;
  while (i < bytes.size()) {
    std::size_t end = i + 1;
    while (end < bytes.size() && bytes[end] == bytes[i])
      ++end;
    pairs.push_back(bytes[i]);
    AppendRunLength(end - i, pairs);
    i = end;
  }
  return crl::platform::Base64Encode(pairs);
}

bool DecodeScoreText(std::string_view text, std::size_t expectedCount,
                     std::vector<std::uint8_t>& out) {
  if (text.size() % 4 != 0 || !PaddingOnlyAtEnd(text)) return false;
  std::vector<std::uint8_t> decoded;
  RunReader reader(expectedCount, decoded);
  std::vector<std::uint8_t> chunk;
  for (std::size_t at = 0; at < text.size(); at += kChunkChars) {
    if (!crl::platform::Base64Decode(text.substr(at, kChunkChars), chunk)) return false;
    if (!reader.Feed(chunk)) return false;
  }
  if (!reader.Finished()) return false;
  out = std::move(decoded);
  return true;
}

}  // namespace rhv::project
