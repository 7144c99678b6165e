#include "platform/hashing/sha256.h"

#include <algorithm>
#include <cstring>

#include "platform/hashing/sha256_compress.h"

namespace crl::platform {

Sha256Context::Sha256Context()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19},
      buffer_{} {}

void Sha256Context::Update(std::span<const std::uint8_t> bytes) {
  const std::uint8_t* data = bytes.data();
  std::size_t length = bytes.size();
  if (length == 0) return;
  total_ += length;
  const auto compress = sha256_detail::SelectedCompress();

  if (buffered_ > 0) {
    const std::size_t take = std::min<std::size_t>(length, buffer_.size() - buffered_);
    std::memcpy(buffer_.data() + buffered_, data, take);
    buffered_ += take;
    data += take;
    length -= take;
    if (buffered_ < buffer_.size()) return;
    compress(state_.data(), buffer_.data(), 1);
    buffered_ = 0;
  }
  // Whole blocks are compressed straight from the caller's bytes; only a tail is copied.
  const std::size_t wholeBlocks = length / 64;
  if (wholeBlocks > 0) {
    compress(state_.data(), data, wholeBlocks);
    data += wholeBlocks * 64;
    length -= wholeBlocks * 64;
  }
  if (length > 0) {
    std::memcpy(buffer_.data(), data, length);
    buffered_ = length;
  }
}

void Sha256Context::Update(std::string_view text) {
  Update(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

Sha256Digest Sha256Context::Finish() {
  const auto compress = sha256_detail::SelectedCompress();
  buffer_[buffered_++] = 0x80;
  if (buffered_ > 56) {
    std::fill(buffer_.begin() + buffered_, buffer_.end(), std::uint8_t{0});
    compress(state_.data(), buffer_.data(), 1);
    buffered_ = 0;
  }
  std::fill(buffer_.begin() + buffered_, buffer_.begin() + 56, std::uint8_t{0});
  const std::uint64_t bits = total_ * 8;
  for (int i = 0; i < 8; ++i) {
    buffer_[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  }
  compress(state_.data(), buffer_.data(), 1);
  buffered_ = 0;

  Sha256Digest digest;
  for (int i = 0; i < 8; ++i) {
    digest[4 * i] = static_cast<std::uint8_t>(state_[i] >> 24);
    digest[4 * i + 1] = static_cast<std::uint8_t>(state_[i] >> 16);
    digest[4 * i + 2] = static_cast<std::uint8_t>(state_[i] >> 8);
    digest[4 * i + 3] = static_cast<std::uint8_t>(state_[i]);
  }
  return digest;
}

Sha256Digest Sha256(std::span<const std::uint8_t> bytes) {
  Sha256Context context;
  context.Update(bytes);
  return context.Finish();
}

Sha256Digest Sha256(std::string_view text) {
  Sha256Context context;
  context.Update(text);
  return context.Finish();
}

}  // namespace crl::platform
