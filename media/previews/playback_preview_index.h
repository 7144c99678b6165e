#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/rational.h"
#include "project/clips/color_info.h"

namespace rhv::media {

// One stretch of a sequence rendered into a playback preview file by the timeline preview
// queue.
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
  std::int32_t state = 0;         // 3: ready to play
  std::array<std::uint8_t, 16> identity{};
  // Set by the preview builder: the file already holds the generated layers of its frames.
  std::uint8_t ownFlag = 0;
};

inline constexpr std::int32_t kPlaybackPreviewReady = 3;

// The playback previews of one sequence; shared and read-only once built.
struct PlaybackPreviewIndex {
  std::uint64_t sequenceId = 0;
  std::uint8_t ownFlag = 0;
  std::vector<PlaybackPreviewSegment> segments;  // by start

  // The ready segment whose range holds the tick and whose file exists, or null.
  const PlaybackPreviewSegment* Find(std::int64_t tick) const;
};

}  // namespace rhv::media
