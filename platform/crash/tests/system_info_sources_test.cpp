#include "platform/crash/system_info_sources.h"

#include <gtest/gtest.h>

#include <string>

namespace crl::platform::system_info_sources {
namespace {

TEST(OsNameFromOsReleaseTest, PrefersPrettyNameAndUnquotes) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nID=debian\n",
       "Debian GNU/Linux 12 (bookworm)"},
      {"NAME=Fedora\nVERSION_ID=39\n", "Fedora"},
      {"PRETTY_NAME='Single quoted'\n", "Single quoted"},
      {"PRETTY_NAME=\"Escaped \\\"quote\\\" and \\\\ slash\"\n", "Escaped \"quote\" and \\ slash"},
      {"# comment\nPRETTY_NAME=\"\"\nNAME=\"Arch Linux\"\n", "Arch Linux"},
      {"ID=unknown\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(OsNameFromOsRelease(c.text), c.expected) << c.text;
  }
}

TEST(ParseCpuInfoTest, CountsCoresAcrossPackagesAndNamesProcessorZero) {
  // Two packages of two cores with two threads each; the second package reports another name,
  // which must not replace processor 0's.
  std::string text;
  int processor = 0;
  for (int package = 0; package < 2; ++package) {
    for (int thread = 0; thread < 2; ++thread) {
      for (int core = 0; core < 2; ++core) {
        text += "processor\t: " + std::to_string(processor++) + "\n";
        text += package == 0 ? "model name\t: Example CPU 3000   \n" : "model name\t: Other CPU\n";
        text += "physical id\t: " + std::to_string(package) + "\n";
        text += "core id\t\t: " + std::to_string(core) + "\n\n";
      }
    }
  }
  const CpuInfo info = ParseCpuInfo(text);
  EXPECT_EQ(info.processorName, "Example CPU 3000");
  EXPECT_EQ(info.cores, 4u);
  EXPECT_EQ(info.logicalProcessors, 8u);
}

TEST(ParseCpuInfoTest, WithoutCoreIdsCoresAreUnknown) {
  const CpuInfo info = ParseCpuInfo("processor\t: 0\nBogoMIPS\t: 50.00\n\nprocessor\t: 1\n");
  EXPECT_EQ(info.processorName, "");
  EXPECT_EQ(info.cores, 0u);
  EXPECT_EQ(info.logicalProcessors, 2u);
  EXPECT_EQ(ParseCpuInfo("").logicalProcessors, 0u);
}

TEST(ParseMemInfoTest, ReadsTotalAndAvailableInBytes) {
  const MemInfo info = ParseMemInfo(
      "MemTotal:       16777216 kB\nMemFree:          100000 kB\nMemAvailable:    8388608 kB\n");
  EXPECT_EQ(info.total, uint64_t{16} << 30);
  EXPECT_EQ(info.available, uint64_t{8} << 30);

  const MemInfo missing = ParseMemInfo("SwapTotal: 5 kB\n");
  EXPECT_EQ(missing.total, 0u);
  EXPECT_EQ(missing.available, 0u);

  // Too large to count in bytes: unknown, never a wrapped small figure.
  const MemInfo huge = ParseMemInfo(
      "MemTotal: 18014398509481985 kB\nMemAvailable: 18014398509481984 kB\n");
  EXPECT_EQ(huge.total, 0u);
  EXPECT_EQ(huge.available, 0u);
}

TEST(ParseKernelReleaseTest, ReadsLeadingNumbers) {
  struct Case {
    const char* release;
    OsVersion expected;
  };
  const Case cases[] = {
      {"6.1.0-18-amd64", {6, 1, 0}},
      {"5.15.133.1-microsoft-standard-WSL2", {5, 15, 133}},
      {"4.19", {4, 19, 0}},
      {"6", {6, 0, 0}},
      {"", {0, 0, 0}},
      {"custom-kernel", {0, 0, 0}},
      {"99999999999.1.2", {0, 0, 0}},  // does not fit 32 bits
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParseKernelRelease(c.release), c.expected) << c.release;
  }
}

TEST(ArchitectureTextTest, NamesTheMachineAndAForeignProcess) {
  struct Case {
    const char* machine;
    const char* process;
    const char* expected;
  };
  const Case cases[] = {
      {"x86_64", "x64", "x64"},
      {"aarch64", "x64", "arm64 running a x64 process"},
      {"i686", "x64", "x86 running a x64 process"},
      {"armv7l", "x64", "arm running a x64 process"},
      {"riscv64", "x64", "unknown running a x64 process"},
      {"aarch64", "arm64", "arm64"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ArchitectureText(c.machine, c.process), c.expected) << c.machine;
  }
}

TEST(TrimSystemTextTest, TrimsTrailingSpacesZerosAndLineFeedsThenLeadingSpaces) {
  struct Case {
    std::string text;
    std::string expected;
  };
  const Case cases[] = {
      {"  Example Corp  \n", "Example Corp"},
      {std::string("Name\0\0 ", 7), "Name"},
      {"\tTabbed\t", "\tTabbed\t"},
      {"   \n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(TrimSystemText(c.text), c.expected);
  }
}

}  // namespace
}  // namespace crl::platform::system_info_sources
