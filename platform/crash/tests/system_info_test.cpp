#include "platform/crash/system_info.h"

#include <sys/utsname.h>

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "platform/crash/system_info_sources.h"
#include "platform/testing/temp_folder.h"
#include "platform/text/text_conversion.h"

namespace crl::platform {
namespace {

std::string Narrow(const std::u16string& text) {
  return NarrowText(text);
}

SystemInfo FullRecord() {
  SystemInfo info;
  info.osName = u"Debian GNU/Linux 12 (bookworm)";
  info.osVersion = u"kernel 6.1.0-18-amd64";
  info.architecture = u"x64";
  info.computer = u"Example Corp Workstation 9";
  info.processorName = u"Example CPU 3000";
  info.cores = 8;
  info.logicalProcessors = 16;
  info.installedMemory = uint64_t{16} << 30;
  info.availableMemory = uint64_t{3} << 29;
  SystemInfo::Gpu hardware;
  hardware.name = u"Vendor GPU";
  hardware.driverVersion = u"31.0.15.3623";
  hardware.vendorId = 0x10DE;
  hardware.deviceId = 0x2484;
  hardware.dedicatedVideoMemory = uint64_t{8} << 30;
  SystemInfo::Gpu software;
  software.name = u"Software Adapter";
  software.softwareAdapter = true;
  info.graphicsAdapters = {hardware, software};
  SystemInfo::Display first;
  first.width = 1920;
  first.height = 1080;
  first.refreshRateHz = 60;
  SystemInfo::Display second;
  second.width = 3840;
  second.height = 2160;
  second.scalePercent = 150;
  second.primary = true;
  info.displays = {first, second};
  info.locale = u"de-DE";
  return info;
}

TEST(FormatSystemInfoTest, FullRecord) {
  EXPECT_EQ(Narrow(FormatSystemInfo(FullRecord())),
            "  OS: Debian GNU/Linux 12 (bookworm) kernel 6.1.0-18-amd64\n"
            "  Architecture: x64\n"
            "  Computer: Example Corp Workstation 9\n"
            "  CPU: Example CPU 3000 (8 cores, 16 threads)\n"
            "  Memory: 16.0 GB installed, 1.5 GB available\n"
            "  GPU 1: Vendor GPU (driver 31.0.15.3623, 8.0 GB dedicated, 10DE:2484)\n"
            "  GPU 2: Software Adapter (software)\n"
            "  Display 1: 1920x1080 at 100% (60 Hz)\n"
            "  Display 2: 3840x2160 at 150% (primary)\n"
            "  Locale: de-DE\n");
}

TEST(FormatSystemInfoTest, LeavesOutWhatIsUnknown) {
  SystemInfo info;
  EXPECT_EQ(Narrow(FormatSystemInfo(info)), "");

  info.osVersion = u"kernel 6.1.0";  // no name: no leading space
  info.cores = 0;
  info.logicalProcessors = 4;                // no name: the parenthesis opens the value
  info.installedMemory = uint64_t{1} << 30;  // available unknown
  SystemInfo::Display plain;
  plain.width = 800;
  plain.height = 600;
  info.displays = {plain};
  EXPECT_EQ(Narrow(FormatSystemInfo(info)),
            "  OS: kernel 6.1.0\n"
            "  CPU: (0 cores, 4 threads)\n"
            "  Memory: 1.0 GB installed\n"
            "  Display 1: 800x600 at 100%\n");

  SystemInfo named;
  named.osName = u"Linux";
  named.processorName = u"Example CPU";  // cores and threads unknown: no parentheses
  EXPECT_EQ(Narrow(FormatSystemInfo(named)), "  OS: Linux\n  CPU: Example CPU\n");
}

TEST(FormatSystemInfoTest, AdapterNumbersCountEveryListedAdapter) {
  SystemInfo info;
  SystemInfo::Gpu unnamed;  // no name and no details: its line is left out, its number used
  SystemInfo::Gpu named;
  named.name = u"Second";
  info.graphicsAdapters = {unnamed, named};
  EXPECT_EQ(Narrow(FormatSystemInfo(info)), "  GPU 2: Second\n");
}

TEST(FormatGigabytesTest, OneDecimalInGibibytes) {
  struct Case {
    uint64_t bytes;
    const char* expected;
  };
  const Case cases[] = {
      {0, "0.0 GB"},
      {uint64_t{16} << 30, "16.0 GB"},
      {(uint64_t{1} << 30) + (uint64_t{1} << 29), "1.5 GB"},
      {uint64_t{1} << 20, "0.0 GB"},
      {(uint64_t{1} << 30) * 1023 / 1024, "1.0 GB"},
      {~uint64_t{0}, "17179869184.0 GB"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Narrow(FormatGigabytes(c.bytes)), c.expected) << c.bytes;
  }
}

TEST(DisplayScalePercentTest, RoundsToNearestPercent) {
  const std::pair<uint32_t, uint32_t> cases[] = {{0, 100},   {96, 100},  {120, 125}, {144, 150},
                                                 {192, 200}, {100, 104}, {1, 1}};
  for (const auto& [dpi, percent] : cases) {
    EXPECT_EQ(DisplayScalePercent(dpi), percent) << dpi;
  }
}

TEST(ReadSystemTextFileTest, TrimsAndRefusesWhatItCannotUse) {
  testing::TempFolder folder;
  testing::WriteText(folder / "vendor", "  Example Corp  \n");
  EXPECT_EQ(Narrow(ReadSystemTextFile(folder / "vendor")), "Example Corp");

  testing::WriteText(folder / "longest", std::string(1022, 'x'));
  EXPECT_EQ(ReadSystemTextFile(folder / "longest").size(), 1022u);
  testing::WriteText(folder / "too-long", std::string(1023, 'x'));
  EXPECT_EQ(ReadSystemTextFile(folder / "too-long"), u"");

  EXPECT_EQ(ReadSystemTextFile(folder / "missing"), u"");
  EXPECT_EQ(ReadSystemTextFile(folder.path()), u"");  // a folder is not a value
}

TEST(ReadSystemInfoTest, DescribesThisMachine) {
  SetDisplayListProvider({});
  const SystemInfo info = ReadSystemInfo();
  EXPECT_FALSE(info.osName.empty());
  EXPECT_EQ(info.osVersion.rfind(u"kernel ", 0), 0u);
  EXPECT_EQ(Narrow(info.architecture).find(std::string(system_info_sources::ProcessArchitecture())),
            0u);
  EXPECT_GT(info.logicalProcessors, 0u);
  EXPECT_GT(info.installedMemory, 0u);
  ASSERT_EQ(info.graphicsAdapters.size(), 1u);
  EXPECT_EQ(info.graphicsAdapters[0].name, u"Software Adapter");
  EXPECT_TRUE(info.graphicsAdapters[0].softwareAdapter);
  EXPECT_EQ(info.graphicsAdapters[0].vendorId, 0u);
  EXPECT_TRUE(info.displays.empty());
}

TEST(ReadSystemInfoTest, DisplaysComeFromTheInstalledProvider) {
  SystemInfo::Display display;
  display.width = 2560;
  display.height = 1440;
  display.primary = true;
  SetDisplayListProvider([display] { return std::vector<SystemInfo::Display>{display, display}; });
  EXPECT_EQ(ReadSystemInfo().displays.size(), 2u);

  SetDisplayListProvider([]() -> std::vector<SystemInfo::Display> {
    throw std::runtime_error("display connection lost");
  });
  EXPECT_TRUE(ReadSystemInfo().displays.empty());

  SetDisplayListProvider({});
  EXPECT_TRUE(ReadSystemInfo().displays.empty());
}

TEST(OsVersionNumbersTest, MatchesTheRunningKernel) {
  utsname names{};
  ASSERT_EQ(uname(&names), 0);
  const OsVersion expected = system_info_sources::ParseKernelRelease(names.release);
  EXPECT_EQ(OsVersionNumbers(), expected);
  EXPECT_GT(OsVersionNumbers().majorVersion, 0u);
}

}  // namespace
}  // namespace crl::platform
