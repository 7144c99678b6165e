#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The running processes as an application's sound is found among them: by the file name of
// their executable, with their parents and creation times.
namespace rhv::media::capture {

struct ProcessEntry {
  std::uint32_t id = 0;
  std::uint32_t parentId = 0;
  std::string executable;        // file name of the executable; empty when it cannot be read
  std::uint64_t createdAt = 0;   // in clock ticks since boot; 0 when unknown
};

// Every process whose executable can be read, in the order of /proc.
std::vector<ProcessEntry> SnapshotProcesses();
// One process; false when it does not run (or cannot be read).
bool ReadProcess(std::uint32_t id, ProcessEntry& entry);

struct RootProcess {
  std::uint32_t id = 0;  // 0: no process runs that executable
  std::int32_t count = 0;
};

// The process an application's tree hangs from: of the processes with that executable (names
// compared without regard to case), the earliest created whose parent is not one of them (a
// parent created later is a reused id, not a parent); without such a root, the earliest created.
RootProcess FindRootProcess(const std::vector<ProcessEntry>& processes, std::string_view executable);

// Whether `id` is `root` or descends from it.
bool InProcessTree(const std::vector<ProcessEntry>& processes, std::uint32_t id,
                   std::uint32_t root);

bool SameNameIgnoringCase(std::string_view a, std::string_view b);

}  // namespace rhv::media::capture
