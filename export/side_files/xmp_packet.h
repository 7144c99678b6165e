#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "export/settings/render_settings.h"

namespace rhv::exporting {

// The metadata of an export as an XMP packet (Dublin Core title, creator, description, rights,
// date and keywords), embedded in MP4 and QuickTime files and written as a sidecar.
std::string BuildXmpPacket(const ExportMetadata& metadata);

// The sidecar beside an output: its extension replaced by ".xmp" (added when it has none).
std::filesystem::path XmpSidecarPath(const std::filesystem::path& outputPath);

// UTF-8 with the five XML entities; every other byte as it is.
std::string EscapeXmlText(std::u16string_view text);

}  // namespace rhv::exporting
