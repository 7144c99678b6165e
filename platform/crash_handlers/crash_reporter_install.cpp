#include "platform/crash_handlers/crash_reporter_install.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <utility>

#include "platform/crash_files/crash_files.h"
#include "platform/crash_handlers/crash_capture.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"

// glibc's report of a failed check of its own, which ends in abort().
extern "C" [[noreturn]] void __chk_fail();

namespace crl::platform {
namespace {

constexpr uint32_t kDefaultCrashTestDelayMs = 3000;
constexpr std::size_t kMaxVariableLength = 31;

// The value of a variable as the crash tests read it: empty when unset or too long.
std::string ReadVariable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || std::strlen(value) > kMaxVariableLength) return {};
  return value;
}

uint32_t ParseDelay(const std::string& text) {
  uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') break;
    value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(c - '0'), UINT32_MAX);
  }
  return static_cast<uint32_t>(value);
}

// The UI-thread crash test waiting for its time.
struct PendingUiTest {
  std::mutex mutex;
  std::u16string kind;
  uint64_t threadId = 0;
  std::chrono::steady_clock::time_point due;
  bool pending = false;
  std::function<void()> wake;
};

PendingUiTest& UiTest() {
  static PendingUiTest* const test = new PendingUiTest();
  return *test;
}

// Kept out of the sanitizers' view: these are the faults the crash handlers are to see.
[[gnu::noinline]] __attribute__((no_sanitize("address", "undefined"))) void WriteToAddress16() {
  static volatile std::uintptr_t address = 16;
  *reinterpret_cast<volatile int*>(address) = 1;
}

}  // namespace

void InstallCrashReporter(CrashReporterConfig config) {
  ConfigureCrashReporter(std::move(config));
  CrashReporterState& state = GetCrashReporterState();
  std::filesystem::path folder;
  uint64_t keep = 0;
  {
    std::lock_guard lock(state.lock);
    if (state.installed) return;
    state.installed = true;
    folder = std::filesystem::path(NarrowText(state.crashFolder));
    keep = state.crashSetsToKeep;
  }
  std::error_code ignored;
  std::filesystem::create_directories(folder, ignored);
  PruneCrashLogs(folder, keep);
  InstallCrashHandlers();
  StartCrashTestFromEnvironment();
}

CrashTestRequest ReadCrashTestRequest(bool dialogShown) {
  CrashTestRequest request;
  request.kind = WidenText(ReadVariable("CRL_CRASH_TEST"));
  const std::string thread = ReadVariable("CRL_CRASH_TEST_THREAD");
  request.onUiThread = thread == "ui" || (thread.empty() && dialogShown);
  const std::string delay = ReadVariable("CRL_CRASH_TEST_DELAY_MS");
  request.delayMs = delay.empty() ? kDefaultCrashTestDelayMs : ParseDelay(delay);
  return request;
}

void StartCrashTestFromEnvironment() {
  CrashTestRequest request = ReadCrashTestRequest(GetCrashReporterState().showDialog);
  if (request.kind.empty()) return;
  ScheduleCrashTest(std::move(request.kind), request.onUiThread, request.delayMs);
}

void ScheduleCrashTest(std::u16string kind, bool onUiThread, uint32_t delayMs) {
  if (!onUiThread) {
    StartThread({"crash-test"}, [kind = std::move(kind), delayMs] {
      std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
      RunCrashTest(kind);
    }).detach();
    return;
  }
  PendingUiTest& test = UiTest();
  {
    std::lock_guard lock(test.mutex);
    test.kind = std::move(kind);
    test.threadId = CurrentThreadId();
    test.due = std::chrono::steady_clock::now() + std::chrono::milliseconds(delayMs);
    test.pending = true;
  }
  // An idle loop takes no message; this one makes it look once the test is due.
  StartThread({"crash-test-wake"}, [delayMs] {
    std::this_thread::sleep_for(std::chrono::milliseconds(delayMs + 50));
    std::function<void()> wake;
    {
      std::lock_guard lock(UiTest().mutex);
      wake = UiTest().wake;
    }
    if (wake) wake();
  }).detach();
}

void OnUiThreadMessage() {
  PendingUiTest& test = UiTest();
  std::u16string kind;
  {
    std::lock_guard lock(test.mutex);
    if (!test.pending || test.threadId != CurrentThreadId() ||
        std::chrono::steady_clock::now() < test.due)
      return;
    test.pending = false;
    kind = test.kind;
  }
  RunCrashTest(kind);
}

void SetUiThreadWake(std::function<void()> wake) {
  std::lock_guard lock(UiTest().mutex);
  UiTest().wake = std::move(wake);
}

void RunCrashTest(std::u16string_view kind) {
  if (kind == u"av") {
    WriteToAddress16();
  } else if (kind == u"throw") {
    throw std::runtime_error("CRL_CRASH_TEST asked for an uncaught exception");
  } else if (kind == u"abort") {
    std::abort();
  } else if (kind == u"terminate") {
    std::terminate();
  } else if (kind == u"invalid") {
    __chk_fail();
  }
}

}  // namespace crl::platform
