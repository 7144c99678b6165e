#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace rhv::exporting {

// The numbers by which export settings name codecs and containers; 0 is "none" for the codecs.
// They are stored in settings files and automation answers: never renumber them.
using ExportVideoCodec = std::int32_t;
using ExportAudioCodec = std::int32_t;
using ExportContainer = std::int32_t;

inline constexpr ExportVideoCodec kExportVideoNone = 0;
inline constexpr ExportVideoCodec kExportVideoH264 = 1;
inline constexpr ExportVideoCodec kExportVideoHevc = 2;
inline constexpr ExportVideoCodec kExportVideoProRes = 3;
inline constexpr ExportVideoCodec kExportVideoDnxhr = 4;
inline constexpr ExportVideoCodec kExportVideoFfv1 = 5;
inline constexpr ExportVideoCodec kExportVideoAv1 = 6;
inline constexpr ExportVideoCodec kExportVideoVp9 = 7;
inline constexpr ExportVideoCodec kExportVideoVp8 = 8;
inline constexpr ExportVideoCodec kExportVideoTheora = 9;
inline constexpr ExportVideoCodec kExportVideoMpeg2 = 10;
inline constexpr ExportVideoCodec kExportVideoMpeg1 = 11;
inline constexpr ExportVideoCodec kExportVideoMpeg4 = 12;
inline constexpr ExportVideoCodec kExportVideoMotionJpeg = 13;
inline constexpr ExportVideoCodec kExportVideoCineForm = 17;
inline constexpr ExportVideoCodec kExportVideoJpeg2000 = 18;
inline constexpr ExportVideoCodec kExportVideoBmp = 19;
inline constexpr ExportVideoCodec kExportVideoDpx = 20;
inline constexpr ExportVideoCodec kExportVideoGif = 21;
inline constexpr ExportVideoCodec kExportVideoJpeg = 22;
inline constexpr ExportVideoCodec kExportVideoExr = 23;
inline constexpr ExportVideoCodec kExportVideoPng = 24;
inline constexpr ExportVideoCodec kExportVideoTiff = 26;
inline constexpr ExportVideoCodec kExportVideoLast = 26;

inline constexpr ExportAudioCodec kExportAudioNone = 0;
inline constexpr ExportAudioCodec kExportAudioAac = 1;
inline constexpr ExportAudioCodec kExportAudioPcm16 = 2;
inline constexpr ExportAudioCodec kExportAudioOpus = 3;
inline constexpr ExportAudioCodec kExportAudioVorbis = 4;
inline constexpr ExportAudioCodec kExportAudioMp3 = 5;
inline constexpr ExportAudioCodec kExportAudioFlac = 6;
inline constexpr ExportAudioCodec kExportAudioMp2 = 7;
inline constexpr ExportAudioCodec kExportAudioLast = 7;

inline constexpr ExportContainer kExportContainerMp4 = 0;
inline constexpr ExportContainer kExportContainerMov = 1;
inline constexpr ExportContainer kExportContainerMxf = 2;
inline constexpr ExportContainer kExportContainerMatroska = 3;
inline constexpr ExportContainer kExportContainerWav = 4;
inline constexpr ExportContainer kExportContainerAdts = 5;
inline constexpr ExportContainer kExportContainerWebm = 6;
inline constexpr ExportContainer kExportContainerOgg = 7;
inline constexpr ExportContainer kExportContainerAvi = 8;
inline constexpr ExportContainer kExportContainerMpeg = 9;
inline constexpr ExportContainer kExportContainerMp3 = 10;
inline constexpr ExportContainer kExportContainerFlac = 11;
inline constexpr ExportContainer kExportContainerOpus = 12;
inline constexpr ExportContainer kExportContainerImageSequence = 13;
inline constexpr ExportContainer kExportContainerGif = 14;
inline constexpr ExportContainer kExportContainerLast = 14;

// Video profiles as settings store them.
inline constexpr std::int32_t kVideoProfileAutomatic = 0;
inline constexpr std::int32_t kVideoProfileBaseline = 1;
inline constexpr std::int32_t kVideoProfileMain = 2;
inline constexpr std::int32_t kVideoProfileMain10 = 3;
inline constexpr std::int32_t kVideoProfileHigh = 4;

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

// The first format that is not held and writes to this container: the one with this video
// codec when the codec is not 0 and such a format exists, else the container's first; null
// when no format uses the container.
const ExportFormat* FindExportFormatForContainer(ExportContainer container,
                                                 ExportVideoCodec videoCodec);

struct ContainerLookup {
  ExportContainer container = 0;
  bool found = false;
};

// The container a file extension names, with or without its dot, ASCII letters in any case;
// the aliases ".m4v", ".qt", ".wave", ".adts", ".ogv" and ".mpeg" are understood.
ContainerLookup ContainerFromExtension(std::u16string_view extension);

// The first format that is not held and writes the extension's container; null when none.
const ExportFormat* FindExportFormatByExtension(std::u16string_view extension);

// The container's file extension with its dot; empty for an unknown container.
std::u16string ExportFormatExtension(ExportContainer container);

// The FFmpeg muxer that writes the container; empty for an unknown container.
std::string_view ExportContainerMuxer(ExportContainer container);

// The FFmpeg encoder the export uses for a codec; empty for "none", for unknown values, and for
// H.264 and HEVC, whose encoder is chosen among candidates.
std::string_view ExportVideoEncoderName(ExportVideoCodec codec);
std::string_view ExportAudioEncoderName(ExportAudioCodec codec);

struct VideoCodecLookup {
  ExportVideoCodec codec = 0;
  bool found = false;
};

// The codec an FFmpeg encoder writes, as far as the export knows its names ("h264_nvenc" is
// H.264, "libaom" alone is nothing).
VideoCodecLookup VideoCodecFromEncoderName(std::string_view encoder);

// The hardware family label of an encoder by the ending of its name ("hevc_qsv" is "Intel Quick
// Sync"); empty for a software encoder.
std::u16string HardwareEncoderFamily(std::string_view encoder);

enum class CodecLevelKind : std::int32_t { kNone = 0, kH264 = 1, kHevc = 2 };

// Which video options a codec accepts: settings normalisation resets the others, render
// settings validation refuses them.
struct VideoCodecOptions {
  bool targetBitRate = false;
  bool maximumBitRate = false;
  bool keyFrameControl = false;
  bool rateControlChoice = false;  // constant bit rate may be chosen
  bool vbrTwoPass = false;
  std::vector<std::int32_t> profiles;  // besides 0 (automatic), which every codec accepts
  CodecLevelKind levels = CodecLevelKind::kNone;
  bool explicitBitDepth = false;  // 8 or 10 may be asked for
  bool explicitChroma = false;
};

VideoCodecOptions VideoCodecOptionsOf(ExportVideoCodec codec);

// Whether a profile is one the codec accepts; 0 (automatic) always is. Levels: codec_levels.h.
bool VideoProfileAllowed(ExportVideoCodec codec, std::int32_t profile);

}  // namespace rhv::exporting
