#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/rational.h"
#include "project/commands/clips/clip_placement.h"
#include "project/model/project.h"

// Turning a media item dropped at a time into the clips it yields: its picture, one or all of
// its sound streams, or a music visualization for sound alone. Changes nothing in a project.
namespace rhv::project::commands {

// The length a placement gets when its media gives none of its own (a still image, a generated
// clip): five seconds.
inline constexpr std::int64_t kDefaultClipLength = 5 * crl::kTicksPerSecond;

// The timeline length a source range of the media occupies: a still shows for 5 seconds when
// the range lies within its nominal length, an animated image plays the range as often as it
// repeats (5 seconds when it loops for ever), anything else the range itself. 0 for an empty
// range.
std::int64_t DefaultClipDuration(const MediaItem& media, std::int64_t in, std::int64_t out);

// "Video" or "Audio" (kind 0 or 1), then a space and the 1-based stream number when the media
// has more than one stream of that kind.
std::u16string FormatStreamLabel(int streamKind, int streamIndex, int streamCount);

// One clip of the media from the stream, named after the media (and the stream, when
// `streamLabel` is not empty), at the start (never before 0), lasting its default duration.
Clip MakeClipForMedia(const MediaItem& media, ClipKind kind, std::int32_t streamIndex,
                      std::int64_t in, std::int64_t out, std::int64_t start,
                      const std::u16string& streamLabel);

// The placements of the media for the range at the start, picture first then sound in stream
// order. A stream index of 0 or more picks that stream of the kind (0 video, 1 audio) alone;
// `allAudioStreams` places every sound stream, the second and later on new tracks. A style
// turns sound-only media into a visualization above its sound. Empty when nothing can be
// placed.
std::vector<ClipPlacement> BuildClipPlacements(
    const MediaItem& media, std::int64_t in, std::int64_t out, std::int64_t start,
    std::uint64_t videoTrackId, std::uint64_t audioTrackId, bool videoOnNewTrack,
    bool audioOnNewTrack, std::optional<int> visualizationStyle, int streamIndex, int streamKind,
    bool allAudioStreams);

}  // namespace rhv::project::commands
