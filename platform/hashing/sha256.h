#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace crl::platform {

// A SHA-256 value, each state word written most significant byte first.
using Sha256Digest = std::array<std::uint8_t, 32>;

// Incremental SHA-256 (FIPS 180-4). Feed any number of Update calls, then call Finish once:
// Finish pads the message into the context, so a finished context is spent.
class Sha256Context {
 public:
  Sha256Context();

  void Update(std::span<const std::uint8_t> bytes);
  void Update(std::string_view text);

  Sha256Digest Finish();

 private:
  std::array<std::uint32_t, 8> state_;
  std::array<std::uint8_t, 64> buffer_;
  std::uint64_t total_ = 0;     // message bytes fed so far
  std::uint64_t buffered_ = 0;  // bytes waiting in buffer_, 0 to 63 between updates
};

Sha256Digest Sha256(std::span<const std::uint8_t> bytes);
// Hashes the bytes of the text as they are (no terminator, no conversion).
Sha256Digest Sha256(std::string_view text);

}  // namespace crl::platform
