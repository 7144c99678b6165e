#include "platform/crash/crash_reporter_state.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <thread>

#include "platform/crash/system_info.h"
#include "platform/identity/app_folders.h"
#include "platform/identity/app_identity.h"
#include "platform/text/char_class.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

namespace fs = std::filesystem;

std::u16string PathText(const fs::path& path) {
  return WidenText(path.native());
}

// Used when the data folder is unavailable. The folder name carries the user id: the system's
// temporary folder is shared by every user, and one user's crash reports (log lines, project
// attachments) must never land in a folder another user made first.
fs::path TemporaryCrashFolder() {
  std::error_code error;
  fs::path temporary = fs::temp_directory_path(error);
  if (error) temporary.clear();
  return temporary / ("Corlane-" + std::to_string(geteuid())) / "Crashes";
}

// The provider as registered. Not under the state's lock: at a crash, the thread that asks may
// be waiting on a thread that crashed while holding it.
template <typename Provider>
std::shared_ptr<const Provider> CurrentProvider(
    std::shared_ptr<const Provider> CrashReporterState::*field) {
  CrashReporterState& state = GetCrashReporterState();
  std::lock_guard lock(state.providerLock);
  return state.*field;
}

template <typename Result, typename Provider>
std::vector<Result> CallProvider(const std::shared_ptr<const Provider>& provider) {
  if (!provider || !*provider) return {};
  try {
    return (*provider)();
  } catch (...) {
    return {};
  }
}

template <typename Provider>
void ReplaceProvider(std::shared_ptr<const Provider> CrashReporterState::*field,
                     Provider provider) {
  std::shared_ptr<const Provider> next;
  if (provider) next = std::make_shared<const Provider>(std::move(provider));
  CrashReporterState& state = GetCrashReporterState();
  std::unique_lock lock(state.providerLock);
  (state.*field).swap(next);
  lock.unlock();
  // `next` now holds the previous provider, released here without the lock.
}

}  // namespace

CrashReporterState& GetCrashReporterState() {
  // Never destroyed: a crash in a static destructor at exit must still find the state intact.
  static CrashReporterState* const state = new CrashReporterState();
  return *state;
}

void ConfigureCrashReporter(CrashReporterConfig config) {
  if (config.productName.empty()) config.productName = ui::CurrentAppIdentity().displayName;

  if (config.crashFolder.empty() || config.logPath.empty()) {
    if (const std::optional<AppFolderPaths> folders = AppDataFolders()) {
      if (config.crashFolder.empty()) config.crashFolder = folders->dataDir / "Crashes";
      if (config.logPath.empty()) config.logPath = folders->startupLogFile;
    }
  }
  if (config.crashFolder.empty()) config.crashFolder = TemporaryCrashFolder();

  if (config.showDialog && CrashDialogSuppressed()) config.showDialog = false;

  std::u16string systemText = FormatSystemInfo(ReadSystemInfo());

  CrashReporterState& state = GetCrashReporterState();
  std::lock_guard lock(state.lock);
  if (!state.configured) {
    state.startTimeWall = WallClockTicksNow();
    state.startTimeSteady = SteadyClockNanosNow();
  }
  state.productName = std::move(config.productName);
  state.version = std::move(config.version);
  state.build = std::move(config.build);
  state.helpLink = std::move(config.helpLink);
  state.crashFolder = PathText(config.crashFolder);
  state.logPath = PathText(config.logPath);
  state.showDialog = config.showDialog;
  state.crashSetsToKeep = config.crashSetsToKeep;
  state.systemText = std::move(systemText);
  state.configured = true;
  state.uiThreadId = CurrentThreadId();
}

void SetCrashFact(std::u16string_view key, std::u16string_view value) {
  CrashReporterState& state = GetCrashReporterState();
  std::lock_guard lock(state.lock);
  for (auto& fact : state.facts) {
    if (fact.first == key) {
      fact.second.assign(value);
      return;
    }
  }
  if (state.facts.size() < kMaxCrashFacts) state.facts.emplace_back(key, value);
}

void SetCrashAttachmentProvider(CrashAttachmentProvider provider) {
  ReplaceProvider(&CrashReporterState::attachmentProvider, std::move(provider));
}

void SetCrashSectionProvider(CrashSectionProvider provider) {
  ReplaceProvider(&CrashReporterState::sectionProvider, std::move(provider));
}

std::vector<CrashAttachment> CollectCrashAttachments() {
  return CallProvider<CrashAttachment>(CurrentProvider(&CrashReporterState::attachmentProvider));
}

std::vector<CrashReportSection> CollectCrashSections() {
  return CallProvider<CrashReportSection>(CurrentProvider(&CrashReporterState::sectionProvider));
}

void RecordCrashLogLine(std::u16string_view line) {
  CrashReporterState& state = GetCrashReporterState();
  std::lock_guard lock(state.lock);
  state.recentLog.emplace_back(line);
  while (state.recentLog.size() > kMaxRecentLogLines)
    state.recentLog.pop_front();
}

int64_t WallClockTicksNow() {
  using Ticks = std::chrono::duration<int64_t, std::ratio<1, 10'000'000>>;
  return std::chrono::duration_cast<Ticks>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

int64_t SteadyClockNanosNow() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

uint64_t CurrentThreadId() {
  return static_cast<uint64_t>(syscall(SYS_gettid));
}

CrashClaim TryClaimCrashReport(std::atomic<uint64_t>& reportingThreadId, uint64_t threadId) {
  uint64_t expected = 0;
  if (reportingThreadId.compare_exchange_strong(expected, threadId)) return CrashClaim::Claimed;
  return expected == threadId ? CrashClaim::ClaimedByCaller : CrashClaim::ClaimedByOther;
}

bool ClaimCrashReport(uint64_t threadId) {
  switch (TryClaimCrashReport(GetCrashReporterState().reportingThreadId, threadId)) {
    case CrashClaim::Claimed:
      return true;
    case CrashClaim::ClaimedByCaller:
      return false;
    case CrashClaim::ClaimedByOther:
      break;
  }
  // The reporting thread ends the process; this one must neither report nor carry on.
  for (;;)
    std::this_thread::sleep_for(std::chrono::seconds(60));
}

bool CrashDialogSuppressed() {
  std::u16string appName = ui::CurrentAppIdentity().appName;
  for (char16_t& unit : appName)
    unit = UpperCaseUnit(unit);
  const std::string testModeVariable = NarrowText(appName) + "_UI_TEST_MODE";
  const char* testMode = std::getenv(testModeVariable.c_str());
  if (testMode != nullptr && std::strcmp(testMode, "1") == 0) return true;
  const char* dialog = std::getenv("CRL_CRASH_DIALOG");
  return dialog != nullptr && std::strcmp(dialog, "0") == 0;
}

}  // namespace crl::platform
