#pragma once

#include <cstdint>
#include <string>

#include "export/formats/export_formats.h"

namespace rhv::exporting {

// Short English labels of codec options, for people (the option names of the settings file and
// automation are another thing).
std::u16string BitDepthLabel(std::int32_t depth);
std::u16string ChromaSubsamplingLabel(std::int32_t chroma);
std::u16string VideoProfileLabel(std::int32_t profile);
std::u16string RateControlLabel(std::int32_t rateControl);

// "4.1" for H.264's level 41, "5.1" for HEVC's 153; "auto" for 0 and for ids the codec lacks.
std::string VideoLevelName(ExportVideoCodec codec, std::int32_t level);
// "Automatic" for level 0, else the level's name.
std::u16string VideoLevelLabel(ExportVideoCodec codec, std::int32_t level);

// The profile FFmpeg reports for a written stream ("Constrained Baseline" for H.264's 578);
// empty for FFmpeg's unknown (-99), "Profile " and the number for anything without a name.
std::u16string DeliveredProfileName(ExportVideoCodec codec, std::int32_t profile);

}  // namespace rhv::exporting
