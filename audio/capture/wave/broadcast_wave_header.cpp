#include "audio/capture/wave/broadcast_wave_header.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace rhv::media {
namespace {

constexpr std::uint64_t kMax32 = 0xFFFFFFFFu;
constexpr std::uint32_t kJunkBytes = 28;
constexpr std::uint32_t kBextBytes = 602;

template <std::size_t N>
void PutTag(std::array<std::uint8_t, N>& bytes, std::size_t at, std::string_view tag) {
  std::memcpy(bytes.data() + at, tag.data(), tag.size());
}

template <std::size_t N>
void PutLittleEndian(std::array<std::uint8_t, N>& bytes, std::size_t at, std::uint64_t value,
                     int width) {
  for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

template <std::size_t N, std::size_t W>
void PutField(std::array<std::uint8_t, N>& bytes, std::size_t at,
              const std::array<std::uint8_t, W>& field) {
  std::copy(field.begin(), field.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

std::array<std::uint8_t, kWaveHeaderBytes> BroadcastWaveHeader(const AudioFileFormat& format) {
  std::array<std::uint8_t, kWaveHeaderBytes> header{};
  const WaveSizeFields sizes = BroadcastWaveSizes(0, format.channelCount);
  PutField(header, 0, sizes.lead);
  PutTag(header, 48, "bext");
  PutLittleEndian(header, 52, kBextBytes, 4);
  PutField(header, 56, WaveTextField<256>(format.description));
  PutField(header, 312, WaveTextField<32>(format.originator));
  PutField(header, 344, WaveTextField<32>(u""));  // originator reference
  PutField(header, 376, WaveTextField<10>(u""));  // origination date
  PutField(header, 386, WaveTextField<8>(u""));   // origination time
  const std::uint64_t reference =
      static_cast<std::uint64_t>(std::max<std::int64_t>(format.timeReference, 0));
  PutLittleEndian(header, 394, reference, 8);  // low half, then high half
  PutLittleEndian(header, 402, 1, 2);          // version
  PutTag(header, 658, "fmt ");
  PutLittleEndian(header, 662, 16, 4);
  PutLittleEndian(header, 666, 3, 2);  // IEEE float
  const auto channels = static_cast<std::uint64_t>(format.channelCount);
  const auto rate = static_cast<std::uint64_t>(format.sampleRate);
  PutLittleEndian(header, 668, channels, 2);
  PutLittleEndian(header, 670, rate, 4);
  PutLittleEndian(header, 674, rate * channels * 4, 4);
  PutLittleEndian(header, 678, channels * 4, 2);
  PutLittleEndian(header, 680, 32, 2);
  PutTag(header, 682, "data");
  PutField(header, kWaveDataSizeOffset, sizes.dataSize);
  return header;
}

WaveSizeFields BroadcastWaveSizes(std::int64_t frames, std::int32_t channels) {
  WaveSizeFields fields;
  const std::int64_t dataBytes = std::max<std::int64_t>(0, frames) * channels * 4;
  const std::int64_t riffBytes = kWaveHeaderBytes + dataBytes - 8;
  const bool rf64 = static_cast<std::uint64_t>(riffBytes) > kMax32;
  PutTag(fields.lead, 0, rf64 ? "RF64" : "RIFF");
  PutLittleEndian(fields.lead, 4,
                  std::min<std::uint64_t>(static_cast<std::uint64_t>(std::max<std::int64_t>(
                                              riffBytes, 0)),
                                          kMax32),
                  4);
  PutTag(fields.lead, 8, "WAVE");
  PutTag(fields.lead, 12, rf64 ? "ds64" : "JUNK");
  PutLittleEndian(fields.lead, 16, kJunkBytes, 4);
  if (rf64) {
    PutLittleEndian(fields.lead, 20, static_cast<std::uint64_t>(riffBytes), 8);
    PutLittleEndian(fields.lead, 28, static_cast<std::uint64_t>(dataBytes), 8);
    PutLittleEndian(fields.lead, 36, static_cast<std::uint64_t>(frames), 8);
    // 4 bytes of table length, 0: no other chunk needs a 64-bit size.
  }
  PutLittleEndian(fields.dataSize, 0,
                  rf64 ? kMax32 : static_cast<std::uint64_t>(dataBytes), 4);
  return fields;
}

}  // namespace rhv::media
