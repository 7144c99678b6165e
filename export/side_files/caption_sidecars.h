#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "export/captions/caption_track.h"
#include "export/formats/export_formats.h"
#include "platform/time/rational.h"

namespace rhv::exporting {

// Which sidecar a caption export writes.
enum class CaptionSidecarFormat : std::int32_t { kSubRip = 0, kWebVtt = 1 };

// What a subtitle format delivers in a container, and why (for the export dialog, preflight and
// automation).
struct SubtitleDeliveryPlan {
  bool ok = false;
  std::int32_t embeddedTrackKind = 0;  // 0 none, 1 timed text, 2 SubRip track
  std::u16string sidecarExtension;
  std::u16string explanation;
};

SubtitleDeliveryPlan PlanSubtitleDelivery(std::uint8_t subtitleFormat, ExportContainer container);
// The formats 1, 2 and 3 whose plan is ok in the container, in that order.
std::vector<std::uint8_t> AllowedSubtitleFormats(ExportContainer container);
bool IsEmbeddedSubtitleFormat(std::uint8_t format);
bool IsSidecarSubtitleFormat(std::uint8_t format);
bool IsWebVttSubtitleFormat(std::uint8_t format);

// The output with its extension replaced by ".srt" (format 2) or ".vtt" (format 3); empty for
// other formats or an empty output.
std::filesystem::path CaptionSidecarPath(std::uint8_t subtitleFormat,
                                         const std::filesystem::path& outputPath);

// The cues of [start, end), shifted to start at 0, each edge moved up to the next frame
// boundary; a cue that rounds to nothing lasts one frame. Without a frame grid the times stay.
std::vector<CaptionCue> CollectSidecarCues(const CaptionTrack& track, std::int64_t start,
                                           std::int64_t end, crl::Rational frameRate);

// The WebVTT file of the cues (not numbered); "WEBVTT" alone when none has text.
std::string WebVttFileText(const std::vector<CaptionCue>& cues);

// Writes the captions of [start, end) beside the output as SubRip or WebVTT, replacing an
// earlier sidecar whole; a failure leaves the earlier one as it was.
bool WriteCaptionSidecarAs(const std::filesystem::path& outputPath, const CaptionTrack& track,
                           std::int64_t start, std::int64_t end, CaptionSidecarFormat format,
                           crl::Rational frameRate, std::string* error);

std::u16string BurnedInCaptionsNotice();
std::u16string SpokenWordNeedsBurnInNotice();

}  // namespace rhv::exporting
