#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "project/records/score_text.h"

// The first two bytes give the expected count (16 bits keep each run fast); the rest is the
// text. Whatever decodes must come back unchanged through the encoder.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t expected = static_cast<std::size_t>(data[0]) << 8 | data[1];
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  std::vector<std::uint8_t> bytes;
  if (!rhv::project::DecodeScoreText(text, expected, bytes)) return 0;
  if (bytes.size() != expected) std::abort();
  std::vector<std::uint8_t> again;
  if (!rhv::project::DecodeScoreText(rhv::project::EncodeScoreText(bytes), expected, again) ||
      again != bytes) {
    std::abort();
  }
  return 0;
}
