#include "platform/system/process_usage.h"

#include <sys/resource.h>

#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <sstream>
#include <string>

namespace crl::platform {
namespace {

// The value of a "Key:   1234 kB" line in bytes; empty when the key is missing or unreadable.
std::optional<std::uint64_t> FieldBytes(std::string_view text, std::string_view key) {
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(key) || line.size() <= key.size() || line[key.size()] != ':') continue;
    line.remove_prefix(key.size() + 1);
    line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    std::uint64_t value = 0;
    const auto [rest, error] = std::from_chars(line.data(), line.data() + line.size(), value);
    if (error != std::errc()) return std::nullopt;
    std::string_view unit(rest, static_cast<std::size_t>(line.data() + line.size() - rest));
    unit.remove_prefix(std::min(unit.find_first_not_of(" \t"), unit.size()));
    if (unit.starts_with("kB")) {
      std::uint64_t bytes = 0;
      if (__builtin_mul_overflow(value, std::uint64_t{1024}, &bytes)) return std::nullopt;
      return bytes;
    }
    return unit.empty() ? std::optional<std::uint64_t>(value) : std::nullopt;
  }
  return std::nullopt;
}

std::string ReadWholeFile(const char* path) {
  std::ifstream stream(path);
  std::ostringstream text;
  text << stream.rdbuf();
  return text.str();
}

double Seconds(const timeval& time) {
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) / 1e6;
}

}  // namespace

bool ParseProcessMemory(std::string_view procStatus, MemoryStatus& status) {
  const std::optional<std::uint64_t> resident = FieldBytes(procStatus, "VmRSS");
  if (!resident) return false;
  status.workingSetBytes = *resident;
  status.peakWorkingSetBytes = FieldBytes(procStatus, "VmHWM").value_or(*resident);
  // Figures from a damaged or foreign text may not fit together; the sum then stays at the top.
  if (__builtin_add_overflow(FieldBytes(procStatus, "RssAnon").value_or(0),
                             FieldBytes(procStatus, "VmSwap").value_or(0), &status.privateBytes)) {
    status.privateBytes = std::numeric_limits<std::uint64_t>::max();
  }
  return true;
}

bool ParseMachineMemory(std::string_view memInfo, MemoryStatus& status) {
  const std::optional<std::uint64_t> total = FieldBytes(memInfo, "MemTotal");
  if (!total) return false;
  status.totalPhysicalBytes = *total;
  std::optional<std::uint64_t> available = FieldBytes(memInfo, "MemAvailable");
  if (!available) available = FieldBytes(memInfo, "MemFree");
  status.availablePhysicalBytes = available.value_or(0);
  return true;
}

std::optional<ProcessCpuTimes> QueryProcessCpuTimes() {
  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) return std::nullopt;
  return ProcessCpuTimes{Seconds(usage.ru_utime), Seconds(usage.ru_stime)};
}

MemoryStatus QueryMemoryStatus() {
  MemoryStatus status;
  const bool process = ParseProcessMemory(ReadWholeFile("/proc/self/status"), status);
  const bool machine = ParseMachineMemory(ReadWholeFile("/proc/meminfo"), status);
  status.valid = process || machine;
  return status;
}

}  // namespace crl::platform
