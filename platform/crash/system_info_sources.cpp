#include "platform/crash/system_info_sources.h"

#include <charconv>
#include <set>
#include <utility>

namespace crl::platform::system_info_sources {
namespace {

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// Calls `visit(key, value)` for each "key<sep>value" line; lines without the separator are
// passed with an empty key so that callers can see blank lines.
template <typename Visit>
void ForEachLine(std::string_view text, char separator, Visit visit) {
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    const auto at = line.find(separator);
    if (at == std::string_view::npos) {
      visit(std::string_view{}, TrimBlanks(line));
    } else {
      visit(TrimBlanks(line.substr(0, at)), TrimBlanks(line.substr(at + 1)));
    }
  }
}

// One os-release value: shell-style quotes removed and backslash escapes resolved inside double
// quotes, as os-release(5) allows.
std::string UnquoteOsReleaseValue(std::string_view value) {
  if (value.empty() || (value.front() != '"' && value.front() != '\'')) return std::string(value);
  const char quote = value.front();
  std::string out;
  for (std::size_t i = 1; i < value.size(); ++i) {
    const char c = value[i];
    if (c == quote) break;
    if (quote == '"' && c == '\\' && i + 1 < value.size()) {
      out.push_back(value[++i]);
      continue;
    }
    out.push_back(c);
  }
  return out;
}

template <typename Number>
Number LeadingNumber(std::string_view text) {
  Number value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

std::string OsNameFromOsRelease(std::string_view osRelease) {
  std::string prettyName;
  std::string name;
  ForEachLine(osRelease, '=', [&](std::string_view key, std::string_view value) {
    if (key == "PRETTY_NAME") prettyName = UnquoteOsReleaseValue(value);
    if (key == "NAME") name = UnquoteOsReleaseValue(value);
  });
  return TrimSystemText(prettyName.empty() ? name : prettyName);
}

CpuInfo ParseCpuInfo(std::string_view cpuinfo) {
  CpuInfo info;
  std::set<std::pair<std::string, std::string>> cores;
  std::string physicalId;
  bool sawCoreId = false;
  ForEachLine(cpuinfo, ':', [&](std::string_view key, std::string_view value) {
    if (key == "processor") {
      ++info.logicalProcessors;
      physicalId.clear();
    } else if (key == "model name" && info.logicalProcessors <= 1 && info.processorName.empty()) {
      info.processorName = TrimSystemText(value);
    } else if (key == "physical id") {
      physicalId = value;
    } else if (key == "core id") {
      sawCoreId = true;
      cores.emplace(physicalId, value);
    }
  });
  if (sawCoreId) info.cores = static_cast<uint32_t>(cores.size());
  return info;
}

MemInfo ParseMemInfo(std::string_view meminfo) {
  MemInfo info;
  // Values are in kB (KiB, despite the name); one too large for bytes is unknown, as when missing.
  const auto bytes = [](std::string_view value) -> uint64_t {
    uint64_t result = 0;
    return __builtin_mul_overflow(LeadingNumber<uint64_t>(value), uint64_t{1024}, &result) ? 0
                                                                                          : result;
  };
  ForEachLine(meminfo, ':', [&](std::string_view key, std::string_view value) {
    if (key == "MemTotal") info.total = bytes(value);
    if (key == "MemAvailable") info.available = bytes(value);
  });
  return info;
}

OsVersion ParseKernelRelease(std::string_view release) {
  uint32_t parts[3] = {0, 0, 0};
  const char* at = release.data();
  const char* const end = release.data() + release.size();
  for (int i = 0; i < 3; ++i) {
    const auto [next, error] = std::from_chars(at, end, parts[i]);
    if (error != std::errc{}) {
      if (i == 0) return {};
      break;
    }
    at = next;
    if (at == end || *at != '.') break;
    ++at;
  }
  return {parts[0], parts[1], parts[2]};
}

std::string ArchitectureText(std::string_view machine, std::string_view processArchitecture) {
  std::string text;
  if (machine == "x86_64" || machine == "amd64") {
    text = "x64";
  } else if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") {
    text = "x86";
  } else if (machine == "aarch64" || machine == "aarch64_be" || machine == "arm64") {
    text = "arm64";
  } else if (machine.starts_with("arm")) {
    text = "arm";
  } else {
    text = "unknown";
  }
  if (text != processArchitecture) {
    text += " running a ";
    text += processArchitecture;
    text += " process";
  }
  return text;
}

std::string_view ProcessArchitecture() {
#if defined(__x86_64__)
  return "x64";
#elif defined(__aarch64__)
  return "arm64";
#elif defined(__i386__)
  return "x86";
#elif defined(__arm__)
  return "arm";
#else
  return "unknown";
#endif
}

std::string TrimSystemText(std::string_view text) {
  const auto last = text.find_last_not_of(std::string_view(" \n\0", 3));
  if (last == std::string_view::npos) return {};
  text = text.substr(0, last + 1);
  return std::string(text.substr(text.find_first_not_of(' ')));
}

}  // namespace crl::platform::system_info_sources
