#include "platform/clipboard/bitmap_file.h"

#include <cstddef>
#include <cstring>
#include <optional>

namespace crl::platform {
namespace {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kMinimumDibSize = 40;
// The largest bitmap whose file (bitmap plus file header) stays within 512 MiB.
constexpr std::size_t kMaximumDibSize = 536870898;

constexpr std::uint32_t kCompressionNone = 0;
constexpr std::uint32_t kCompressionBitFields = 3;
constexpr std::uint32_t kCompressionAlphaBitFields = 6;

std::uint32_t ReadU32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
}

std::uint16_t ReadU16(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

std::int32_t ReadI32(std::span<const std::uint8_t> bytes, std::size_t at) {
  return static_cast<std::int32_t>(ReadU32(bytes, at));
}

void WriteU32(std::uint8_t* out, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    out[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

bool IsKnownHeaderSize(std::uint32_t size) {
  return size == 40 || size == 52 || size == 56 || size == 108 || size == 124;
}

bool IsKnownBitCount(std::uint16_t bits) {
  return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

// Where the pixels start inside the bitmap, or none when the bitmap is refused. All arithmetic is
// 64-bit: a hostile header may claim four thousand million colours or rows.
std::optional<std::uint64_t> PixelOffset(std::span<const std::uint8_t> dib) {
  const std::size_t length = dib.size();
  if (length < kMinimumDibSize || length > kMaximumDibSize) return std::nullopt;
  const std::uint32_t headerSize = ReadU32(dib, 0);
  if (!IsKnownHeaderSize(headerSize) || headerSize > length) return std::nullopt;
  const std::int32_t width = ReadI32(dib, 4);
  const std::int32_t height = ReadI32(dib, 8);
  const std::uint16_t planes = ReadU16(dib, 12);
  const std::uint16_t bitCount = ReadU16(dib, 14);
  const std::uint32_t compression = ReadU32(dib, 16);
  if (planes != 1 || width <= 0 || height == 0 || !IsKnownBitCount(bitCount)) return std::nullopt;
  const bool bitFields =
      compression == kCompressionBitFields || compression == kCompressionAlphaBitFields;
  if (compression != kCompressionNone && !(bitFields && (bitCount == 16 || bitCount == 32))) {
    return std::nullopt;
  }

  const std::uint32_t usedColours = ReadU32(dib, 32);
  const std::uint64_t tableEntries =
      usedColours != 0 ? usedColours : (bitCount <= 8 ? (std::uint64_t{1} << bitCount) : 0);
  std::uint64_t offset = headerSize + 4 * tableEntries;
  if (headerSize == 40 && compression == kCompressionBitFields) offset += 12;
  if (headerSize == 40 && compression == kCompressionAlphaBitFields) offset += 16;
  // Some programs put the colour profile between the header and the pixels.
  if (headerSize == 124 && ReadU32(dib, 112) == offset) offset += ReadU32(dib, 116);

  if (offset > length) return std::nullopt;
  const std::uint64_t rowSize = ((static_cast<std::uint64_t>(width) * bitCount + 31) / 32) * 4;
  const std::uint64_t rows = height < 0 ? -static_cast<std::int64_t>(height) : height;
  if (rows > (length - offset) / rowSize) return std::nullopt;
  return offset;
}

}  // namespace

std::vector<std::uint8_t> DibToBmpFile(std::span<const std::uint8_t> dib) {
  const auto offset = PixelOffset(dib);
  if (!offset) return {};
  std::vector<std::uint8_t> file(kFileHeaderSize + dib.size());
  file[0] = 'B';
  file[1] = 'M';
  WriteU32(&file[2], static_cast<std::uint32_t>(dib.size() + kFileHeaderSize));
  WriteU32(&file[10], static_cast<std::uint32_t>(*offset + kFileHeaderSize));
  std::memcpy(file.data() + kFileHeaderSize, dib.data(), dib.size());
  return file;
}

std::vector<std::uint8_t> CheckedBmpFile(std::span<const std::uint8_t> file) {
  if (file.size() < kFileHeaderSize || file[0] != 'B' || file[1] != 'M') return {};
  std::vector<std::uint8_t> checked = DibToBmpFile(file.subspan(kFileHeaderSize));
  if (checked.empty() || ReadU32(checked, 10) != ReadU32(file, 10)) return {};
  return checked;
}

}  // namespace crl::platform
