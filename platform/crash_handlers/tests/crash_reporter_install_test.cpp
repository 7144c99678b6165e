#include "platform/crash_handlers/crash_reporter_install.h"

#include <link.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/crash/crash_report_text.h"
#include "platform/crash_handlers/crash_capture.h"
#include "platform/testing/scoped_environment.h"
#include "platform/threads/signal_stack.h"

namespace crl::platform {
namespace {

TEST(RunCrashTestTest, KindsAreExactAndOthersReturn) {
  int returned = 0;
  for (const char16_t* kind : {u"", u"THROW", u"Av", u"throw ", u"segfault"}) {
    RunCrashTest(kind);
    ++returned;
  }
  EXPECT_EQ(returned, 5);
}

TEST(CrashTestRequestTest, ReadsKindThreadAndDelay) {
  struct Case {
    std::optional<std::string> kind, thread, delay;
    bool dialog;
    CrashTestRequest expected;
  };
  const std::string tooLong(32, 'a');
  const std::string longest(31, '7');
  const Case cases[] = {
      {std::nullopt, std::nullopt, std::nullopt, true, {u"", true, 3000}},
      {"throw", std::nullopt, std::nullopt, true, {u"throw", true, 3000}},
      {"throw", "", "", false, {u"throw", false, 3000}},
      {"av", "ui", "0", false, {u"av", true, 0}},
      {"av", "worker", "250", true, {u"av", false, 250}},
      {"av", "UI", "12ms", true, {u"av", false, 12}},
      {"av", std::nullopt, "soon", true, {u"av", true, 0}},
      {"av", std::nullopt, tooLong, true, {u"av", true, 3000}},
      {"av", std::nullopt, longest, true, {u"av", true, UINT32_MAX}},
      {tooLong, "ui", "0", true, {u"", true, 0}},
  };
  for (const Case& c : cases) {
    testing::ScopedEnvironment kind("CRL_CRASH_TEST", c.kind);
    testing::ScopedEnvironment thread("CRL_CRASH_TEST_THREAD", c.thread);
    testing::ScopedEnvironment delay("CRL_CRASH_TEST_DELAY_MS", c.delay);
    const CrashTestRequest request = ReadCrashTestRequest(c.dialog);
    EXPECT_EQ(request.kind, c.expected.kind) << c.kind.value_or("(unset)");
    EXPECT_EQ(request.onUiThread, c.expected.onUiThread) << c.thread.value_or("(unset)");
    EXPECT_EQ(request.delayMs, c.expected.delayMs) << c.delay.value_or("(unset)");
  }
}

TEST(SignalExceptionCodeTest, MapsSignalsToTheReportsKinds) {
  struct Case {
    int signal;
    int code;
    bool overflow;
    const char16_t* kind;
  };
  const Case cases[] = {
      {SIGSEGV, SEGV_MAPERR, false, u"Access violation"},
      {SIGSEGV, SEGV_ACCERR, true, u"Stack overflow"},
      {SIGBUS, BUS_ADRERR, false, u"In-page error"},
      {SIGILL, ILL_ILLOPC, false, u"Illegal instruction"},
      {SIGILL, ILL_PRVOPC, false, u"Privileged instruction"},
      {SIGFPE, FPE_INTDIV, false, u"Integer divide by zero"},
      {SIGFPE, FPE_INTOVF, false, u"Integer overflow"},
      {SIGFPE, FPE_FLTDIV, false, u"Floating-point divide by zero"},
      {SIGFPE, FPE_FLTINV, false, u"Floating-point invalid operation"},
      {SIGTRAP, TRAP_BRKPT, false, u"Breakpoint"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExceptionCodeName(SignalExceptionCode(c.signal, c.code, c.overflow)), c.kind)
        << c.signal << " " << c.code;
  EXPECT_EQ(SignalExceptionCode(SIGFPE, 0, false), 0u);
  EXPECT_EQ(SignalExceptionCode(SIGABRT, 0, false), 0u);
}

TEST(StackOverflowFaultTest, NearTheStackPointerOrInTheGuardBelowTheStack) {
  EXPECT_TRUE(IsStackOverflowFault(0x7fff0000'1000, 0x7fff0000'1010));
  EXPECT_TRUE(IsStackOverflowFault(0x7fff0000'1000 + 4096, 0x7fff0000'1000));
  EXPECT_FALSE(IsStackOverflowFault(0, 0x7fff0000'1000));
  EXPECT_FALSE(IsStackOverflowFault(0x5555'0000'0000, 0x7fff0000'1000));
  std::thread([] {
    const ThreadSignalStack signalStack;
    const ThreadStackBounds bounds = CurrentThreadStackBounds();
    ASSERT_NE(bounds.low, 0u);
    // A large frame can land its first access well away from the stack pointer.
    EXPECT_TRUE(IsStackOverflowFault(bounds.low - 100, bounds.low + 200 * 1024));
    EXPECT_FALSE(IsStackOverflowFault(bounds.high + 10 * 1024 * 1024, bounds.low + 200 * 1024));
  }).join();
}

TEST(ReadableTypeNameTest, DemanglesTypeNames) {
  EXPECT_EQ(ReadableTypeName("St13runtime_error"), u"std::runtime_error");
  EXPECT_EQ(ReadableTypeName(typeid(std::logic_error).name()), u"std::logic_error");
  EXPECT_EQ(ReadableTypeName("not mangled!"), u"not mangled!");
  EXPECT_EQ(ReadableTypeName(nullptr), u"");
}

}  // namespace
}  // namespace crl::platform

namespace crl::platform {
namespace {

// The stack walk's library also defines the unwinder of C++ exceptions; the compiler's own must
// stay first in the order in which the loader looks symbols up, so that every throw goes
// through it.
TEST(UnwinderTest, TheCompilersRuntimeComesBeforeTheStackWalksLibrary) {
  std::vector<std::string> order;
  dl_iterate_phdr(
      [](dl_phdr_info* object, std::size_t, void* data) {
        const std::string name = object->dlpi_name != nullptr ? object->dlpi_name : "";
        if (name.find("libgcc_s") != std::string::npos ||
            name.find("libunwind") != std::string::npos)
          static_cast<std::vector<std::string>*>(data)->push_back(name);
        return 0;
      },
      &order);
  ASSERT_FALSE(order.empty());
  EXPECT_NE(order.front().find("libgcc_s"), std::string::npos) << order.front();
}

}  // namespace
}  // namespace crl::platform
