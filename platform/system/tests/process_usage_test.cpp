#include "platform/system/process_usage.h"

#include <gtest/gtest.h>

namespace crl::platform {
namespace {

TEST(ParseProcessMemoryTest, ReadsKibibyteFieldsAsBytes) {
  const struct {
    const char* name;
    const char* text;
    bool ok;
    std::uint64_t workingSet, privateBytes, peak;
  } cases[] = {
      {"full",
       "Name:\trhv\nVmHWM:\t   2048 kB\nVmRSS:\t   1024 kB\nRssAnon:\t    512 kB\n"
       "RssFile:\t    400 kB\nVmSwap:\t     16 kB\n",
       true, 1048576, 540672, 2097152},
      {"no swap or anonymous lines", "VmRSS:\t 10 kB\nVmHWM:\t 12 kB\n", true, 10240, 0, 12288},
      {"no peak line", "VmRSS:\t 10 kB\n", true, 10240, 0, 10240},
      {"a longer key is not the key", "VmRSSX:\t 10 kB\n", false, 0, 0, 0},
      {"not a number", "VmRSS:\t lots kB\n", false, 0, 0, 0},
      {"unknown unit", "VmRSS:\t 10 MB\n", false, 0, 0, 0},
      {"too large", "VmRSS:\t 18446744073709551615 kB\n", false, 0, 0, 0},
      {"private sum past the top stays at the top",
       "VmRSS:\t 1 kB\nRssAnon:\t 18014398509481983 kB\nVmSwap:\t 1 kB\n", true, 1024,
       UINT64_MAX, 1024},
      {"empty", "", false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    MemoryStatus status;
    EXPECT_EQ(ParseProcessMemory(c.text, status), c.ok) << c.name;
    EXPECT_EQ(status.workingSetBytes, c.workingSet) << c.name;
    EXPECT_EQ(status.privateBytes, c.privateBytes) << c.name;
    EXPECT_EQ(status.peakWorkingSetBytes, c.peak) << c.name;
  }
}

TEST(ParseMachineMemoryTest, PrefersAvailableOverFreeMemory) {
  const struct {
    const char* name;
    const char* text;
    bool ok;
    std::uint64_t total, available;
  } cases[] = {
      {"modern kernel", "MemTotal:  16 kB\nMemFree:  2 kB\nMemAvailable:  8 kB\n", true, 16384,
       8192},
      {"old kernel", "MemTotal:  16 kB\nMemFree:  2 kB\n", true, 16384, 2048},
      {"no total", "MemFree:  2 kB\nMemAvailable:  8 kB\n", false, 0, 0},
  };
  for (const auto& c : cases) {
    MemoryStatus status;
    EXPECT_EQ(ParseMachineMemory(c.text, status), c.ok) << c.name;
    EXPECT_EQ(status.totalPhysicalBytes, c.total) << c.name;
    EXPECT_EQ(status.availablePhysicalBytes, c.available) << c.name;
  }
}

}  // namespace
}  // namespace crl::platform
