#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace crl::platform::test {

// A packed bitmap laid out as a well-behaved program would lay it out, with its header fields
// set from a DibSpec, so that a test can break exactly one thing about it.
struct DibSpec {
  std::uint32_t headerSize = 40;
  std::int32_t width = 2;
  std::int32_t height = 2;
  std::uint16_t planes = 1;
  std::uint16_t bitCount = 24;
  std::uint32_t compression = 0;
  std::uint32_t usedColours = 0;
  // Bytes of colour profile placed between the colour table and the pixels (v5 headers only).
  std::uint32_t profileAtPixels = 0;
  // Bytes left out of the pixel rows.
  std::size_t pixelBytesMissing = 0;
  // When set, exactly this many pixel bytes instead.
  std::optional<std::size_t> pixelBytes = std::nullopt;
};

inline void PutU32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value) {
  for (int i = 0; i < 4; ++i)
    bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

inline std::vector<std::uint8_t> MakeDib(const DibSpec& spec) {
  std::vector<std::uint8_t> dib(spec.headerSize, 0);
  PutU32(dib, 0, spec.headerSize);
  PutU32(dib, 4, static_cast<std::uint32_t>(spec.width));
  PutU32(dib, 8, static_cast<std::uint32_t>(spec.height));
  dib[12] = static_cast<std::uint8_t>(spec.planes);
  dib[14] = static_cast<std::uint8_t>(spec.bitCount);
  PutU32(dib, 16, spec.compression);
  PutU32(dib, 32, spec.usedColours);

  if (spec.headerSize == 40 && spec.compression == 3) dib.resize(dib.size() + 12, 0xFF);
  if (spec.headerSize == 40 && spec.compression == 6) dib.resize(dib.size() + 16, 0xFF);
  const std::uint64_t entries =
      spec.usedColours != 0 ? spec.usedColours
                            : (spec.bitCount <= 8 ? (std::uint64_t{1} << spec.bitCount) : 0);
  // An absurd table is announced but not written: the bitmap must be refused for it.
  if (entries <= 4096) dib.resize(dib.size() + 4 * entries, 0x40);
  if (spec.profileAtPixels != 0) {
    PutU32(dib, 112, static_cast<std::uint32_t>(dib.size()));
    PutU32(dib, 116, spec.profileAtPixels);
    dib.resize(dib.size() + spec.profileAtPixels, 0x50);
  }

  std::size_t pixels = 0;
  if (spec.pixelBytes) {
    pixels = *spec.pixelBytes;
  } else {
    const std::size_t rowSize =
        ((static_cast<std::size_t>(spec.width < 0 ? 0 : spec.width) * spec.bitCount + 31) / 32) * 4;
    const std::size_t rows =
        spec.height < 0 ? -static_cast<std::int64_t>(spec.height) : spec.height;
    pixels = rows * rowSize - spec.pixelBytesMissing;
  }
  dib.resize(dib.size() + pixels, 0x7A);
  return dib;
}

}  // namespace crl::platform::test
