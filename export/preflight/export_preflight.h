#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "export/formats/export_formats.h"
#include "platform/files/file_identity.h"
#include "project/model/project.h"

namespace rhv::exporting {

struct ExportCapabilities;

// Stored as a 32-bit integer.
enum class PreflightSeverity : std::int32_t { kInfo = 0, kWarning = 1, kBlocking = 2 };

// "info", "warning", "blocking"; any other value "info".
std::string_view PreflightSeverityName(PreflightSeverity severity);

// The automation codes of the table below; stored by number, never renumber.
enum class PreflightIssueCode : std::int32_t {
  kOk = 0,
  kNoSequence = 1,
  kEmptySequence = 2,
  kNoDestination = 3,
  kDestinationNotAbsolute = 4,
  kDestinationIsFolder = 5,
  kDestinationFolderMissing = 6,
  kDestinationNotWritable = 7,
  kDestinationExtensionUnsupported = 8,
  kDestinationIsSource = 9,
  kStagingFileExists = 10,
  kMediaOffline = 11,
  kMediaMissing = 12,
  kMediaFileMissing = 13,
  kMediaFileChanged = 14,
  kNotEnoughSpace = 15,
  kDestinationExists = 16,
  kSidecarExists = 17,
  kSpokenWordNeedsBurnIn = 18,
  kUnknownFormat = 19,
  kUnknownPreset = 20,
  kSettingsInvalid = 21,
  kEncoderUnavailable = 22,
};

// "ok", "export_no_sequence", ...; "export_refused" outside the table.
std::string_view PreflightIssueCodeName(PreflightIssueCode code);

// One problem found before an export: one sentence saying it and one saying what to do.
struct PreflightFinding {
  PreflightIssueCode code = PreflightIssueCode::kOk;
  PreflightSeverity severity = PreflightSeverity::kInfo;
  std::u16string message;
  std::u16string correction;
  std::string field;  // the settings area: "sequence", "destination", "format", ...
  std::vector<std::u16string> subjects;  // at most four names
  std::uint64_t subjectCount = 0;        // how many there were in all

  PreflightFinding() = default;
  PreflightFinding(PreflightIssueCode code, PreflightSeverity severity, std::u16string message,
                   std::u16string correction, std::string field,
                   std::vector<std::u16string> subjects, std::uint64_t subjectCount);
};

struct PreflightResult {
  std::vector<PreflightFinding> findings;  // in the order the checks made them
  std::uint64_t estimatedBytes = 0;        // the request's estimate; 0 unknown
  std::uint64_t availableBytes = 0;
  bool availableKnown = false;

  bool HasBlockingIssue() const;
  const PreflightFinding* FirstBlockingFinding() const;
  // The first blocking message, a space and its correction when there is one; empty when
  // nothing blocks.
  std::u16string BlockingSummary() const;
};

// What the export asks to be checked, from the effective settings of the active sequence.
struct PreflightRequest {
  std::uint64_t sequenceId = 0;
  std::u16string destination;
  bool skipFolderWriteCheck = false;
  ExportVideoCodec videoCodec = 0;
  std::string formatId;
  bool exportVideo = true;
  bool exportAudio = true;
  bool hardwareEncoderRequested = false;
  ExportContainer container = 0;
  std::uint8_t captionMode = 0;  // 0 none, 1 embedded, 2 subrip, 3 webvtt
  bool burnInCaptions = false;
  bool useInOut = false;
  std::int64_t rangeStart = 0;  // a start not below the end: no explicit range
  std::int64_t rangeEnd = 0;
  std::uint64_t estimatedBytes = 0;
  double freeSpaceMargin = 0.15;
};

// Every question the preflight asks of the file system; an absent query skips its check.
struct PreflightFileSystem {
  std::function<bool(const std::filesystem::path&)> exists;
  std::function<bool(const std::filesystem::path&)> isFolder;
  std::function<bool(const std::filesystem::path&)> canWriteFolder;
  std::function<bool(const std::filesystem::path&)> canReplaceFile;
  std::function<bool(const std::filesystem::path&, std::uint64_t& bytes)> freeSpace;
  std::function<crl::platform::FileIdentity(const std::filesystem::path&)> identity;

  // By volume and file id when both identities are valid; else by absolute, normal paths,
  // compared exactly (file names on this system are case-sensitive). False for an empty path.
  bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b) const;
};

// The queries answered by the real file system.
PreflightFileSystem RealPreflightFileSystem();

// Checks an export before it starts; never fails as a whole. Without a probed capability
// snapshot the format checks are skipped.
PreflightResult RunExportPreflight(const project::Project& project, const PreflightRequest& request,
                                   const PreflightFileSystem& files,
                                   const std::shared_ptr<const ExportCapabilities>& capabilities);

// The blocking finding automation answers with when it could not even resolve the settings.
PreflightFinding FindingFromRefusal(std::string_view refusalCode, std::u16string message);

// Bytes of an export at these bit rates over the duration; 0 when either is not positive.
std::uint64_t EstimateExportBytes(std::int64_t videoBitsPerSecond, std::int64_t audioBitsPerSecond,
                                  std::int64_t durationTicks);

// "2.3 GB", "512 MB", "1 KB" (never below 1 KB).
std::u16string PreflightSizeText(std::uint64_t bytes);

// ---- media checks ---------------------------------------------------------------------------

// Unique names in the order added; an empty name is added as "(unnamed)".
class PreflightNameList {
 public:
  void Add(std::u16string name);
  std::vector<std::u16string> FirstFour() const;
  std::uint64_t Count() const { return names_.size(); }

 private:
  std::vector<std::u16string> names_;
  std::unordered_set<std::u16string> seen_;
};

// Fills the names of offline sources and of clips that read what the project no longer holds,
// over the clips the range renders, through nested sequences. `visited` holds the sequences
// being walked (the caller seeds it with the sequence); depth starts at 0.
void CollectPreflightMediaNames(const project::Project& project, const project::Sequence& sequence,
                                std::int64_t rangeStart, std::int64_t rangeEnd,
                                std::set<std::uint64_t>& visited, int depth,
                                PreflightNameList& offline, PreflightNameList& missing);
// Codes 11 and 12; nothing for an empty range.
std::vector<PreflightFinding> MediaAvailabilityFindings(const project::Project& project,
                                                        const project::Sequence& sequence,
                                                        std::int64_t rangeStart,
                                                        std::int64_t rangeEnd);
// The file paths the range reads, duplicates and all, in the order of the walk.
void CollectUsedMediaFiles(const project::Project& project, const project::Sequence& sequence,
                           std::int64_t rangeStart, std::int64_t rangeEnd,
                           std::set<std::uint64_t>& visited, int depth,
                           std::vector<std::u16string>& paths);
// Codes 13 and 14; nothing for an empty range or without the exists query.
std::vector<PreflightFinding> SourceFileFindings(const project::Project& project,
                                                 const project::Sequence& sequence,
                                                 std::int64_t rangeStart, std::int64_t rangeEnd,
                                                 const PreflightFileSystem& files);

// "a, b, c, d, and 2 more" when the total exceeds the names given.
std::u16string JoinPreflightNames(const std::vector<std::u16string>& names, std::uint64_t total);
// "1 source is offline:", "3 sources are offline:".
std::u16string CountPhrase(std::uint64_t count, std::u16string_view singular,
                           std::u16string_view plural);
// The clip's name, else "Clip " and its id.
std::u16string ClipDisplayName(const project::Clip& clip);
// The item's name, else its file name, else empty.
std::u16string MediaDisplayName(const project::MediaItem& item);
// The last component of a path.
std::u16string FileNameText(const std::u16string& path);
// Rounded up to whole seconds: "0:01", "1:01", "1:00:00".
std::u16string FormatTickDuration(std::int64_t ticks);
std::u16string TwoDigitText(std::int64_t number);

}  // namespace rhv::exporting
