#include <cstddef>
#include <cstdint>
#include <string_view>

#include "export/settings/export_settings.h"
#include "platform/json/json.h"

// The "export" member of the settings file in any of its forms (older, 1, 2): whatever it holds,
// reading gives a normalised record that writes and reads back unchanged.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  crl::platform::Json value;
  if (!crl::platform::Json::Parse(text, &value)) return 0;
  const rhv::exporting::ExportSettings settings = rhv::exporting::ReadExportSettingsJson(value);
  const rhv::exporting::ExportSettings normal = rhv::exporting::NormalizeExportSettings(settings);
  if (rhv::exporting::ReadExportSettingsJson(rhv::exporting::WriteExportSettingsJson(normal)) !=
      normal) {
    __builtin_trap();
  }
  return 0;
}
