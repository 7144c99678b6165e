#pragma once

#include <filesystem>
#include <string>

#include "export/settings/loudness_settings.h"

namespace rhv::exporting {

// "EBU R128", "ITU BS.1770-3", else "ATSC A/85".
std::u16string LoudnessStandardName(std::int32_t standard);

// The output's stem + "_LoudnessLog.xml", in the report folder when one is set, else beside the
// output.
std::filesystem::path LoudnessReportPath(const std::filesystem::path& outputPath,
                                         const LoudnessSettings& settings);

// Writes the measurement of a normalised export as XML, replacing an earlier report whole; a
// failed write leaves the earlier one as it was.
bool WriteLoudnessReportXml(const std::filesystem::path& outputPath,
                            const LoudnessSettings& settings, const LoudnessReport& report,
                            std::string* error);

// The report's text (what WriteLoudnessReportXml writes).
std::string LoudnessReportXml(const std::filesystem::path& outputPath,
                              const LoudnessSettings& settings, const LoudnessReport& report);

}  // namespace rhv::exporting
