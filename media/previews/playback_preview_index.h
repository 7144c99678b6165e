#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/rational.h"
#include "project/clips/color_info.h"

namespace rhv::media {

// Where a stretch of a sequence stands with its preview file.
enum class TimelinePreviewSegmentState : std::int32_t {
  NotNeeded = 0,    // plays live in real time
  Recommended = 1,  // a preview would help and none is available
  Building = 2,     // a render of it is queued or running
  Ready = 3,        // its preview file exists; the path is set
  Failed = 4,       // the last render failed; the error text is set
};

// One stretch of a sequence as the timeline preview queue plans it: what it shows (its
// render-plan key), whether it is worth rendering, and once rendered, its preview file.
struct PlaybackPreviewSegment {
  std::uint64_t sequenceId = 0;
  std::int64_t start = 0;  // on the sequence, ticks
  std::int64_t end = 0;    // exclusive
  std::uint64_t mediaId = 0;  // 0: unassigned
  std::uint64_t clipId = 0;   // 0: unassigned
  std::u16string path;
  std::int32_t width = 0;
  std::int32_t height = 0;
  crl::Rational frameRate{0, 1};
  rhv::project::ColorInfo color;  // of the file
  std::uint8_t blendSpace = 0;    // the sequence's when the segment was rendered
  std::int32_t state = 0;         // a TimelinePreviewSegmentState
  // The render-plan key naming the file: its low word then its high word, little-endian.
  std::array<std::uint8_t, 16> identity{};
  // Set by the preview builder: the file already holds the generated layers of its frames
  // (titles, graphics, backdrops, particles, captions), which then are not drawn live over it.
  std::uint8_t ownFlag = 0;
  std::u16string errorText;  // why the last render failed; empty unless Failed
};

inline constexpr std::int32_t kPlaybackPreviewReady =
    static_cast<std::int32_t>(TimelinePreviewSegmentState::Ready);

// The preview plan of one sequence; shared and read-only once published.
struct PlaybackPreviewIndex {
  std::uint64_t sequenceId = 0;
  // Set when the plan was made to render everywhere, so even plans that play live in real
  // time play from their files.
  std::uint8_t ownFlag = 0;
  std::vector<PlaybackPreviewSegment> segments;  // by start, tiling the sequence without gaps

  // The ready segment whose range holds the tick and whose file exists, or null.
  const PlaybackPreviewSegment* Find(std::int64_t tick) const;
  // The same without asking the file system, for the interface thread: the ready segment with a
  // file path whose range holds the tick.
  const PlaybackPreviewSegment* FindReady(std::int64_t tick) const;
};

}  // namespace rhv::media
