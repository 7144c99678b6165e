#include "platform/crash_handlers/stack_symbols.h"

#include <elfutils/libdwfl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/crash_handlers/tests/crash_child.h"
#include "platform/testing/text_pattern.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

using test::kBinary;


[[gnu::noinline]] int KnownFunction(int value) {
  return value * 3 + 1;
}

std::uintptr_t AddressOf(int (*function)(int)) {
  return reinterpret_cast<std::uintptr_t>(function);
}

std::string Utf8(const std::u16string& text) {
  return NarrowText(text);
}

class StackSymbolsTest : public ::testing::Test {
 protected:
  void SetUp() override { InitializeSymbols(); }
};

TEST_F(StackSymbolsTest, OurFunctionGetsItsNameFileAndLine) {
  SeenModules seen;
  std::vector<std::u16string> modules;
  const std::string line = Utf8(DescribeAddress({AddressOf(KnownFunction), false}, seen, modules));
  EXPECT_TRUE(testing::MatchesPattern(
      line, std::string(kBinary) + "!crl::platform::(anonymous namespace)::KnownFunction(int)+0x0  "
                                   "[stack_symbols_test.cpp:#]"))
      << line;
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_TRUE(testing::MatchesPattern(
      Utf8(modules[0]), std::string(kBinary) + "  base 0x% size 0x% timestamp 0x% version "
                                               "6.14.0.0 build-id ~"))
      << Utf8(modules[0]);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(StackSymbolsTest, AnAddressOutsideEveryModuleIsWrittenOut) {
  SeenModules seen;
  std::vector<std::u16string> modules;
  EXPECT_EQ(DescribeAddress({0x10, false}, seen, modules), u"0x0000000000000010");
  EXPECT_TRUE(modules.empty());
  EXPECT_TRUE(seen.empty());
}

TEST_F(StackSymbolsTest, EachModuleGetsOneLineInTheOrderMet) {
  SeenModules seen;
  std::vector<std::u16string> modules;
  const std::uintptr_t ours = AddressOf(KnownFunction);
  const auto library = reinterpret_cast<std::uintptr_t>(&dwfl_begin);
  DescribeAddress({ours, false}, seen, modules);
  const std::string other = Utf8(DescribeAddress({library, false}, seen, modules));
  DescribeAddress({ours + 1, false}, seen, modules);
  DescribeAddress({library, false}, seen, modules);
  ASSERT_EQ(modules.size(), 2u);
  EXPECT_TRUE(Utf8(modules[0]).starts_with(kBinary));
  EXPECT_TRUE(Utf8(modules[1]).starts_with("libdw")) << Utf8(modules[1]);
  // Not the program: no version.
  EXPECT_EQ(Utf8(modules[1]).find(" version "), std::string::npos);
  EXPECT_TRUE(other.starts_with("libdw")) << other;
  EXPECT_NE(other.find("!dwfl_begin+0x0"), std::string::npos) << other;
}

TEST_F(StackSymbolsTest, AReturnAddressIsLookedUpAtItsCall) {
  SeenModules seen;
  std::vector<std::u16string> modules;
  // The first byte after the function's first instruction, taken as a return address, belongs
  // to that function; taken as the fault address itself, too.
  const std::uintptr_t start = AddressOf(KnownFunction);
  const std::string asReturn = Utf8(DescribeAddress({start + 1, true}, seen, modules));
  EXPECT_NE(asReturn.find("KnownFunction(int)+0x1  ["), std::string::npos) << asReturn;
}

TEST_F(StackSymbolsTest, WalkSkipsAndStopsAt64Frames) {
  std::vector<CapturedFrame> frames(80, CapturedFrame{AddressOf(KnownFunction), false});
  frames[0] = {0x10, false};
  SeenModules seen;
  CrashDetails details;
  WalkStack(frames, 3, seen, details);
  EXPECT_EQ(details.stackFrames.size(), kMaxReportedFrames);
  EXPECT_EQ(details.location, details.stackFrames.front());
  EXPECT_EQ(details.modules.size(), 1u);

  CrashDetails kept;
  kept.location = u"already known";
  frames[10] = {0, false};  // the walk ends at a zero program counter
  WalkStack(frames, 0, seen, kept);
  EXPECT_EQ(kept.location, u"already known");
  EXPECT_EQ(kept.stackFrames.size(), 10u);
  EXPECT_EQ(kept.stackFrames[0], u"0x0000000000000010");
  EXPECT_TRUE(kept.modules.empty());  // its module was met in the first walk
}

TEST_F(StackSymbolsTest, OnlyTheProgramHasAVersion) {
  char buffer[4096];
  const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
  ASSERT_GT(n, 0);
  EXPECT_EQ(FileVersionText(std::string(buffer, n)), u"6.14.0.0");
  EXPECT_EQ(FileVersionText("/bin/sh"), u"");
  EXPECT_EQ(FileVersionText(""), u"");
}

}  // namespace
}  // namespace crl::platform
