#include "export/controller/export_outcome_report.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <initializer_list>

#include "platform/system/shell.h"
#include "platform/text/text_conversion.h"
#include "platform/time/timecode.h"

namespace rhv::exporting {
namespace {

struct ExplainRule {
  std::initializer_list<std::string_view> phrases;
  std::u16string_view message;  // empty: the error text itself
  std::u16string_view correction;
};

bool ContainsAnyPhrase(std::string_view text, std::initializer_list<std::string_view> phrases) {
  return std::any_of(phrases.begin(), phrases.end(),
                     [text](std::string_view p) { return text.find(p) != std::string_view::npos; });
}

}  // namespace

std::string_view ExportJobStateName(ExportJobState state) {
  switch (state) {
    case ExportJobState::kPreflighting:
      return "preflighting";
    case ExportJobState::kReady:
      return "ready";
    case ExportJobState::kRendering:
      return "rendering";
    case ExportJobState::kCanceling:
      return "canceling";
    case ExportJobState::kSucceeded:
      return "succeeded";
    case ExportJobState::kFailed:
      return "failed";
    case ExportJobState::kCanceled:
      return "canceled";
    case ExportJobState::kCanceledWithOutput:
      return "canceled_with_output";
    default:
      return "idle";
  }
}

std::string_view ExportActionName(ExportAction action) {
  switch (action) {
    case ExportAction::kOpenFile:
      return "open_file";
    case ExportAction::kCopy:
      return "copy";
    case ExportAction::kShowInFolder:
      return "show_in_folder";
    case ExportAction::kExportAgain:
      return "export_again";
    case ExportAction::kRetry:
      return "retry";
    case ExportAction::kChangeSettings:
      return "change_settings";
    case ExportAction::kChooseDestination:
      return "choose_destination";
    case ExportAction::kCopyDetails:
      return "copy_details";
    default:
      return "dismiss";
  }
}

std::u16string ExportActionLabel(ExportAction action) {
  switch (action) {
    case ExportAction::kOpenFile:
      return u"Open File";
    case ExportAction::kCopy:
      return u"Copy";
    case ExportAction::kShowInFolder:
      return u"Reveal in " + std::u16string(crl::platform::FileManagerName());
    case ExportAction::kExportAgain:
      return u"Export Again";
    case ExportAction::kRetry:
      return u"Retry";
    case ExportAction::kChangeSettings:
      return u"Change Settings...";
    case ExportAction::kChooseDestination:
      return u"Browse for New Path...";
    case ExportAction::kCopyDetails:
      return u"Copy Details";
    default:
      return u"Dismiss";
  }
}

ExportCompletion MakeExportCompletion(const ExportJobCompleted& completed) {
  ExportCompletion completion;
  completion.success = completed.success;
  completion.canceled = completed.canceled;
  completion.outputPath = completed.outputPath;
  completion.framesWritten = completed.framesWritten;
  completion.elapsedSeconds = completed.elapsedSeconds;
  completion.encoderName = completed.encoderName;
  completion.deliveredProfile = completed.deliveredProfile;
  completion.hardwareEncoderUsed = completed.hardwareEncoder;
  completion.errorText = completed.errorText;
  completion.warningsText = completed.warningsText;
  completion.sourceFailure = completed.sourceFailure;
  for (const ExportMissingFont& font : completed.missingFonts) {
    completion.missingFonts.push_back({font.requestedFamily, font.substituteFamily});
  }
  return completion;
}

std::u16string ExportResult::Title() const {
  if (outcome == ExportJobState::kSucceeded) return u"Export Finished";
  if (outcome == ExportJobState::kFailed) return u"Export Failed";
  return u"Export Canceled";
}

std::u16string ExportResult::DetailsText() const {
  std::u16string profile;
  if (!deliveredVideoProfile.empty()) {
    profile = u"Delivered video profile: " + deliveredVideoProfile + u".";
  }
  return JoinSentences(JoinSentences(JoinSentences(message, correction), profile), fallback);
}

bool ExportResult::HasAction(ExportAction action) const {
  return std::find(actions.begin(), actions.end(), action) != actions.end();
}

ExportExplanation ExplainExportError(std::string_view errorText) {
  if (errorText.empty()) {
    return {u"The export did not finish.",
            u"Export again. If it fails a second time, copy the details and try a different "
            u"codec or destination."};
  }
  // Longer phrases come before the shorter ones they contain ("could not be installed",
  // "encoder").
  static const std::array<ExplainRule, 13> rules = {{
      {{"No space left", "not enough space"},
       u"The drive ran out of room during the export.",
       u"Free space on that drive or choose another destination folder, then export again."},
      {{"Permission denied", "Access is denied", "read-only"},
       u"RHV was not allowed to write the export file.",
       u"Choose a folder you can write to, or close the file if another program is holding it, "
       u"then export again."},
      {{"No encoder for the selected video format", "Could not open any selected video encoder"},
       u"No encoder on this machine can produce the selected format.",
       u"Choose a different codec in Export Settings, then export again."},
      {{"The encoder produced an empty export"},
       u"The encoder finished without writing any video.",
       u"Choose a different codec in Export Settings and export again. Copy Details carries what "
       u"the encoder reported."},
      {{"dimensions are not supported"},
       u"The output size is not supported by the selected format.",
       u"Use an even width and height in Export Settings, then export again."},
      {{"no duration to export", "range is empty"},
       u"There is nothing in the range this export was given.",
       u"Choose Sequence under Range, or move the Preview Range over the part you want, then "
       u"export again."},
      {{"No shared GPU"},
       u"RHV has no GPU to render the export with.",
       u"Restart RHV. If it happens again, update the display driver."},
      {{"The completed export could not be installed"},
       u"RHV finished the video but could not replace the destination file.",
       u"The file at that destination still holds what it held before. Close it in RHV and in "
       u"any other program that has it open, or export under a different name, then export "
       u"again."},
      {{"could not be installed"},
       u"The video was written, but a file that belongs beside it was not.",
       u"Export again to write the whole set together."},
      {{"container", "header", "mux", "finish the MP4"},
       u"RHV could not write the video into the file.",
       u"Check that the destination drive is connected and has room, then export again. A local "
       u"drive is more reliable than a network one."},
      {{"This build cannot render"},
       u"",
       u"Remove or turn off what the message names, on the clips that carry it, then export "
       u"again. RHV renders it on Windows and macOS today; the Linux compositor gets it with the "
       u"shared GPU runtime."},
      {{"does not match the GPU encoder surface", "does not match the Metal encoder surface"},
       u"The rendered picture is not the size the encoder was opened at.",
       u"Set Resolution back to Match Sequence in Export Settings and export again. Copy Details "
       u"carries the sizes that disagreed."},
      {{"encoder", "GPU frame", "video stream"},
       u"The encoder refused the settings for this export.",
       u"Lower the resolution or the bitrate in Export Settings, or choose a different codec, "
       u"then export again."},
  }};
  for (const ExplainRule& rule : rules) {
    if (!ContainsAnyPhrase(errorText, rule.phrases)) continue;
    std::u16string message = rule.message.empty() ? crl::platform::WidenText(errorText)
                                                  : std::u16string(rule.message);
    return {std::move(message), std::u16string(rule.correction)};
  }
  return {u"The export did not finish.",
          u"Copy the details, then try a different codec or destination and export again."};
}

std::u16string SourceFailureTimeText(std::int64_t ticks, crl::Rational frameRate) {
  if (frameRate.num != 0 && frameRate.den != 0) {
    return crl::FormatTimecode(crl::TimecodeFromTicks(ticks, frameRate));
  }
  return crl::platform::WidenText(std::to_string(ticks)) + u" ticks";
}

ExportExplanation ExplainSourceFailure(const ExportSourceFailure& failure) {
  std::u16string name = failure.itemName;
  if (name.empty() && !failure.sourcePath.empty()) name = ExportDisplayName(failure.sourcePath);
  if (name.empty()) name = u"A source";
  const std::u16string time = SourceFailureTimeText(failure.sequenceTime, failure.frameRate);
  ExportExplanation explanation;
  if (failure.code == "offline_media") {
    explanation.message = name + u" went offline at " + time + u" during export.";
  } else if (failure.code == "missing_media") {
    explanation.message = name + u" was unavailable at " + time + u" during export.";
  } else if (failure.code == "missing_video_stream") {
    explanation.message = name + u" had no readable video at " + time + u" during export.";
  } else if (failure.code == "invalid_nested_sequence") {
    explanation.message = u"A nested sequence was unavailable at " + time + u" during export.";
  } else {
    explanation.message = name + u" could not be decoded at " + time + u" during export.";
  }
  explanation.correction = failure.hint.empty()
                               ? u"Use Link Media... in the Project panel, or replace the damaged "
                                 u"range."
                               : failure.hint;
  if (failure.rangeStart < failure.rangeEnd) {
    explanation.correction +=
        u" The affected clip occupies " + SourceFailureTimeText(failure.rangeStart, failure.frameRate) +
        u" through " + SourceFailureTimeText(failure.rangeEnd, failure.frameRate) +
        u" in the sequence.";
  }
  return explanation;
}

std::u16string SourceFailureDetails(const ExportSourceFailure& failure,
                                    std::string_view errorText) {
  std::u16string details;
  if (!failure.sourcePath.empty()) details = u"Source: " + failure.sourcePath;
  details = JoinSentences(
      details, u"Sequence time: " + SourceFailureTimeText(failure.sequenceTime, failure.frameRate));
  if (failure.rangeStart < failure.rangeEnd) {
    details = JoinSentences(details, u"Affected clip range: " +
                                         SourceFailureTimeText(failure.rangeStart, failure.frameRate) +
                                         u" through " +
                                         SourceFailureTimeText(failure.rangeEnd, failure.frameRate));
  }
  const std::string_view decoder =
      failure.decoderMessage.empty() ? errorText : std::string_view(failure.decoderMessage);
  if (!decoder.empty()) {
    details = JoinSentences(details, u"Decoder: " + crl::platform::WidenText(decoder));
  }
  return details;
}

std::u16string MissingFontsNote(const std::vector<ExportCompletionFont>& fonts) {
  if (fonts.empty()) return {};
  std::u16string names;
  for (std::size_t i = 0; i < fonts.size(); ++i) {
    if (i > 0) names += i + 1 == fonts.size() ? u" and " : u", ";
    names += fonts[i].requestedFamily;
  }
  const std::u16string substitute =
      fonts.front().substituteFamily.empty() ? u"a substitute" : fonts.front().substituteFamily;
  if (fonts.size() == 1) {
    return u"Missing Font. " + names + u" is not installed here. Titles that ask for it were " +
           u"rendered in " + substitute + u".";
  }
  return u"Missing Font. " + names + u" are not installed here. Titles that ask for them were " +
         u"rendered in " + substitute + u".";
}

std::u16string JoinSentences(const std::u16string& a, const std::u16string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  return a + u" " + b;
}

std::u16string ExportDisplayName(const std::u16string& path) {
  const std::u16string name = std::filesystem::path(path).filename().u16string();
  return name.empty() ? path : name;
}

std::u16string ExportFolderText(const std::u16string& path) {
  const std::u16string parent = std::filesystem::path(path).parent_path().u16string();
  return parent.empty() ? std::u16string(u"the destination folder") : parent;
}

void AddKeyName(std::vector<std::u16string>& names, const std::u16string& text) {
  if (text.empty() || std::find(names.begin(), names.end(), text) != names.end()) return;
  names.push_back(text);
}

}  // namespace rhv::exporting
