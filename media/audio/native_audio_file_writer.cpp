#include "media/audio/native_audio_file_writer.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "platform/files/file_replacement.h"
#include "platform/files/paths.h"
#include "platform/files/sibling_names.h"

extern "C" {
#include <libavutil/channel_layout.h>
}

namespace rhv::media {
namespace {

namespace fs = std::filesystem;
constexpr std::uint64_t kLimit32 = 4294967295ULL;
const char* const kFormatError = "The native audio output format is invalid.";
const char* const kHeaderError = "The native audio header could not be written.";
const char* const kLimitError = "The native audio file exceeds the 32-bit container limit.";

bool ValidFormat(const NativeAudioFormat& f) {
  if (f.sampleRate < 1 || f.sampleRate > 768000 || f.channels < 1 || f.channels > 64) return false;
  if (f.container != 0 && f.container != 1) return false;
  if (f.sampleKind == 1)
    return f.container == 0 && (f.bitsPerSample == 32 || f.bitsPerSample == 64);
  if (f.sampleKind != 0) return false;
  return f.bitsPerSample == 8 || f.bitsPerSample == 16 || f.bitsPerSample == 24 ||
         f.bitsPerSample == 32;
}

// The 80-bit extended form of a rate: biased exponent, then the mantissa with its top bit set.
std::array<std::uint8_t, 10> Extended80(std::uint32_t rate) {
  std::array<std::uint8_t, 10> bytes{};
  if (rate == 0) return bytes;
  const int exponent = std::bit_width(rate);  // rate = m × 2^exponent with m in [0.5, 1)
  const std::uint16_t biased = static_cast<std::uint16_t>(exponent + 16382);
  const std::uint64_t mantissa = static_cast<std::uint64_t>(rate) << (64 - exponent);
  bytes[0] = static_cast<std::uint8_t>(biased >> 8);
  bytes[1] = static_cast<std::uint8_t>(biased);
  for (int i = 0; i < 8; ++i)
    bytes[2 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(mantissa >> (56 - 8 * i));
  return bytes;
}

}  // namespace

std::uint32_t WavChannelMask(std::uint16_t channels) {
  if (channels < 3 || channels > 8) return 0;
  // The decoders write FFmpeg's default order for the count, so the mask names that layout (four
  // channels are front left, right and centre and back centre, not the quad corners).
  AVChannelLayout layout{};
  av_channel_layout_default(&layout, channels);
  const std::uint32_t mask =
      layout.order == AV_CHANNEL_ORDER_NATIVE ? static_cast<std::uint32_t>(layout.u.mask) : 0;
  av_channel_layout_uninit(&layout);
  return mask;
}

struct NativeAudioFileWriter::State {
  std::fstream file;
  fs::path target;
  fs::path staging;
  NativeAudioFormat format;
  std::uint64_t framesWritten = 0;
  std::uint64_t dataSizeAt = 0;
  std::uint64_t frameCountAt = 0;
  std::uint64_t firstSampleAt = 0;
  bool bigEndian = false;
  bool handedOff = false;
  std::string error;

  void Bytes(const void* data, std::size_t count) {
    file.write(static_cast<const char*>(data), static_cast<std::streamsize>(count));
  }
  void Text(const char* four) { Bytes(four, 4); }
  void Number(std::uint64_t value, int bytes) {
    std::uint8_t out[8];
    for (int i = 0; i < bytes; ++i) {
      const int shift = bigEndian ? 8 * (bytes - 1 - i) : 8 * i;
      out[i] = static_cast<std::uint8_t>(value >> shift);
    }
    Bytes(out, static_cast<std::size_t>(bytes));
  }
  std::uint64_t Position() {
    return static_cast<std::uint64_t>(static_cast<std::streamoff>(file.tellp()));
  }

  bool Chunks(std::span<const NativeAudioChunk> chunks,
              std::initializer_list<const char*> skipped) {
    for (const NativeAudioChunk& chunk : chunks) {
      const bool skip = std::any_of(skipped.begin(), skipped.end(), [&](const char* id) {
        return std::memcmp(chunk.id.data(), id, 4) == 0;
      });
      if (skip) continue;
      if (chunk.payload.size() > kLimit32) return false;
      Bytes(chunk.id.data(), 4);
      Number(chunk.payload.size(), 4);
      Bytes(chunk.payload.data(), chunk.payload.size());
      if (chunk.payload.size() % 2 == 1) Number(0, 1);
    }
    return true;
  }

  bool WavHeader(std::span<const NativeAudioChunk> chunks) {
    const NativeAudioFormat& f = format;
    const bool extensible = f.channels >= 3;
    const std::uint32_t bytesPerSample = f.bitsPerSample / 8u;
    Text("RIFF");
    Number(0, 4);
    Text("WAVE");
    Text("fmt ");
    Number(extensible ? 40 : 16, 4);
    Number(extensible ? 0xFFFE : (f.sampleKind == 1 ? 3 : 1), 2);
    Number(f.channels, 2);
    Number(f.sampleRate, 4);
    Number(static_cast<std::uint64_t>(bytesPerSample) * f.channels * f.sampleRate, 4);
    Number(static_cast<std::uint64_t>(bytesPerSample) * f.channels, 2);
    Number(f.bitsPerSample, 2);
    if (extensible) {
      Number(22, 2);
      Number(f.bitsPerSample, 2);
      Number(WavChannelMask(f.channels), 4);
      Number(f.sampleKind == 1 ? 3 : 1, 4);
      Number(0, 2);
      Number(16, 2);
      const std::uint8_t tail[8] = {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
      Bytes(tail, 8);
    }
    if (!Chunks(chunks, {"fmt ", "data", "ds64"})) return false;
    Text("data");
    dataSizeAt = Position();
    Number(0, 4);
    firstSampleAt = Position();
    return static_cast<bool>(file);
  }

  bool AiffHeader(std::span<const NativeAudioChunk> chunks) {
    bigEndian = true;
    Text("FORM");
    Number(0, 4);
    Text("AIFF");
    Text("COMM");
    Number(18, 4);
    Number(format.channels, 2);
    frameCountAt = Position();
    Number(0, 4);
    Number(format.bitsPerSample, 2);
    const std::array<std::uint8_t, 10> rate = Extended80(format.sampleRate);
    Bytes(rate.data(), rate.size());
    if (!Chunks(chunks, {"COMM", "SSND", "FVER"})) return false;
    Text("SSND");
    dataSizeAt = Position();
    Number(0, 4);
    Number(0, 4);
    Number(0, 4);
    firstSampleAt = Position();
    return static_cast<bool>(file);
  }

  void Sample(float value) {
    const NativeAudioFormat& f = format;
    if (f.sampleKind == 1) {
      if (f.bitsPerSample == 32) {
        Number(std::bit_cast<std::uint32_t>(value), 4);
      } else {
        Number(std::bit_cast<std::uint64_t>(static_cast<double>(value)), 8);
      }
      return;
    }
    // NaN counts as silence; clamping first means -1 never reaches the integer minimum.
    const double v = std::isnan(value) ? 0.0 : std::clamp(static_cast<double>(value), -1.0, 1.0);
    if (f.bitsPerSample == 8) {
      const long long s = std::llround(v * 127.0);
      Number(static_cast<std::uint64_t>(bigEndian ? s : s + 128), 1);
      return;
    }
    const long long max = (1LL << (f.bitsPerSample - 1)) - 1;
    const long long s = std::clamp(std::llround(v * static_cast<double>(max)), -max - 1, max);
    Number(static_cast<std::uint64_t>(s), f.bitsPerSample / 8);
  }
};

NativeAudioFileWriter NativeAudioFileWriter::Create() {
  return NativeAudioFileWriter();
}
NativeAudioFileWriter::NativeAudioFileWriter() : state_(std::make_unique<State>()) {}
NativeAudioFileWriter::~NativeAudioFileWriter() {
  if (state_) Abort();
}
NativeAudioFileWriter::NativeAudioFileWriter(NativeAudioFileWriter&&) noexcept = default;
NativeAudioFileWriter& NativeAudioFileWriter::operator=(NativeAudioFileWriter&& other) noexcept {
  if (this != &other) {
    if (state_) Abort();
    state_ = std::move(other.state_);
  }
  return *this;
}

void NativeAudioFileWriter::Abort() {
  if (!state_) {
    state_ = std::make_unique<State>();
    return;
  }
  if (state_->file.is_open()) state_->file.close();
  if (!state_->handedOff && !state_->staging.empty()) {
    std::error_code ec;
    fs::remove(state_->staging, ec);
  }
  state_ = std::make_unique<State>();
}

bool NativeAudioFileWriter::Open(const std::u16string& target, const NativeAudioFormat& format,
                                 std::span<const NativeAudioChunk> chunks) {
  Abort();
  State& s = *state_;
  if (target.empty() || !ValidFormat(format)) {
    s.error = kFormatError;
    return false;
  }
  const fs::path path(target);
  std::error_code ec;
  if (path.has_parent_path()) {
    fs::create_directories(path.parent_path(), ec);
    if (ec) {
      s.error = "The audio output directory could not be created.";
      return false;
    }
  }
  s.target = path;
  s.staging = crl::platform::UniqueTemporarySiblingPath(path);
  fs::remove(s.staging, ec);
  s.format = format;
  s.file.open(s.staging, std::ios::binary | std::ios::in | std::ios::out | std::ios::trunc);
  if (!s.file.is_open()) {
    const std::string folder = path.has_parent_path() ? path.parent_path().string() : ".";
    s.error = "The audio staging file could not be opened in " + folder +
              ". The folder must exist and be writable.";
    return false;
  }
  const bool written = format.container == 1 ? s.AiffHeader(chunks) : s.WavHeader(chunks);
  if (!written) {
    Abort();
    state_->error = kHeaderError;
    return false;
  }
  return true;
}

bool NativeAudioFileWriter::WriteFrames(const float* samples, std::uint64_t frames) {
  if (!state_ || !state_->file.is_open() || samples == nullptr) return frames == 0;
  State& s = *state_;
  const std::uint64_t frameBytes =
      static_cast<std::uint64_t>(s.format.bitsPerSample / 8u) * s.format.channels;
  const std::uint64_t max = kLimit32 / frameBytes;
  if (s.framesWritten > max || frames > max - s.framesWritten) {
    s.error = kLimitError;
    return false;
  }
  const std::uint64_t count = frames * s.format.channels;
  for (std::uint64_t i = 0; i < count; ++i)
    s.Sample(samples[i]);
  if (!s.file) {
    s.error = "The native audio samples could not be written.";
    return false;
  }
  s.framesWritten += frames;
  return true;
}

bool NativeAudioFileWriter::Finish(std::u16string* stagingPath) {
  if (!state_) return false;
  State& s = *state_;
  if (stagingPath == nullptr) {
    s.error = "The native audio staging destination is missing.";
    return false;
  }
  if (!s.file.is_open()) return false;
  const std::uint64_t dataBytes = s.Position() - s.firstSampleAt;
  if (dataBytes % 2 == 1) s.Number(0, 1);
  s.file.seekp(0, std::ios::end);
  const std::uint64_t total = s.Position();
  if (total < 8 || total - 8 > kLimit32 || dataBytes > kLimit32 || s.framesWritten > kLimit32) {
    s.error = kLimitError;
    return false;
  }
  s.file.seekp(4);
  s.Number(total - 8, 4);
  if (s.format.container == 1) {
    s.file.seekp(static_cast<std::streamoff>(s.frameCountAt));
    s.Number(s.framesWritten, 4);
    s.file.seekp(static_cast<std::streamoff>(s.dataSizeAt));
    s.Number(dataBytes + 8, 4);
  } else {
    s.file.seekp(static_cast<std::streamoff>(s.dataSizeAt));
    s.Number(dataBytes, 4);
  }
  s.file.flush();
  if (!s.file) {
    s.error = "The native audio header could not be finalized.";
    return false;
  }
  s.file.close();
  *stagingPath = s.staging.u16string();
  s.handedOff = true;
  return true;
}

bool NativeAudioFileWriter::Commit() {
  std::u16string staged;
  if (!Finish(&staged)) return false;
  State& s = *state_;
  if (!crl::platform::CommitTemporaryFile(fs::path(staged), s.target,
                                          crl::platform::BackupPathOf(s.target))) {
    std::error_code ec;
    fs::remove(fs::path(staged), ec);
    s.error = "The native audio file could not be committed.";
    return false;
  }
  return true;
}

std::uint64_t NativeAudioFileWriter::FramesWritten() const {
  return state_ ? state_->framesWritten : 0;
}

const std::string& NativeAudioFileWriter::LastError() const {
  static const std::string none;
  return state_ ? state_->error : none;
}

}  // namespace rhv::media
