#include "export/formats/export_formats.h"

namespace rhv::exporting {

const std::vector<ExportFormat>& ExportFormats() {
  static const std::vector<ExportFormat> formats = {
      {"h264-mp4", u"H.264 MP4", u"Plays everywhere. The default for sharing and review.",
       u"ExportFormatH264", 1, 1, 0, u".mp4", u""},
      {"hevc-mp4", u"HEVC MP4", u"Smaller files at the same quality. Needs a recent player.",
       u"ExportFormatHEVC", 2, 1, 0, u".mp4", u""},
      {"gif", u"Animated GIF", u"A looping GIF for chat, the web, and short clips. No audio.",
       u"ExportFormatGif", 21, 0, 14, u".gif", u""},
      {"prores-mov", u"ProRes QuickTime", u"An edit-friendly master for finishing elsewhere.",
       u"ExportFormatProRes", 3, 2, 1, u".mov", u""},
      {"dnxhr-mxf", u"DNxHR MXF", u"A broadcast delivery master.", u"ExportFormatDNxHR", 4, 2, 2,
       u".mxf", u""},
      {"ffv1-mkv", u"FFV1 Matroska", u"Lossless, for archiving.", u"ExportFormatFFV1", 5, 2, 3,
       u".mkv", u""},
      {"wav", u"WAV Audio", u"The sequence audio alone, uncompressed.", u"ExportFormatWave", 0, 2,
       4, u".wav", u""},
      {"aac", u"AAC Audio", u"The sequence audio alone, compressed.", u"ExportFormatAAC", 0, 1, 5,
       u".aac", u""},
  };
  return formats;
}

const ExportFormat* FindExportFormat(std::string_view id) {
  for (const ExportFormat& format : ExportFormats()) {
    if (format.id == id) return &format;
  }
  return nullptr;
}

const ExportFormat* FindExportFormatByVideoCodec(ExportVideoCodec codec) {
  if (codec == 0) return nullptr;
  for (const ExportFormat& format : ExportFormats()) {
    if (format.videoCodec == codec && format.gate.empty()) return &format;
  }
  return nullptr;
}

}  // namespace rhv::exporting
