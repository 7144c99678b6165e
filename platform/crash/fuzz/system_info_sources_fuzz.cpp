// Reads fuzz bytes as each source of the crash report's system record: os-release, /proc/cpuinfo,
// /proc/meminfo, a kernel release, a uname machine name and a short /sys text file. Texts come
// out trimmed, counts never exceed the lines that make them, kernel numbers read back from
// their own text, and a /sys file reads as its trimmed text or, when too long, as nothing.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "platform/crash/system_info.h"
#include "platform/crash/system_info_sources.h"
#include "platform/testing/fuzz_files.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace {

namespace sources = crl::platform::system_info_sources;

void Require(bool property) {
  if (!property) __builtin_trap();
}

// The largest /sys text file that is read at all.
constexpr std::size_t kMaxSystemTextBytes = 1022;

void CheckTrimmed(const std::string& text) {
  Require(sources::TrimSystemText(text) == text);
  if (text.empty()) return;
  Require(text.front() != ' ');
  Require(text.back() != ' ' && text.back() != '\n' && text.back() != '\0');
}

std::size_t CountLines(std::string_view text) {
  std::size_t lines = text.empty() ? 0 : 1;
  for (const char c : text)
    lines += c == '\n' ? 1 : 0;
  return lines;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  const std::string trimmed = sources::TrimSystemText(text);
  CheckTrimmed(trimmed);
  Require(text.find(trimmed) != std::string_view::npos);

  CheckTrimmed(sources::OsNameFromOsRelease(text));

  const sources::CpuInfo cpu = sources::ParseCpuInfo(text);
  CheckTrimmed(cpu.processorName);
  Require(cpu.logicalProcessors <= CountLines(text));
  Require(cpu.cores <= CountLines(text));

  const sources::MemInfo memory = sources::ParseMemInfo(text);
  Require(memory.total % 1024 == 0 && memory.available % 1024 == 0);

  const crl::platform::OsVersion version = sources::ParseKernelRelease(text);
  const std::string release = std::to_string(version.majorVersion) + "." +
                              std::to_string(version.minorVersion) + "." +
                              std::to_string(version.buildNumber);
  Require(sources::ParseKernelRelease(release) == version);

  const std::string architecture = sources::ArchitectureText(text, sources::ProcessArchitecture());
  Require(architecture.starts_with("x64") || architecture.starts_with("x86") ||
          architecture.starts_with("arm") || architecture.starts_with("unknown"));

  const std::filesystem::path file = crl::platform::testing::EmptyScratchFolder() / "sys_vendor";
  crl::platform::testing::WriteText(file, std::string(text));
  const std::u16string read = crl::platform::ReadSystemTextFile(file);
  if (text.size() > kMaxSystemTextBytes) {
    Require(read.empty());
  } else {
    Require(read == crl::platform::WidenText(trimmed));
  }
  return 0;
}
