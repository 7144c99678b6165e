#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "export/encoders/export_capabilities.h"
#include "export/settings/export_settings.h"

namespace rhv::exporting {

// A named starting point for the export settings. Built in, never edited by users.
struct ExportPreset {
  std::string id;
  std::u16string name;
  std::u16string description;
  std::string formatId;
  std::int32_t width = 0;
  std::int32_t height = 0;
  double videoBitRateMbps = 0.0;
  std::int32_t encoderSpeed = 0;
  bool includeAudio = true;
};

// The built-in presets in the order they are offered; built once.
const std::vector<ExportPreset>& ExportPresets();

// The preset with exactly this id; null when none.
const ExportPreset* FindExportPreset(std::string_view id);

// The first preset the settings still equal; null when none.
const ExportPreset* MatchingExportPreset(const ExportSettings& settings);

// The presets to offer: with a probed snapshot only those whose format is available; with none,
// or an unprobed one, every preset.
std::vector<const ExportPreset*> OfferedExportPresets(
    const std::shared_ptr<const ExportCapabilities>& capabilities);

// The range kinds of ExportSettings::rangeMode.
inline constexpr std::string_view kRangeWholeSequence = "whole_sequence";
inline constexpr std::string_view kRangeWorkArea = "work_area";
inline constexpr std::string_view kRangeInOut = "in_out";
inline constexpr std::string_view kRangeCustom = "custom";

}  // namespace rhv::exporting
