#include "export/formats/export_formats.h"

#include <algorithm>
#include <array>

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

const ExportFormat* FindExportFormatForContainer(ExportContainer container,
                                                 ExportVideoCodec videoCodec) {
  const ExportFormat* first = nullptr;
  for (const ExportFormat& format : ExportFormats()) {
    if (format.container != container || !format.gate.empty()) continue;
    if (videoCodec == 0) return &format;
    if (format.videoCodec == videoCodec) return &format;
    if (first == nullptr) first = &format;
  }
  return first;
}

namespace {

struct ExportFormatsContainerRow {
  std::u16string_view extension;
  std::string_view muxer;
};

constexpr std::array<ExportFormatsContainerRow, 15> kExportFormatsContainers = {{
    {u".mp4", "mp4"},
    {u".mov", "mov"},
    {u".mxf", "mxf"},
    {u".mkv", "matroska"},
    {u".wav", "wav"},
    {u".aac", "adts"},
    {u".webm", "webm"},
    {u".ogg", "ogg"},
    {u".avi", "avi"},
    {u".mpg", "mpeg"},
    {u".mp3", "mp3"},
    {u".flac", "flac"},
    {u".opus", "opus"},
    {u".png", "image2"},
    {u".gif", "gif"},
}};

struct ExportFormatsAlias {
  std::u16string_view extension;
  ExportContainer container;
};

constexpr std::array<ExportFormatsAlias, 6> kExportFormatsAliases = {{
    {u".m4v", kExportContainerMp4},
    {u".qt", kExportContainerMov},
    {u".wave", kExportContainerWav},
    {u".adts", kExportContainerAdts},
    {u".ogv", kExportContainerOgg},
    {u".mpeg", kExportContainerMpeg},
}};

constexpr std::array<std::string_view, 27> kExportFormatsVideoEncoders = {
    "",           "",        "",          "prores_ks",  "dnxhd",      "ffv1",  "libsvtav1",
    "libvpx-vp9", "libvpx",  "libtheora", "mpeg2video", "mpeg1video", "mpeg4", "mjpeg",
    "huffyuv",    "utvideo", "qtrle",     "cfhd",       "jpeg2000",   "bmp",   "dpx",
    "gif",        "mjpeg",   "exr",       "png",        "targa",      "tiff"};

constexpr std::array<std::string_view, 8> kExportFormatsAudioEncoders = {
    "", "aac", "pcm_s16le", "libopus", "libvorbis", "libmp3lame", "flac", "mp2"};

bool ExportFormatsStartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

bool ExportFormatsEndsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

}  // namespace

ContainerLookup ContainerFromExtension(std::u16string_view extension) {
  if (extension.empty()) return {};
  std::u16string key;
  if (extension.front() != u'.') key.push_back(u'.');
  for (char16_t c : extension) {
    key.push_back(c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c);
  }
  for (const ExportFormatsAlias& alias : kExportFormatsAliases) {
    if (alias.extension == key) return {alias.container, true};
  }
  for (std::size_t i = 0; i < kExportFormatsContainers.size(); ++i) {
    if (kExportFormatsContainers[i].extension == key) {
      return {static_cast<ExportContainer>(i), true};
    }
  }
  return {};
}

const ExportFormat* FindExportFormatByExtension(std::u16string_view extension) {
  const ContainerLookup lookup = ContainerFromExtension(extension);
  if (!lookup.found) return nullptr;
  for (const ExportFormat& format : ExportFormats()) {
    if (format.container == lookup.container && format.gate.empty()) return &format;
  }
  return nullptr;
}

std::u16string ExportFormatExtension(ExportContainer container) {
  if (container < 0 || container > kExportContainerLast) return {};
  return std::u16string(kExportFormatsContainers[static_cast<std::size_t>(container)].extension);
}

std::string_view ExportContainerMuxer(ExportContainer container) {
  if (container < 0 || container > kExportContainerLast) return {};
  return kExportFormatsContainers[static_cast<std::size_t>(container)].muxer;
}

std::string_view ExportVideoEncoderName(ExportVideoCodec codec) {
  if (codec < 0 || codec > kExportVideoLast) return {};
  return kExportFormatsVideoEncoders[static_cast<std::size_t>(codec)];
}

std::string_view ExportAudioEncoderName(ExportAudioCodec codec) {
  if (codec < 0 || codec > kExportAudioLast) return {};
  return kExportFormatsAudioEncoders[static_cast<std::size_t>(codec)];
}

VideoCodecLookup VideoCodecFromEncoderName(std::string_view encoder) {
  auto starts = [&](std::string_view prefix) { return ExportFormatsStartsWith(encoder, prefix); };
  if (starts("h264") || encoder == "libx264" || encoder == "libopenh264") {
    return {kExportVideoH264, true};
  }
  if (starts("hevc") || encoder == "libx265") return {kExportVideoHevc, true};
  if (starts("prores")) return {kExportVideoProRes, true};
  if (encoder == "dnxhd") return {kExportVideoDnxhr, true};
  if (encoder == "ffv1") return {kExportVideoFfv1, true};
  if (encoder == "libsvtav1" || encoder == "libaom-av1" || starts("av1")) {
    return {kExportVideoAv1, true};
  }
  if (encoder == "libvpx-vp9" || starts("vp9")) return {kExportVideoVp9, true};
  if (encoder == "libvpx" || starts("vp8")) return {kExportVideoVp8, true};
  if (encoder == "libtheora") return {kExportVideoTheora, true};
  if (encoder == "mpeg2video") return {kExportVideoMpeg2, true};
  if (encoder == "mpeg1video") return {kExportVideoMpeg1, true};
  if (encoder == "mpeg4") return {kExportVideoMpeg4, true};
  if (encoder == "gif") return {kExportVideoGif, true};
  if (starts("mjpeg")) return {kExportVideoMotionJpeg, true};
  return {};
}

std::u16string HardwareEncoderFamily(std::string_view encoder) {
  struct Family {
    std::string_view ending;
    std::u16string_view label;
  };
  static constexpr std::array<Family, 6> kFamilies = {{
      {"_nvenc", u"NVIDIA NVENC"},
      {"_amf", u"AMD AMF"},
      {"_qsv", u"Intel Quick Sync"},
      {"_mf", u"Media Foundation"},
      {"_videotoolbox", u"Apple VideoToolbox"},
      {"_vaapi", u"VA-API"},
  }};
  for (const Family& family : kFamilies) {
    if (ExportFormatsEndsWith(encoder, family.ending)) return std::u16string(family.label);
  }
  return {};
}

VideoCodecOptions VideoCodecOptionsOf(ExportVideoCodec codec) {
  VideoCodecOptions o;
  switch (codec) {
    case kExportVideoH264:
      o = {true, true, true, true, false, {1, 2, 4}, CodecLevelKind::kH264, false, false};
      break;
    case kExportVideoHevc:
      o = {true, true, true, true, false, {2, 3}, CodecLevelKind::kHevc, true, false};
      break;
    case kExportVideoAv1:
      o = {true, false, true, false, false, {}, CodecLevelKind::kNone, true, false};
      break;
    case kExportVideoVp9:
      o = {true, true, true, true, true, {}, CodecLevelKind::kNone, true, true};
      break;
    case kExportVideoVp8:
    case kExportVideoMpeg2:
    case kExportVideoMpeg1:
    case kExportVideoMpeg4:
      o = {true, true, true, true, true, {}, CodecLevelKind::kNone, false, false};
      break;
    case kExportVideoTheora:
      o = {true, false, true, true, true, {}, CodecLevelKind::kNone, false, false};
      break;
    case kExportVideoMotionJpeg:
      o = {true, false, false, false, false, {}, CodecLevelKind::kNone, false, true};
      break;
    default:
      break;
  }
  return o;
}

bool VideoProfileAllowed(ExportVideoCodec codec, std::int32_t profile) {
  if (profile == kVideoProfileAutomatic) return true;
  const VideoCodecOptions options = VideoCodecOptionsOf(codec);
  return std::find(options.profiles.begin(), options.profiles.end(), profile) !=
         options.profiles.end();
}

}  // namespace rhv::exporting
