#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace crl::platform {

// The machine a report comes from. Every field that could not be read stays empty or 0, and the
// formatter leaves such lines out.
struct SystemInfo {
  struct Gpu {
    std::u16string name;
    std::u16string driverVersion;
    uint32_t vendorId = 0;
    uint32_t deviceId = 0;
    uint64_t dedicatedVideoMemory = 0;
    bool softwareAdapter = false;
  };

  struct Display {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t scalePercent = 100;
    uint32_t refreshRateHz = 0;  // 0 when unknown
    bool primary = false;
  };

  std::u16string osName;
  std::u16string osVersion;
  std::u16string architecture;
  std::u16string computer;
  std::u16string processorName;
  uint32_t cores = 0;
  uint32_t logicalProcessors = 0;
  uint64_t installedMemory = 0;
  uint64_t availableMemory = 0;
  std::vector<Gpu> graphicsAdapters;
  std::vector<Display> displays;
  std::u16string locale;
};

// Gathers the record: OS (os-release and the kernel), computer (DMI), processor and memory
// (/proc), graphics adapters, displays, locale. Slow and fallible, so it runs when the crash
// reporter is configured and never inside a crash handler.
SystemInfo ReadSystemInfo();

// The indented "  Label: value\n" lines of a report's System section.
std::u16string FormatSystemInfo(const SystemInfo& info);

// The running kernel's release numbers ("6.1.0-18-amd64" gives 6, 1, 0), read once per process;
// zeros when uname fails or the release does not start with numbers.
struct OsVersion {
  uint32_t majorVersion = 0;
  uint32_t minorVersion = 0;
  uint32_t buildNumber = 0;

  bool operator==(const OsVersion&) const = default;
};
OsVersion OsVersionNumbers();

// A short text value kept in a file of its own (/sys/class/dmi/id/sys_vendor and friends):
// trailing spaces, zero bytes and line feeds removed, then leading spaces (tabs stay). Empty when
// the file is missing, unreadable or longer than 1022 bytes.
std::u16string ReadSystemTextFile(const std::filesystem::path& path);

// "%.1f GB" of the count in units of 2^30 bytes, always with a decimal point.
std::u16string FormatGigabytes(uint64_t bytes);

// Display scale from a horizontal DPI, rounded to the nearest percent; 100 for an unknown (0) DPI.
uint32_t DisplayScalePercent(uint32_t dpi);

// The monitors are known only to the window layer, which installs this once it has a display
// connection; until then (and on machines without a display) the list is empty. A provider that
// throws also gives an empty list. An empty callable removes the provider.
using DisplayListProvider = std::function<std::vector<SystemInfo::Display>()>;
void SetDisplayListProvider(DisplayListProvider provider);

}  // namespace crl::platform
