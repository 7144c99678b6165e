#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/crash/crash_reporter_state.h"

namespace crl::platform {

// What a crash capture found, handed to the report. Empty for a diagnostics report.
struct CrashDetails {
  std::u16string kind;  // short name of what happened ("Access violation")
  std::u16string details;
  std::u16string location;                  // the symbolised place of the fault
  std::vector<std::u16string> stackFrames;  // finished frame lines, innermost first
  std::vector<std::u16string> modules;      // finished module lines
  uint64_t threadId = 0;                    // 0: the thread that writes the report
  bool onUiThread = false;
  std::vector<std::u16string> companionFiles;  // files written for this crash (the dump)
};

// What a diagnostics package is made from, gathered before its worker starts.
struct DiagnosticsReportInputs {
  std::u16string reportText;  // diagnostics form
  std::u16string logPath;
  std::u16string crashFolder;
};

// The whole report as one text with LF line ends: title, program and process facts, the
// exception with its stack and modules (crash form only), the machine, the configuration, the
// application's sections and the most recent log lines. `reportPath` is printed in crash form
// only. Safe to build while the crashing thread holds the reporter's lock: facts and log lines
// are only tried for, and a note stands in their place.
std::u16string CrashReportText(const CrashDetails& details, std::u16string_view reportPath,
                               bool diagnostics);

// The name of an exception code of the table every report uses ("Access violation" for
// 0xC0000005); "Exception 0x%08X" for any other code.
std::u16string ExceptionCodeName(uint32_t code);

// The codes the crash handlers map their signals to.
inline constexpr uint32_t kExceptionBreakpoint = 0x80000003;
inline constexpr uint32_t kExceptionAccessViolation = 0xC0000005;
inline constexpr uint32_t kExceptionInPageError = 0xC0000006;
inline constexpr uint32_t kExceptionIllegalInstruction = 0xC000001D;
inline constexpr uint32_t kExceptionArrayBoundsExceeded = 0xC000008C;
inline constexpr uint32_t kExceptionFloatDenormalOperand = 0xC000008D;
inline constexpr uint32_t kExceptionFloatDivideByZero = 0xC000008E;
inline constexpr uint32_t kExceptionFloatInexactResult = 0xC000008F;
inline constexpr uint32_t kExceptionFloatInvalidOperation = 0xC0000090;
inline constexpr uint32_t kExceptionFloatOverflow = 0xC0000091;
inline constexpr uint32_t kExceptionFloatUnderflow = 0xC0000093;
inline constexpr uint32_t kExceptionIntegerDivideByZero = 0xC0000094;
inline constexpr uint32_t kExceptionIntegerOverflow = 0xC0000095;
inline constexpr uint32_t kExceptionPrivilegedInstruction = 0xC0000096;
inline constexpr uint32_t kExceptionStackOverflow = 0xC00000FD;

// The diagnostics form of the report for the calling thread, with the log path and crash folder
// of the reporter.
DiagnosticsReportInputs BuildDiagnosticsReport();

// `ticks` are 100 ns units since 1970-01-01 UTC, shown in local time to the second:
// "2026-09-16 12:34:21" and "20260916-123421".
std::u16string FormatReportTime(int64_t ticks);
std::u16string FormatFileStamp(int64_t ticks);

// The end of a log file as text, at most `maxBytes` of it: UTF-8, or UTF-16LE when the second
// byte is 0 (a byte order mark is dropped). A cut read loses its partial first line; carriage
// returns and trailing line feeds are removed. Empty when the file cannot be read.
std::u16string ReadLogTail(const std::filesystem::path& path, uint64_t maxBytes);

// The environment entries ("NAME=value") a report lists: those starting with the upper-case
// application name and "_", or with "CRL_", in the environment's own order. The link's session
// nonce is never among them.
std::vector<std::u16string> ReportEnvironmentVariables();

// The application's report sections, clipped: at most 8 sections of at most 80 lines (a note
// tells how many more there were) of at most 400 units each.
std::vector<CrashReportSection> GatherReportSections();

}  // namespace crl::platform
