#include <cstddef>
#include <cstdint>
#include <string_view>

#include "export/staging/export_staging_journal.h"

// A staging record is read from a folder other editors share: whatever it holds, reading must
// neither crash nor trust a staging path that is not the output's temporary sibling.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const rhv::exporting::ExportStagingRecord record = rhv::exporting::ParseExportStagingRecord(text);
  if (record.valid) {
    if (record.ownerProcessId == 0 || record.outputPath.empty() ||
        record.stagingPath.parent_path() != record.outputPath.parent_path()) {
      __builtin_trap();
    }
  } else if (!record.outputPath.empty() || !record.stagingPath.empty()) {
    __builtin_trap();
  }
  return 0;
}
