#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::exporting {

// The numbers by which export settings name codecs and containers; 0 is "none" for the codecs.
using ExportVideoCodec = std::int32_t;
using ExportAudioCodec = std::int32_t;
using ExportContainer = std::int32_t;

struct ExportFormat {
  std::string id;
  std::u16string name;
  std::u16string description;
  std::u16string elementId;  // the automation id of the format's choice in the export dialog
  ExportVideoCodec videoCodec = 0;
  ExportAudioCodec audioCodec = 0;
  ExportContainer container = 0;
  std::u16string extension;  // with its leading '.'
  std::u16string gate;       // empty when the format ships; otherwise why it is held back
};

// The built-in formats in the order the export dialog offers them; built once, kept for the
// whole process.
const std::vector<ExportFormat>& ExportFormats();

// The format with exactly this id, held formats included; null when there is none.
const ExportFormat* FindExportFormat(std::string_view id);

// The first format that is not held and writes this video codec; null for codec 0, so that a
// request for a video format never lands on an audio-only one.
const ExportFormat* FindExportFormatByVideoCodec(ExportVideoCodec codec);

}  // namespace rhv::exporting
