#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crash/crash_report_text.h"

namespace crl::platform {

// At most this many frame lines go into a report.
inline constexpr std::size_t kMaxReportedFrames = 64;

// Program counters taken from a crashing thread, innermost first. A return address points just
// past its call, so it is looked up one byte earlier to land on the call's own line.
struct CapturedFrame {
  std::uintptr_t pc = 0;
  bool returnAddress = false;
};

// The modules already given a module line in one report, by base address.
using SeenModules = std::vector<std::uintptr_t>;

// Opens the symbol and line tables of every module loaded now. Runs at most once successfully;
// a failed start is tried again at the next call. Only the crash reporter thread (or a test)
// calls it.
void InitializeSymbols();

// The frame line of a code address: "module!symbol+0x1C  [file.cpp:42]" with symbols,
// "module+0x1A2B" (the offset from the module's base) without them, "0x%016llX" outside every
// module. The first time a module is met, its module line is appended to `moduleLines`:
// "module  base 0x%016llX size 0x%X timestamp 0x%08X", then " version " and the build's version
// for the program itself, then " build-id " and the module's GNU build id.
std::u16string DescribeAddress(const CapturedFrame& frame, SeenModules& seen,
                               std::vector<std::u16string>& moduleLines);

// The frames after `skip` become the stack frames of `details` (at most kMaxReportedFrames), the
// modules they lie in its modules, and the first frame its location unless that is set already.
void WalkStack(const std::vector<CapturedFrame>& frames, std::size_t skip, SeenModules& seen,
               CrashDetails& details);

// The version of a module file as four numbers: the build's own version for this program's
// executable, empty for every other file.
std::u16string FileVersionText(const std::filesystem::path& path);

}  // namespace crl::platform
