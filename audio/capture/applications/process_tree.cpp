#include "audio/capture/applications/process_tree.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <unordered_map>

#include "media/capture/x11/window_discovery.h"

namespace rhv::media::capture {
namespace {

// Parent and start time from /proc/<id>/stat; the command name in parentheses may hold spaces
// and parentheses itself, so the fields are counted from the last ")".
bool ReadStat(std::uint32_t id, ProcessEntry& entry) {
  std::ifstream file("/proc/" + std::to_string(id) + "/stat");
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(text.substr(close + 1));
  std::string field;
  // After the name: state (3), parent (4), ..., start time (22).
  for (int number = 3; number <= 22 && fields >> field; ++number) {
    if (number == 4) entry.parentId = static_cast<std::uint32_t>(std::strtoul(field.c_str(), nullptr, 10));
    if (number == 22) {
      entry.createdAt = std::strtoull(field.c_str(), nullptr, 10);
      return true;
    }
  }
  return false;
}

}  // namespace

bool SameNameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

std::vector<ProcessEntry> SnapshotProcesses() {
  std::vector<ProcessEntry> processes;
  std::error_code error;
  for (const auto& item : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = item.path().filename().string();
    if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit)) continue;
    ProcessEntry entry;
    if (ReadProcess(static_cast<std::uint32_t>(std::strtoul(name.c_str(), nullptr, 10)), entry)) {
      processes.push_back(std::move(entry));
    }
  }
  return processes;
}

bool ReadProcess(std::uint32_t id, ProcessEntry& entry) {
  entry = ProcessEntry{};
  entry.id = id;
  entry.executable = ProcessExecutableName(id);
  return !entry.executable.empty() && ReadStat(id, entry);
}

RootProcess FindRootProcess(const std::vector<ProcessEntry>& processes,
                            std::string_view executable) {
  std::vector<const ProcessEntry*> matches;
  for (const ProcessEntry& process : processes) {
    if (SameNameIgnoringCase(process.executable, executable)) matches.push_back(&process);
  }
  RootProcess result;
  result.count = static_cast<std::int32_t>(matches.size());
  const auto isRoot = [&](const ProcessEntry* match) {
    return std::none_of(matches.begin(), matches.end(), [&](const ProcessEntry* other) {
      return other->id == match->parentId && other->createdAt != 0 &&
             other->createdAt <= match->createdAt;
    });
  };
  const ProcessEntry* best = nullptr;
  const ProcessEntry* earliest = nullptr;
  for (const ProcessEntry* match : matches) {
    if (earliest == nullptr || match->createdAt < earliest->createdAt) earliest = match;
    if (isRoot(match) && (best == nullptr || match->createdAt < best->createdAt)) best = match;
  }
  if (best == nullptr) best = earliest;
  if (best != nullptr) result.id = best->id;
  return result;
}

bool InProcessTree(const std::vector<ProcessEntry>& processes, std::uint32_t id,
                   std::uint32_t root) {
  std::unordered_map<std::uint32_t, std::uint32_t> parents;
  for (const ProcessEntry& process : processes) parents[process.id] = process.parentId;
  // A chain longer than the table would be a cycle of reused ids.
  for (std::size_t steps = 0; id != 0 && steps <= processes.size(); ++steps) {
    if (id == root) return true;
    const auto parent = parents.find(id);
    if (parent == parents.end()) return false;
    id = parent->second;
  }
  return false;
}

}  // namespace rhv::media::capture
