#include "media/previews/playback_preview_index.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace rhv::media {

const PlaybackPreviewSegment* PlaybackPreviewIndex::FindReady(std::int64_t tick) const {
  // The last segment starting at or before the tick is the only one that can hold it.
  const auto after = std::upper_bound(
      segments.begin(), segments.end(), tick,
      [](std::int64_t t, const PlaybackPreviewSegment& segment) { return t < segment.start; });
  if (after == segments.begin()) return nullptr;
  const PlaybackPreviewSegment& segment = *(after - 1);
  if (segment.state != kPlaybackPreviewReady || tick >= segment.end || segment.path.empty()) {
    return nullptr;
  }
  return &segment;
}

const PlaybackPreviewSegment* PlaybackPreviewIndex::Find(std::int64_t tick) const {
  const PlaybackPreviewSegment* segment = FindReady(tick);
  std::error_code error;
  if (segment == nullptr ||
      !std::filesystem::is_regular_file(std::filesystem::path(segment->path), error)) {
    return nullptr;
  }
  return segment;
}

}  // namespace rhv::media
