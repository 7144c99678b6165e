#include "export/preflight/export_preflight.h"

#include <algorithm>
#include <cstdio>
#include <system_error>
#include <utility>

#include "export/encoders/export_capabilities.h"
#include "export/side_files/caption_sidecars.h"
#include "platform/files/file_checks.h"
#include "platform/files/paths.h"
#include "platform/files/sibling_names.h"
#include "platform/system/system_status.h"
#include "platform/text/text_conversion.h"
#include "project/captions/caption_style_resolution.h"

namespace rhv::exporting {
namespace {

constexpr std::u16string_view kAskForFormats = u"Ask export_capabilities for the formats RHV writes.";

PreflightFinding Blocking(PreflightIssueCode code, std::u16string message,
                          std::u16string correction, std::string field,
                          std::vector<std::u16string> subjects = {}) {
  const std::uint64_t count = subjects.size();
  return PreflightFinding(code, PreflightSeverity::kBlocking, std::move(message),
                          std::move(correction), std::move(field), std::move(subjects), count);
}

std::u16string PathText(const std::filesystem::path& path) {
  return path.u16string();
}

// Text captions cannot carry a style that highlights the spoken word or shows words one run at
// a time; only the picture can.
bool CaptionStyleDrawsAsPicture(const project::CaptionStyle& style) {
  return style.highlight.enabled || style.window != project::CaptionWindow::Line;
}

void CheckFormat(const PreflightRequest& request, const ExportCapabilities& capabilities,
                 std::vector<PreflightFinding>& findings) {
  const ExportFormat* format = nullptr;
  if (!request.formatId.empty()) {
    format = FindExportFormat(request.formatId);
  } else if (request.videoCodec != 0) {
    format = FindExportFormatByVideoCodec(request.videoCodec);
  } else {
    return;
  }
  if (format == nullptr) {
    findings.push_back(Blocking(PreflightIssueCode::kEncoderUnavailable,
                                u"That format cannot be written on this computer.",
                                u"Choose another format, then export again.", "format"));
    return;
  }
  const FormatCapability* entry = capabilities.FindEntry(format->id);
  if (entry != nullptr && entry->availability == FormatAvailability::kAvailable) {
    if (request.exportVideo && request.hardwareEncoderRequested && !entry->hardwareAvailable) {
      std::u16string correction;
      if (!entry->hardwareReason.empty()) {
        correction = entry->hardwareReason;
        if (correction.back() != u'.') correction += u".";
        correction += u" ";
      }
      correction += u"Choose Automatic or Software, then export again.";
      findings.push_back(Blocking(PreflightIssueCode::kEncoderUnavailable,
                                  format->name + u" cannot use hardware encoding on this computer.",
                                  std::move(correction), "performance"));
    }
    return;
  }
  findings.push_back(Blocking(
      PreflightIssueCode::kEncoderUnavailable, format->name + u" cannot be written on this computer.",
      entry != nullptr && !entry->message.empty() ? entry->message
                                                  : u"Choose another format, then export again.",
      "format"));
}

void CheckDestinationFile(const PreflightRequest& request, const PreflightFileSystem& files,
                          const std::filesystem::path& d, std::vector<PreflightFinding>& findings) {
  const std::u16string& text = request.destination;
  if (text.empty()) {
    findings.push_back(Blocking(PreflightIssueCode::kNoDestination,
                                u"No file was chosen to export to.",
                                u"Choose where to save the file, then export again.",
                                "destination"));
    return;
  }
  // A path that is not absolute could name an FFmpeg protocol ("pipe:", "tcp://...").
  if (text.front() != u'/') {
    findings.push_back(Blocking(PreflightIssueCode::kDestinationNotAbsolute,
                                text + u" is not an absolute file path.",
                                u"Choose the full path to the destination, then export again.",
                                "destination"));
    return;
  }
  if (files.isFolder && files.isFolder(d)) {
    findings.push_back(Blocking(PreflightIssueCode::kDestinationIsFolder,
                                u"The export destination is a folder, not a file.",
                                u"Add a file name to the path, then export again.", "destination"));
    return;
  }
  const std::filesystem::path parent = d.parent_path();
  if (parent.empty() || !files.isFolder || !files.isFolder(parent)) {
    findings.push_back(Blocking(PreflightIssueCode::kDestinationFolderMissing,
                                u"The folder for " + FileNameText(text) + u" is not there.",
                                u"Choose a folder that exists, then export again.", "destination"));
    return;
  }
  if (!request.skipFolderWriteCheck && files.canWriteFolder && !files.canWriteFolder(parent)) {
    findings.push_back(Blocking(PreflightIssueCode::kDestinationNotWritable,
                                u"RHV cannot write to " + PathText(parent) + u".",
                                u"Choose a folder you can write to, then export again.",
                                "destination"));
    return;
  }
  if (files.canReplaceFile && !files.canReplaceFile(d)) {
    findings.push_back(Blocking(
        PreflightIssueCode::kDestinationNotWritable,
        FileNameText(text) + u" cannot be replaced. It is read-only or another program has it open.",
        u"Choose a different file name, or close the program using it, then export again.",
        "destination"));
  }
}

void CheckDestinationAgainstMedia(const project::Project& project,
                                  const project::Sequence& sequence, const PreflightRequest& request,
                                  const PreflightFileSystem& files, const std::filesystem::path& d,
                                  std::int64_t start, std::int64_t end,
                                  std::vector<PreflightFinding>& findings) {
  std::vector<std::u16string> used;
  std::set<std::uint64_t> visited{sequence->id};
  CollectUsedMediaFiles(project, sequence, start, end, visited, 0, used);
  const std::u16string correction = u"Choose a different file name, then export again.";
  for (const std::u16string& x : used) {
    if (!files.SameFile(x, d)) continue;
    findings.push_back(Blocking(
        PreflightIssueCode::kDestinationIsSource,
        FileNameText(x) + u" is used by this sequence, so the export would write over media it is reading.",
        correction, "destination", {FileNameText(x)}));
    break;
  }
  const std::filesystem::path t = crl::platform::TemporarySiblingPath(d);
  if (files.exists && !t.empty() && t != d && files.exists(t)) {
    const auto source = std::find_if(used.begin(), used.end(), [&](const std::u16string& x) {
      return files.SameFile(x, t);
    });
    if (source != used.end()) {
      findings.push_back(Blocking(PreflightIssueCode::kDestinationIsSource,
                                  FileNameText(*source) +
                                      u" is used by this sequence, and the export stages the "
                                      u"file it writes over that name.",
                                  correction, "destination", {FileNameText(*source)}));
    } else {
      findings.push_back(Blocking(PreflightIssueCode::kStagingFileExists,
                                  u"A file is already at " + FileNameText(PathText(t)) +
                                      u", where this export stages the file it writes.",
                                  u"Move or rename that file, then export again.", "destination",
                                  {FileNameText(PathText(t))}));
    }
  }
  if (files.isFolder && files.isFolder(d)) return;
  const std::u16string extension = d.extension().u16string();
  const ExportFormat* format =
      extension.empty() ? nullptr : FindExportFormatByExtension(extension);
  if (format != nullptr) {
    if (format->container == request.container) return;
    findings.push_back(Blocking(
        PreflightIssueCode::kDestinationExtensionUnsupported,
        FileNameText(request.destination) + u" does not match the selected container.",
        u"Use " + ExportFormatExtension(request.container) +
            u" for this container, or choose the container that matches the file name.",
        "destination"));
    return;
  }
  std::vector<std::u16string> extensions;
  for (const ExportFormat& f : ExportFormats()) {
    if (!f.gate.empty()) continue;
    if (std::find(extensions.begin(), extensions.end(), f.extension) == extensions.end()) {
      extensions.push_back(f.extension);
    }
  }
  std::u16string list;
  for (const std::u16string& e : extensions) {
    if (!list.empty()) list += u", ";
    list += e;
  }
  findings.push_back(Blocking(
      PreflightIssueCode::kDestinationExtensionUnsupported,
      extension.empty() ? FileNameText(request.destination) + u" has no file extension."
                        : u"RHV does not write " + extension + u" files.",
      u"Name the file with one of these extensions: " + list + u".", "destination"));
}

void CheckDestinationNeighbours(const PreflightRequest& request, const PreflightFileSystem& files,
                                const std::filesystem::path& d, PreflightResult& result) {
  std::uint64_t free_bytes = 0;
  if (request.estimatedBytes != 0 && files.freeSpace && files.freeSpace(d, free_bytes)) {
    result.availableBytes = free_bytes;
    result.availableKnown = true;
    const double required = static_cast<double>(request.estimatedBytes) *
                            (std::max(request.freeSpaceMargin, 0.0) + 1.0);
    if (static_cast<double>(free_bytes) < required) {
      result.findings.emplace_back(
          PreflightIssueCode::kNotEnoughSpace, PreflightSeverity::kWarning,
          u"This export is about " + PreflightSizeText(request.estimatedBytes) + u" and " +
              PreflightSizeText(free_bytes) + u" is free on that drive.",
          u"Free up space or choose a different drive. Starting anyway can fill the disk before "
          u"the render finishes.",
          "destination", std::vector<std::u16string>{}, 0);
    }
  }
  if (files.exists && files.exists(d) && (!files.isFolder || !files.isFolder(d))) {
    const std::u16string name = FileNameText(request.destination);
    result.findings.emplace_back(PreflightIssueCode::kDestinationExists, PreflightSeverity::kInfo,
                                 name + u" already exists and will be replaced.",
                                 u"The existing file is kept until the new one is complete.",
                                 "destination", std::vector<std::u16string>{name}, 1);
  }
  if (files.exists) {
    const std::filesystem::path s = CaptionSidecarPath(request.captionMode, d);
    if (!s.empty() && s != d && files.exists(s) && !files.SameFile(s, d)) {
      const std::u16string name = FileNameText(PathText(s));
      result.findings.emplace_back(
          PreflightIssueCode::kSidecarExists, PreflightSeverity::kWarning,
          name + u" already exists and this export will replace it.",
          u"Rename that file first if it holds corrections you want to keep.", "destination",
          std::vector<std::u16string>{name}, 1);
    }
  }
}

}  // namespace

PreflightFinding::PreflightFinding(PreflightIssueCode code, PreflightSeverity severity,
                                   std::u16string message, std::u16string correction,
                                   std::string field, std::vector<std::u16string> subjects,
                                   std::uint64_t subjectCount)
    : code(code),
      severity(severity),
      message(std::move(message)),
      correction(std::move(correction)),
      field(std::move(field)),
      subjects(std::move(subjects)),
      subjectCount(subjectCount) {
  if (this->subjects.size() > 4) this->subjects.resize(4);
}

std::string_view PreflightSeverityName(PreflightSeverity severity) {
  switch (severity) {
    case PreflightSeverity::kWarning:
      return "warning";
    case PreflightSeverity::kBlocking:
      return "blocking";
    default:
      return "info";
  }
}

std::string_view PreflightIssueCodeName(PreflightIssueCode code) {
  static constexpr std::string_view kNames[] = {
      "ok",
      "export_no_sequence",
      "export_empty_sequence",
      "export_no_destination",
      "export_destination_not_absolute",
      "export_destination_is_folder",
      "export_destination_folder_missing",
      "export_destination_not_writable",
      "export_destination_extension_unsupported",
      "export_destination_is_source",
      "export_staging_file_exists",
      "export_media_offline",
      "export_media_missing",
      "export_media_file_missing",
      "export_media_file_changed",
      "export_not_enough_space",
      "export_destination_exists",
      "export_sidecar_exists",
      "export_spoken_word_needs_burn_in",
      "export_unknown_format",
      "export_unknown_preset",
      "export_settings_invalid",
      "export_encoder_unavailable",
  };
  const auto index = static_cast<std::int32_t>(code);
  if (index < 0 || index >= static_cast<std::int32_t>(std::size(kNames))) return "export_refused";
  return kNames[index];
}

bool PreflightResult::HasBlockingIssue() const {
  return FirstBlockingFinding() != nullptr;
}

const PreflightFinding* PreflightResult::FirstBlockingFinding() const {
  for (const PreflightFinding& finding : findings) {
    if (finding.severity == PreflightSeverity::kBlocking) return &finding;
  }
  return nullptr;
}

std::u16string PreflightResult::BlockingSummary() const {
  const PreflightFinding* first = FirstBlockingFinding();
  if (first == nullptr) return {};
  if (first->correction.empty()) return first->message;
  return first->message + u" " + first->correction;
}

bool PreflightFileSystem::SameFile(const std::filesystem::path& a,
                                   const std::filesystem::path& b) const {
  if (a.empty() || b.empty()) return false;
  if (identity) {
    const crl::platform::FileIdentity x = identity(a);
    const crl::platform::FileIdentity y = identity(b);
    if (x.valid && y.valid) return x.volume_serial == y.volume_serial && x.file_id == y.file_id;
  }
  return crl::platform::MakeAbsolutePath(a) == crl::platform::MakeAbsolutePath(b);
}

PreflightFileSystem RealPreflightFileSystem() {
  PreflightFileSystem files;
  files.exists = [](const std::filesystem::path& path) {
    std::error_code ec;
    const std::filesystem::file_status status = std::filesystem::symlink_status(path, ec);
    return !ec && std::filesystem::exists(status);
  };
  files.isFolder = [](const std::filesystem::path& path) {
    std::error_code ec;
    const bool folder = std::filesystem::is_directory(path, ec);
    return !ec && folder;
  };
  files.canWriteFolder = [](const std::filesystem::path& path) {
    return crl::platform::ProbeFolderWritable(path);
  };
  files.canReplaceFile = [](const std::filesystem::path& path) {
    return !path.empty() && crl::platform::CanReplaceFile(path);
  };
  files.freeSpace = [](const std::filesystem::path& path, std::uint64_t& bytes) {
    if (path.empty()) return false;
    const std::optional<crl::platform::DiskSpace> space = crl::platform::QueryDiskSpace(path);
    if (!space) return false;
    bytes = space->availableBytes;
    return true;
  };
  files.identity = [](const std::filesystem::path& path) {
    return crl::platform::QueryFileIdentity(path);
  };
  return files;
}

PreflightResult RunExportPreflight(const project::Project& project, const PreflightRequest& request,
                                   const PreflightFileSystem& files,
                                   const std::shared_ptr<const ExportCapabilities>& capabilities) {
  PreflightResult result;
  const project::Sequence* sequence = project.FindSequence(request.sequenceId);
  if (sequence == nullptr) {
    result.findings.push_back(Blocking(PreflightIssueCode::kNoSequence,
                                       u"That sequence is not in the project.",
                                       u"Choose a sequence in the Project panel, then export again.",
                                       "sequence"));
    return result;
  }
  const std::int64_t duration = sequence->Duration();
  if (duration <= 0) {
    result.findings.push_back(Blocking(PreflightIssueCode::kEmptySequence,
                                       u"The sequence has nothing to export.",
                                       u"Add a clip to the timeline, then export again.",
                                       "sequence"));
    return result;
  }
  std::int64_t start = request.rangeStart;
  std::int64_t end = request.rangeEnd;
  if (start >= end) {
    start = 0;
    end = duration;
    const std::int64_t in = (*sequence)->inPoint;
    const std::int64_t out = (*sequence)->outPoint;
    if (request.useInOut && in != project::kUnsetTick && out != project::kUnsetTick && in < out) {
      start = in;
      end = out;
    }
  }

  if (capabilities != nullptr && capabilities->probed) {
    CheckFormat(request, *capabilities, result.findings);
  }
  if (!request.exportVideo && !request.exportAudio) {
    result.findings.push_back(Blocking(PreflightIssueCode::kEncoderUnavailable,
                                       u"Neither video nor audio is selected for export.",
                                       u"Turn on Export Video or Export Audio, then export again.",
                                       "format"));
  }
  const std::filesystem::path d(request.destination);
  CheckDestinationFile(request, files, d, result.findings);
  if (!request.destination.empty()) {
    CheckDestinationAgainstMedia(project, *sequence, request, files, d, start, end,
                                 result.findings);
  }
  for (PreflightFinding& finding : MediaAvailabilityFindings(project, *sequence, start, end))
    result.findings.push_back(std::move(finding));
  for (PreflightFinding& finding : SourceFileFindings(project, *sequence, start, end, files))
    result.findings.push_back(std::move(finding));
  result.estimatedBytes = request.estimatedBytes;
  if (!request.destination.empty()) CheckDestinationNeighbours(request, files, d, result);

  const project::SequenceCaptions& captions = (*sequence)->captions;
  const bool transcript_items =
      std::any_of((*sequence)->transcriptTracks.begin(), (*sequence)->transcriptTracks.end(),
                  [](const project::Track& track) { return !track->clips->empty(); });
  if (request.exportVideo && !request.burnInCaptions &&
      (captions.enabled || captions.sourceTrack != 0) && transcript_items &&
      CaptionStyleDrawsAsPicture(project::ResolveCaptionStyle(project, *sequence))) {
    result.findings.emplace_back(
        PreflightIssueCode::kSpokenWordNeedsBurnIn, PreflightSeverity::kWarning,
        u"Spoken Word is a picture effect. Turn on Burn In Captions to deliver it.",
        u"Choose Include on the Sequence Caption Overlay row, or set burn_in_captions true, to "
        u"put it in the file.",
        "captions", std::vector<std::u16string>{}, 0);
  }
  return result;
}

PreflightFinding FindingFromRefusal(std::string_view refusalCode, std::u16string message) {
  struct Row {
    std::string_view refusal;
    PreflightIssueCode code;
    std::u16string_view correction;
    const char* field;
  };
  static constexpr Row kRows[] = {
      {"export_unknown_preset", PreflightIssueCode::kUnknownPreset,
       u"Ask list_export_presets for the preset ids available on this machine.", "preset"},
      {"export_unknown_format", PreflightIssueCode::kUnknownFormat, kAskForFormats, "format"},
      {"export_settings_invalid", PreflightIssueCode::kSettingsInvalid, u"", "settings"},
      {"export_no_sequence", PreflightIssueCode::kNoSequence, u"", "sequence"},
      {"export_empty_sequence", PreflightIssueCode::kEmptySequence, u"", "sequence"},
  };
  for (const Row& row : kRows) {
    if (row.refusal == refusalCode) {
      return Blocking(row.code, std::move(message), std::u16string(row.correction), row.field);
    }
  }
  return Blocking(PreflightIssueCode::kEncoderUnavailable, std::move(message),
                  std::u16string(kAskForFormats), "format");
}

std::uint64_t EstimateExportBytes(std::int64_t videoBitsPerSecond, std::int64_t audioBitsPerSecond,
                                  std::int64_t durationTicks) {
  if (durationTicks <= 0) return 0;
  const double rate = static_cast<double>(std::max<std::int64_t>(videoBitsPerSecond, 0)) +
                      static_cast<double>(std::max<std::int64_t>(audioBitsPerSecond, 0));
  if (rate <= 0) return 0;
  const double bytes = static_cast<double>(durationTicks) / 254016000000.0 * rate * 0.125;
  // Beyond what 64 bits hold the estimate saturates instead of wrapping.
  if (bytes >= 18446744073709551615.0) return UINT64_MAX;
  return static_cast<std::uint64_t>(bytes);
}

std::u16string PreflightSizeText(std::uint64_t bytes) {
  const double b = static_cast<double>(bytes);
  char text[64] = {};
  if (b >= 1073741824.0) {
    std::snprintf(text, sizeof text, "%.1f GB", b / 1073741824.0);
  } else if (b < 1048576.0) {
    std::snprintf(text, sizeof text, "%.0f KB", std::max(1.0, b / 1024.0));
  } else {
    std::snprintf(text, sizeof text, "%.0f MB", b / 1048576.0);
  }
  return crl::platform::WidenText(text);
}

}  // namespace rhv::exporting
