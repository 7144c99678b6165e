#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <string>

#include "project/clips/media_item.h"

// A clip's audio range written out as a WAV file: 16 kHz mono 16-bit for the recognizer, or the
// item's own rate and channels as 32-bit float for the hosted sound editor.
namespace rhv::media {

// Writes [sourceIn, sourceOut) of the item's audio stream (its optimized media once that is
// ready) as a 16 kHz mono 16-bit PCM WAV in blocks of 4096 frames. False with a sentence in
// `error` (when given); a failed or canceled write leaves no file behind.
bool WriteRecognizableAudio(const rhv::project::MediaItem& media, std::int32_t streamIndex,
                            std::int64_t sourceIn, std::int64_t sourceOut,
                            const std::filesystem::path& target, const std::atomic<bool>& cancel,
                            std::string* error);

struct AudioExtractWriteResult {
  bool ok = false;
  std::int64_t framesWritten = 0;
  std::u16string stagedPath;  // the finished staging file, when staging was asked for
  std::u16string error;
};

// [start, end) of the item's audio (its optimized media once that is ready) as a 32-bit float
// WAV at the item's rate and channel count (48 kHz and stereo when unknown, 8 kHz at the least),
// left in its staging file beside the target for the caller to take over. A short file is kept
// and reported; a cancel leaves nothing.
AudioExtractWriteResult WriteAudioExtract(const rhv::project::MediaItem& media,
                                          std::int32_t streamIndex, std::int64_t start,
                                          std::int64_t end, const std::filesystem::path& target,
                                          const std::atomic<bool>& cancel);
AudioExtractWriteResult WriteAudioExtractImpl(const rhv::project::MediaItem& media,
                                              std::int32_t streamIndex, std::int64_t start,
                                              std::int64_t end, const std::filesystem::path& target,
                                              const std::atomic<bool>& cancel, bool stage);

// True when that much audio would pass a WAV file's 32-bit size (2^32 - 4097 bytes of samples).
bool ExceedsWavSizeLimit(std::int64_t ticks, std::int64_t sampleRate, std::int64_t channels);

}  // namespace rhv::media
