#include "platform/system/power_status.h"

#include <map>

#include <gtest/gtest.h>

#include "platform/testing/temp_folder.h"

namespace crl::platform {
namespace {

// One supply folder as the kernel lays it out: attribute name to value.
using Supply = std::map<std::string, std::string>;

TEST(ReadPowerStatusTest, ReadsTheSuppliesAsTheKernelListsThem) {
  const Supply mainsOn{{"type", "Mains"}, {"online", "1"}};
  const Supply mainsOff{{"type", "Mains"}, {"online", "0"}};
  const Supply usbCOn{{"type", "USB"}, {"online", "1"}};
  const Supply charging{{"type", "Battery"}, {"status", "Charging"}};
  const Supply discharging{{"type", "Battery"}, {"status", "Discharging"}};
  const Supply notCharging{{"type", "Battery"}, {"status", "Not charging"}};
  const Supply mouse{{"type", "Battery"}, {"status", "Discharging"}, {"scope", "Device"}};
  const struct {
    const char* name;
    std::map<std::string, Supply> supplies;
    const char* profile;  // nullptr: no platform profile file
    bool onBattery;
    bool batterySaver;
  } cases[] = {
      {"desktop without supplies", {}, nullptr, false, false},
      {"laptop on mains", {{"AC", mainsOn}, {"BAT0", charging}}, "balanced", false, false},
      {"laptop unplugged", {{"AC", mainsOff}, {"BAT0", discharging}}, nullptr, true, false},
      {"unplugged, battery idle", {{"AC", mainsOff}, {"BAT0", notCharging}}, nullptr, true, false},
      {"no adapter listed, discharging", {{"BAT0", discharging}}, nullptr, true, false},
      {"no adapter listed, idle", {{"BAT0", notCharging}}, nullptr, false, false},
      {"charging over USB-C", {{"ucsi", usbCOn}, {"BAT0", discharging}}, nullptr, false, false},
      {"desktop with a wireless mouse", {{"hidpp", mouse}}, nullptr, false, false},
      {"mouse only beside mains", {{"AC", mainsOff}, {"hidpp", mouse}}, nullptr, false, false},
      {"power saver", {{"AC", mainsOff}, {"BAT0", discharging}}, "low-power\n", true, true},
  };
  for (const auto& c : cases) {
    testing::TempFolder temp;
    const auto root = temp.path() / "power_supply";
    std::filesystem::create_directory(root);
    for (const auto& [name, attributes] : c.supplies) {
      for (const auto& [attribute, value] : attributes) {
        testing::WriteFile(root / name / attribute, value + "\n");
      }
    }
    const auto profile = temp.path() / "platform_profile";
    if (c.profile != nullptr) testing::WriteFile(profile, c.profile);

    const PowerStatus status = ReadPowerStatus(root, profile);
    EXPECT_TRUE(status.known) << c.name;
    EXPECT_EQ(status.onBattery, c.onBattery) << c.name;
    EXPECT_EQ(status.batterySaver, c.batterySaver) << c.name;
  }
}

TEST(ReadPowerStatusTest, NothingIsKnownWithoutTheSupplyFolder) {
  testing::TempFolder temp;
  testing::WriteFile(temp.path() / "platform_profile", "low-power\n");
  const PowerStatus status =
      ReadPowerStatus(temp.path() / "missing", temp.path() / "platform_profile");
  EXPECT_FALSE(status.known);
  EXPECT_FALSE(status.onBattery);
  EXPECT_FALSE(status.batterySaver);
}

}  // namespace
}  // namespace crl::platform
