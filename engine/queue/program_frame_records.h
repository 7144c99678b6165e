#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/plans/program_frame_plan.h"
#include "media/previews/playback_preview_index.h"
#include "media/video/video_frame.h"
#include "project/records/effect.h"
#include "project/titles/title_animation.h"

namespace rhv::project {
class Project;
}

// The records that pass through a program frame queue: what a caller asks for, what comes back,
// and what the queue reports about itself.
namespace rhv::engine {

struct ProgramPlaybackOptions {
  bool playing = false;
  double speed = 1.0;  // negative: reverse
  bool loop = false;
  std::int64_t loopStart = 0;
  std::int64_t loopEnd = 0;
};

// Everything a caller can ask of one frame besides the project, sequence and time.
struct ProgramFrameOptions {
  bool ignoreOptimizedMedia = false;
  std::optional<rhv::project::Effect> effectPreview;
  std::vector<std::uint64_t> effectPreviewClipIds;
  std::optional<rhv::project::TitleAnimation> titleAnimationPreview;
  std::uint64_t titleAnimationClipId = 0;
  std::int32_t previewDivisor = 1;
  // A final-quality still whose pixels the caller reads: copied to CPU memory, never a preview.
  bool exact = false;
  // A picture even when no layer produced one, even for a plan without layers.
  bool alwaysCompose = false;
  ProgramPlaybackOptions playback;
  std::shared_ptr<const rhv::media::PlaybackPreviewIndex> playbackPreviews;
  bool softwareDecodeOptimized = false;
  std::uint64_t excludedClipId = 0;  // 0: none
};

using PlaybackPreviewKey = std::array<std::uint8_t, 16>;

struct ProgramFrameRequest {
  std::uint64_t serial = 0;
  ProgramFramePlan plan;  // complete when posted with a plan, else built by the worker
  std::shared_ptr<const rhv::project::Project> snapshot;
  std::uint64_t sequenceId = 0;
  std::int64_t time = 0;
  std::uint64_t revision = 0;
  ProgramFrameOptions options;
  bool fromPlaybackPreview = false;
  std::optional<PlaybackPreviewKey> playbackPreviewKey;
  // This time minus the previous request's, for scrubbing the same sequence; else 0.
  std::int64_t scrubDelta = 0;
};

struct ProgramFrameResult {
  std::uint64_t serial = 0;
  // A better frame for the same serial follows.
  bool provisional = false;
  std::uint64_t sequenceId = 0;
  std::int64_t time = 0;
  std::uint64_t revision = 0;
  std::optional<rhv::media::VideoFrame> picture;
  bool hardwareDecoded = false;
  bool fromPlaybackPreview = false;
  std::optional<PlaybackPreviewKey> playbackPreviewKey;
  bool playerPath = false;
  // The program time range over which this very picture stays correct; both 0 when none.
  std::int64_t validFrom = 0;
  std::int64_t validUntil = 0;
  std::vector<MediaSlate> slates;
  std::uint64_t openUs = 0;
  std::uint64_t decodeUs = 0;
  std::uint64_t convertUs = 0;
  std::uint64_t compositeUs = 0;
  std::uint64_t planUs = 0;
  std::uint64_t prepareUs = 0;
  std::uint64_t renderUs = 0;
  std::uint64_t retireUs = 0;
  std::uint64_t totalUs = 0;
  std::string message;  // why there is no picture; empty on success

  bool HasValidRange() const { return validFrom < validUntil; }
};

enum class ProgramFrameState : std::uint32_t {
  Preparing = 0,
  Ready = 1,
  Failed = 2,
  Idle = 3,
};

// Playback start-up of the latest request.
struct ProgramFrameStatus {
  ProgramFrameState state = ProgramFrameState::Idle;
  std::uint64_t serial = 0;
  std::uint64_t sequenceId = 0;
  std::uint64_t revision = 0;
  std::int64_t startTime = 0;
  std::int64_t readyTime = 0;
  std::int64_t preparedUntil = 0;
  bool reverse = false;

  friend bool operator==(const ProgramFrameStatus&, const ProgramFrameStatus&) = default;
};

// A title drawn in another family than the one it asks for.
struct ProgramFontNotice {
  std::u16string substitute;
  std::u16string missing;
  bool flag = false;
};

// A snapshot of a queue's counters; the application reports them under diagnostics keys.
struct ProgramFrameQueueStats {
  std::uint64_t renderingSerial = 0;  // 0 when idle
  std::uint64_t framesDecoded = 0;
  std::uint64_t supersededRequests = 0;
  bool pendingRequest = false;
  std::uint64_t completedRequests = 0;
  std::uint64_t decoderOpens = 0;
  std::uint64_t decoderReuses = 0;
  std::uint64_t openUsTotal = 0;
  std::uint64_t seekDecodeUsTotal = 0;
  std::uint64_t convertUsTotal = 0;
  std::uint64_t compositeUsTotal = 0;
  std::uint64_t requestUsTotal = 0;
  std::uint32_t openUsLast = 0;
  std::uint32_t seekDecodeUsLast = 0;
  std::uint32_t convertUsLast = 0;
  std::uint32_t compositeUsLast = 0;
  std::uint32_t totalUsLast = 0;
  std::uint64_t prefetchOpens = 0;
  std::uint64_t prefetchAdoptions = 0;
  std::uint64_t prefetchMisses = 0;
  std::uint64_t titleRasterizes = 0;
  std::uint64_t graphicRasterizes = 0;
  std::uint64_t coarseAnswers = 0;
  std::uint64_t coarseWanted = 0;
  std::uint64_t coarseEligible = 0;
  std::uint64_t prefetchOpenUsTotal = 0;
  std::uint64_t prefetchDecodeUsTotal = 0;
  std::uint64_t prefetchConvertUsTotal = 0;
  std::uint64_t playersParked = 0;
  std::uint64_t prefetchStoreHits = 0;
  std::uint64_t prefetchLayersCovered = 0;
  std::uint64_t titleCacheEntries = 0;
  std::uint64_t titleCacheBytes = 0;
  std::uint64_t graphicCacheEntries = 0;
  std::uint64_t graphicCacheBytes = 0;
  std::uint64_t effectCacheEntries = 0;
  std::uint64_t effectCacheBytes = 0;
  std::uint64_t colorMatteCacheEntries = 0;
  std::uint64_t colorMatteCacheBytes = 0;
  std::uint64_t cacheEvictions = 0;
  std::uint64_t effectCacheHits = 0;
  std::uint64_t effectCacheMisses = 0;
  std::uint64_t nearFramesStored = 0;
};

}  // namespace rhv::engine
