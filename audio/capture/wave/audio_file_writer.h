#pragma once

#include <cstdint>
#include <memory>
#include <string>

// The files that recorded audio inputs are written into while a take runs.
namespace rhv::media {

struct AudioFileFormat {
  std::int32_t sampleRate = 48000;
  std::int32_t channelCount = 2;
  std::u16string originator;
  std::u16string description;
  std::int64_t timeReference = 0;  // in samples
};

// Open, any number of writes, close; one thread at a time. The length survives Close.
class AudioFileWriter {
 public:
  virtual ~AudioFileWriter() = default;
  virtual bool Open(const std::u16string& path, const AudioFileFormat& format) = 0;
  // Interleaved float frames. False ends the recording; LastError says why.
  virtual bool Write(const float* samples, std::uint64_t frames) = 0;
  virtual bool Close() = 0;
  virtual std::int64_t FramesWritten() const = 0;
  // In ticks; 0 without a usable sample rate.
  virtual std::int64_t Duration() const = 0;
  // A value of the writer's own that the recorder shows in its status.
  virtual std::int32_t AuxValue() const = 0;
  virtual const std::string& LastError() const = 0;
};

inline constexpr int kBroadcastWaveFloatFormat = 0;

// Nothing for a format this system cannot write.
std::unique_ptr<AudioFileWriter> MakeAudioFileWriter(int formatCode);

}  // namespace rhv::media
