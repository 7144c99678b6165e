#include "export/staging/export_staging_journal.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "platform/files/paths.h"
#include "platform/files/sibling_names.h"
#include "platform/json/json.h"
#include "platform/json/json_file.h"
#include "platform/text/text_conversion.h"

namespace rhv::exporting {

namespace {

// Records are a few hundred bytes; anything far larger is not one of ours.
constexpr std::uint64_t kStagingRecordMaxBytes = 64 * 1024;

std::u16string StagingPathText(const std::filesystem::path& path) {
  return crl::platform::WidenText(path.string());
}

bool StagingPathIsAbsolute(const std::filesystem::path& path) {
  const std::string& text = path.native();
  return !text.empty() && text.front() == '/';
}

std::filesystem::path StagingNormalPath(const std::filesystem::path& path) {
  return std::filesystem::path(
      crl::platform::NarrowText(crl::platform::LexicallyNormalForm(StagingPathText(path))));
}

// Both paths normal: the staging file must be the output's temporary sibling, never the output.
bool StagingPairTrusted(const std::filesystem::path& output, const std::filesystem::path& staging) {
  return StagingPathIsAbsolute(output) && !staging.empty() && output != staging &&
         crl::platform::IsTemporarySiblingOf(staging, output);
}

std::uint64_t StagingOutputHash(const std::filesystem::path& normalOutput) {
  std::uint64_t hash = 0x14650fb0739d0383ULL;
  for (char16_t unit : StagingPathText(normalOutput)) {
    hash ^= unit;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

void RemoveStagingRecordFile(const std::filesystem::path& recordPath) {
  std::error_code ignored;
  std::filesystem::remove(recordPath, ignored);
  std::filesystem::remove(crl::platform::BackupPathOf(recordPath), ignored);
}

ExportStagingRecord StagingRecordFromJson(const crl::platform::Json& json) {
  using crl::platform::JsonKind;
  ExportStagingRecord record;
  if (json.Kind() != JsonKind::kObject) return record;
  if (json.Member("version").IntOr(0) != 1) return record;
  const std::uint64_t owner = json.Member("owner_process_id").UnsignedOr(0);
  const std::filesystem::path output(json.Member("output_path").StringOr({}));
  const std::filesystem::path staging(json.Member("staging_path").StringOr({}));
  if (owner == 0 || !StagingPathIsAbsolute(output) || !StagingPathIsAbsolute(staging)) {
    return record;
  }
  const std::filesystem::path normalOutput = StagingNormalPath(output);
  const std::filesystem::path normalStaging = StagingNormalPath(staging);
  if (!StagingPairTrusted(normalOutput, normalStaging)) return record;
  record.ownerProcessId = owner;
  record.outputPath = normalOutput;
  record.stagingPath = normalStaging;
  record.ownerHost = json.Member("host").StringOr({});
  record.ownerStartTime = json.Member("owner_start_time").UnsignedOr(0);
  record.valid = true;
  return record;
}

}  // namespace

std::filesystem::path ExportStagingRecordPath(const std::filesystem::path& journalFolder,
                                              const std::filesystem::path& outputPath,
                                              std::uint64_t ownerProcessId) {
  if (journalFolder.empty() || outputPath.empty() || ownerProcessId == 0) return {};
  char digits[17];
  std::snprintf(digits, sizeof digits, "%016llx",
                static_cast<unsigned long long>(StagingOutputHash(StagingNormalPath(outputPath))));
  return journalFolder / (std::to_string(ownerProcessId) + "-" + digits + ".json");
}

bool WriteExportStagingRecord(const std::filesystem::path& journalFolder,
                              const std::filesystem::path& outputPath,
                              const std::filesystem::path& stagingPath,
                              std::uint64_t ownerProcessId) {
  if (journalFolder.empty() || ownerProcessId == 0 || !StagingPathIsAbsolute(outputPath) ||
      stagingPath.empty()) {
    return false;
  }
  const std::filesystem::path output = StagingNormalPath(outputPath);
  const std::filesystem::path staging =
      StagingNormalPath(crl::platform::MakeAbsolutePath(stagingPath));
  if (!StagingPairTrusted(output, staging)) return false;
  std::error_code error;
  std::filesystem::create_directories(journalFolder, error);
  if (error && !std::filesystem::is_directory(journalFolder, error)) return false;

  crl::platform::Json record = crl::platform::Json::MakeObject();
  record.Set("version", 1);
  record.Set("owner_process_id", ownerProcessId);
  record.Set("output_path", output.string());
  record.Set("staging_path", staging.string());
  // Older readers ignore these two; the sweep needs them to leave other machines' exports and
  // live processes alone.
  if (!ThisMachineId().empty()) record.Set("host", ThisMachineId());
  if (const std::uint64_t start = ProcessStartTime(ownerProcessId); start != 0) {
    record.Set("owner_start_time", start);
  }
  return crl::platform::WriteJsonFile(
      ExportStagingRecordPath(journalFolder, output, ownerProcessId), record, 2);
}

ExportStagingRecord ParseExportStagingRecord(std::string_view text) {
  crl::platform::Json json;
  if (!crl::platform::Json::Parse(text, &json)) return {};
  return StagingRecordFromJson(json);
}

ExportStagingRecord ReadExportStagingRecord(const std::filesystem::path& recordPath) {
  crl::platform::Json json;
  if (!crl::platform::ParseJsonFile(recordPath, &json, nullptr, {}, kStagingRecordMaxBytes)) {
    return {};
  }
  return StagingRecordFromJson(json);
}

void RemoveExportStagingRecord(const std::filesystem::path& journalFolder,
                               const std::filesystem::path& outputPath,
                               std::uint64_t ownerProcessId) {
  const std::filesystem::path path =
      ExportStagingRecordPath(journalFolder, outputPath, ownerProcessId);
  if (!path.empty()) RemoveStagingRecordFile(path);
}

ExportStagingSweep ListExportStagingRecords(const std::filesystem::path& journalFolder,
                                            const ExportStagingOwnerAlive& ownerAlive) {
  ExportStagingSweep sweep;
  std::error_code error;
  if (journalFolder.empty() || !std::filesystem::is_directory(journalFolder, error)) return sweep;

  std::vector<std::filesystem::path> records;
  std::filesystem::directory_iterator it(journalFolder, error);
  for (; !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
    std::error_code statusError;
    // A link is never a record: it could lead the sweep to delete whatever it points at.
    if (it->symlink_status(statusError).type() != std::filesystem::file_type::regular) continue;
    if (it->path().extension() == ".json") records.push_back(it->path());
  }
  if (error) {
    sweep.error = "The export staging journal could not be listed: " + error.message();
    return sweep;
  }
  std::sort(records.begin(), records.end());

  for (const std::filesystem::path& recordPath : records) {
    const ExportStagingRecord record = ReadExportStagingRecord(recordPath);
    if (!record.valid) {
      RemoveStagingRecordFile(recordPath);
      ++sweep.unreadableCount;
      continue;
    }
    if (ownerAlive && ownerAlive(record)) continue;
    std::error_code statusError;
    const std::filesystem::file_status status =
        std::filesystem::symlink_status(record.stagingPath, statusError);
    if (statusError || status.type() == std::filesystem::file_type::not_found) {
      RemoveStagingRecordFile(recordPath);
      continue;
    }
    if (status.type() != std::filesystem::file_type::regular) continue;
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(record.stagingPath, sizeError);
    if (sizeError) continue;
    std::error_code removeError;
    if (!std::filesystem::remove(record.stagingPath, removeError) || removeError) continue;
    ++sweep.removedCount;
    sweep.removedBytes += size;
    sweep.removedOutputs.push_back(StagingPathText(record.outputPath.filename()));
    RemoveStagingRecordFile(recordPath);
  }
  std::sort(sweep.removedOutputs.begin(), sweep.removedOutputs.end());
  return sweep;
}

bool IsProcessAlive(std::uint64_t processId) {
  if (processId == 0 || processId > static_cast<std::uint64_t>(INT_MAX)) return false;
  if (::kill(static_cast<pid_t>(processId), 0) == 0) return true;
  return errno == EPERM;
}

const std::string& ThisMachineId() {
  static const std::string id = [] {
    std::ifstream file("/etc/machine-id");
    std::string text;
    std::getline(file, text);
    text.erase(std::remove_if(text.begin(), text.end(),
                              [](char c) { return c == ' ' || c == '\t' || c == '\r'; }),
               text.end());
    return text;
  }();
  return id;
}

std::uint64_t ProcessStartTime(std::uint64_t processId) {
  if (processId == 0 || processId > static_cast<std::uint64_t>(INT_MAX)) return 0;
  std::ifstream file("/proc/" + std::to_string(processId) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  // The command name in parentheses may hold spaces and ')': the fields follow its last ')'.
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return 0;
  std::istringstream fields(stat.substr(close + 1));
  std::string field;
  // Field 22 (starttime); the first after ')' is field 3 (state).
  for (int index = 3; index <= 22; ++index) {
    if (!(fields >> field)) return 0;
  }
  std::uint64_t value = 0;
  for (char c : field) {
    if (c < '0' || c > '9') return 0;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return value;
}

bool IsExportStagingOwnerAlive(const ExportStagingRecord& record) {
  if (!record.ownerHost.empty() && record.ownerHost != ThisMachineId()) return true;
  if (!IsProcessAlive(record.ownerProcessId)) return false;
  if (record.ownerStartTime != 0) {
    const std::uint64_t start = ProcessStartTime(record.ownerProcessId);
    if (start != 0 && start != record.ownerStartTime) return false;  // the id was reused
  }
  return true;
}

}  // namespace rhv::exporting
