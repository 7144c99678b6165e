#include "ui/window/xsettings.h"

#include <gtest/gtest.h>

#include "ui/window/tests/xsettings_builder.h"

namespace crl::ui {
namespace {

TEST(XSettingsTest, IntegersOfTheDesktopAreRead) {
  const auto parsed = ParseXSettings(testing::XSettingsBytes(
      {{"Net/DoubleClickTime", 250}, {"Xft/DPI", 144 * 1024}, {"Gtk/EnableAnimations", 0}}));
  ASSERT_TRUE(parsed);
  const DesktopSettings d = DesktopSettingsFrom(*parsed);
  EXPECT_EQ(d.doubleClickMs, 250u);
  EXPECT_EQ(d.dpi, 144.0f);
  EXPECT_EQ(d.animations, false);
}

TEST(XSettingsTest, BigEndianStringsAndColoursAreRead) {
  std::string b;
  auto u16 = [&](uint16_t v) {
    b += static_cast<char>(v >> 8);
    b += static_cast<char>(v & 0xFF);
  };
  auto u32 = [&](uint32_t v) {
    u16(static_cast<uint16_t>(v >> 16));
    u16(static_cast<uint16_t>(v & 0xFFFF));
  };
  b += '\1';
  b.append(3, '\0');
  u32(7);
  u32(2);
  b += '\1';  // string
  b += '\0';
  u16(13);
  b += "Net/ThemeName";
  b.append(3, '\0');
  u32(0);
  u32(12);
  b += "HighContrast";
  b += '\2';  // colour
  b += '\0';
  u16(4);
  b += "Tint";
  u32(0);
  u16(1);
  u16(2);
  u16(3);
  u16(65535);
  const auto parsed = ParseXSettings(b);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->at("Net/ThemeName").text, "HighContrast");
  EXPECT_EQ(parsed->at("Tint").color[3], 65535);
}

TEST(XSettingsTest, DamagedDataGivesNothing) {
  const std::string good = testing::XSettingsBytes({{"Net/DoubleClickTime", 250}});
  std::string hugeCount = good;
  hugeCount[8] = '\xFF';
  hugeCount[9] = '\xFF';
  std::string badType = good;
  badType[12] = '\x07';
  for (const std::string& bad : {std::string(), good.substr(0, good.size() - 1), std::string("\x02"), hugeCount,
                                 badType}) {
    EXPECT_FALSE(ParseXSettings(bad)) << bad.size();
  }
}

TEST(XSettingsTest, ValuesOutOfReasonAreLeftOut) {
  const auto parsed = ParseXSettings(testing::XSettingsBytes({{"Net/DoubleClickTime", -5}, {"Xft/DPI", 3}}));
  ASSERT_TRUE(parsed);
  const DesktopSettings d = DesktopSettingsFrom(*parsed);
  EXPECT_FALSE(d.doubleClickMs);
  EXPECT_FALSE(d.dpi);
  EXPECT_FALSE(d.animations);
}

}  // namespace
}  // namespace crl::ui
