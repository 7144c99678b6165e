#include "export/settings/export_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "export/encoders/codec_levels.h"
#include "export/formats/export_rules.h"
#include "export/settings/export_presets.h"
#include "platform/text/text_conversion.h"
#include "project/file/sequences/sequence_encoding.h"

namespace rhv::exporting {

namespace {

using crl::platform::Json;

constexpr std::int64_t kSettingsMaxRateNumerator = 240000;

const ExportFormat& SettingsFormatOf(const ExportSettings& settings) {
  const ExportFormat* format = FindExportFormat(settings.formatId);
  return format != nullptr ? *format : *FindExportFormat("h264-mp4");
}

bool SettingsSizeInRange(std::int32_t v) {
  return v >= 16 && v <= 16384;
}

bool SettingsRateBroken(const crl::Rational& rate) {
  return rate.den <= 0 || rate.num < 0 || rate.num > kSettingsMaxRateNumerator;
}

// Bit rates in megabits: unset (0) or 1..800.
bool SettingsMbpsUsable(double mbps) {
  return mbps == 0.0 || (mbps >= 1.0 && mbps <= 800.0);
}

template <typename Value, std::size_t N>
bool SettingsParse(std::string_view text,
                   const std::array<std::pair<std::string_view, Value>, N>& table, Value* out) {
  for (const auto& [name, value] : table) {
    if (name == text) {
      *out = value;
      return true;
    }
  }
  return false;
}

std::int32_t SettingsInt32(const Json& value, std::int32_t fallback) {
  return static_cast<std::int32_t>(value.IntOr(fallback));
}

}  // namespace

ExportVideoCodec ExportSettings::VideoCodec() const {
  const ExportFormat* format = FindExportFormat(formatId);
  return format != nullptr ? format->videoCodec : kExportVideoH264;
}

ExportAudioCodec ExportSettings::AudioCodec() const {
  const ExportFormat* format = FindExportFormat(formatId);
  return format != nullptr ? format->audioCodec : kExportAudioAac;
}

ExportContainer ExportSettings::Container() const {
  const ExportFormat* format = FindExportFormat(formatId);
  return format != nullptr ? format->container : kExportContainerMp4;
}

std::int32_t ClampGifColors(std::int32_t colors) {
  return std::clamp(colors, 2, 256);
}

std::int32_t ClampGifLoopCount(std::int32_t loop) {
  return std::clamp(loop, -1, 65535);
}

ExportSettings NormalizeExportSettings(ExportSettings s) {
  // 1. Format.
  const ExportFormat* found = FindExportFormat(s.formatId);
  if (found == nullptr || !found->gate.empty()) s.formatId = "h264-mp4";
  const ExportFormat& format = SettingsFormatOf(s);
  const ExportVideoCodec v = format.videoCodec;
  const ExportContainer c = format.container;

  // 2, 3. Sizes.
  if (s.width != 0 || s.height != 0) {
    const bool evenNeeded = !IsStillImageCodec(v);
    if (!SettingsSizeInRange(s.width) || !SettingsSizeInRange(s.height) ||
        (evenNeeded && (s.width % 2 != 0 || s.height % 2 != 0))) {
      s.width = 0;
      s.height = 0;
    }
  }
  if ((s.gifWidth != 0 || s.gifHeight != 0) &&
      (!SettingsSizeInRange(s.gifWidth) || !SettingsSizeInRange(s.gifHeight))) {
    s.gifWidth = 0;
    s.gifHeight = 0;
  }
  // 4, 5. GIF rate, loops and colours.
  if (SettingsRateBroken(s.gifFrameRate)) s.gifFrameRate = {12, 1};
  if (s.gifFrameRate.num == 0) s.gifFrameRate = {0, 1};
  s.gifLoop = ClampGifLoopCount(s.gifLoop);
  s.gifColors = ClampGifColors(s.gifColors);

  // 6. Picture and sound: never neither.
  if (format.videoCodec == 0) s.exportVideo = false;
  if (format.audioCodec == 0) s.exportAudio = false;
  if (!s.exportVideo) {
    if (!s.exportAudio) {
      if (format.videoCodec != 0) {
        s.exportVideo = true;
      } else {
        s.exportAudio = true;
      }
    }
    if (!s.exportVideo) {
      s.subtitleFormat = kSubtitleNone;
      s.burnInCaptions = false;
    }
  }
  // 7. Embedded subtitles only where the container carries them.
  if (s.subtitleFormat == kSubtitleEmbedded && !CanEmbedCaptions(c)) {
    s.subtitleFormat = kSubtitleSubRip;
  }
  // 8, 9. Frame rate and bit rate.
  if (SettingsRateBroken(s.frameRate)) s.frameRate = {0, 1};
  if (!SettingsMbpsUsable(s.videoBitRateMbps)) s.videoBitRateMbps = 0.0;

  // 10. Codec options.
  const VideoCodecOptions options = VideoCodecOptionsOf(v);
  if (s.rateControl.set) {
    const std::int32_t mode = s.rateControl.mode;
    const bool twoPassCodec = v == kExportVideoVp9 || v == kExportVideoVp8 ||
                              v == kExportVideoTheora || v == kExportVideoMpeg2 ||
                              v == kExportVideoMpeg1 || v == kExportVideoMpeg4;
    if ((mode == kRateControlCbr && !options.rateControlChoice) ||
        (mode == kRateControlVbrTwoPass && !(options.rateControlChoice && twoPassCodec)) ||
        mode > kRateControlCbr || mode < 0) {
      s.rateControl = {};
    }
  }
  if (!SettingsMbpsUsable(s.videoMaximumBitRateMbps) || !options.maximumBitRate ||
      !s.rateControl.set || s.rateControl.mode == kRateControlCbr ||
      (s.videoMaximumBitRateMbps > 0.0 && s.videoBitRateMbps > 0.0 &&
       s.videoMaximumBitRateMbps < s.videoBitRateMbps)) {
    s.videoMaximumBitRateMbps = 0.0;
  }
  if (!VideoProfileAllowed(v, s.videoProfile)) s.videoProfile = kVideoProfileAutomatic;
  if (!IsValidVideoLevel(v, s.videoLevel)) s.videoLevel = 0;
  if (s.videoBitDepth != 0 &&
      !((s.videoBitDepth == 8 || s.videoBitDepth == 10) &&
        (v == kExportVideoHevc || v == kExportVideoAv1 || v == kExportVideoVp9))) {
    s.videoBitDepth = 0;
  }
  if (s.videoChromaSubsampling != 0 && v != kExportVideoVp9 && v != kExportVideoMotionJpeg) {
    s.videoChromaSubsampling = 0;
  }
  if (!options.keyFrameControl || s.keyFrameDistance < 0 || s.keyFrameDistance > 10000) {
    s.keyFrameDistance = 0;
  }
  double longest = 10000.0;
  if (s.frameRate.num != 0 && s.frameRate.den != 0) {
    const double fps = static_cast<double>(s.frameRate.num) / static_cast<double>(s.frameRate.den);
    if (fps > 0.0) longest = 10000.0 / fps;
  }
  // Also catches NaN, which no comparison admits.
  if (!options.keyFrameControl ||
      !(s.keyFrameIntervalSeconds >= 0.0 && s.keyFrameIntervalSeconds <= longest)) {
    s.keyFrameIntervalSeconds = 0.0;
  }
  if (!options.keyFrameControl) s.keyframesAtCuts = false;

  // 11. Audio.
  if (s.audioSampleRate > 192000 || (s.audioSampleRate >= 1 && s.audioSampleRate <= 7999) ||
      s.audioSampleRate < 0) {
    s.audioSampleRate = 48000;
  }
  if (s.audioChannelCount != 0 && s.audioChannelCount != 1 && s.audioChannelCount != 2 &&
      s.audioChannelCount != 6) {
    s.audioChannelCount = 2;
  }
  if (s.audioBitRate < 8000 || s.audioBitRate > 1536000) s.audioBitRate = 320000;

  // 12. Preset: only its existence is checked here.
  if (!s.presetId.empty() && FindExportPreset(s.presetId) == nullptr) s.presetId.clear();

  // 13. Range.
  if (s.rangeMode != kRangeWorkArea && s.rangeMode != kRangeInOut && s.rangeMode != kRangeCustom &&
      s.rangeMode != kRangeWholeSequence) {
    s.rangeMode = std::string(s.useWorkArea ? kRangeWorkArea : kRangeWholeSequence);
  }
  s.useWorkArea = s.rangeMode == kRangeWorkArea;
  s.customIn = std::max<std::int64_t>(s.customIn, 0);
  s.customOut = std::max<std::int64_t>(s.customOut, 0);

  // 14. Rotation.
  std::int32_t degrees = s.rotationDegrees % 360;
  if (degrees < 0) degrees += 360;
  s.rotationDegrees = degrees == 90 || degrees == 180 || degrees == 270 ? degrees : 0;
  return s;
}

ExportSettings ApplyExportDraftOverride(ExportSettings s, const ExportDraftOverride& o) {
  if (o.presetId) {
    const ExportPreset* preset = FindExportPreset(*o.presetId);
    if (preset == nullptr) {
      s.presetId.clear();
    } else {
      ExportSettings copy = s;
      copy.formatId = preset->formatId;
      copy.width = preset->width;
      copy.height = preset->height;
      copy.videoBitRateMbps = preset->videoBitRateMbps;
      copy.encoderSpeed = preset->encoderSpeed;
      copy.exportVideo = true;
      copy.exportAudio = preset->includeAudio;
      copy.frameRate = {0, 1};
      copy.presetId = preset->id;
      s = NormalizeExportSettings(std::move(copy));
    }
  }
  if (o.formatId) s.formatId = *o.formatId;
  if (o.encoderSpeed) s.encoderSpeed = *o.encoderSpeed;
  if (o.encoderPreference) {
    if (*o.encoderPreference == 1) {
      s.encoderPerformance = {0, true};
    } else if (*o.encoderPreference == 2) {
      s.encoderPerformance = {1, true};
    } else {
      s.encoderPerformance = {};
    }
  }
  const bool gif = s.formatId == "gif";
  if (o.width) (gif ? s.gifWidth : s.width) = *o.width;
  if (o.height) (gif ? s.gifHeight : s.height) = *o.height;
  if (o.frameRate) (gif ? s.gifFrameRate : s.frameRate) = *o.frameRate;
  if (o.videoBitRateMbps) s.videoBitRateMbps = *o.videoBitRateMbps;
  if (o.rateControl) s.rateControl = *o.rateControl;
  if (o.videoMaximumBitRateMbps) s.videoMaximumBitRateMbps = *o.videoMaximumBitRateMbps;
  if (o.videoProfile) s.videoProfile = *o.videoProfile;
  if (o.videoLevel) s.videoLevel = *o.videoLevel;
  if (o.videoBitDepth) s.videoBitDepth = *o.videoBitDepth;
  if (o.videoChromaSubsampling) s.videoChromaSubsampling = *o.videoChromaSubsampling;
  if (o.keyFrameDistance) s.keyFrameDistance = *o.keyFrameDistance;
  if (o.keyFrameIntervalSeconds) {
    s.keyFrameIntervalSeconds = *o.keyFrameIntervalSeconds;
    if (s.keyFrameIntervalSeconds > 0.0) s.keyFrameDistance = 0;
  }
  if (o.keyframesAtCuts) s.keyframesAtCuts = *o.keyframesAtCuts;
  if (o.useMaximumRenderQuality) s.useMaximumRenderQuality = *o.useMaximumRenderQuality;
  if (o.exportVideo) s.exportVideo = *o.exportVideo;
  if (o.exportAudio) s.exportAudio = *o.exportAudio;
  if (o.audioSampleRate) s.audioSampleRate = *o.audioSampleRate;
  if (o.audioChannelCount) s.audioChannelCount = *o.audioChannelCount;
  if (o.audioBitRate) s.audioBitRate = *o.audioBitRate;
  if (o.subtitleFormat) s.subtitleFormat = *o.subtitleFormat;
  if (o.burnInCaptions) s.burnInCaptions = *o.burnInCaptions;
  if (o.subtitleSourceTrackId) {
    // Rules chosen for one track say nothing about another's cues.
    if (*o.subtitleSourceTrackId != s.subtitleSourceTrackId) s.subtitleReadingRules.reset();
    s.subtitleSourceTrackId = *o.subtitleSourceTrackId;
  }
  if (o.subtitleReadingRules) s.subtitleReadingRules = *o.subtitleReadingRules;
  if (o.rangeMode) {
    s.rangeMode = *o.rangeMode;
    s.useWorkArea = s.rangeMode == kRangeWorkArea;
  } else {
    if (o.useWorkArea) {
      s.rangeMode = std::string(*o.useWorkArea ? kRangeWorkArea : kRangeWholeSequence);
      s.useWorkArea = *o.useWorkArea;
    }
    if (o.useInOut) {
      s.rangeMode = std::string(*o.useInOut ? kRangeInOut : kRangeWholeSequence);
      s.useWorkArea = false;
    }
    if (o.customIn || o.customOut) {
      s.rangeMode = std::string(kRangeCustom);
      s.useWorkArea = false;
    }
  }
  if (o.customIn) s.customIn = *o.customIn;
  if (o.customOut) s.customOut = *o.customOut;
  if (o.rotationDegrees) s.rotationDegrees = *o.rotationDegrees;
  if (o.gifLoop) s.gifLoop = *o.gifLoop;
  if (o.gifColors) s.gifColors = *o.gifColors;
  if (o.gifDither) s.gifDither = *o.gifDither;
  if (o.importToProject) s.importToProject = *o.importToProject;
  if (gif) s.exportAudio = false;
  if (!s.presetId.empty()) {
    const ExportPreset* preset = FindExportPreset(s.presetId);
    if (preset == nullptr || !s.MatchesPreset(*preset)) s.presetId.clear();
  }
  return NormalizeExportSettings(std::move(s));
}

std::optional<project::TranscriptRules> ReadTranscriptRulesJson(const Json& value) {
  if (value.Kind() != crl::platform::JsonKind::kObject) return std::nullopt;
  return project::ReadReadingRules(value);
}

ExportSettings ReadExportSettingsJson(const Json& value) {
  ExportSettings s;
  if (value.Kind() != crl::platform::JsonKind::kObject) return s;
  auto speed = [](std::int64_t v) {
    return v == kEncoderSpeedBalanced || v == kEncoderSpeedHighestQuality
               ? static_cast<std::int32_t>(v)
               : kEncoderSpeedFastest;
  };
  if (!value.Contains("version")) {
    s.formatId = value.Member("videoCodec").IntOr(0) == 1 ? "hevc-mp4" : "h264-mp4";
    s.encoderSpeed = speed(value.Member("encoderSpeed").IntOr(0));
    s.width = SettingsInt32(value.Member("width"), 0);
    s.height = SettingsInt32(value.Member("height"), 0);
    s.frameRate = {value.Member("frameRateNum").IntOr(0), value.Member("frameRateDen").IntOr(1)};
    s.exportAudio = value.Member("includeAudio").BoolOr(true);
    s.videoBitRateMbps = value.Member("videoBitRateMbps").DoubleOr(0.0);
    s.useWorkArea = value.Member("useWorkArea").BoolOr(false);
    s.lastDirectory = crl::platform::WidenText(value.Member("lastDirectory").StringOr({}));
    return NormalizeExportSettings(std::move(s));
  }
  const std::int64_t version = value.Member("version").IntOr(0);
  if (version != 1 && version != 2) return s;

  auto text = [&](std::string_view key) { return value.Member(key).StringOr({}); };
  s.formatId = value.Member("formatId").StringOr("h264-mp4");
  s.encoderSpeed = speed(value.Member("encoderSpeed").IntOr(0));
  s.width = SettingsInt32(value.Member("width"), 0);
  s.height = SettingsInt32(value.Member("height"), 0);
  s.frameRate = {value.Member("frameRateNum").IntOr(0), value.Member("frameRateDen").IntOr(1)};
  s.videoBitRateMbps = value.Member("videoBitRateMbps").DoubleOr(0.0);
  ParseVideoRateControl(text("videoRateControl"), &s.rateControl);
  s.videoMaximumBitRateMbps = value.Member("videoMaximumBitRateMbps").DoubleOr(0.0);
  ParseVideoProfile(text("videoProfile"), &s.videoProfile);
  s.videoLevel = SettingsInt32(value.Member("videoLevel"), 0);
  s.videoBitDepth = SettingsInt32(value.Member("videoBitDepth"), 0);
  ParseChromaSubsampling(text("videoChromaSubsampling"), &s.videoChromaSubsampling);
  s.keyFrameDistance = SettingsInt32(value.Member("keyFrameDistance"), 0);
  s.keyFrameIntervalSeconds = value.Member("keyFrameIntervalSeconds").DoubleOr(0.0);
  s.keyframesAtCuts = value.Member("keyframesAtCuts").BoolOr(false);
  s.useMaximumRenderQuality = value.Member("useMaximumRenderQuality").BoolOr(false);
  const std::int64_t performance = value.Member("encoderPerformance").IntOr(0);
  if (performance == 1) s.encoderPerformance = {0, true};
  if (performance == 2) s.encoderPerformance = {1, true};
  if (version == 1) {
    s.exportVideo = true;
    s.exportAudio = value.Member("includeAudio").BoolOr(true);
  } else {
    s.exportVideo = value.Member("exportVideo").BoolOr(true);
    s.exportAudio = value.Member("exportAudio").BoolOr(true);
    ParseSubtitleFormat(text("subtitleFormat"), &s.subtitleFormat);
    s.burnInCaptions = value.Member("burnInCaptions").BoolOr(false);
    s.subtitleSourceTrackId = value.Member("subtitleSourceTrackId").UnsignedOr(0);
    s.subtitleReadingRules = ReadTranscriptRulesJson(value.Member("subtitleReadingRules"));
  }
  s.audioSampleRate = SettingsInt32(value.Member("audioSampleRate"), 48000);
  s.audioChannelCount = SettingsInt32(value.Member("audioChannelCount"), 2);
  s.audioBitRate = value.Member("audioBitRate").IntOr(320000);
  s.useWorkArea = value.Member("useWorkArea").BoolOr(false);
  s.rangeMode = text("rangeMode");
  s.customIn = value.Member("customIn").IntOr(0);
  s.customOut = value.Member("customOut").IntOr(0);
  s.rotationDegrees = SettingsInt32(value.Member("rotationDegrees"), 0);
  s.lastDirectory = crl::platform::WidenText(text("lastDirectory"));
  s.presetId = text("presetId");
  s.importToProject = value.Member("importToProject").BoolOr(false);
  s.gifWidth = SettingsInt32(value.Member("gifWidth"), 0);
  s.gifHeight = SettingsInt32(value.Member("gifHeight"), 0);
  s.gifFrameRate = {value.Member("gifFrameRateNum").IntOr(12),
                    value.Member("gifFrameRateDen").IntOr(1)};
  s.gifLoop = SettingsInt32(value.Member("gifLoop"), 0);
  s.gifColors = SettingsInt32(value.Member("gifColors"), 256);
  ParseGifDither(text("gifDither"), &s.gifDither);
  return NormalizeExportSettings(std::move(s));
}

Json WriteExportSettingsJson(const ExportSettings& settings) {
  const ExportSettings s = NormalizeExportSettings(settings);
  Json o = Json::MakeObject();
  o.Set("version", 2);
  o.Set("formatId", s.formatId);
  o.Set("encoderSpeed", s.encoderSpeed);
  o.Set("width", s.width);
  o.Set("height", s.height);
  o.Set("frameRateNum", s.frameRate.num);
  o.Set("frameRateDen", s.frameRate.den);
  o.Set("videoBitRateMbps", s.videoBitRateMbps);
  o.Set("videoRateControl", std::string(VideoRateControlName(s.rateControl)));
  o.Set("videoMaximumBitRateMbps", s.videoMaximumBitRateMbps);
  o.Set("videoProfile", std::string(VideoProfileName(s.videoProfile)));
  o.Set("videoLevel", s.videoLevel);
  o.Set("videoBitDepth", s.videoBitDepth);
  o.Set("videoChromaSubsampling", std::string(ChromaSubsamplingName(s.videoChromaSubsampling)));
  o.Set("keyFrameDistance", s.keyFrameDistance);
  o.Set("keyFrameIntervalSeconds", s.keyFrameIntervalSeconds);
  o.Set("keyframesAtCuts", s.keyframesAtCuts);
  o.Set("useMaximumRenderQuality", s.useMaximumRenderQuality);
  o.Set("encoderPerformance",
        !s.encoderPerformance.set ? 0 : (s.encoderPerformance.software ? 2 : 1));
  o.Set("exportVideo", s.exportVideo);
  o.Set("exportAudio", s.exportAudio);
  o.Set("subtitleFormat", std::string(SubtitleFormatName(s.subtitleFormat)));
  o.Set("burnInCaptions", s.burnInCaptions);
  o.Set("subtitleSourceTrackId", s.subtitleSourceTrackId);
  if (s.subtitleReadingRules) {
    o.Set("subtitleReadingRules", project::WriteReadingRules(*s.subtitleReadingRules));
  }
  o.Set("audioSampleRate", s.audioSampleRate);
  o.Set("audioChannelCount", s.audioChannelCount);
  o.Set("audioBitRate", s.audioBitRate);
  o.Set("useWorkArea", s.useWorkArea);
  o.Set("rangeMode", s.rangeMode);
  o.Set("customIn", s.customIn);
  o.Set("customOut", s.customOut);
  o.Set("rotationDegrees", s.rotationDegrees);
  o.Set("lastDirectory", crl::platform::NarrowText(s.lastDirectory));
  o.Set("presetId", s.presetId);
  o.Set("gifWidth", s.gifWidth);
  o.Set("gifHeight", s.gifHeight);
  o.Set("gifFrameRateNum", s.gifFrameRate.num);
  o.Set("gifFrameRateDen", s.gifFrameRate.den);
  o.Set("gifLoop", s.gifLoop);
  o.Set("gifColors", s.gifColors);
  o.Set("gifDither", std::string(GifDitherName(s.gifDither)));
  o.Set("importToProject", s.importToProject);
  return o;
}

namespace {

constexpr std::array<std::pair<std::string_view, std::int32_t>, 3> kSettingsPreferences = {
    {{"automatic", 0}, {"hardware", 1}, {"software", 2}}};
constexpr std::array<std::pair<std::string_view, std::int32_t>, 3> kSettingsSpeeds = {
    {{"fastest", 0}, {"balanced", 1}, {"highest_quality", 2}}};
constexpr std::array<std::pair<std::string_view, VideoRateControl>, 7> kSettingsRateControls = {{
    {"", {0, false}},
    {"automatic", {0, false}},
    {"vbr", {0, true}},
    {"vbr_2_pass", {1, true}},
    {"vbr2pass", {1, true}},
    {"vbr-2-pass", {1, true}},
    {"cbr", {2, true}},
}};
constexpr std::array<std::pair<std::string_view, std::int32_t>, 7> kSettingsProfiles = {{
    {"", 0},
    {"automatic", 0},
    {"baseline", 1},
    {"main", 2},
    {"main10", 3},
    {"main_10", 3},
    {"high", 4},
}};
constexpr std::array<std::pair<std::string_view, std::int32_t>, 11> kSettingsChromas = {{
    {"", 0},
    {"automatic", 0},
    {"4:2:0", 1},
    {"420", 1},
    {"yuv420", 1},
    {"4:2:2", 2},
    {"422", 2},
    {"yuv422", 2},
    {"4:4:4", 3},
    {"444", 3},
    {"yuv444", 3},
}};
constexpr std::array<std::pair<std::string_view, std::uint8_t>, 7> kSettingsSubtitles = {{
    {"", 0},
    {"none", 0},
    {"embedded", 1},
    {"subrip", 2},
    {"srt", 2},
    {"webvtt", 3},
    {"vtt", 3},
}};
constexpr std::array<std::pair<std::string_view, std::int32_t>, 4> kSettingsDithers = {{
    {"none", 0},
    {"bayer", 1},
    {"floyd_steinberg", 2},
    {"floyd-steinberg", 2},
}};

}  // namespace

bool ParseEncoderPreference(std::string_view text, std::int32_t* out) {
  return SettingsParse(text, kSettingsPreferences, out);
}
bool ParseEncoderSpeed(std::string_view text, std::int32_t* out) {
  return SettingsParse(text, kSettingsSpeeds, out);
}
bool ParseVideoRateControl(std::string_view text, VideoRateControl* out) {
  return SettingsParse(text, kSettingsRateControls, out);
}
bool ParseVideoProfile(std::string_view text, std::int32_t* out) {
  return SettingsParse(text, kSettingsProfiles, out);
}
bool ParseChromaSubsampling(std::string_view text, std::int32_t* out) {
  return SettingsParse(text, kSettingsChromas, out);
}
bool ParseSubtitleFormat(std::string_view text, std::uint8_t* out) {
  return SettingsParse(text, kSettingsSubtitles, out);
}
bool ParseGifDither(std::string_view text, std::int32_t* out) {
  return SettingsParse(text, kSettingsDithers, out);
}

std::string_view EncoderPreferenceName(std::int32_t value) {
  return value == 1 ? "hardware" : (value == 2 ? "software" : "automatic");
}
std::string_view EncoderSpeedName(std::int32_t value) {
  return value == 1 ? "balanced" : (value == 2 ? "highest_quality" : "fastest");
}
std::string_view VideoRateControlName(VideoRateControl value) {
  if (!value.set) return "automatic";
  return value.mode == 1 ? "vbr_2_pass" : (value.mode == 2 ? "cbr" : "vbr");
}
std::string_view VideoProfileName(std::int32_t value) {
  static constexpr std::array<std::string_view, 5> kNames = {"automatic", "baseline", "main",
                                                             "main10", "high"};
  return value >= 0 && value <= 4 ? kNames[static_cast<std::size_t>(value)] : kNames[0];
}
std::string_view ChromaSubsamplingName(std::int32_t value) {
  static constexpr std::array<std::string_view, 4> kNames = {"automatic", "4:2:0", "4:2:2",
                                                             "4:4:4"};
  return value >= 0 && value <= 3 ? kNames[static_cast<std::size_t>(value)] : kNames[0];
}
std::string_view SubtitleFormatName(std::uint8_t value) {
  static constexpr std::array<std::string_view, 4> kNames = {"none", "embedded", "subrip",
                                                             "webvtt"};
  return value <= 3 ? kNames[value] : kNames[0];
}
std::string_view GifDitherName(std::int32_t value) {
  return value == 0 ? "none" : (value == 1 ? "bayer" : "floyd_steinberg");
}

const std::vector<crl::Rational>& GifFrameRates() {
  static const std::vector<crl::Rational> rates = {{0, 1},  {8, 1},  {10, 1}, {12, 1},
                                                   {15, 1}, {20, 1}, {24, 1}, {30, 1}};
  return rates;
}

std::optional<crl::Rational> FindGifFrameRate(double rate) {
  for (const crl::Rational& entry : GifFrameRates()) {
    if (entry.num == 0) continue;
    const double value = static_cast<double>(entry.num) / static_cast<double>(entry.den);
    if (std::fabs(value - rate) < 0.005) return entry;
  }
  return std::nullopt;
}

}  // namespace rhv::exporting
