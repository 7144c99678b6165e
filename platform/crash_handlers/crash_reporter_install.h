#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/crash/crash_reporter_state.h"

namespace crl::platform {

// Starts the crash reporter once per process, from the main thread, before any window exists:
// configures it, makes and prunes the crash folder, installs the handlers and starts a crash test
// when the environment asks for one. A second call only configures again.
void InstallCrashReporter(CrashReporterConfig config);

// Crash tests make the program crash in a chosen way, on a chosen thread, after a chosen delay,
// to try the whole crash path:
//   CRL_CRASH_TEST          "av" (a write to address 16), "throw" (an uncaught
//                           std::runtime_error), "abort", "terminate", "invalid" (a failed check
//                           of the C library, which aborts); any other value does nothing
//   CRL_CRASH_TEST_THREAD   "ui": the UI thread; empty: the UI thread when the crash dialog is
//                           on, else a worker; anything else: a worker
//   CRL_CRASH_TEST_DELAY_MS milliseconds, 3000 when unset
// Values of 32 characters or more are not read.
void StartCrashTestFromEnvironment();

// What the environment asks for; an empty kind when no test is asked for. `dialogShown` is the
// reporter's dialog switch, which decides the thread when the environment does not.
struct CrashTestRequest {
  std::u16string kind;
  bool onUiThread = false;
  uint32_t delayMs = 0;

  bool operator==(const CrashTestRequest&) const = default;
};
CrashTestRequest ReadCrashTestRequest(bool dialogShown);

// On a worker: after `delayMs` on a thread of its own. On the UI thread (the caller): at the
// first message the UI thread's loop takes once `delayMs` have passed.
void ScheduleCrashTest(std::u16string kind, bool onUiThread, uint32_t delayMs);

// Crashes the calling thread the way `kind` names (exact, case-sensitive); other kinds return.
void RunCrashTest(std::u16string_view kind);

// The UI thread's message loop calls this for every message it takes from its queue: a crash
// test scheduled for the UI thread runs here once it is due.
void OnUiThreadMessage();

// Installed by the UI thread's message loop: wakes the loop from another thread, so that a test
// falls due even while the loop is idle. An empty callable removes it.
void SetUiThreadWake(std::function<void()> wake);

}  // namespace crl::platform
