#include "platform/crash_handlers/tests/crash_child.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "platform/crash/crash_reporter_state.h"
#include "platform/crash_dialog/crash_dialog.h"
#include "platform/crash_handlers/crash_capture.h"
#include "platform/crash_handlers/crash_reporter_install.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/signal_stack.h"

extern char** environ;

namespace crl::platform::test {
namespace {

namespace fs = std::filesystem;

constexpr auto kChildDeadline = std::chrono::seconds(30);
// Long enough for any crash the scenario starts to end the child first.
constexpr auto kCrashWait = std::chrono::seconds(20);

// The faults themselves, out of the sanitizers' sight so that the crash handlers see them (two
// threads writing through null at once are no data race, they are two crashes).
#define CRASH_SITE [[gnu::noinline]] __attribute__((no_sanitize("address", "undefined", "thread")))

volatile std::uintptr_t gZero = 0;

CRASH_SITE void WriteThroughNull() {
  *reinterpret_cast<volatile int*>(gZero) = 1;
}

CRASH_SITE void WriteToReadOnlyPage() {
  void* page = mmap(nullptr, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED) std::_Exit(70);
  *static_cast<volatile int*>(page) = 1;
}

// Deeper than any stack; the limit only tells the compiler that the recursion can end.
CRASH_SITE int Recurse(int depth) {
  volatile char frame[512];
  frame[0] = static_cast<char>(depth);
  if (depth == INT32_MAX) return frame[0];
  return Recurse(depth + 1) + frame[0];
}

CRASH_SITE int DivideByZero() {
  // Both operands unknown: a constant numerator lets the compiler avoid the division.
  volatile int numerator = 7;
  volatile int zero = static_cast<int>(gZero);
  return numerator / zero;
}

[[gnu::noinline]] void AbortHere() {
  std::abort();
}

[[gnu::noinline]] void TerminateHere() {
  std::terminate();
}

[[gnu::noinline]] void ThrowFromHere() {
  throw std::runtime_error("thrown by the crash test");
}

[[gnu::noinline]] void ThrowInt() {
  throw 42;
}

struct Base;
[[gnu::noinline]] void CallVirtual(Base* object);

struct Base {
  Base() { CallVirtual(this); }
  virtual ~Base() = default;
  virtual void Act() = 0;
};

void CallVirtual(Base* object) {
  object->Act();
}

struct Derived final : Base {
  void Act() override {}
};

void WriteErrorLine(const char* text) {
  const std::string line = std::string(text) + "\n";
  [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, line.data(), line.size());
}

// Waits for a crash that a scenario set off elsewhere; the child ends long before.
int WaitForCrash() {
  std::this_thread::sleep_for(kCrashWait);
  return 2;
}

// The "Max core file size" soft limit of a child that has ended but is not reaped yet.
std::string CoreLimitOf(pid_t child) {
  std::ifstream limits("/proc/" + std::to_string(child) + "/limits");
  std::string line;
  while (std::getline(limits, line)) {
    if (!line.starts_with("Max core file size")) continue;
    std::istringstream fields(line.substr(std::strlen("Max core file size")));
    std::string soft;
    fields >> soft;
    return soft;
  }
  return {};
}

}  // namespace

int RunCrashChildScenario(const std::string& scenario, const fs::path& folder, bool allowCore) {
  if (allowCore) {
    rlimit core{};
    getrlimit(RLIMIT_CORE, &core);
    core.rlim_cur = core.rlim_max;
    setrlimit(RLIMIT_CORE, &core);
  }
  // A message loop for the UI-thread crash test: woken by the test's own thread.
  std::mutex loopMutex;
  std::condition_variable loopWoken;
  bool loopWake = false;
  SetUiThreadWake([&] {
    {
      std::lock_guard lock(loopMutex);
      loopWake = true;
    }
    loopWoken.notify_one();
  });

  CrashReporterConfig config;
  config.productName = WidenText(kChildProductName);
  config.version = u"1.2.3.4";
  config.build = u"test build";
  config.crashFolder = folder / "Crashes";
  config.logPath = folder / "startup.log";
  if (scenario == "install-twice") config.crashSetsToKeep = 2;
  InstallCrashReporter(config);
  RecordCrashLogLine(u"child started");
  SetCrashFact(u"Scenario", WidenText(scenario));

  if (scenario == "null-write") WriteThroughNull();
  if (scenario == "read-only-write") WriteToReadOnlyPage();
  if (scenario == "stack-overflow") return Recurse(0);
  if (scenario == "abort") AbortHere();
  if (scenario == "pure-virtual") {
    Derived derived;
  }
  if (scenario == "throw-main") ThrowFromHere();
  if (scenario == "throw-other") ThrowInt();
  if (scenario == "terminate") TerminateHere();
  if (scenario == "divide-by-zero") return DivideByZero();
  if (scenario == "throw-worker") {
    std::thread([] {
      const ThreadSignalStack signalStack;
      ThrowFromHere();
    }).join();
  }
  if (scenario == "crash-in-report") {
    SetCrashSectionProvider([]() -> std::vector<CrashReportSection> {
      WriteThroughNull();
      return {{u"Never shown", {u"line"}}};
    });
    WriteThroughNull();
  }
  if (scenario == "stuck-report") {
    // The crashed thread holds what the report waits for.
    static std::mutex held;
    held.lock();
    SetCrashSectionProvider([]() -> std::vector<CrashReportSection> {
      std::lock_guard lock(held);
      return {};
    });
    SetCrashReportDeadline(std::chrono::milliseconds(500));
    WriteThroughNull();
  }
  if (scenario == "slow-dialog") {
    // The user keeps the dialog open longer than a report may take. The report itself takes
    // well under its deadline, even symbolised under a sanitizer on a loaded machine (from the
    // child's start to its dialog, about a second at most under ThreadSanitizer); the dialog
    // stays open past the deadline by more than the reporter's 100 ms polling step, so that a
    // deadline counting the dialog's time would surely be hit.
    SetCrashReportDeadline(std::chrono::milliseconds(2000));
    SetCrashDialogPresenter([](const CrashDialogTexts&) {
      WriteErrorLine("dialog shown");
      std::this_thread::sleep_for(std::chrono::milliseconds(2500));
    });
    WriteThroughNull();
  }
  if (scenario == "fault-in-dialog") {
    // The dialog itself faults, after the report was written.
    SetCrashDialogPresenter([](const CrashDialogTexts&) {
      WriteErrorLine("dialog shown");
      WriteThroughNull();
    });
    WriteThroughNull();
  }
  if (scenario == "two-threads") {
    std::atomic<int> ready{0};
    const auto crash = [&] {
      const ThreadSignalStack signalStack;
      ready.fetch_add(1);
      while (ready.load() < 2) {
      }
      WriteThroughNull();
    };
    std::thread first(crash);
    std::thread second(crash);
    first.join();
    second.join();
  }
  if (scenario == "ui-thread-test") {
    // The loop of the UI thread: looks at every message until the test is due.
    const auto deadline = std::chrono::steady_clock::now() + kCrashWait;
    std::unique_lock lock(loopMutex);
    while (std::chrono::steady_clock::now() < deadline) {
      loopWoken.wait_until(lock, deadline, [&] { return loopWake; });
      loopWake = false;
      lock.unlock();
      OnUiThreadMessage();
      lock.lock();
    }
    return 2;
  }
  if (scenario == "environment") return WaitForCrash();
  if (scenario == "install-twice") {
    // Two more crash sets than are kept: a second installation must not prune again.
    for (const char* stem : {"rhv-crash-20300101-000000", "rhv-crash-20300102-000000"})
      std::fclose(std::fopen((folder / "Crashes" / (std::string(stem) + ".log")).c_str(), "w"));
    InstallCrashReporter(config);
    return 0;
  }
  return 2;
}

ChildRun RunCrashChild(const std::string& scenario, const fs::path& folder,
                       const std::vector<std::pair<std::string, std::string>>& environment,
                       const ChildOptions& options) {
  ChildRun run;
  std::vector<std::string> variables;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const std::string_view name = text.substr(0, text.find('='));
    if (name == "ASAN_OPTIONS" || name == "UBSAN_OPTIONS" || name == "TSAN_OPTIONS" ||
        name.starts_with("CRL_") || name.ends_with("_UI_TEST_MODE")) {
      continue;
    }
    variables.emplace_back(text);
  }
  const char* asan = std::getenv("ASAN_OPTIONS");
  // The crash handlers must see the signals first; the process ends by them, not by an exit
  // that a leak check would follow.
  const std::string handOver =
      "handle_segv=0:handle_sigbus=0:handle_sigill=0:handle_sigfpe=0:handle_abort=0:"
      "allow_user_segv_handler=1:detect_leaks=0:use_sigaltstack=0";
  variables.push_back("ASAN_OPTIONS=" + (asan != nullptr ? std::string(asan) + ":" : "") +
                      handOver);
  variables.push_back("UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1:" + handOver);
  // ThreadSanitizer waits a second before a process ends, for races with threads still running;
  // a crashing child ends by design with its threads mid-run, and the second only lengthened
  // every crash.
  const char* tsan = std::getenv("TSAN_OPTIONS");
  variables.push_back("TSAN_OPTIONS=" + (tsan != nullptr ? std::string(tsan) + ":" : "") +
                      "atexit_sleep_ms=0");
  bool dialogChosen = false;
  for (const auto& [name, value] : environment) {
    variables.push_back(name + "=" + value);
    dialogChosen = dialogChosen || name == "CRL_CRASH_DIALOG";
  }
  if (!dialogChosen) variables.push_back("CRL_CRASH_DIALOG=0");
  std::vector<char*> envp;
  for (std::string& variable : variables)
    envp.push_back(variable.data());
  envp.push_back(nullptr);

  std::string self = "/proc/self/exe";
  std::string childSwitch = kCrashChildSwitch;
  std::string scenarioText = scenario;
  std::string folderText = folder.string();
  std::string allowCore = kAllowCoreSwitch;
  char* argv[] = {self.data(),
                  childSwitch.data(),
                  scenarioText.data(),
                  folderText.data(),
                  options.allowCore ? allowCore.data() : nullptr,
                  nullptr};

  int errors[2];
  if (pipe2(errors, O_CLOEXEC) != 0) return run;
  const pid_t child = fork();
  if (child < 0) return run;
  if (child == 0) {
    dup2(errors[1], STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    if (!options.allowCore) {
      const rlimit noCore{0, 0};
      setrlimit(RLIMIT_CORE, &noCore);
    }
    if (chdir(folder.c_str()) != 0) _exit(71);
    execve("/proc/self/exe", argv, envp.data());
    _exit(72);
  }
  close(errors[1]);
  if (options.errorsClosed) close(errors[0]);
  const auto deadline = std::chrono::steady_clock::now() + kChildDeadline;
  while (!options.errorsClosed) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{errors[0], POLLIN, 0};
    if (poll(&readable, 1, static_cast<int>(left.count())) <= 0) break;
    char buffer[4096];
    const ssize_t n = read(errors[0], buffer, sizeof buffer);
    if (n <= 0) break;
    run.errors.append(buffer, static_cast<std::size_t>(n));
  }
  if (!options.errorsClosed) close(errors[0]);
  // The pipe closes when the child ends; give it the rest of the deadline to be reaped.
  while (std::chrono::steady_clock::now() < deadline) {
    siginfo_t ended{};
    if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) == 0 &&
        ended.si_pid == child) {
      run.coreLimitAtEnd = CoreLimitOf(child);
      waitpid(child, &run.status, 0);
      run.finished = true;
      return run;
    }
    pollfd none{-1, 0, 0};
    poll(&none, 0, 10);
  }
  kill(child, SIGKILL);
  waitpid(child, &run.status, 0);
  return run;
}

}  // namespace crl::platform::test

int main(int argc, char** argv) {
  if (argc >= 4 && std::string_view(argv[1]) == crl::platform::test::kCrashChildSwitch) {
    const bool allowCore =
        argc >= 5 && std::string_view(argv[4]) == crl::platform::test::kAllowCoreSwitch;
    return crl::platform::test::RunCrashChildScenario(argv[2], argv[3], allowCore);
  }
  ::testing::InitGoogleMock(&argc, argv);
  return RUN_ALL_TESTS();
}
