#include "export/request/export_request.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "engine/luts/cube_lut_file.h"
#include "export/encoders/codec_levels.h"
#include "export/encoders/export_labels.h"
#include "export/formats/export_rules.h"
#include "export/preflight/export_preflight.h"
#include "export/settings/export_settings.h"
#include "platform/text/text_conversion.h"
#include "project/transcripts/transcript_cues.h"

namespace rhv::exporting {
namespace {

ExportEntryOutcome Refuse(PreflightIssueCode code, std::u16string message) {
  ExportEntryOutcome outcome;
  outcome.message = std::move(message);
  outcome.code = static_cast<std::int32_t>(code);
  return outcome;
}

}  // namespace

bool IsAbsoluteExportPath(std::u16string_view path) {
  return !path.empty() && path.front() == u'/';
}

bool ApplyRenderSettings(const RenderSettings& settings, ExportRequest* destination,
                         std::string* error) {
  const auto fail = [error](std::string text) {
    if (error != nullptr) *error = std::move(text);
    return false;
  };
  if (destination == nullptr) return fail("No export request destination was provided.");
  const std::vector<std::string> problems = ValidateRenderSettings(settings);
  if (!problems.empty()) {
    std::vector<std::u16string> wide;
    wide.reserve(problems.size());
    for (const std::string& problem : problems) wide.push_back(crl::platform::WidenText(problem));
    return fail(crl::platform::NarrowText(JoinValidationMessages(wide)));
  }
  RenderSettings& copy = destination->settings;
  copy = settings;
  if (!settings.exportVideo) copy.videoCodec = 0;
  if (!settings.exportAudio) copy.audioCodec = 0;
  copy.gifLoop = ClampGifLoopCount(settings.gifLoop);
  copy.gifColors = static_cast<std::uint32_t>(
      ClampGifColors(static_cast<std::int32_t>(std::min<std::uint32_t>(settings.gifColors, 256))));
  destination->allowHardwareEncoder = settings.encoderPerformance != 1;
  destination->loadedLut.reset();
  if (settings.look && settings.lookKind == 1) {
    auto lut = std::make_shared<crl::color::CubeLut>();
    std::string reason;
    if (!crl::color::LoadCubeLutFile(settings.lutPath, lut.get(), &reason)) {
      return fail("The applied LUT could not be loaded: " + reason);
    }
    destination->loadedLut = std::move(lut);
  }
  return true;
}

ExportEntryOutcome BuildExportRequest(const project::Project& project,
                                      const ExportArguments& arguments) {
  const project::Sequence* sequence = project.FindSequence(arguments.sequenceId);
  if (sequence == nullptr) {
    return Refuse(PreflightIssueCode::kNoSequence, u"That sequence is not in the project.");
  }
  const std::int64_t duration = sequence->Duration();
  if (duration <= 0) {
    return Refuse(PreflightIssueCode::kEmptySequence, u"The sequence has nothing to export.");
  }
  if (arguments.outputPath.empty()) {
    return Refuse(PreflightIssueCode::kNoDestination, u"An export needs an output path.");
  }
  if (!IsAbsoluteExportPath(arguments.outputPath)) {
    return Refuse(PreflightIssueCode::kDestinationNotAbsolute,
                  arguments.outputPath +
                      u" is not an absolute file path. Choose the full path to the destination, "
                      u"then export again.");
  }
  const bool explicitRange = arguments.rangeStart != 0 || arguments.rangeEnd != 0;
  if (explicitRange && !(arguments.rangeStart >= 0 && arguments.rangeStart < arguments.rangeEnd &&
                         arguments.rangeEnd <= duration)) {
    return Refuse(PreflightIssueCode::kSettingsInvalid,
                  u"Set an export range that starts and ends within the sequence, with the end "
                  u"after the start.");
  }

  ExportEntryOutcome outcome;
  ExportRequest& request = outcome.request;
  request.project = project;
  request.project.Detach();
  request.sequenceId = arguments.sequenceId;
  request.outputPath = arguments.outputPath;
  std::string error;
  if (!ApplyRenderSettings(arguments.settings, &request, &error)) {
    return Refuse(PreflightIssueCode::kSettingsInvalid,
                  u"Export settings are invalid: " + crl::platform::WidenText(error));
  }

  const RenderSettings& settings = arguments.settings;
  const project::SequenceSettings& format = (*sequence)->settings;
  if (settings.exportVideo) {
    const std::int32_t width = settings.width > 0 ? settings.width : format.width;
    const std::int32_t height = settings.height > 0 ? settings.height : format.height;
    const crl::Rational rate = settings.frameRate.num != 0 && settings.frameRate.den != 0
                                   ? settings.frameRate
                                   : format.frameRate;
    const std::int64_t bitRate =
        settings.maximumBitRate > 0 ? settings.maximumBitRate : settings.videoBitRate;
    if (!CodecLevelFits(settings.videoCodec, settings.level, width, height, rate,
                        settings.profile, bitRate)) {
      return Refuse(PreflightIssueCode::kSettingsInvalid,
                    u"Video level " + VideoLevelLabel(settings.videoCodec, settings.level) +
                        u" cannot carry the resolved output size, frame rate, profile, and "
                        u"bitrate.");
    }
  }
  request.requireHardwareEncoder = arguments.requireHardwareEncoder;

  if (settings.captionMode != 0 && settings.captionsFromSequence) {
    std::optional<std::uint64_t> trackId;
    if (settings.subtitleSourceTrackId != 0) trackId = settings.subtitleSourceTrackId;
    CaptionTrack cues = project::BuildSequenceCaptionCues(*sequence, trackId, settings.readingRules);
    if (cues.cues.empty()) {
      return Refuse(PreflightIssueCode::kSettingsInvalid,
                    u"The sequence has no transcript cues to export.");
    }
    request.captionTrack = std::make_shared<const CaptionTrack>(std::move(cues));
  }

  if (explicitRange) {
    request.rangeStart = arguments.rangeStart;
    request.rangeEnd = arguments.rangeEnd;
  } else if (arguments.useWorkArea && (*sequence)->workAreaIn < (*sequence)->workAreaOut) {
    request.rangeStart = (*sequence)->workAreaIn;
    request.rangeEnd = (*sequence)->workAreaOut;
  }

  const std::int64_t checkEnd = request.rangeEnd < 1 ? duration : request.rangeEnd;
  const std::vector<PreflightFinding> findings =
      MediaAvailabilityFindings(project, *sequence, request.rangeStart, checkEnd);
  if (!findings.empty()) {
    const PreflightFinding& first = findings.front();
    std::u16string message = first.message;
    if (!first.correction.empty()) message += u" " + first.correction;
    return Refuse(first.code, std::move(message));
  }
  outcome.ok = true;
  return outcome;
}

}  // namespace rhv::exporting
