#include "platform/archive/inflate.h"

#include <algorithm>

namespace crl::platform {
namespace {

constexpr std::uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                           15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                           67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                           2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t kDistanceBase[30] = {1,    2,    3,    4,    5,    7,     9,     13,
                                             17,   25,   33,   49,   65,   97,    129,   193,
                                             257,  385,  513,  769,  1025, 1537,  2049,  3073,
                                             4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t kDistanceExtra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                             6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t kLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5,
                                           11, 4, 12, 3, 13, 2, 14, 1, 15};

// Bits are taken least significant first, a byte at a time and only when a field needs them, so
// the position always stands just after the last byte a used bit came from.
class BitReader {
 public:
  BitReader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool Bits(int count, std::uint32_t& value) {
    while (available_ < count) {
      if (position_ >= size_) return false;
      buffer_ |= static_cast<std::uint32_t>(data_[position_++]) << available_;
      available_ += 8;
    }
    value = count == 0 ? 0 : buffer_ & ((1u << count) - 1u);
    buffer_ = count == 32 ? 0 : buffer_ >> count;
    available_ -= count;
    return true;
  }

  // Drops what is left of the current byte, for a stored block.
  void AlignToByte() {
    buffer_ = 0;
    available_ = 0;
  }

  bool Bytes(std::size_t count, std::string& out) {
    if (size_ - position_ < count) return false;
    out.append(reinterpret_cast<const char*>(data_ + position_), count);
    position_ += count;
    return true;
  }

  bool AtEnd() const { return position_ == size_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_ = 0;
  std::uint32_t buffer_ = 0;
  int available_ = 0;
};

// Decodes one symbol by extending the code one bit at a time and comparing it with the range of
// codes of the current length.
bool DecodeSymbol(BitReader& in, const HuffmanCode& code, std::int32_t& symbol) {
  std::int32_t value = 0;  // the code read so far
  std::int32_t first = 0;  // the first code of the current length
  std::int32_t index = 0;  // the first symbol of the current length
  for (std::int32_t length = 1; length <= code.longest; ++length) {
    std::uint32_t bit = 0;
    if (!in.Bits(1, bit)) return false;
    value |= static_cast<std::int32_t>(bit);
    const std::int32_t count = code.counts[length];
    if (value - first < count) {
      symbol = code.symbols[index + value - first];
      return true;
    }
    index += count;
    first = (first + count) << 1;
    value <<= 1;
  }
  return false;
}

class Decoder {
 public:
  Decoder(BitReader& in, std::uint64_t expected, std::string& out)
      : in_(in), expected_(expected), out_(out) {}

  bool Stored() {
    in_.AlignToByte();
    std::uint32_t length = 0;
    std::uint32_t complement = 0;
    if (!in_.Bits(16, length) || !in_.Bits(16, complement)) return false;
    if ((length ^ 0xFFFFu) != complement) return false;
    if (length > Missing()) return false;
    return in_.Bytes(length, out_);
  }

  bool Fixed() {
    std::uint8_t lengths[288];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    std::uint8_t distances[32];
    std::fill(distances, distances + 32, 5);
    return BuildHuffmanCode(literals_, lengths, 288, false) &&
           BuildHuffmanCode(distances_, distances, 32, false) && Codes();
  }

  bool Dynamic() {
    std::uint32_t hlit = 0, hdist = 0, hclen = 0;
    if (!in_.Bits(5, hlit) || !in_.Bits(5, hdist) || !in_.Bits(4, hclen)) return false;
    if (hlit > 29) return false;
    std::uint8_t codeLengths[19] = {};
    for (std::uint32_t i = 0; i < hclen + 4; ++i) {
      std::uint32_t length = 0;
      if (!in_.Bits(3, length)) return false;
      codeLengths[kLengthOrder[i]] = static_cast<std::uint8_t>(length);
    }
    HuffmanCode lengthCode;
    if (!BuildHuffmanCode(lengthCode, codeLengths, 19, true)) return false;
    const std::int32_t literalCount = static_cast<std::int32_t>(hlit) + 257;
    const std::int32_t total = literalCount + static_cast<std::int32_t>(hdist) + 1;
    std::uint8_t lengths[286 + 32] = {};
    std::int32_t index = 0;
    while (index < total) {
      std::int32_t symbol = 0;
      if (!DecodeSymbol(in_, lengthCode, symbol)) return false;
      if (symbol < 16) {
        lengths[index++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t value = 0;
      std::uint32_t repeat = 0;
      if (symbol == 16) {
        if (index == 0 || !in_.Bits(2, repeat)) return false;
        value = lengths[index - 1];
        repeat += 3;
      } else if (symbol == 17) {
        if (!in_.Bits(3, repeat)) return false;
        repeat += 3;
      } else {
        if (!in_.Bits(7, repeat)) return false;
        repeat += 11;
      }
      if (index + static_cast<std::int32_t>(repeat) > total) return false;
      std::fill(lengths + index, lengths + index + repeat, value);
      index += static_cast<std::int32_t>(repeat);
    }
    if (lengths[256] == 0) return false;
    return BuildHuffmanCode(literals_, lengths, literalCount, false) &&
           BuildHuffmanCode(distances_, lengths + literalCount, static_cast<std::int32_t>(hdist) + 1,
                            false) &&
           Codes();
  }

 private:
  std::uint64_t Missing() const { return expected_ - out_.size(); }

  bool Codes() {
    for (;;) {
      std::int32_t symbol = 0;
      if (!DecodeSymbol(in_, literals_, symbol)) return false;
      if (symbol < 256) {
        if (out_.size() >= expected_) return false;
        out_.push_back(static_cast<char>(symbol));
        continue;
      }
      if (symbol == 256) return true;
      symbol -= 257;
      if (symbol >= 29) return false;
      std::uint32_t extra = 0;
      if (!in_.Bits(kLengthExtra[symbol], extra)) return false;
      const std::uint64_t length = kLengthBase[symbol] + extra;
      std::int32_t distanceSymbol = 0;
      if (!DecodeSymbol(in_, distances_, distanceSymbol) || distanceSymbol >= 30) return false;
      if (!in_.Bits(kDistanceExtra[distanceSymbol], extra)) return false;
      const std::size_t distance = kDistanceBase[distanceSymbol] + extra;
      if (distance > out_.size() || length > Missing()) return false;
      // Byte by byte, so an overlapping match repeats its pattern.
      std::size_t from = out_.size() - distance;
      for (std::uint64_t i = 0; i < length; ++i)
        out_.push_back(out_[from++]);
    }
  }

  BitReader& in_;
  std::uint64_t expected_;
  std::string& out_;
  HuffmanCode literals_;
  HuffmanCode distances_;
};

}  // namespace

bool BuildHuffmanCode(HuffmanCode& code, const std::uint8_t* lengths, std::int32_t count,
                      bool strict) {
  std::fill(std::begin(code.counts), std::end(code.counts), 0);
  code.longest = 0;
  for (std::int32_t i = 0; i < count; ++i) {
    if (lengths[i] > 15) return false;
    ++code.counts[lengths[i]];
    code.longest = std::max<std::int32_t>(code.longest, lengths[i]);
  }
  code.counts[0] = 0;
  std::int32_t left = 1;
  for (std::int32_t length = 1; length <= 15; ++length) {
    left = (left << 1) - code.counts[length];
    if (left < 0) return false;
  }
  if (left != 0 && (strict || code.longest > 1)) return false;
  std::int32_t offsets[16] = {};
  for (std::int32_t length = 1; length < 15; ++length)
    offsets[length + 1] = offsets[length] + code.counts[length];
  for (std::int32_t symbol = 0; symbol < count; ++symbol) {
    if (lengths[symbol] != 0) code.symbols[offsets[lengths[symbol]]++] = symbol;
  }
  return true;
}

bool Inflate(const std::uint8_t* data, std::size_t size, std::uint64_t expectedSize,
             std::string& out) {
  out.clear();
  if (expectedSize > kMaxInflatedBytes) return false;
  out.reserve(static_cast<std::size_t>(expectedSize));
  BitReader in(data, size);
  Decoder decoder(in, expectedSize, out);
  for (;;) {
    std::uint32_t final = 0;
    std::uint32_t type = 0;
    if (!in.Bits(1, final) || !in.Bits(2, type)) return false;
    bool ok = false;
    switch (type) {
      case 0:
        ok = decoder.Stored();
        break;
      case 1:
        ok = decoder.Fixed();
        break;
      case 2:
        ok = decoder.Dynamic();
        break;
      default:
        return false;
    }
    if (!ok) return false;
    if (final != 0) break;
  }
  return out.size() == expectedSize && in.AtEnd();
}

}  // namespace crl::platform
