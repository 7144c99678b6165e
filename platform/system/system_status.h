#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>

namespace crl::platform {

struct DiskSpace {
  // Free bytes the calling user may use (space reserved for root left out).
  std::uint64_t availableBytes = 0;
  // The volume's size.
  std::uint64_t totalBytes = 0;
};

struct PowerStatus {
  // The system answered; all three are false when it did not.
  bool known = false;
  bool onBattery = false;
  // The machine runs in its power-saving profile.
  bool batterySaver = false;
};

struct ProcessCpuTimes {
  // CPU time used so far by all threads of the process.
  double userSeconds = 0.0;
  double kernelSeconds = 0.0;
};

struct MemoryStatus {
  // True when either the process's or the machine's figures could be read; fields that could
  // not be read stay 0.
  bool valid = false;
  // Resident memory of this process.
  std::uint64_t workingSetBytes = 0;
  // Memory that belongs to this process alone: anonymous resident memory plus what of it is in
  // swap (file-backed pages are left out, as they can be dropped and read again).
  std::uint64_t privateBytes = 0;
  // The most resident memory the process has had.
  std::uint64_t peakWorkingSetBytes = 0;
  // Of the machine: installed memory, and memory that can be given out without swapping.
  std::uint64_t totalPhysicalBytes = 0;
  std::uint64_t availablePhysicalBytes = 0;
};

// How long a probe of a volume may take. A dead network mount can block a status query for ever;
// a probe that misses this counts as failed.
inline constexpr std::chrono::milliseconds kVolumeProbeDeadline{2000};

// The free and total space of the volume holding `path`, which need not exist yet: the nearest
// existing folder above it is asked. Empty for an empty path, on failure and at the deadline.
std::optional<DiskSpace> QueryDiskSpace(const std::filesystem::path& path);

// The absolute, lexically normal form of `path` when it is an existing folder (links followed),
// else its nearest ancestor that is; empty when there is none or the deadline passed.
std::filesystem::path NearestExistingFolder(const std::filesystem::path& path);

PowerStatus QueryPowerStatus();

std::optional<ProcessCpuTimes> QueryProcessCpuTimes();

MemoryStatus QueryMemoryStatus();

}  // namespace crl::platform
