#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "audio/analysis/voice_activity.h"
#include "audio/features/feature_track.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// The longest voice-activity track a ".vad" file may hold: about 89 hours of 32 ms frames.
inline constexpr std::uint64_t kVadMaxFrames = 10000000;
inline constexpr std::size_t kVadHeaderBytes = 32;

// Audio features and speech activity of one stream, computed in one decoding pass at 48 kHz.
// Reentrant: it keeps no state and runs on whatever thread calls it.
class AudioFeatureBuilder {
 public:
  using Progress = std::function<void(double seconds)>;

  // Nothing on failure, with `error` (may be null) saying why; nothing and no text when `cancel`
  // was raised. While `pause` is set every block of 4096 frames waits 2 ms first, so playback
  // keeps its share of the machine. `progress` hears the seconds decoded about every 2 s of
  // audio. `vad` (may be null) receives the completed speech-activity track.
  static std::optional<crl::audio::FeatureTrack> Build(
      const std::u16string& path, std::int32_t streamIndex, std::int32_t channels,
      const Progress& progress, const std::atomic<bool>* cancel, std::string* error,
      const std::atomic<bool>* pause, crl::audio::VadTrack* vad);

  // Build on the file that serves the item's playback (its optimized media once that is ready),
  // with one channel for a mono item and two for anything wider.
  static std::optional<crl::audio::FeatureTrack> BuildForMedia(
      const rhv::project::MediaItem& item, std::int32_t streamIndex, const Progress& progress,
      const std::atomic<bool>* cancel, std::string* error, const std::atomic<bool>* pause,
      crl::audio::VadTrack* vad);

  // Publishes the ".vad" file in one step. False for a track that is not at 16 kHz, one that
  // counts samples but holds no frames without being complete, one too long for the format, or
  // when the folder or the file cannot be made.
  static bool WriteVadToDisk(const std::filesystem::path& path, const crl::audio::VadTrack& track);
};

// A ".vad" file ("DAVF", version 1, 16000 Hz, complete flag, samples, N, N frame bytes; all
// little-endian). Nothing unless every field checks out and all N bytes are there, nor for a
// track that counts samples, holds no frames and is not complete.
std::optional<crl::audio::VadTrack> ReadVadFile(const std::filesystem::path& path);

// The analysis files of a stream in the peaks folder: ".faf" features, ".vad" speech activity.
std::u16string FeatureCachePath(std::u16string_view folder, const rhv::project::MediaItem& item,
                                std::int32_t streamIndex);
std::u16string VadCachePath(std::u16string_view folder, const rhv::project::MediaItem& item,
                            std::int32_t streamIndex);

}  // namespace rhv::media
