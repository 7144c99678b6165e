// Reads a power supply folder made of fuzz bytes the way /sys/class/power_supply looks: the
// first line is the platform profile file, every further line one supply (at most eight) whose
// tab-separated fields are its "scope", "type", "status" and "online" files, an empty field
// standing for a missing file. The answer must follow the documented rule, whatever the files
// hold, comparing the first line of each file without its surrounding blanks.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/system/power_status.h"
#include "platform/system/system_status.h"
#include "platform/testing/fuzz_files.h"
#include "platform/testing/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void Require(bool property) {
  if (!property) __builtin_trap();
}

constexpr std::size_t kMaxSupplies = 8;
constexpr const char* kAttributes[] = {"scope", "type", "status", "online"};

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t end = text.find(separator);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// What the kernel's one-line attribute says: its first line without surrounding blanks.
std::string_view Value(std::string_view content) {
  content = content.substr(0, content.find('\n'));
  const std::size_t first = content.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  return content.substr(first, content.find_last_not_of(" \t\r") - first + 1);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string_view> lines =
      Split(std::string_view(reinterpret_cast<const char*>(data), size), '\n');
  const fs::path folder = crl::platform::testing::EmptyScratchFolder();
  const fs::path profile = folder / "platform_profile";
  const fs::path supplies = folder / "power_supply";
  fs::create_directory(supplies);
  crl::platform::testing::WriteText(profile, std::string(lines[0]));

  bool systemBattery = false;
  bool discharging = false;
  bool externalListed = false;
  bool externalOnline = false;
  for (std::size_t i = 1; i < lines.size() && i <= kMaxSupplies; ++i) {
    const fs::path supply = supplies / ("supply" + std::to_string(i));
    fs::create_directory(supply);
    std::vector<std::string_view> fields = Split(lines[i], '\t');
    fields.resize(std::size(kAttributes));
    for (std::size_t k = 0; k < fields.size(); ++k) {
      if (!fields[k].empty()) {
        crl::platform::testing::WriteText(supply / kAttributes[k], std::string(fields[k]));
      }
    }
    if (Value(fields[0]) == "Device") continue;
    const std::string_view type = Value(fields[1]);
    if (type == "Battery") {
      systemBattery = true;
      discharging = discharging || Value(fields[2]) == "Discharging";
    } else if (type == "Mains" || type.starts_with("USB") || type == "Wireless") {
      externalListed = true;
      externalOnline = externalOnline || Value(fields[3]) == "1";
    }
  }

  const crl::platform::PowerStatus status = crl::platform::ReadPowerStatus(supplies, profile);
  Require(status.known);
  Require(status.onBattery ==
          (systemBattery && !externalOnline && (externalListed || discharging)));
  Require(status.batterySaver == (Value(lines[0]) == "low-power"));

  const crl::platform::PowerStatus missing =
      crl::platform::ReadPowerStatus(folder / "missing", profile);
  Require(!missing.known && !missing.onBattery && !missing.batterySaver);
  return 0;
}
