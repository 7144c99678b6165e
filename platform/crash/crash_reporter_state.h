#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace crl::platform {

// How the program wants its crashes reported. Empty texts and paths are filled in by
// ConfigureCrashReporter.
struct CrashReporterConfig {
  std::u16string productName;  // empty: the identity's display name
  std::u16string version;
  std::u16string build;
  std::u16string helpLink;  // empty: no "Get help" line and no community button
  std::filesystem::path crashFolder;
  std::filesystem::path logPath;
  bool showDialog = true;
  uint64_t crashSetsToKeep = 10;
};

// An extra section of a report. A section with an empty title is not printed.
struct CrashReportSection {
  std::u16string title;
  std::vector<std::u16string> lines;
};

// A file placed beside the report in a crash archive. `name` is the entry name below the crash's
// own folder; an attachment with an empty name is skipped.
struct CrashAttachment {
  std::string name;
  std::string data;
};

using CrashAttachmentProvider = std::function<std::vector<CrashAttachment>()>;
using CrashSectionProvider = std::function<std::vector<CrashReportSection>()>;

inline constexpr std::size_t kMaxCrashFacts = 32;
inline constexpr std::size_t kMaxRecentLogLines = 48;

// The one process-wide record a crash or diagnostics report draws on beyond what the crash
// itself captures.
//
// Every field but reportingThreadId and the providers is written under `lock`. The configuration
// fields (names, folders, switches, start times, system text) change only while the program
// configures the reporter at start-up, so report code reads them without the lock. Facts and the
// recent log are read under the lock, and crash-time readers only try it: the crashing thread may
// hold it.
struct CrashReporterState {
  std::mutex lock;

  std::u16string productName;
  std::u16string version;
  std::u16string build;
  std::u16string helpLink;
  std::u16string crashFolder;
  std::u16string logPath;
  bool showDialog = true;
  uint64_t crashSetsToKeep = 10;
  bool configured = false;
  bool installed = false;

  int64_t startTimeWall = 0;    // 100 ns units since 1970-01-01 00:00 UTC
  int64_t startTimeSteady = 0;  // nanoseconds of the monotonic clock

  // The finished body of the report's System section; empty means not collected.
  std::u16string systemText;

  // In order of first insertion; at most kMaxCrashFacts.
  std::vector<std::pair<std::u16string, std::u16string>> facts;
  // Oldest first; at most kMaxRecentLogLines.
  std::deque<std::u16string> recentLog;

  // Held by shared pointer so that a provider being called keeps living while another thread
  // replaces it. Guarded by providerLock rather than `lock`: collecting must not wait for
  // `lock`, which the crashed thread may hold, and providerLock is only ever held to copy or swap
  // these pointers, never while a provider runs.
  std::mutex providerLock;
  std::shared_ptr<const CrashAttachmentProvider> attachmentProvider;
  std::shared_ptr<const CrashSectionProvider> sectionProvider;

  uint64_t uiThreadId = 0;  // the thread that last configured the reporter

  // 0 while no thread writes a crash report; set once, by compare-and-swap only.
  std::atomic<uint64_t> reportingThreadId{0};
};

// Made on first use; lives until the process ends.
CrashReporterState& GetCrashReporterState();

// Fills in the defaults (product name, crash folder, log path), applies the environment's dialog
// switches, gathers the machine description, and stores it all. The first call also records the
// process's start time; later calls replace every value but keep that start time. Everything
// slow happens here so that a crash never has to do it.
void ConfigureCrashReporter(CrashReporterConfig config);

// A "key: value" line of every later report's Configuration section. An existing key (compared
// exactly) gets the new value; a new key beyond the first kMaxCrashFacts is ignored.
void SetCrashFact(std::u16string_view key, std::u16string_view value);

// An empty callable removes the provider.
void SetCrashAttachmentProvider(CrashAttachmentProvider provider);
void SetCrashSectionProvider(CrashSectionProvider provider);

// The registered provider's list; empty when none is registered or the provider throws. Safe to
// call while another thread holds the state's lock.
std::vector<CrashAttachment> CollectCrashAttachments();
std::vector<CrashReportSection> CollectCrashSections();

// Keeps a copy of the line in the ring of the most recent log lines.
void RecordCrashLogLine(std::u16string_view line);

// The wall clock in 100 ns units since 1970-01-01 00:00 UTC, and the monotonic clock in
// nanoseconds: the clocks of the reporter's start times and of every report.
int64_t WallClockTicksNow();
int64_t SteadyClockNanosNow();

// The caller's thread id as the crash reporter records it (the kernel's thread id); never 0.
// Async-signal-safe.
uint64_t CurrentThreadId();

enum class CrashClaim {
  Claimed,          // the caller writes the report
  ClaimedByCaller,  // the caller already holds the claim: it failed again while reporting
  ClaimedByOther,   // another thread is writing the report
};

// One compare-and-swap of `reportingThreadId` from 0 to `threadId`. Async-signal-safe.
CrashClaim TryClaimCrashReport(std::atomic<uint64_t>& reportingThreadId, uint64_t threadId);

// Lets exactly one thread write a crash report. True for the first caller; false when the same
// thread asks again (it must not start a second report). Any other thread never returns: it
// sleeps for ever, so that the process ends through the reporting thread.
bool ClaimCrashReport(uint64_t threadId);

// True when the environment asks for no crash dialog: <APPNAME>_UI_TEST_MODE is exactly "1" or
// CRL_CRASH_DIALOG is exactly "0".
bool CrashDialogSuppressed();

}  // namespace crl::platform
