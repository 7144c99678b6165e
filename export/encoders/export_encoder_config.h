#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "export/encoders/color_description.h"
#include "export/formats/export_formats.h"

namespace rhv::media {

// Ticks of the project's clock in one second; caption cues are timed in them.
inline constexpr std::int64_t kExportTicksPerSecond = 254016000000;

// One cue of an embedded caption track, relative to the start of the exported range.
struct ExportCaptionCue {
  std::int64_t start = 0;
  std::int64_t end = 0;
  std::u16string text;
};

// What one export file is made of. The encoder keeps its own copy.
struct ExportEncoderConfig {
  std::u16string outputPath;  // absolute; FFmpeg gets it as UTF-8 and never as a URL
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int64_t frameRateNumerator = 24;  // frame n lasts denominator / numerator seconds
  std::int64_t frameRateDenominator = 1;
  exporting::ExportVideoCodec videoCodec = exporting::kExportVideoH264;  // 0: no video stream
  exporting::ExportAudioCodec audioCodec = exporting::kExportAudioAac;   // 0: no audio stream
  exporting::ExportContainer container = exporting::kExportContainerMp4;
  std::int32_t encoderSpeed = 0;  // 0 fastest, 1 balanced, 2 highest quality
  std::int64_t bitRate = 20000000;
  std::uint32_t rateControl = 0;  // 0 variable, 1 variable two-pass, 2 constant
  std::uint32_t pass = 0;         // 0 single, 1 first of two, 2 second
  std::string firstPassStatistics;
  std::uint32_t profile = 0;  // 0 automatic, 1 baseline, 2 main, 3 main10, 4 high
  std::uint32_t level = 0;    // H.264 level_idc or HEVC general_level_idc; 0 automatic
  std::int32_t bitDepth = 0;  // 0 automatic, 8 or 10
  std::uint32_t chroma = 0;   // 0 automatic, 1 4:2:0, 2 4:2:2, 3 4:4:4
  std::int64_t maximumBitRate = 0;
  std::int32_t keyFrameDistance = 0;       // 0 or less: automatic
  std::vector<std::int64_t> forcedKeyFrames;  // frame numbers; sorted and made unique on open
  bool numberedSequence = false;
  std::int32_t startNumber = 0;
  bool audioEnabled = true;
  std::uint32_t audioSampleRate = 48000;
  std::uint32_t audioChannels = 2;
  std::uint64_t audioBitRate = 320000;
  bool allowHardwareEncoder = true;
  bool requireHardwareEncoder = false;
  bool durableFragmentedRecording = false;
  std::u16string title, artist, comment, copyright, date, keywords;
  std::string xmpPacket;  // appended to MP4 and QuickTime files as a 'uuid' box
  std::uint32_t captionMode = 0;  // 0 none, 1 timed text (MP4, QuickTime), 2 SubRip (Matroska)
  std::vector<ExportCaptionCue> captionCues;
  std::int32_t gifLoopCount = 0;  // -1 plays once, 0 loops for ever, n loops n times
  std::uint32_t gifPaletteSize = 256;
  std::uint32_t gifDither = 2;  // 0 none, 1 ordered, 2 Floyd-Steinberg
  ColorDescription outputColor;
};

// The muxer that writes a container; empty for an unknown one.
std::string_view ExportMuxerName(exporting::ExportContainer container);

// Whether bit rate, rate control, GOP and B-frame settings apply to a video codec.
bool CodecUsesBitRate(exporting::ExportVideoCodec codec);

// The bit depth a configuration's frames are encoded at: the explicit depth, else 10 for Main 10,
// for HEVC, AV1 and VP9 with a 10-bit output colour, and for the codecs that are 10-bit by nature.
std::int32_t ResolveExportBitDepth(const ExportEncoderConfig& config);

// Whether the configuration can be opened; `hasGraphicsDevice` tells whether frames can come
// from the shared device at all. Only the outcome matters to the user (one sentence for all).
bool ExportEncoderConfigValid(const ExportEncoderConfig& config, bool hasGraphicsDevice);

// Whether a path may be handed to the muxers: it must be absolute, so that "pipe:", "tcp://..."
// or another FFmpeg protocol name can never be opened from an automation request.
bool IsExportOutputPathAcceptable(std::u16string_view path);

}  // namespace rhv::media
