#include "platform/crash/system_info.h"

#include <sys/utsname.h>

#include <charconv>
#include <cstdio>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "platform/crash/system_info_sources.h"
#include "platform/files/posix_file.h"
#include "platform/language/system_locale.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace sources = system_info_sources;

// /proc/cpuinfo grows with the number of processors (about 1.5 KiB each).
constexpr std::size_t kMaxProcFileBytes = 4 * 1024 * 1024;
constexpr std::size_t kMaxSystemTextBytes = 1022;

// The name the software GPU runtime gives itself; it is the only adapter this program draws with.
constexpr char16_t kSoftwareAdapterName[] = u"Software Adapter";

std::mutex& DisplayProviderMutex() {
  static std::mutex mutex;
  return mutex;
}

DisplayListProvider& DisplayProvider() {
  static DisplayListProvider provider;
  return provider;
}

std::optional<utsname> Uname() {
  utsname names{};
  if (uname(&names) != 0) return std::nullopt;
  return names;
}

std::string ReadProcFile(const char* path) {
  return ReadRegularFile(path, kMaxProcFileBytes).value_or(std::string{});
}

void AppendAscii(std::u16string& out, std::string_view ascii) {
  out.append(ascii.begin(), ascii.end());
}

template <typename Number>
void AppendNumber(std::u16string& out, Number value) {
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  AppendAscii(out, std::string_view(buffer, result.ptr - buffer));
}

void AppendHex4(std::u16string& out, uint32_t value) {
  char buffer[16];
  const int n = std::snprintf(buffer, sizeof buffer, "%04X", value);
  AppendAscii(out, std::string_view(buffer, n > 0 ? static_cast<std::size_t>(n) : 0));
}

void AppendLine(std::u16string& out, std::u16string_view label, std::u16string_view value) {
  if (value.empty()) return;
  out += u"  ";
  out += label;
  out += u": ";
  out += value;
  out += u'\n';
}

// " (a, b, c)", or nothing for no details.
void AppendDetails(std::u16string& out, const std::vector<std::u16string>& details) {
  if (details.empty()) return;
  out += u" (";
  for (std::size_t i = 0; i < details.size(); ++i) {
    if (i > 0) out += u", ";
    out += details[i];
  }
  out += u')';
}

void ReadOsFields(SystemInfo& info) {
  std::string name = sources::OsNameFromOsRelease(ReadProcFile("/etc/os-release"));
  if (name.empty()) name = sources::OsNameFromOsRelease(ReadProcFile("/usr/lib/os-release"));
  info.osName = name.empty() ? u"Linux" : WidenText(name);

  const auto names = Uname();
  if (!names) return;
  const std::string release = sources::TrimSystemText(names->release);
  if (!release.empty()) info.osVersion = u"kernel " + WidenText(release);
  info.architecture = WidenText(sources::ArchitectureText(sources::TrimSystemText(names->machine),
                                                          sources::ProcessArchitecture()));
}

void ReadComputerProcessorAndMemory(SystemInfo& info) {
  const std::u16string maker = ReadSystemTextFile("/sys/class/dmi/id/sys_vendor");
  const std::u16string product = ReadSystemTextFile("/sys/class/dmi/id/product_name");
  info.computer = maker;
  if (!maker.empty() && !product.empty()) info.computer += u' ';
  info.computer += product;

  const sources::CpuInfo cpu = sources::ParseCpuInfo(ReadProcFile("/proc/cpuinfo"));
  info.processorName = WidenText(cpu.processorName);
  info.cores = cpu.cores;
  info.logicalProcessors = cpu.logicalProcessors;

  const sources::MemInfo memory = sources::ParseMemInfo(ReadProcFile("/proc/meminfo"));
  info.installedMemory = memory.total;
  info.availableMemory = memory.available;
}

std::vector<SystemInfo::Display> ReadDisplays() {
  DisplayListProvider provider;
  {
    std::lock_guard lock(DisplayProviderMutex());
    provider = DisplayProvider();
  }
  if (!provider) return {};
  try {
    return provider();
  } catch (...) {
    return {};
  }
}

}  // namespace

SystemInfo ReadSystemInfo() {
  SystemInfo info;
  ReadOsFields(info);
  ReadComputerProcessorAndMemory(info);
  SystemInfo::Gpu software;
  software.name = kSoftwareAdapterName;
  software.softwareAdapter = true;
  info.graphicsAdapters.push_back(std::move(software));
  info.displays = ReadDisplays();
  info.locale = UserLocaleName();
  return info;
}

std::u16string FormatSystemInfo(const SystemInfo& info) {
  std::u16string out;
  out.reserve(1024);

  std::u16string os = info.osName;
  if (!info.osVersion.empty()) {
    if (!os.empty()) os += u' ';
    os += info.osVersion;
  }
  AppendLine(out, u"OS", os);
  AppendLine(out, u"Architecture", info.architecture);
  AppendLine(out, u"Computer", info.computer);

  std::u16string cpu = info.processorName;
  if (info.cores != 0 || info.logicalProcessors != 0) {
    cpu += cpu.empty() ? u"(" : u" (";
    AppendNumber(cpu, info.cores);
    cpu += u" cores, ";
    AppendNumber(cpu, info.logicalProcessors);
    cpu += u" threads)";
  }
  AppendLine(out, u"CPU", cpu);

  if (info.installedMemory != 0) {
    std::u16string memory = FormatGigabytes(info.installedMemory) + u" installed";
    if (info.availableMemory != 0) {
      memory += u", " + FormatGigabytes(info.availableMemory) + u" available";
    }
    AppendLine(out, u"Memory", memory);
  }

  for (std::size_t i = 0; i < info.graphicsAdapters.size(); ++i) {
    const SystemInfo::Gpu& gpu = info.graphicsAdapters[i];
    std::vector<std::u16string> details;
    if (!gpu.driverVersion.empty()) details.push_back(u"driver " + gpu.driverVersion);
    if (gpu.dedicatedVideoMemory != 0) {
      details.push_back(FormatGigabytes(gpu.dedicatedVideoMemory) + u" dedicated");
    }
    if (gpu.vendorId != 0) {
      std::u16string ids;
      AppendHex4(ids, gpu.vendorId);
      ids += u':';
      AppendHex4(ids, gpu.deviceId);
      details.push_back(std::move(ids));
    }
    if (gpu.softwareAdapter) details.push_back(u"software");
    std::u16string label = u"GPU ";
    AppendNumber(label, i + 1);
    std::u16string value = gpu.name;
    AppendDetails(value, details);
    AppendLine(out, label, value);
  }

  for (std::size_t i = 0; i < info.displays.size(); ++i) {
    const SystemInfo::Display& display = info.displays[i];
    std::u16string value;
    AppendNumber(value, display.width);
    value += u'x';
    AppendNumber(value, display.height);
    value += u" at ";
    // Printed as a signed number, as the record's other display sizes are.
    AppendNumber(value, static_cast<int32_t>(display.scalePercent));
    value += u'%';
    std::vector<std::u16string> details;
    if (display.refreshRateHz != 0) {
      std::u16string rate;
      AppendNumber(rate, static_cast<int32_t>(display.refreshRateHz));
      details.push_back(rate + u" Hz");
    }
    if (display.primary) details.push_back(u"primary");
    AppendDetails(value, details);
    std::u16string label = u"Display ";
    AppendNumber(label, i + 1);
    AppendLine(out, label, value);
  }

  AppendLine(out, u"Locale", info.locale);
  return out;
}

OsVersion OsVersionNumbers() {
  static const OsVersion numbers = [] {
    const auto names = Uname();
    return names ? system_info_sources::ParseKernelRelease(names->release) : OsVersion{};
  }();
  return numbers;
}

std::u16string ReadSystemTextFile(const std::filesystem::path& path) {
  const auto content = ReadRegularFile(path, kMaxSystemTextBytes);
  if (!content) return {};
  return WidenText(system_info_sources::TrimSystemText(*content));
}

std::u16string FormatGigabytes(uint64_t bytes) {
  const double gigabytes = static_cast<double>(bytes) / static_cast<double>(uint64_t{1} << 30);
  char buffer[64];
  const auto result =
      std::to_chars(buffer, buffer + sizeof buffer, gigabytes, std::chars_format::fixed, 1);
  std::u16string text;
  AppendAscii(text, std::string_view(buffer, result.ptr - buffer));
  text += u" GB";
  return text;
}

uint32_t DisplayScalePercent(uint32_t dpi) {
  if (dpi == 0) return 100;
  return static_cast<uint32_t>((uint64_t{dpi} * 100 + 48) / 96);
}

void SetDisplayListProvider(DisplayListProvider provider) {
  DisplayListProvider previous;
  {
    std::lock_guard lock(DisplayProviderMutex());
    previous = std::exchange(DisplayProvider(), std::move(provider));
  }
}

}  // namespace crl::platform
