#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::exporting {

// The journal of staging files: while an export owns the temporary sibling it encodes into, one
// small JSON record in the journal folder names the owner, the destination and the staging file,
// so that a start after a crash can delete what the crashed export left behind. A record is
// trusted only when its staging path is a temporary sibling of its output path: a damaged or
// foreign record can never make the sweep delete any other file.
//
// Journal folders may be shared by editors on several machines (a home folder on the network),
// so a record also names the owner's machine and the start time of its process: process ids of
// another machine say nothing here, and a reused id on this one is told apart by its start time.

struct ExportStagingRecord {
  std::uint64_t ownerProcessId = 0;
  std::filesystem::path outputPath;   // normalised
  std::filesystem::path stagingPath;  // normalised
  bool valid = false;
  std::string ownerHost;             // the owner's machine id; empty when not recorded
  std::uint64_t ownerStartTime = 0;  // the owner's start in clock ticks after boot; 0 unknown
};

struct ExportStagingSweep {
  std::int32_t removedCount = 0;
  std::uint64_t removedBytes = 0;
  std::vector<std::u16string> removedOutputs;  // destination file names, sorted
  std::int32_t unreadableCount = 0;
  std::string error;  // the folder could not be listed; no record was touched
};

// The journal record's file: folder / "<pid>-<16 hex digits>.json", the digits hashing the
// normalised output path, so that one process has one record per destination. Empty when the
// folder or output is empty or the process id is 0.
std::filesystem::path ExportStagingRecordPath(const std::filesystem::path& journalFolder,
                                              const std::filesystem::path& outputPath,
                                              std::uint64_t ownerProcessId);

// Records a staging file for this machine's process `ownerProcessId` (its start time is read
// from the system). False, writing nothing, for an empty folder, a process id of 0, an output
// that is not absolute or a staging path that is not the output's temporary sibling.
bool WriteExportStagingRecord(const std::filesystem::path& journalFolder,
                              const std::filesystem::path& outputPath,
                              const std::filesystem::path& stagingPath,
                              std::uint64_t ownerProcessId);

// A record from its JSON text or file. Damage of any kind gives an invalid record with no paths.
ExportStagingRecord ParseExportStagingRecord(std::string_view text);
ExportStagingRecord ReadExportStagingRecord(const std::filesystem::path& recordPath);

// Deletes the record and its ".bak" copy; failures are ignored.
void RemoveExportStagingRecord(const std::filesystem::path& journalFolder,
                               const std::filesystem::path& outputPath,
                               std::uint64_t ownerProcessId);

// Whether the owner of a record may still be exporting. Empty: every owner counts as gone.
using ExportStagingOwnerAlive = std::function<bool(const ExportStagingRecord&)>;

// The start-up sweep: discards unreadable records, leaves those of live owners alone and deletes
// the staging files of the rest with their records. A staging file that cannot be deleted keeps
// its record for a later sweep.
ExportStagingSweep ListExportStagingRecords(const std::filesystem::path& journalFolder,
                                            const ExportStagingOwnerAlive& ownerAlive);

// Whether a process of this machine exists; one that may not be signalled exists too.
bool IsProcessAlive(std::uint64_t processId);

// This machine's id (/etc/machine-id, trimmed); empty when it cannot be read.
const std::string& ThisMachineId();

// A process's start in clock ticks after boot; 0 when it cannot be read.
std::uint64_t ProcessStartTime(std::uint64_t processId);

// The sweep's own answer: owners recorded on another machine are alive, since nothing here can
// tell; on this machine the process must exist and, where both are known, have started when the
// record says.
bool IsExportStagingOwnerAlive(const ExportStagingRecord& record);

}  // namespace rhv::exporting
