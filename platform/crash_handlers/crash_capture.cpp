#include "platform/crash_handlers/crash_capture.h"

#define UNW_LOCAL_ONLY
#include <cxxabi.h>
#include <fcntl.h>
#include <libunwind.h>
#include <poll.h>
#include <pthread.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/resource.h>
#include <ucontext.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <mutex>
#include <typeinfo>
#include <utility>

#include "platform/crash/crash_reporter_state.h"
#include "platform/crash/report_format.h"
#include "platform/crash_files/crash_files.h"
#include "platform/crash_handlers/crash_dump.h"
#include "platform/crash_handlers/crash_report_flow.h"
#include "platform/crash_handlers/stack_symbols.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/signal_stack.h"
#include "platform/threads/thread_start.h"

namespace crl::platform {
namespace {

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP};
// Room for the handler's own frames, which are skipped, above the reported ones.
constexpr std::size_t kMaxCapturedFrames = kMaxReportedFrames + 16;
// Reading the line tables of the debug information takes more than half a megabyte of stack in
// instrumented builds; a report that ran out of it would lose its symbols.
constexpr std::size_t kReporterStackBytes = 2 * 1024 * 1024;
// A fault this close to the stack pointer is the stack running out, not a stray pointer.
constexpr std::uintptr_t kStackPointerReach = 64 * 1024;
// Below a thread's recorded stack: its guard, and for the main thread the kernel's gap.
constexpr std::uintptr_t kGuardGapBytes = 1024 * 1024;
constexpr int kMaxReportRecoveries = 4;

// What the crashing thread hands to the reporter thread. Written only by the thread that holds
// the crash claim, before it wakes the reporter; plain fields, since the signal path may not
// allocate. The handler paths (std::terminate, pure virtual calls) fill `details` themselves.
struct CrashCapture {
  CrashDetails details;
  bool fromSignal = false;
  int signal = 0;
  int signalCode = 0;
  std::uintptr_t dataAddress = 0;   // what the faulting access was about
  std::uintptr_t faultAddress = 0;  // the faulting instruction; 0 on the handler paths
  bool stackOverflow = false;
  ucontext_t context{};
  uint64_t threadId = 0;
  CapturedFrame frames[kMaxCapturedFrames]{};
  std::size_t frameCount = 0;
  std::size_t framesToSkip = 0;
  bool minidump = true;
};

// The steps of a report. A step that faults is left out when the report starts over.
enum ReportStep : int {
  kDumpStep = 1,
  kSymbolsStep = 2,
  kSectionsStep = 4,  // the application's own sections, gathered while the text is built
  kReportStep = 8,
};

struct Reporter {
  CrashCapture* capture = nullptr;
  pid_t pid = 0;
  int wake[2] = {-1, -1};
  int done[2] = {-1, -1};
  bool threadRunning = false;
  std::atomic<uint64_t> threadId{0};  // the thread that writes the report, once it runs
  std::atomic<int64_t> deadlineMs{10000};
  // Recovery from a fault on the reporting thread itself.
  sigjmp_buf recovery;
  std::atomic<bool> recoveryArmed{false};
  std::atomic<int> currentStep{0};
  std::atomic<int> failedSteps{0};
};

Reporter& TheReporter() {
  static Reporter* const reporter = new Reporter();
  return *reporter;
}

std::atomic<bool> gInstalled{false};

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

[[noreturn]] void SleepForever() {
  for (;;) {
    timespec minute{60, 0};
    nanosleep(&minute, nullptr);
  }
}

// Ends the process by the signal itself, so that the parent sees it.
[[noreturn]] void DieBySignal(int signal) {
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  sigaction(signal, &fallback, nullptr);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal);
}

// Ends the process once its crash was reported.
[[noreturn]] void EndProcess(const CrashCapture& capture) {
  if (capture.fromSignal) {
    // The report's dump holds what a core file would; without this, every crash of a user whose
    // limit allows core files would also leave one, tens of megabytes, in the working folder.
    const rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    DieBySignal(capture.signal);
  }
  _exit(kCrashExitCode);
}

// Program counters from the crashing thread's context, innermost first. Async-signal-safe:
// libunwind reads the stack and the unwind tables without allocating.
std::size_t CaptureFrames(unw_context_t* context, bool signalFrame, CapturedFrame* frames,
                          std::size_t max, const void* skipUpTo, std::size_t* skipped) {
  unw_cursor_t cursor;
  const int started = signalFrame ? unw_init_local2(&cursor, context, UNW_INIT_SIGNAL_FRAME)
                                  : unw_init_local(&cursor, context);
  *skipped = 0;
  if (started != 0) return 0;
  std::size_t count = 0;
  bool skipping = skipUpTo != nullptr;
  do {
    unw_word_t ip = 0;
    unw_word_t sp = 0;
    if (unw_get_reg(&cursor, UNW_REG_IP, &ip) != 0 || ip == 0) break;
    unw_get_reg(&cursor, UNW_REG_SP, &sp);
    if (skipping && sp <= reinterpret_cast<std::uintptr_t>(skipUpTo)) {
      ++*skipped;
    } else {
      skipping = false;
    }
    // Only the faulting frame of a signal stands on the faulting instruction itself.
    frames[count].pc = ip;
    frames[count].returnAddress = !(signalFrame && count == 0);
    ++count;
  } while (count < max && unw_step(&cursor) > 0);
  return count;
}

void NotifyReportDone() {
  const char byte = 1;
  [[maybe_unused]] const ssize_t ignored = write(TheReporter().done[1], &byte, 1);
}

// Waits for the reporter thread. Gives up once the report took longer than its deadline,
// leaving out the time the crash dialog was open.
void WaitForReport() {
  Reporter& reporter = TheReporter();
  int64_t left = reporter.deadlineMs.load();
  int64_t last = MonotonicMs();
  for (;;) {
    pollfd done{reporter.done[0], POLLIN, 0};
    const int ready = poll(&done, 1, 100);
    if (ready > 0) return;
    const int64_t now = MonotonicMs();
    if (!CrashDialogOpenFlag().load()) left -= now - last;
    last = now;
    if (left <= 0) {
      WriteCrashText("The crash report could not be completed in time.\n");
      return;
    }
  }
}

void RunCrashReporter(CrashCapture& capture);

// Hands the capture to the reporter thread and waits for it; runs the report on this thread when
// there is no reporter thread.
void ReportAndWait(CrashCapture& capture) {
  Reporter& reporter = TheReporter();
  if (reporter.threadRunning) {
    const char byte = 1;
    if (write(reporter.wake[1], &byte, 1) == 1) {
      WaitForReport();
      return;
    }
  }
  reporter.threadId.store(capture.threadId);
  RunCrashReporter(capture);
}

// A fault on the thread that writes the report: start the report over without the step that
// faulted, or, when that is no longer possible, let the crashing thread end the process.
[[noreturn]] void OnReporterFault() {
  Reporter& reporter = TheReporter();
  if (reporter.recoveryArmed.exchange(false)) siglongjmp(reporter.recovery, 1);
  WriteCrashText("The crash report failed while it was being written.\n");
  CrashCapture& capture = *reporter.capture;
  if (reporter.threadId.load() == capture.threadId) {
    // The report ran on the crashing thread itself.
    EndProcess(capture);
  }
  NotifyReportDone();
  SleepForever();
}

void OnCrashSignal(int signal, siginfo_t* info, void* rawContext) {
  Reporter& reporter = TheReporter();
  const uint64_t thread = CurrentThreadId();
  if (thread == reporter.threadId.load()) OnReporterFault();
  // A child forked from this process shares nothing with the reporter thread.
  if (getpid() != reporter.pid) DieBySignal(signal);
  switch (TryClaimCrashReport(GetCrashReporterState().reportingThreadId, thread)) {
    case CrashClaim::Claimed:
      break;
    case CrashClaim::ClaimedByCaller:
      // Failed again while handling its own crash.
      DieBySignal(signal);
    case CrashClaim::ClaimedByOther:
      SleepForever();
  }

  auto* context = static_cast<ucontext_t*>(rawContext);
  CrashCapture& capture = *reporter.capture;
  capture.fromSignal = true;
  capture.signal = signal;
  capture.signalCode = info != nullptr ? info->si_code : 0;
  capture.dataAddress = info != nullptr ? reinterpret_cast<std::uintptr_t>(info->si_addr) : 0;
  capture.threadId = thread;
  if (context != nullptr) {
    std::memcpy(&capture.context, context, sizeof(ucontext_t));
    capture.faultAddress = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
    const auto stackPointer = static_cast<std::uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
    capture.stackOverflow = signal == SIGSEGV && capture.signalCode > 0 &&
                            IsStackOverflowFault(capture.dataAddress, stackPointer);
    // On x86-64, libunwind's context is the kernel's ucontext.
    capture.frameCount =
        CaptureFrames(reinterpret_cast<unw_context_t*>(&capture.context), true, capture.frames,
                      kMaxCapturedFrames, nullptr, &capture.framesToSkip);
  }
  ReportAndWait(capture);
  EndProcess(capture);
}

const char* SignalName(int signal) {
  switch (signal) {
    case SIGSEGV:
      return "SIGSEGV";
    case SIGBUS:
      return "SIGBUS";
    case SIGILL:
      return "SIGILL";
    case SIGFPE:
      return "SIGFPE";
    case SIGABRT:
      return "SIGABRT";
    case SIGTRAP:
      return "SIGTRAP";
    default:
      return "signal";
  }
}

// The kind and details of a signal, worked out on the reporter thread.
void DescribeSignal(CrashCapture& capture) {
  CrashDetails& details = capture.details;
  if (capture.signal == SIGABRT) {
    details.kind = u"abort() was called";
    details.details = u"a failed assertion or a runtime check ended the process";
    return;
  }
  const uint32_t code =
      SignalExceptionCode(capture.signal, capture.signalCode, capture.stackOverflow);
  details.kind = code != 0 ? ExceptionCodeName(code)
                           : WidenText(std::string("Signal ") + SignalName(capture.signal));
  const bool addressed =
      (capture.signal == SIGSEGV || capture.signal == SIGBUS) && capture.signalCode > 0;
  if (addressed) {
    // The page fault's error code: bit 1 a write, bit 4 an instruction fetch.
    const auto error = static_cast<uint64_t>(capture.context.uc_mcontext.gregs[REG_ERR]);
    const char* access = (error & 0x10) != 0  ? "executing"
                         : (error & 0x2) != 0 ? "writing"
                                              : "reading";
    details.details = FormatReportText("%s address 0x%016llX", access,
                                       static_cast<unsigned long long>(capture.dataAddress));
  } else {
    details.details =
        FormatReportText("signal %s, code %d", SignalName(capture.signal), capture.signalCode);
  }
}

std::vector<CapturedFrame> CapturedFrames(const CrashCapture& capture) {
  return std::vector<CapturedFrame>(capture.frames, capture.frames + capture.frameCount);
}

void WriteDump(CrashCapture& capture) {
  CrashDumpInputs inputs;
  inputs.threadId = capture.threadId;
  inputs.signal = capture.fromSignal ? capture.signal : 0;
  inputs.signalCode = capture.fromSignal ? capture.signalCode : 0;
  inputs.faultAddress = capture.dataAddress;
  inputs.instructionAddress = capture.faultAddress;
  inputs.context = &capture.context;
  for (std::size_t i = 0; i < capture.frameCount; ++i)
    inputs.frames.push_back(capture.frames[i].pc);
  const std::filesystem::path path = CrashLogPath(u"dmp");
  if (WriteCrashDump(path, inputs))
    capture.details.companionFiles.push_back(WidenText(path.string()));
}

void ResolveStack(CrashCapture& capture, bool symbols) {
  CrashDetails& details = capture.details;
  details.stackFrames.clear();
  details.modules.clear();
  details.location.clear();
  if (!symbols) {
    // The symbol tables faulted once: bare addresses only.
    for (std::size_t i = capture.framesToSkip;
         i < capture.frameCount && details.stackFrames.size() < kMaxReportedFrames; ++i) {
      details.stackFrames.push_back(
          FormatReportText("0x%016llX", static_cast<unsigned long long>(capture.frames[i].pc)));
    }
    if (details.location.empty() && !details.stackFrames.empty())
      details.location = details.stackFrames.front();
    return;
  }
  SeenModules seen;
  WalkStack(CapturedFrames(capture), capture.framesToSkip, seen, details);
  if (capture.faultAddress != 0)
    details.location = DescribeAddress({capture.faultAddress, false}, seen, details.modules);
}

bool StepWanted(int step) {
  return (TheReporter().failedSteps.load() & step) == 0;
}

void BeginStep(int step) {
  TheReporter().currentStep.store(step);
}

// The steps of the report: dump, stack, report file and standard error, dialog.
[[gnu::noinline]] void RunReportSteps(CrashCapture& capture) {
  capture.details.threadId = capture.threadId;
  capture.details.companionFiles.clear();
  if (capture.fromSignal) DescribeSignal(capture);
  if (capture.minidump && StepWanted(kDumpStep)) {
    BeginStep(kDumpStep);
    WriteDump(capture);
  }
  BeginStep(kSymbolsStep);
  ResolveStack(capture, StepWanted(kSymbolsStep));
  if (!StepWanted(kSectionsStep)) SetCrashSectionProvider({});
  if (StepWanted(kReportStep)) {
    BeginStep(kReportStep);
    ReportCapturedCrash(capture.details);
  }
}

// After a fault in a step: whether the report starts over (without that step). The
// application's sections (its own code, run at crash time) are the first thing left out of the
// text; once the dialog is up the report stands, and only the dialog is lost.
[[gnu::noinline]] bool StartOverAfterFault() {
  static int recoveries = 0;
  if (CrashDialogOpenFlag().exchange(false)) return false;
  Reporter& reporter = TheReporter();
  int failed = reporter.currentStep.load();
  if (failed == kReportStep && StepWanted(kSectionsStep)) failed = kSectionsStep;
  reporter.failedSteps.fetch_or(failed);
  return ++recoveries <= kMaxReportRecoveries;
}

// A fault on this thread while a step runs comes back here (OnReporterFault).
void RunCrashReporter(CrashCapture& capture) {
  Reporter& reporter = TheReporter();
  if (sigsetjmp(reporter.recovery, 1) != 0 && !StartOverAfterFault()) return;
  reporter.recoveryArmed.store(true);
  RunReportSteps(capture);
  reporter.recoveryArmed.store(false);
}

void* ReporterThreadMain(void*) {
  KeepThreadSignalStack();
  PrepareCallingThread({"crash-reporter"});
  Reporter& reporter = TheReporter();
  reporter.threadId.store(CurrentThreadId());
  for (;;) {
    char byte = 0;
    const ssize_t n = read(reporter.wake[0], &byte, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n != 1) return nullptr;
    // Woken only by a crashing thread that holds the claim.
    if (GetCrashReporterState().reportingThreadId.load() != 0) break;
  }
  RunCrashReporter(*reporter.capture);
  NotifyReportDone();
  SleepForever();
}

// The one thread not started through StartThread: the report needs a stack of a known size
// (kReporterStackBytes), which std::thread cannot ask for, and the thread keeps its signal stack
// until the process ends, so it names itself and installs that stack on its own.
bool StartReporterThread(Reporter& reporter) {
  if (pipe2(reporter.wake, O_CLOEXEC) != 0) return false;
  if (pipe2(reporter.done, O_CLOEXEC) != 0) return false;
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kReporterStackBytes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread;
  const bool started = pthread_create(&thread, &attributes, ReporterThreadMain, nullptr) == 0;
  pthread_attr_destroy(&attributes);
  return started;
}

// Captures the calling thread for a handler that is not a signal.
void CaptureCrash(CrashDetails details, const void* handlerFrame) {
  const uint64_t thread = CurrentThreadId();
  Reporter& reporter = TheReporter();
  if (!gInstalled.load() || reporter.capture == nullptr || getpid() != reporter.pid) return;
  if (thread == reporter.threadId.load()) OnReporterFault();
  switch (TryClaimCrashReport(GetCrashReporterState().reportingThreadId, thread)) {
    case CrashClaim::Claimed:
      break;
    case CrashClaim::ClaimedByCaller:
      return;
    case CrashClaim::ClaimedByOther:
      SleepForever();
  }
  CrashCapture& capture = *reporter.capture;
  capture.details = std::move(details);
  capture.fromSignal = false;
  capture.threadId = thread;
  getcontext(&capture.context);
  unw_context_t here;
  unw_getcontext(&here);
  capture.frameCount = CaptureFrames(&here, false, capture.frames, kMaxCapturedFrames, handlerFrame,
                                     &capture.framesToSkip);
  ReportAndWait(capture);
}

}  // namespace

void InstallCrashHandlers() {
  static std::once_flag once;
  std::call_once(once, [] {
    KeepThreadSignalStack();
    Reporter& reporter = TheReporter();
    reporter.capture = new CrashCapture();
    reporter.pid = getpid();
    unw_set_caching_policy(unw_local_addr_space, UNW_CACHE_PER_THREAD);
    reporter.threadRunning = StartReporterThread(reporter);

    struct sigaction action {};
    action.sa_sigaction = OnCrashSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (const int signal : kCrashSignals)
      sigaction(signal, &action, nullptr);
    std::set_terminate(OnTerminate);
    gInstalled.store(true);
  });
}

void SetCrashReportDeadline(std::chrono::milliseconds deadline) {
  TheReporter().deadlineMs.store(deadline.count());
}

void ReportFatalAndExit(CrashDetails details, int exitCode, const void* handlerFrame) {
  CaptureCrash(std::move(details), handlerFrame);
  _exit(exitCode);
}

void OnTerminate() {
  CrashDetails details;
  if (const std::exception_ptr current = std::current_exception()) {
    try {
      std::rethrow_exception(current);
    } catch (const std::exception& exception) {
      details.kind =
          u"Unhandled C++ exception (" + ReadableTypeName(typeid(exception).name()) + u")";
      details.details = WidenText(exception.what());
    } catch (...) {
      details.kind = u"Unhandled C++ exception";
      details.details = u"the exception is not derived from std::exception";
    }
  } else {
    details.kind = u"std::terminate was called";
  }
  ReportFatalAndExit(std::move(details), kCrashExitCode, __builtin_frame_address(0));
}

void OnPureCall() {
  if (!gInstalled.load()) {
    WriteCrashText("pure virtual method called\n");
    std::abort();
  }
  CrashDetails details;
  details.kind = u"Pure virtual function called";
  details.details = u"an object was used during its construction or destruction";
  ReportFatalAndExit(std::move(details), kCrashExitCode, __builtin_frame_address(0));
}

std::u16string ReadableTypeName(const char* mangledName) {
  if (mangledName == nullptr) return {};
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> readable(
      abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), &std::free);
  return WidenText(status == 0 && readable ? readable.get() : mangledName);
}

uint32_t SignalExceptionCode(int signal, int code, bool stackOverflow) {
  switch (signal) {
    case SIGSEGV:
      return stackOverflow ? kExceptionStackOverflow : kExceptionAccessViolation;
    case SIGBUS:
      return kExceptionInPageError;
    case SIGILL:
      return code == ILL_PRVOPC || code == ILL_PRVREG ? kExceptionPrivilegedInstruction
                                                      : kExceptionIllegalInstruction;
    case SIGTRAP:
      return kExceptionBreakpoint;
    case SIGFPE:
      switch (code) {
        case FPE_INTDIV:
          return kExceptionIntegerDivideByZero;
        case FPE_INTOVF:
          return kExceptionIntegerOverflow;
        case FPE_FLTDIV:
          return kExceptionFloatDivideByZero;
        case FPE_FLTOVF:
          return kExceptionFloatOverflow;
        case FPE_FLTUND:
          return kExceptionFloatUnderflow;
        case FPE_FLTRES:
          return kExceptionFloatInexactResult;
        case FPE_FLTINV:
          return kExceptionFloatInvalidOperation;
        case FPE_FLTSUB:
          return kExceptionArrayBoundsExceeded;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

bool IsStackOverflowFault(std::uintptr_t address, std::uintptr_t stackPointer) {
  const ThreadStackBounds bounds = CurrentThreadStackBounds();
  if (bounds.low != 0) {
    const std::uintptr_t gap = std::max<std::uintptr_t>(bounds.guard, kGuardGapBytes);
    const std::uintptr_t from = bounds.low > gap ? bounds.low - gap : 0;
    if (address >= from && address < bounds.low) return true;
  }
  const std::uintptr_t distance =
      address > stackPointer ? address - stackPointer : stackPointer - address;
  return distance <= kStackPointerReach;
}

}  // namespace crl::platform

// The runtime's own version prints a line and aborts; ours reports the call like any crash.
extern "C" void __cxa_pure_virtual() {
  crl::platform::OnPureCall();
}
