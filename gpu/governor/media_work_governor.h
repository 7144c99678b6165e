#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>

namespace rhv::media {

// The kinds of heavy media work, highest priority first.
enum class MediaWorkKind : std::int32_t {
  ForegroundExport = 0,
  Playback = 1,
  SequencePreviewRender = 2,
  BackgroundExport = 3,
  OptimizeMedia = 4,
  Transcription = 5,
};

// Ranks the kinds of media work that compete for the shared graphics device and the decoders:
// only the highest-ranked active kind may run, and kinds 2 to 5 wait a further 500 ms after a
// higher kind ends, so that a quick succession of higher work does not queue behind resumed
// background work. Workers ask MayRun before each unit of work (or WaitForTurn).
class MediaWorkGovernor {
 public:
  // Milliseconds of a monotonic clock; an empty clock uses the steady clock.
  using Clock = std::function<std::uint64_t()>;
  explicit MediaWorkGovernor(Clock clock = {});

  void SetActive(MediaWorkKind kind, bool active);
  std::optional<MediaWorkKind> TopKind() const;
  bool IsForegroundExportActive() const;
  // True when the kind is active and the top kind, and for kinds 2 to 5 the hold-off is over.
  // Lock-free: export rendering polls it.
  bool MayRun(MediaWorkKind kind) const;

  static constexpr std::uint64_t kHoldOffMilliseconds = 500;

 private:
  Clock clock_;
  std::mutex mutex_;
  std::atomic<std::uint32_t> active_{0};
  std::atomic<std::uint64_t> resumeTime_{0};
};

// Blocks until the kind may run (true) or the cancel flag is set (false), checking every
// 10 ms. A null governor lets everything run; a set cancel flag returns false at once.
bool WaitForTurn(const MediaWorkGovernor* governor, MediaWorkKind kind,
                 const std::atomic<bool>* cancel);

// "foreground_export", "playback", "sequence_preview_render", "background_export",
// "optimize_media", "transcription"; "unknown" for any other number.
const char* KindName(MediaWorkKind kind);

}  // namespace rhv::media
