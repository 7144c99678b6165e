#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/queue/export_job_result.h"
#include "platform/time/rational.h"

namespace rhv::exporting {

// Where the user's export stands; stored and reported by number and by name, never renumber.
enum class ExportJobState : std::int32_t {
  kIdle = 0,
  kPreflighting = 1,
  kReady = 2,
  kRendering = 3,
  kCanceling = 4,
  kSucceeded = 5,
  kFailed = 6,
  kCanceled = 7,
  kCanceledWithOutput = 8,
};

// The buttons an outcome report offers; the application performs them.
enum class ExportAction : std::int32_t {
  kOpenFile = 0,
  kCopy = 1,
  kShowInFolder = 2,
  kExportAgain = 3,
  kRetry = 4,
  kChangeSettings = 5,
  kChooseDestination = 6,
  kCopyDetails = 7,
  kDismiss = 8,
};

// "idle", "preflighting", ...; "idle" outside the table.
std::string_view ExportJobStateName(ExportJobState state);
// "open_file", ...; "dismiss" outside the table.
std::string_view ExportActionName(ExportAction action);
// "Open File", "Reveal in <file manager>", ...; "Dismiss" outside the table.
std::u16string ExportActionLabel(ExportAction action);

// A font the export had to substitute, as the report names it.
struct ExportCompletionFont {
  std::u16string requestedFamily;
  std::u16string substituteFamily;
};

// The queue's completed record, condensed by the application for the report.
struct ExportCompletion {
  bool success = false;
  bool canceled = false;
  std::u16string outputPath;
  std::int64_t framesWritten = 0;
  double elapsedSeconds = 0.0;
  std::u16string encoderName;
  std::vector<ExportCompletionFont> missingFonts;
  std::u16string deliveredProfile;
  bool hardwareEncoderUsed = false;
  std::string errorText;
  std::string warningsText;
  std::optional<ExportSourceFailure> sourceFailure;
};

// The completion of a queue record, field by field; each substituted font becomes one entry.
ExportCompletion MakeExportCompletion(const ExportJobCompleted& completed);

// What the user is told when an export ends, and what automation reads.
struct ExportResult {
  ExportJobState outcome = ExportJobState::kSucceeded;
  std::u16string destination;
  std::u16string message;
  std::u16string correction;
  std::u16string details;
  std::u16string encoder;
  std::u16string deliveredVideoProfile;
  std::optional<ExportSourceFailure> sourceFailure;
  bool hardwareEncoded = false;
  std::u16string fallback;
  // The names inside the texts above, which a translation keeps as they are.
  std::vector<std::u16string> keyNames;
  std::int64_t framesWritten = 0;
  double elapsedSeconds = 0.0;
  std::vector<ExportAction> actions;

  // "Export Finished", "Export Failed", else "Export Canceled".
  std::u16string Title() const;
  // Message, correction, the delivered profile sentence and the fallback, as one paragraph.
  std::u16string DetailsText() const;
  bool HasAction(ExportAction action) const;
};

struct ExportExplanation {
  std::u16string message;
  std::u16string correction;
};

// Plain words for the export's English error text, by the first known phrase it contains.
ExportExplanation ExplainExportError(std::string_view errorText);
ExportExplanation ExplainSourceFailure(const ExportSourceFailure& failure);
std::u16string SourceFailureDetails(const ExportSourceFailure& failure, std::string_view errorText);
// The timecode at the rate; "<ticks> ticks" without a rate.
std::u16string SourceFailureTimeText(std::int64_t ticks, crl::Rational frameRate);
std::u16string MissingFontsNote(const std::vector<ExportCompletionFont>& fonts);

// a + " " + b when both have text, else whichever has.
std::u16string JoinSentences(const std::u16string& a, const std::u16string& b);
// The file name of the path, else the whole path.
std::u16string ExportDisplayName(const std::u16string& path);
// The parent folder of the path, else "the destination folder".
std::u16string ExportFolderText(const std::u16string& path);
// Appends a non-empty text not yet in the list.
void AddKeyName(std::vector<std::u16string>& names, const std::u16string& text);

}  // namespace rhv::exporting
