#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "export/formats/export_formats.h"
#include "platform/json/json.h"
#include "platform/time/rational.h"
#include "project/sequences/transcript_rules.h"

namespace rhv::exporting {

struct ExportPreset;

// Option values as the settings store them; the names below are their JSON and automation
// spellings. Never renumber.
inline constexpr std::int32_t kEncoderSpeedFastest = 0;
inline constexpr std::int32_t kEncoderSpeedBalanced = 1;
inline constexpr std::int32_t kEncoderSpeedHighestQuality = 2;

inline constexpr std::int32_t kRateControlVbr = 0;
inline constexpr std::int32_t kRateControlVbrTwoPass = 1;
inline constexpr std::int32_t kRateControlCbr = 2;

inline constexpr std::uint8_t kSubtitleNone = 0;
inline constexpr std::uint8_t kSubtitleEmbedded = 1;
inline constexpr std::uint8_t kSubtitleSubRip = 2;
inline constexpr std::uint8_t kSubtitleWebVtt = 3;

struct VideoRateControl {
  std::int32_t mode = kRateControlVbr;
  bool set = false;  // not set: the encoder's own choice
  friend bool operator==(const VideoRateControl&, const VideoRateControl&) = default;
};

struct EncoderPerformance {
  std::int32_t software = 0;  // with set: 0 hardware, 1 software
  bool set = false;           // not set: automatic
  friend bool operator==(const EncoderPerformance&, const EncoderPerformance&) = default;
};

// The user's last export choices, kept as the member "export" of the settings file. Kept
// normalised: a normalised record names a known format, carries only the options its video codec
// accepts, and holds sizes, rates and bit rates within their ranges.
struct ExportSettings {
  std::string formatId = "h264-mp4";
  std::int32_t encoderSpeed = kEncoderSpeedFastest;
  std::int32_t width = 0;  // 0 with height 0: the sequence's size
  std::int32_t height = 0;
  crl::Rational frameRate{0, 1};  // numerator 0: the sequence's rate
  double videoBitRateMbps = 0.0;  // 0: chosen automatically
  VideoRateControl rateControl;
  double videoMaximumBitRateMbps = 0.0;
  std::int32_t videoProfile = kVideoProfileAutomatic;
  std::int32_t videoLevel = 0;
  std::int32_t videoBitDepth = 0;
  std::int32_t videoChromaSubsampling = 0;
  std::int32_t keyFrameDistance = 0;
  double keyFrameIntervalSeconds = 0.0;
  bool keyframesAtCuts = false;
  bool useMaximumRenderQuality = false;
  EncoderPerformance encoderPerformance;
  bool exportVideo = true;
  bool exportAudio = true;
  std::int32_t audioSampleRate = 48000;  // 0: the source's
  std::int32_t audioChannelCount = 2;    // 0: the source's
  std::int64_t audioBitRate = 320000;
  std::uint8_t subtitleFormat = kSubtitleNone;
  bool burnInCaptions = false;
  std::uint64_t subtitleSourceTrackId = 0;
  std::optional<project::TranscriptRules> subtitleReadingRules;
  bool useWorkArea = false;  // kept equal to rangeMode == "work_area"
  std::string rangeMode;
  std::int64_t customIn = 0;
  std::int64_t customOut = 0;
  std::int32_t rotationDegrees = 0;
  std::u16string lastDirectory;
  std::string presetId;
  bool importToProject = false;
  std::int32_t gifWidth = 0;
  std::int32_t gifHeight = 0;
  crl::Rational gifFrameRate{12, 1};
  std::int32_t gifLoop = 0;  // -1 plays once, 0 loops for ever, n loops n times
  std::int32_t gifColors = 256;
  std::int32_t gifDither = 2;

  // The format's codecs and container; H.264, AAC and MP4 when no format has the id.
  ExportVideoCodec VideoCodec() const;
  ExportAudioCodec AudioCodec() const;
  ExportContainer Container() const;
  bool MatchesPreset(const ExportPreset& preset) const;

  friend bool operator==(const ExportSettings&, const ExportSettings&) = default;
};

// What automation changes in a copy of the settings; every member optional. Width, height and
// frame rate address the GIF fields when the resulting format is "gif".
struct ExportDraftOverride {
  std::optional<std::string> presetId;
  std::optional<std::string> formatId;
  std::optional<std::int32_t> encoderSpeed;
  std::optional<std::int32_t> encoderPreference;  // 0 automatic, 1 hardware, 2 software
  std::optional<std::int32_t> width;
  std::optional<std::int32_t> height;
  std::optional<crl::Rational> frameRate;
  std::optional<double> videoBitRateMbps;
  std::optional<VideoRateControl> rateControl;
  std::optional<double> videoMaximumBitRateMbps;
  std::optional<std::int32_t> videoProfile;
  std::optional<std::int32_t> videoLevel;
  std::optional<std::int32_t> videoBitDepth;
  std::optional<std::int32_t> videoChromaSubsampling;
  std::optional<std::int32_t> keyFrameDistance;
  std::optional<double> keyFrameIntervalSeconds;
  std::optional<bool> keyframesAtCuts;
  std::optional<bool> useMaximumRenderQuality;
  std::optional<bool> exportVideo;
  std::optional<bool> exportAudio;
  std::optional<std::int32_t> audioSampleRate;
  std::optional<std::int32_t> audioChannelCount;
  std::optional<std::int64_t> audioBitRate;
  std::optional<std::uint8_t> subtitleFormat;
  std::optional<bool> burnInCaptions;
  std::optional<std::uint64_t> subtitleSourceTrackId;
  // Present with no rules clears the rules.
  std::optional<std::optional<project::TranscriptRules>> subtitleReadingRules;
  std::optional<std::string> rangeMode;
  std::optional<bool> useWorkArea;
  std::optional<bool> useInOut;
  std::optional<std::int64_t> customIn;
  std::optional<std::int64_t> customOut;
  std::optional<std::int32_t> rotationDegrees;
  std::optional<std::int32_t> gifLoop;
  std::optional<std::int32_t> gifColors;
  std::optional<std::int32_t> gifDither;
  std::optional<bool> importToProject;
};

ExportSettings NormalizeExportSettings(ExportSettings settings);
ExportSettings ApplyExportDraftOverride(ExportSettings base, const ExportDraftOverride& change);

// Never fails: what it reads is normalised; a value that is not an object, or of a version
// other than 1 and 2, gives the default record. An object without "version" is the older form.
ExportSettings ReadExportSettingsJson(const crl::platform::Json& value);
// Version 2, from a normalised copy.
crl::platform::Json WriteExportSettingsJson(const ExportSettings& settings);

std::optional<project::TranscriptRules> ReadTranscriptRulesJson(const crl::platform::Json& value);

std::int32_t ClampGifColors(std::int32_t colors);
std::int32_t ClampGifLoopCount(std::int32_t loop);

// Parsers take the spellings of automation and the settings file, exactly; on failure they
// leave the output alone. Printers give each value's first spelling.
bool ParseEncoderPreference(std::string_view text, std::int32_t* out);
bool ParseEncoderSpeed(std::string_view text, std::int32_t* out);
bool ParseVideoRateControl(std::string_view text, VideoRateControl* out);
bool ParseVideoProfile(std::string_view text, std::int32_t* out);
bool ParseChromaSubsampling(std::string_view text, std::int32_t* out);
bool ParseSubtitleFormat(std::string_view text, std::uint8_t* out);
bool ParseGifDither(std::string_view text, std::int32_t* out);
std::string_view EncoderPreferenceName(std::int32_t value);
std::string_view EncoderSpeedName(std::int32_t value);
std::string_view VideoRateControlName(VideoRateControl value);
std::string_view VideoProfileName(std::int32_t value);
std::string_view ChromaSubsamplingName(std::int32_t value);
std::string_view SubtitleFormatName(std::uint8_t value);
std::string_view GifDitherName(std::int32_t value);

// The GIF frame rates offered: {0, 1} (the sequence's) then 8 to 30.
const std::vector<crl::Rational>& GifFrameRates();
// The ladder's rate within 0.005 of `rate`, skipping the sequence's.
std::optional<crl::Rational> FindGifFrameRate(double rate);

}  // namespace rhv::exporting
