#pragma once

#include <chrono>
#include <cstdint>
#include <string>

#include "platform/crash/crash_report_text.h"

namespace crl::platform {

// Every way the process can die of a programming error ends here: a fault signal (SIGSEGV,
// SIGBUS, SIGILL, SIGFPE, SIGABRT, SIGTRAP), std::terminate and a call of a pure virtual
// function. The crashing thread records what it knows without allocating and hands the rest to
// the crash reporter thread, started at installation, which writes the dump, resolves the stack
// and writes the report, while the crashing thread waits for it. Exactly one report is made: a
// second thread that crashes meanwhile waits until the process ends.
//
// How the process ends: a signal is raised again with its default action, so the parent sees the
// signal itself, with the core file limit at zero since the report's dump holds what a core would;
// std::terminate and a pure virtual call end with exit code 3. Standard error closed by its reader
// changes neither.

inline constexpr int kCrashExitCode = 3;

// Installs the handlers and starts the crash reporter thread. Once per process; later calls do
// nothing. The calling thread (the main thread) gets an alternate signal stack that it keeps.
void InstallCrashHandlers();

// How long the crashing thread waits for its report before it ends the process without it (a
// report can hang on a lock the crashed thread held). Time the crash dialog is open does not
// count. 10 seconds unless set.
void SetCrashReportDeadline(std::chrono::milliseconds deadline);

// Reports a crash a handler detected and ends the process with `exitCode`. `handlerFrame` is
// the frame address of the handler that was called; frames from there inward are the
// handler's own and are not reported.
[[noreturn]] void ReportFatalAndExit(CrashDetails details, int exitCode, const void* handlerFrame);

// The handlers that are not signals.
[[noreturn]] void OnTerminate();
[[noreturn]] void OnPureCall();

// The readable form of a mangled type name ("St13runtime_error" is std::runtime_error); the name
// itself when it cannot be demangled, empty for null.
std::u16string ReadableTypeName(const char* mangledName);

// The exception code standing for a fault signal and its si_code, as the report's kind names it
// (ExceptionCodeName); 0 when the signal has none. `stackOverflow` marks a SIGSEGV in the guard
// area below a thread's stack.
uint32_t SignalExceptionCode(int signal, int code, bool stackOverflow);

// Whether a fault at `address` with the thread's stack pointer at `stackPointer` ran off the end
// of the stack: it lies in the guard area below the recorded stack, or next to the stack pointer.
bool IsStackOverflowFault(std::uintptr_t address, std::uintptr_t stackPointer);

}  // namespace crl::platform
