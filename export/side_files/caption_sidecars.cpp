#include "export/side_files/caption_sidecars.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <fstream>

#include "export/captions/caption_text.h"
#include "export/captions/subrip_file.h"
#include "platform/files/atomic_publish.h"
#include "platform/time/tick_math.h"
#include "project/commands/common/command_support.h"

namespace rhv::exporting {

namespace {

std::string SidecarVttTime(std::int64_t ticks) {
  if (ticks < 0) ticks = 0;
  const std::int64_t ms = (ticks % crl::kTicksPerSecond) * 1000 / crl::kTicksPerSecond +
                          (ticks / crl::kTicksPerSecond) * 1000;
  char text[48];
  std::snprintf(text, sizeof text, "%02" PRId64 ":%02" PRId64 ":%02" PRId64 ".%03" PRId64,
                ms / 3600000, ms / 60000 % 60, ms / 1000 % 60, ms % 1000);
  return text;
}

}  // namespace

SubtitleDeliveryPlan PlanSubtitleDelivery(std::uint8_t format, ExportContainer container) {
  const std::u16string imageSequence =
      u"An image sequence has no single output file to write a sidecar beside. Choose a movie "
      u"format.";
  switch (format) {
    case 0:
      return {true, 0, u"", u"The transcript is not written to the file."};
    case 1:
      if (container == kExportContainerMp4 || container == kExportContainerMov) {
        return {true, 1, u"",
                u"Timed Text carries text and timing. The style, the placement, and Spoken Word "
                u"are not in the file, and some players do not show it."};
      }
      if (container == kExportContainerMatroska) {
        return {true, 2, u"", u"The embedded track carries text and timing only."};
      }
      if (container == kExportContainerWebm) {
        return {false, 0, u"",
                u"RHV does not deliver WebM, so there is no WebM file to embed a WebVTT track in."};
      }
      return {false, 0, u"",
              u"This container cannot carry a subtitle track. Choose MP4, MOV, or MKV, or write a "
              u"sidecar."};
    case 2:
      if (container == kExportContainerImageSequence) return {false, 0, u".srt", imageSequence};
      return {true, 0, u".srt",
              u"SubRip carries text and timing only. The style, the placement, and Spoken Word "
              u"are not in the file."};
    case 3:
      if (container == kExportContainerImageSequence) return {false, 0, u".vtt", imageSequence};
      return {true, 0, u".vtt",
              u"WebVTT carries text and timing. The style, the placement, and Spoken Word are not "
              u"in the file."};
    default:
      return {false, 0, u"", u"The transcript is not written to the file."};
  }
}

std::vector<std::uint8_t> AllowedSubtitleFormats(ExportContainer container) {
  std::vector<std::uint8_t> allowed;
  for (std::uint8_t format = 1; format <= 3; ++format) {
    if (PlanSubtitleDelivery(format, container).ok) allowed.push_back(format);
  }
  return allowed;
}

bool IsEmbeddedSubtitleFormat(std::uint8_t format) {
  return format == 1;
}
bool IsSidecarSubtitleFormat(std::uint8_t format) {
  return format == 2 || format == 3;
}
bool IsWebVttSubtitleFormat(std::uint8_t format) {
  return format == 3;
}

std::filesystem::path CaptionSidecarPath(std::uint8_t format,
                                         const std::filesystem::path& outputPath) {
  if (outputPath.empty() || !IsSidecarSubtitleFormat(format)) return {};
  std::filesystem::path sidecar = outputPath;
  return sidecar.replace_extension(format == 2 ? ".srt" : ".vtt");
}

std::vector<CaptionCue> CollectSidecarCues(const CaptionTrack& track, std::int64_t start,
                                           std::int64_t end, crl::Rational frameRate) {
  std::vector<CaptionCue> cues = ClipCaptionTrack(track, start, end);
  const std::int64_t frame = crl::FrameDuration(frameRate);
  if (!crl::IsUsableRate(frameRate) || frame < 1) return cues;
  for (CaptionCue& cue : cues) {
    cue.start = project::commands::CeilToFrame(cue.start, frameRate).value_or(cue.start);
    cue.end = project::commands::CeilToFrame(cue.end, frameRate).value_or(cue.end);
    if (cue.start >= cue.end) cue.end = cue.start + frame;
  }
  return cues;
}

std::string WebVttFileText(const std::vector<CaptionCue>& cues) {
  std::string text = "WEBVTT\n";
  for (const CaptionCue& cue : cues) {
    if (cue.start >= cue.end) continue;
    const std::vector<std::string> lines = CaptionTextLines(cue.text, CaptionEscape::WebVtt);
    if (lines.empty()) continue;
    text += "\n" + SidecarVttTime(cue.start) + " --> " + SidecarVttTime(cue.end) + "\n";
    for (const std::string& line : lines)
      text += line + "\n";
  }
  return text;
}

bool WriteCaptionSidecarAs(const std::filesystem::path& outputPath, const CaptionTrack& track,
                           std::int64_t start, std::int64_t end, CaptionSidecarFormat format,
                           crl::Rational frameRate, std::string* error) {
  auto fail = [error](const char* message) {
    if (error != nullptr) *error = message;
    return false;
  };
  if (start >= end) return fail("The caption export range is invalid.");
  const std::vector<CaptionCue> cues = CollectSidecarCues(track, start, end, frameRate);
  if (format == CaptionSidecarFormat::kSubRip) {
    std::int64_t last = end - start;
    for (const CaptionCue& cue : cues)
      last = std::max(last, cue.end);
    return WriteCaptionSidecar(outputPath, CaptionTrack{cues}, 0, last, error);
  }
  const std::string text = WebVttFileText(cues);
  if (text.find("-->") == std::string::npos) {
    return fail("No caption cues intersect the exported range.");
  }
  const bool written = crl::platform::WriteFileAtomically(
      CaptionSidecarPath(3, outputPath), [&](const std::filesystem::path& temporary) {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file.write(text.data(), static_cast<std::streamsize>(text.size()));
        file.flush();
        return file.good();
      });
  return written || fail("The WebVTT caption sidecar could not be installed.");
}

std::u16string BurnedInCaptionsNotice() {
  return u"Burned-in captions are part of the picture and cannot be turned off during playback.";
}

std::u16string SpokenWordNeedsBurnInNotice() {
  return u"Spoken Word is a picture effect. Turn on Burn In Captions to deliver it.";
}

}  // namespace rhv::exporting
