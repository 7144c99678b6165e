#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "audio/capture/wave/audio_file_writer.h"

namespace rhv::media {

// WAV of 32-bit float samples with a bext chunk. Its size fields are rewritten once a second of
// audio and at close, so that the file on disk is complete up to the last rewrite.
class BroadcastWaveFileWriter final : public AudioFileWriter {
 public:
  BroadcastWaveFileWriter() = default;
  ~BroadcastWaveFileWriter() override;
  BroadcastWaveFileWriter(const BroadcastWaveFileWriter&) = delete;
  BroadcastWaveFileWriter& operator=(const BroadcastWaveFileWriter&) = delete;

  bool Open(const std::u16string& path, const AudioFileFormat& format) override;
  bool Write(const float* samples, std::uint64_t frames) override;
  bool Close() override;
  std::int64_t FramesWritten() const override { return framesWritten_; }
  std::int64_t Duration() const override;
  std::int32_t AuxValue() const override { return 0; }
  const std::string& LastError() const override { return lastError_; }

 private:
  bool Fail(const char* sentence);
  bool UpdateHeader();

  std::u16string path_;
  std::FILE* file_ = nullptr;
  AudioFileFormat format_;
  std::int64_t framesWritten_ = 0;
  std::int64_t framesAtLastUpdate_ = 0;
  std::int64_t updateInterval_ = 48000;
  // Set when the file could not be repositioned: nothing more is written, so that the audio
  // already recorded is not overwritten.
  bool stopped_ = false;
  std::string lastError_;
};

}  // namespace rhv::media
