#pragma once

#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/crash/crash_reporter_state.h"

namespace crl::platform::testing {

// The crash reporter's state is process-wide. A test that changes it holds one of these: the
// configuration, facts, log lines and providers are put back as they were when it goes.
class ScopedCrashReporterState {
 public:
  ScopedCrashReporterState() {
    CrashReporterState& state = GetCrashReporterState();
    std::lock_guard lock(state.lock);
    productName_ = state.productName;
    version_ = state.version;
    build_ = state.build;
    helpLink_ = state.helpLink;
    crashFolder_ = state.crashFolder;
    logPath_ = state.logPath;
    systemText_ = state.systemText;
    showDialog_ = state.showDialog;
    configured_ = state.configured;
    startTimeWall_ = state.startTimeWall;
    startTimeSteady_ = state.startTimeSteady;
    uiThreadId_ = state.uiThreadId;
    facts_ = state.facts;
    recentLog_ = state.recentLog;
  }

  ~ScopedCrashReporterState() {
    SetCrashAttachmentProvider({});
    SetCrashSectionProvider({});
    CrashReporterState& state = GetCrashReporterState();
    std::lock_guard lock(state.lock);
    state.productName = productName_;
    state.version = version_;
    state.build = build_;
    state.helpLink = helpLink_;
    state.crashFolder = crashFolder_;
    state.logPath = logPath_;
    state.systemText = systemText_;
    state.showDialog = showDialog_;
    state.configured = configured_;
    state.startTimeWall = startTimeWall_;
    state.startTimeSteady = startTimeSteady_;
    state.uiThreadId = uiThreadId_;
    state.facts = facts_;
    state.recentLog = recentLog_;
  }

  ScopedCrashReporterState(const ScopedCrashReporterState&) = delete;
  ScopedCrashReporterState& operator=(const ScopedCrashReporterState&) = delete;

  // Changes the state under its lock.
  template <typename Change>
  static void Set(Change change) {
    CrashReporterState& state = GetCrashReporterState();
    std::lock_guard lock(state.lock);
    change(state);
  }

 private:
  std::u16string productName_, version_, build_, helpLink_, crashFolder_, logPath_, systemText_;
  bool showDialog_ = true;
  bool configured_ = false;
  int64_t startTimeWall_ = 0;
  int64_t startTimeSteady_ = 0;
  uint64_t uiThreadId_ = 0;
  std::vector<std::pair<std::u16string, std::u16string>> facts_;
  std::deque<std::u16string> recentLog_;
};

}  // namespace crl::platform::testing
