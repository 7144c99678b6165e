#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace rhv::media {

struct NativeAudioFormat {
  std::int32_t container = 0;   // 0 WAV, 1 AIFF
  std::int32_t sampleKind = 0;  // 0 signed integer PCM, 1 IEEE float
  std::uint32_t sampleRate = 48000;
  std::uint16_t channels = 2;
  std::uint16_t bitsPerSample = 16;
};

// An extra chunk for the header: a four-character identifier and its payload.
struct NativeAudioChunk {
  std::array<char, 4> id{};
  std::vector<std::uint8_t> payload;
};

// The WAV speaker mask of the channel order audio is written in (FFmpeg's default layout for
// the count); 0 for 1, 2 and more than 8 channels.
std::uint32_t WavChannelMask(std::uint16_t channels);

// Writes interleaved float samples as a WAV (PCM, IEEE float, extensible for three or more
// channels) or AIFF file. The file is built in a staging file beside the target, which is
// replaced only by Commit, so a failed or cancelled write never leaves a half-written target.
// Move-only; one thread at a time. Destroying an unfinished writer deletes its staging file.
class NativeAudioFileWriter {
 public:
  static NativeAudioFileWriter Create();
  NativeAudioFileWriter();
  ~NativeAudioFileWriter();
  NativeAudioFileWriter(NativeAudioFileWriter&&) noexcept;
  NativeAudioFileWriter& operator=(NativeAudioFileWriter&&) noexcept;

  bool Open(const std::u16string& target, const NativeAudioFormat& format,
            std::span<const NativeAudioChunk> chunks = {});
  bool WriteFrames(const float* samples, std::uint64_t frames);
  // Completes the staging file and hands its path over; the writer no longer deletes it.
  bool Finish(std::u16string* stagingPath);
  // Finish, then puts the file in the target's place, keeping a previous target as ".bak".
  bool Commit();
  void Abort();
  std::uint64_t FramesWritten() const;
  const std::string& LastError() const;

  struct State;

 private:
  std::unique_ptr<State> state_;
};

}  // namespace rhv::media
