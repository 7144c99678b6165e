#pragma once

#include <string>
#include <string_view>

#include "media/ffmpeg/media_input.h"
#include "media/probe/stream_probe.h"
#include "media/probe/vector_readers.h"
#include "project/clips/media_item.h"

namespace rhv::media {

// A probed path: the media item the editor places on timelines, or a user-readable error.
struct MediaProbeResult {
  std::u16string path;
  rhv::project::MediaItem item;
  std::string error;  // empty exactly when the probe succeeded
};

// Probes any importable path with the reader its kind needs (Lottie, SVG, font or FFmpeg, with
// GIF timing for ".gif").
MediaProbeResult ProbeMedia(std::u16string_view path);
// The same over the file's bytes held in memory (a font is still read from its path).
MediaProbeResult ProbeMediaInMemory(std::u16string_view path, SharedMediaBytes bytes);

MediaProbeResult ProbeLottie(std::u16string_view path, const std::string& bytes);
MediaProbeResult ProbeSvg(std::u16string_view path, const std::string& bytes);
MediaProbeResult ProbeFont(std::u16string_view path);

// Rewrites FFmpeg's terse failure into a sentence that tells the user what to do.
void ExplainProbeError(StreamProbe& probe);
MediaProbeResult ToMediaProbeResult(StreamProbe probe);
void DescribeLottie(rhv::project::MediaItem& item, const LottieInfo& info);
void DescribeSvg(rhv::project::MediaItem& item, const SvgInfo& info);
// A still gets 25/1 when it has no rate, and lasts one frame.
void ApplyStillImageTiming(rhv::project::MediaItem& item);

}  // namespace rhv::media
