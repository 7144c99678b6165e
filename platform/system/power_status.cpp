#include "platform/system/power_status.h"

#include <fstream>
#include <string>
#include <system_error>

namespace crl::platform {
namespace {

// The first line of a sysfs attribute without its surrounding blanks; empty when unreadable.
std::string ReadAttribute(const std::filesystem::path& file) {
  std::ifstream stream(file);
  std::string line;
  if (!stream || !std::getline(stream, line)) return {};
  const std::size_t first = line.find_first_not_of(" \t\r");
  if (first == std::string::npos) return {};
  return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

bool IsExternalSupply(const std::string& type) {
  return type == "Mains" || type.starts_with("USB") || type == "Wireless";
}

}  // namespace

PowerStatus ReadPowerStatus(const std::filesystem::path& powerSupplies,
                            const std::filesystem::path& platformProfile) {
  PowerStatus status;
  std::error_code error;
  std::filesystem::directory_iterator entry(powerSupplies, error);
  if (error) return status;
  status.known = true;

  bool externalListed = false;
  bool externalOnline = false;
  bool systemBattery = false;
  bool discharging = false;
  for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
    const std::filesystem::path supply = entry->path();
    if (ReadAttribute(supply / "scope") == "Device") continue;
    const std::string type = ReadAttribute(supply / "type");
    if (type == "Battery") {
      systemBattery = true;
      discharging = discharging || ReadAttribute(supply / "status") == "Discharging";
    } else if (IsExternalSupply(type)) {
      externalListed = true;
      externalOnline = externalOnline || ReadAttribute(supply / "online") == "1";
    }
  }
  status.onBattery = systemBattery && !externalOnline && (externalListed || discharging);
  status.batterySaver = ReadAttribute(platformProfile) == "low-power";
  return status;
}

PowerStatus QueryPowerStatus() {
  return ReadPowerStatus("/sys/class/power_supply", "/sys/firmware/acpi/platform_profile");
}

}  // namespace crl::platform
