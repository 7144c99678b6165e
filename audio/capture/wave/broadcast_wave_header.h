#pragma once

#include <array>
#include <cstdint>

#include "audio/capture/wave/audio_file_writer.h"

// The header of a broadcast wave file of 32-bit float samples: RIFF with a JUNK chunk kept for
// the 64-bit sizes, a bext chunk and a plain fmt chunk, the samples right after it.
namespace rhv::media {

inline constexpr std::int64_t kWaveHeaderBytes = 690;
// The RIFF (or RF64) chunk and the JUNK (or ds64) chunk: all that changes with the sizes but one.
inline constexpr std::int64_t kWaveLeadBytes = 48;
inline constexpr std::int64_t kWaveDataSizeOffset = 686;

// A new file's header, sizes 0.
std::array<std::uint8_t, kWaveHeaderBytes> BroadcastWaveHeader(const AudioFileFormat& format);

struct WaveSizeFields {
  std::array<std::uint8_t, kWaveLeadBytes> lead{};  // at offset 0
  std::array<std::uint8_t, 4> dataSize{};           // at kWaveDataSizeOffset
};

// The size fields for `frames` of `channels`. Past what 32-bit sizes hold the file becomes RF64:
// its sizes move into the ds64 chunk that takes the JUNK chunk's place, since most readers stop
// at a 32-bit size.
WaveSizeFields BroadcastWaveSizes(std::int64_t frames, std::int32_t channels);

// A text field: printable ASCII as it is, any other UTF-16 unit as "_", cut to the width and
// padded with spaces.
template <std::size_t Width>
std::array<std::uint8_t, Width> WaveTextField(const std::u16string& text) {
  std::array<std::uint8_t, Width> field;
  field.fill(' ');
  for (std::size_t i = 0; i < text.size() && i < Width; ++i) {
    const char16_t unit = text[i];
    field[i] = unit >= 32 && unit <= 126 ? static_cast<std::uint8_t>(unit) : '_';
  }
  return field;
}

}  // namespace rhv::media
