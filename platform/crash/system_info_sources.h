#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/crash/system_info.h"

// The readers behind ReadSystemInfo, split from the file access so that they can be checked
// against fixed file contents.
namespace crl::platform::system_info_sources {

// The distribution's name from os-release(5) text: PRETTY_NAME, else NAME, else empty. Values
// may be quoted shell-style.
std::string OsNameFromOsRelease(std::string_view osRelease);

struct CpuInfo {
  std::string processorName;  // "model name" of the first processor, trimmed
  uint32_t cores = 0;         // distinct (physical id, core id) pairs; 0 when not listed
  uint32_t logicalProcessors = 0;
};
CpuInfo ParseCpuInfo(std::string_view cpuinfo);

struct MemInfo {
  uint64_t total = 0;      // bytes
  uint64_t available = 0;  // bytes
};
MemInfo ParseMemInfo(std::string_view meminfo);

// The leading "major.minor.patch" numbers of a kernel release text; missing parts are 0.
// All zeros when the text does not start with a number.
OsVersion ParseKernelRelease(std::string_view release);

// "x64", "x86", "arm", "arm64" or "unknown" for a uname machine name, followed by
// " running a <process> process" when the machine differs from the program's own architecture.
std::string ArchitectureText(std::string_view machine, std::string_view processArchitecture);

// The architecture this program was built for, named as ArchitectureText names machines.
std::string_view ProcessArchitecture();

// Trailing spaces, zero bytes and line feeds removed, then leading spaces; tabs stay.
std::string TrimSystemText(std::string_view text);

}  // namespace crl::platform::system_info_sources
