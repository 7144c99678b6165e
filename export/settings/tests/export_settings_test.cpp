#include "export/settings/export_settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "export/settings/export_presets.h"

namespace rhv::exporting {
namespace {

using crl::platform::Json;

Json ParseJson(std::string_view text) {
  Json value;
  EXPECT_TRUE(Json::Parse(text, &value)) << text;
  return value;
}

// One change to a default record, and what normalisation must make of it.
struct NormalizeCase {
  const char* name;
  std::function<void(ExportSettings&)> change;
  std::function<bool(const ExportSettings&)> expect;
};

TEST(ExportSettingsTest, NormalizationRepairsEveryField) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<NormalizeCase> cases = {
      {"unknown format", [](ExportSettings& s) { s.formatId = "H264-MP4"; },
       [](const ExportSettings& s) { return s.formatId == "h264-mp4"; }},
      {"odd width for H.264",
       [](ExportSettings& s) {
         s.width = 1921;
         s.height = 1080;
       },
       [](const ExportSettings& s) { return s.width == 0 && s.height == 0; }},
      {"odd width for GIF",
       [](ExportSettings& s) {
         s.formatId = "gif";
         s.width = 1921;
         s.height = 1080;
       },
       [](const ExportSettings& s) { return s.width == 1921 && s.height == 1080; }},
      {"one side zero", [](ExportSettings& s) { s.width = 1920; },
       [](const ExportSettings& s) { return s.width == 0 && s.height == 0; }},
      {"too large", [](ExportSettings& s) { s.width = s.height = 16386; },
       [](const ExportSettings& s) { return s.width == 0; }},
      {"GIF size odd kept, tiny dropped",
       [](ExportSettings& s) {
         s.gifWidth = 15;
         s.gifHeight = 301;
       },
       [](const ExportSettings& s) { return s.gifWidth == 0 && s.gifHeight == 0; }},
      {"GIF rate broken",
       [](ExportSettings& s) {
         s.gifFrameRate = {15, 0};
       },
       [](const ExportSettings& s) {
         return s.gifFrameRate == crl::Rational{12, 1};
       }},
      {"GIF rate of the sequence",
       [](ExportSettings& s) {
         s.gifFrameRate = {0, 7};
       },
       [](const ExportSettings& s) {
         return s.gifFrameRate == crl::Rational{0, 1};
       }},
      {"GIF loops and colours",
       [](ExportSettings& s) {
         s.gifLoop = -7;
         s.gifColors = 1000;
       },
       [](const ExportSettings& s) { return s.gifLoop == -1 && s.gifColors == 256; }},
      {"wav turns picture and subtitles off",
       [](ExportSettings& s) {
         s.formatId = "wav";
         s.subtitleFormat = kSubtitleSubRip;
         s.burnInCaptions = true;
       },
       [](const ExportSettings& s) {
         return !s.exportVideo && s.exportAudio && s.subtitleFormat == 0 && !s.burnInCaptions;
       }},
      {"neither, audio format",
       [](ExportSettings& s) {
         s.formatId = "wav";
         s.exportVideo = s.exportAudio = false;
       },
       [](const ExportSettings& s) { return !s.exportVideo && s.exportAudio; }},
      {"neither, video format", [](ExportSettings& s) { s.exportVideo = s.exportAudio = false; },
       [](const ExportSettings& s) { return s.exportVideo && !s.exportAudio; }},
      {"GIF has no sound", [](ExportSettings& s) { s.formatId = "gif"; },
       [](const ExportSettings& s) { return s.exportVideo && !s.exportAudio; }},
      {"embedded subtitles in MXF",
       [](ExportSettings& s) {
         s.formatId = "dnxhr-mxf";
         s.subtitleFormat = kSubtitleEmbedded;
       },
       [](const ExportSettings& s) { return s.subtitleFormat == kSubtitleSubRip; }},
      {"embedded subtitles in Matroska",
       [](ExportSettings& s) {
         s.formatId = "ffv1-mkv";
         s.subtitleFormat = kSubtitleEmbedded;
       },
       [](const ExportSettings& s) { return s.subtitleFormat == kSubtitleEmbedded; }},
      {"frame rate too high",
       [](ExportSettings& s) {
         s.frameRate = {240001, 1};
       },
       [](const ExportSettings& s) {
         return s.frameRate == crl::Rational{0, 1};
       }},
      {"bit rate between 0 and 1", [](ExportSettings& s) { s.videoBitRateMbps = 0.5; },
       [](const ExportSettings& s) { return s.videoBitRateMbps == 0.0; }},
      {"bit rate NaN", [nan](ExportSettings& s) { s.videoBitRateMbps = nan; },
       [](const ExportSettings& s) { return s.videoBitRateMbps == 0.0; }},
      {"bit rate 800 kept", [](ExportSettings& s) { s.videoBitRateMbps = 800; },
       [](const ExportSettings& s) { return s.videoBitRateMbps == 800.0; }},
      {"two passes for H.264",
       [](ExportSettings& s) {
         s.rateControl = {1, true};
       },
       [](const ExportSettings& s) { return !s.rateControl.set; }},
      {"CBR for H.264",
       [](ExportSettings& s) {
         s.rateControl = {2, true};
       },
       [](const ExportSettings& s) {
         return s.rateControl == VideoRateControl{2, true};
       }},
      {"CBR for ProRes",
       [](ExportSettings& s) {
         s.formatId = "prores-mov";
         s.rateControl = {2, true};
       },
       [](const ExportSettings& s) { return !s.rateControl.set; }},
      {"rate control mode 3",
       [](ExportSettings& s) {
         s.rateControl = {3, true};
       },
       [](const ExportSettings& s) { return !s.rateControl.set; }},
      {"maximum below target",
       [](ExportSettings& s) {
         s.rateControl = {0, true};
         s.videoBitRateMbps = 20;
         s.videoMaximumBitRateMbps = 10;
       },
       [](const ExportSettings& s) { return s.videoMaximumBitRateMbps == 0.0; }},
      {"maximum above target with VBR",
       [](ExportSettings& s) {
         s.rateControl = {0, true};
         s.videoBitRateMbps = 20;
         s.videoMaximumBitRateMbps = 30;
       },
       [](const ExportSettings& s) { return s.videoMaximumBitRateMbps == 30.0; }},
      {"maximum with automatic rate control",
       [](ExportSettings& s) {
         s.videoBitRateMbps = 20;
         s.videoMaximumBitRateMbps = 30;
       },
       [](const ExportSettings& s) { return s.videoMaximumBitRateMbps == 0.0; }},
      {"maximum with CBR",
       [](ExportSettings& s) {
         s.rateControl = {2, true};
         s.videoMaximumBitRateMbps = 30;
       },
       [](const ExportSettings& s) { return s.videoMaximumBitRateMbps == 0.0; }},
      {"Main 10 for H.264", [](ExportSettings& s) { s.videoProfile = 3; },
       [](const ExportSettings& s) { return s.videoProfile == 0; }},
      {"High for H.264", [](ExportSettings& s) { s.videoProfile = 4; },
       [](const ExportSettings& s) { return s.videoProfile == 4; }},
      {"Main 10 for HEVC",
       [](ExportSettings& s) {
         s.formatId = "hevc-mp4";
         s.videoProfile = 3;
         s.videoLevel = 153;
         s.videoBitDepth = 10;
       },
       [](const ExportSettings& s) {
         return s.videoProfile == 3 && s.videoLevel == 153 && s.videoBitDepth == 10;
       }},
      {"HEVC level for H.264", [](ExportSettings& s) { s.videoLevel = 153; },
       [](const ExportSettings& s) { return s.videoLevel == 0; }},
      {"bit depth for H.264", [](ExportSettings& s) { s.videoBitDepth = 10; },
       [](const ExportSettings& s) { return s.videoBitDepth == 0; }},
      {"chroma for H.264", [](ExportSettings& s) { s.videoChromaSubsampling = 2; },
       [](const ExportSettings& s) { return s.videoChromaSubsampling == 0; }},
      {"key frames for ProRes",
       [](ExportSettings& s) {
         s.formatId = "prores-mov";
         s.keyFrameDistance = 10;
         s.keyFrameIntervalSeconds = 2;
         s.keyframesAtCuts = true;
       },
       [](const ExportSettings& s) {
         return s.keyFrameDistance == 0 && s.keyFrameIntervalSeconds == 0.0 && !s.keyframesAtCuts;
       }},
      {"key frame distance too long", [](ExportSettings& s) { s.keyFrameDistance = 10001; },
       [](const ExportSettings& s) { return s.keyFrameDistance == 0; }},
      {"interval beyond 10000 frames",
       [](ExportSettings& s) {
         s.frameRate = {30, 1};
         s.keyFrameIntervalSeconds = 500;
       },
       [](const ExportSettings& s) { return s.keyFrameIntervalSeconds == 0.0; }},
      {"interval at the sequence's rate",
       [](ExportSettings& s) { s.keyFrameIntervalSeconds = 500; },
       [](const ExportSettings& s) { return s.keyFrameIntervalSeconds == 500.0; }},
      {"audio rates",
       [](ExportSettings& s) {
         s.audioSampleRate = 7999;
         s.audioChannelCount = 5;
         s.audioBitRate = 7999;
       },
       [](const ExportSettings& s) {
         return s.audioSampleRate == 48000 && s.audioChannelCount == 2 && s.audioBitRate == 320000;
       }},
      {"source audio kept",
       [](ExportSettings& s) {
         s.audioSampleRate = 0;
         s.audioChannelCount = 0;
       },
       [](const ExportSettings& s) { return s.audioSampleRate == 0 && s.audioChannelCount == 0; }},
      {"unknown preset", [](ExportSettings& s) { s.presetId = "share-8k"; },
       [](const ExportSettings& s) { return s.presetId.empty(); }},
      {"known preset kept, matching or not", [](ExportSettings& s) { s.presetId = "share-4k"; },
       [](const ExportSettings& s) { return s.presetId == "share-4k"; }},
      {"range from the work-area flag", [](ExportSettings& s) { s.useWorkArea = true; },
       [](const ExportSettings& s) { return s.rangeMode == "work_area" && s.useWorkArea; }},
      {"range mode wins over the flag",
       [](ExportSettings& s) {
         s.rangeMode = "custom";
         s.useWorkArea = true;
         s.customIn = -5;
       },
       [](const ExportSettings& s) {
         return s.rangeMode == "custom" && !s.useWorkArea && s.customIn == 0;
       }},
      {"unknown range mode", [](ExportSettings& s) { s.rangeMode = "everything"; },
       [](const ExportSettings& s) { return s.rangeMode == "whole_sequence" && !s.useWorkArea; }},
      {"rotation -90", [](ExportSettings& s) { s.rotationDegrees = -90; },
       [](const ExportSettings& s) { return s.rotationDegrees == 270; }},
      {"rotation 450", [](ExportSettings& s) { s.rotationDegrees = 450; },
       [](const ExportSettings& s) { return s.rotationDegrees == 90; }},
      {"rotation 45", [](ExportSettings& s) { s.rotationDegrees = 45; },
       [](const ExportSettings& s) { return s.rotationDegrees == 0; }},
  };
  for (const NormalizeCase& c : cases) {
    ExportSettings settings;
    c.change(settings);
    const ExportSettings normal = NormalizeExportSettings(settings);
    EXPECT_TRUE(c.expect(normal)) << c.name;
    EXPECT_EQ(NormalizeExportSettings(normal), normal) << c.name << ": normalising twice";
  }
}

TEST(ExportSettingsTest, DerivedCodecsAndContainer) {
  ExportSettings s;
  s.formatId = "prores-mov";
  EXPECT_EQ(s.VideoCodec(), kExportVideoProRes);
  EXPECT_EQ(s.AudioCodec(), kExportAudioPcm16);
  EXPECT_EQ(s.Container(), kExportContainerMov);
  s.formatId = "nothing";
  EXPECT_EQ(s.VideoCodec(), kExportVideoH264);
  EXPECT_EQ(s.AudioCodec(), kExportAudioAac);
  EXPECT_EQ(s.Container(), kExportContainerMp4);
}

TEST(ExportSettingsTest, OverridesApplyInOrder) {
  ExportSettings base = NormalizeExportSettings({});
  {
    ExportDraftOverride o;
    o.presetId = "share-1080p";
    const ExportSettings s = ApplyExportDraftOverride(base, o);
    EXPECT_EQ(s.presetId, "share-1080p");
    EXPECT_EQ(s.width, 1920);
    EXPECT_EQ(s.videoBitRateMbps, 12.0);
    EXPECT_EQ(s.encoderSpeed, 1);
    o.width = 1280;
    const ExportSettings changed = ApplyExportDraftOverride(base, o);
    EXPECT_EQ(changed.width, 1280);
    EXPECT_TRUE(changed.presetId.empty());
    o = {};
    o.presetId = "no-such-preset";
    base.presetId = "share-4k";
    EXPECT_TRUE(ApplyExportDraftOverride(base, o).presetId.empty());
    base.presetId.clear();
  }
  {
    ExportDraftOverride o;
    o.formatId = "gif";
    o.width = 480;
    o.height = 270;
    o.frameRate = crl::Rational{15, 1};
    const ExportSettings s = ApplyExportDraftOverride(base, o);
    EXPECT_EQ(s.gifWidth, 480);
    EXPECT_EQ(s.gifHeight, 270);
    EXPECT_EQ(s.gifFrameRate, (crl::Rational{15, 1}));
    EXPECT_EQ(s.width, 0);
    EXPECT_FALSE(s.exportAudio);
  }
  {
    ExportSettings withRules = base;
    withRules.subtitleSourceTrackId = 5;
    withRules.subtitleReadingRules = project::TranscriptRules{};
    withRules.subtitleReadingRules->charsPerLine = 30;
    ExportDraftOverride o;
    o.subtitleSourceTrackId = 5;
    EXPECT_TRUE(ApplyExportDraftOverride(withRules, o).subtitleReadingRules.has_value());
    o.subtitleSourceTrackId = 6;
    EXPECT_FALSE(ApplyExportDraftOverride(withRules, o).subtitleReadingRules.has_value());
    project::TranscriptRules rules;
    rules.maxLines = 1;
    o.subtitleReadingRules = rules;
    EXPECT_EQ(ApplyExportDraftOverride(withRules, o).subtitleReadingRules->maxLines, 1);
    o = {};
    o.subtitleReadingRules = std::optional<project::TranscriptRules>();
    EXPECT_FALSE(ApplyExportDraftOverride(withRules, o).subtitleReadingRules.has_value());
  }
  struct RangeCase {
    const char* name;
    std::function<void(ExportDraftOverride&)> change;
    std::string mode;
  };
  const std::vector<RangeCase> ranges = {
      {"mode", [](ExportDraftOverride& o) { o.rangeMode = "work_area"; }, "work_area"},
      {"work area flag", [](ExportDraftOverride& o) { o.useWorkArea = true; }, "work_area"},
      {"in/out", [](ExportDraftOverride& o) { o.useInOut = true; }, "in_out"},
      {"in/out off", [](ExportDraftOverride& o) { o.useInOut = false; }, "whole_sequence"},
      {"custom points",
       [](ExportDraftOverride& o) {
         o.useWorkArea = true;
         o.customOut = 100;
       },
       "custom"},
      {"mode beats points",
       [](ExportDraftOverride& o) {
         o.rangeMode = "in_out";
         o.customIn = 5;
       },
       "in_out"},
  };
  for (const RangeCase& c : ranges) {
    ExportDraftOverride o;
    c.change(o);
    const ExportSettings s = ApplyExportDraftOverride(base, o);
    EXPECT_EQ(s.rangeMode, c.mode) << c.name;
    EXPECT_EQ(s.useWorkArea, c.mode == "work_area") << c.name;
  }
  ExportDraftOverride o;
  o.rangeMode = "in_out";
  o.customIn = 5;
  EXPECT_EQ(ApplyExportDraftOverride(base, o).customIn, 5) << "points are taken in every case";
  o = {};
  o.keyFrameDistance = 30;
  o.keyFrameIntervalSeconds = 2.0;
  EXPECT_EQ(ApplyExportDraftOverride(base, o).keyFrameDistance, 0);
  o = {};
  o.encoderPreference = 2;
  EXPECT_EQ(ApplyExportDraftOverride(base, o).encoderPerformance, (EncoderPerformance{1, true}));
  o.encoderPreference = 7;
  EXPECT_FALSE(ApplyExportDraftOverride(base, o).encoderPerformance.set);
}

TEST(ExportSettingsTest, JsonFormsOfEveryVersion) {
  // Version 3 and non-objects: the default record as constructed.
  EXPECT_EQ(ReadExportSettingsJson(ParseJson(R"({"version":3,"formatId":"gif"})")),
            ExportSettings{});
  EXPECT_EQ(ReadExportSettingsJson(ParseJson("[]")), ExportSettings{});
  // The older form without a version.
  const ExportSettings old = ReadExportSettingsJson(ParseJson(
      R"({"videoCodec":1,"encoderSpeed":2,"width":1280,"height":720,"frameRateNum":25,)"
      R"("includeAudio":false,"videoBitRateMbps":9.5,"useWorkArea":true,"lastDirectory":"/v/\u00e9"})"));
  EXPECT_EQ(old.formatId, "hevc-mp4");
  EXPECT_EQ(old.encoderSpeed, 2);
  EXPECT_EQ(old.width, 1280);
  EXPECT_EQ(old.frameRate, (crl::Rational{25, 1}));
  EXPECT_FALSE(old.exportAudio);
  EXPECT_EQ(old.videoBitRateMbps, 9.5);
  EXPECT_EQ(old.rangeMode, "work_area");
  EXPECT_EQ(old.lastDirectory, u"/v/\u00e9");
  EXPECT_EQ(ReadExportSettingsJson(ParseJson(R"({"videoCodec":0,"encoderSpeed":7})")).formatId,
            "h264-mp4");
  // Version 1: picture always, sound from "includeAudio", no subtitle keys.
  const ExportSettings v1 = ReadExportSettingsJson(ParseJson(
      R"({"version":1,"exportVideo":false,"includeAudio":false,"subtitleFormat":"webvtt"})"));
  EXPECT_TRUE(v1.exportVideo);
  EXPECT_FALSE(v1.exportAudio);
  EXPECT_EQ(v1.subtitleFormat, 0);
  // Version 2 with lenient members and unknown spellings.
  const ExportSettings v2 = ReadExportSettingsJson(ParseJson(
      R"({"version":2,"formatId":"hevc-mp4","width":1920.4,"height":1080,"videoRateControl":"cbr",)"
      R"("videoProfile":"main_10","videoChromaSubsampling":"yuv999","gifDither":"floyd-steinberg",)"
      R"("encoderPerformance":2,"keyframesAtCuts":1,"subtitleFormat":"vtt",)"
      R"("subtitleReadingRules":{"charsPerLine":0,"maxDuration":5,"charsPerSecond":-1},)"
      R"("gifFrameRateNum":15,"subtitleSourceTrackId":42})"));
  EXPECT_EQ(v2.width, 1920);
  EXPECT_EQ(v2.rateControl, (VideoRateControl{2, true}));
  EXPECT_EQ(v2.videoProfile, 3);
  EXPECT_EQ(v2.videoChromaSubsampling, 0);
  EXPECT_EQ(v2.gifDither, 2);
  EXPECT_EQ(v2.encoderPerformance, (EncoderPerformance{1, true}));
  EXPECT_TRUE(v2.keyframesAtCuts);
  EXPECT_EQ(v2.subtitleFormat, kSubtitleWebVtt);
  ASSERT_TRUE(v2.subtitleReadingRules.has_value());
  EXPECT_EQ(v2.subtitleReadingRules->charsPerLine, 1);
  EXPECT_EQ(v2.subtitleReadingRules->maxDuration, v2.subtitleReadingRules->minDuration);
  EXPECT_EQ(v2.subtitleReadingRules->charsPerSecond, 20.0);
  EXPECT_EQ(v2.gifFrameRate, (crl::Rational{15, 1}));
  EXPECT_EQ(v2.subtitleSourceTrackId, 42u);

  // Written as version 2 without "includeAudio"; reading it back gives the same record.
  const Json written = WriteExportSettingsJson(v2);
  EXPECT_EQ(written.Member("version").IntOr(0), 2);
  EXPECT_FALSE(written.Contains("includeAudio"));
  EXPECT_EQ(written.Member("gifDither").StringOr(""), "floyd_steinberg");
  EXPECT_EQ(written.Member("videoRateControl").StringOr(""), "cbr");
  EXPECT_EQ(ReadExportSettingsJson(written), v2);
  ExportSettings plain;
  EXPECT_FALSE(WriteExportSettingsJson(plain).Contains("subtitleReadingRules"));
  EXPECT_EQ(ReadExportSettingsJson(WriteExportSettingsJson(plain)), NormalizeExportSettings(plain));
  EXPECT_FALSE(ReadTranscriptRulesJson(ParseJson("3")).has_value());
}

TEST(ExportSettingsTest, OptionNamesBothWays) {
  struct Case {
    std::function<bool(std::string_view, std::int32_t*)> parse;
    std::function<std::string_view(std::int32_t)> print;
    std::vector<std::pair<std::string_view, std::int32_t>> accepted;
    std::vector<std::string_view> refused;
    std::vector<std::pair<std::int32_t, std::string_view>> printed;
  };
  const std::vector<Case> cases = {
      {ParseEncoderPreference,
       EncoderPreferenceName,
       {{"automatic", 0}, {"hardware", 1}, {"software", 2}},
       {"", "Hardware"},
       {{0, "automatic"}, {1, "hardware"}, {2, "software"}, {9, "automatic"}}},
      {ParseEncoderSpeed,
       EncoderSpeedName,
       {{"fastest", 0}, {"balanced", 1}, {"highest_quality", 2}},
       {"", "highest-quality"},
       {{0, "fastest"}, {2, "highest_quality"}, {-1, "fastest"}}},
      {ParseVideoProfile,
       VideoProfileName,
       {{"", 0},
        {"automatic", 0},
        {"baseline", 1},
        {"main", 2},
        {"main10", 3},
        {"main_10", 3},
        {"high", 4}},
       {"Main", "main 10"},
       {{3, "main10"}, {4, "high"}, {5, "automatic"}}},
      {ParseChromaSubsampling,
       ChromaSubsamplingName,
       {{"", 0},
        {"4:2:0", 1},
        {"420", 1},
        {"yuv420", 1},
        {"4:2:2", 2},
        {"422", 2},
        {"yuv422", 2},
        {"4:4:4", 3},
        {"444", 3},
        {"yuv444", 3}},
       {"4:1:1"},
       {{1, "4:2:0"}, {3, "4:4:4"}, {4, "automatic"}}},
      {ParseGifDither,
       GifDitherName,
       {{"none", 0}, {"bayer", 1}, {"floyd_steinberg", 2}, {"floyd-steinberg", 2}},
       {"", "ordered"},
       {{0, "none"}, {1, "bayer"}, {2, "floyd_steinberg"}, {7, "floyd_steinberg"}}},
  };
  for (const Case& c : cases) {
    for (const auto& [text, value] : c.accepted) {
      std::int32_t out = -99;
      EXPECT_TRUE(c.parse(text, &out)) << text;
      EXPECT_EQ(out, value) << text;
    }
    for (std::string_view text : c.refused) {
      std::int32_t out = -99;
      EXPECT_FALSE(c.parse(text, &out)) << text;
      EXPECT_EQ(out, -99) << text << " left the output alone";
    }
    for (const auto& [value, name] : c.printed)
      EXPECT_EQ(c.print(value), name) << value;
  }
  const std::pair<std::string_view, std::uint8_t> subtitles[] = {
      {"", 0}, {"none", 0}, {"embedded", 1}, {"subrip", 2}, {"srt", 2}, {"webvtt", 3}, {"vtt", 3}};
  for (const auto& [text, value] : subtitles) {
    std::uint8_t out = 99;
    EXPECT_TRUE(ParseSubtitleFormat(text, &out));
    EXPECT_EQ(out, value);
  }
  std::uint8_t untouched = 99;
  EXPECT_FALSE(ParseSubtitleFormat("SRT", &untouched));
  EXPECT_EQ(untouched, 99);
  EXPECT_EQ(SubtitleFormatName(3), "webvtt");
  EXPECT_EQ(SubtitleFormatName(4), "none");
  const std::pair<std::string_view, VideoRateControl> rates[] = {
      {"", {0, false}},          {"automatic", {0, false}}, {"vbr", {0, true}},
      {"vbr_2_pass", {1, true}}, {"vbr2pass", {1, true}},   {"vbr-2-pass", {1, true}},
      {"cbr", {2, true}}};
  for (const auto& [text, value] : rates) {
    VideoRateControl out{9, true};
    EXPECT_TRUE(ParseVideoRateControl(text, &out)) << text;
    EXPECT_EQ(out, value) << text;
  }
  VideoRateControl out{9, true};
  EXPECT_FALSE(ParseVideoRateControl("CBR", &out));
  EXPECT_EQ(out, (VideoRateControl{9, true}));
  EXPECT_EQ(VideoRateControlName({0, false}), "automatic");
  EXPECT_EQ(VideoRateControlName({1, true}), "vbr_2_pass");
  EXPECT_EQ(VideoRateControlName({2, true}), "cbr");
  EXPECT_EQ(VideoRateControlName({7, true}), "vbr");
}

TEST(ExportSettingsTest, GifFrameRateLadder) {
  ASSERT_EQ(GifFrameRates().size(), 8u);
  EXPECT_EQ(FindGifFrameRate(12.004), (crl::Rational{12, 1}));
  EXPECT_FALSE(FindGifFrameRate(12.006).has_value());
  EXPECT_FALSE(FindGifFrameRate(0.0).has_value()) << "the sequence's rate is never found";
  EXPECT_EQ(FindGifFrameRate(29.999), (crl::Rational{30, 1}));
}

TEST(ExportPresetsTest, TableLookupsAndMatching) {
  ASSERT_EQ(ExportPresets().size(), 8u);
  for (const ExportPreset& preset : ExportPresets()) {
    EXPECT_EQ(FindExportPreset(preset.id), &preset);
    EXPECT_NE(FindExportFormat(preset.formatId), nullptr) << preset.id;
    // Applying a preset yields settings that match it and no earlier one.
    ExportDraftOverride o;
    o.presetId = preset.id;
    const ExportSettings s = ApplyExportDraftOverride({}, o);
    EXPECT_EQ(s.presetId, preset.id);
    EXPECT_EQ(MatchingExportPreset(s), &preset) << preset.id;
  }
  EXPECT_EQ(FindExportPreset("Share-1080p"), nullptr);
  ExportDraftOverride o;
  o.presetId = "share-1080p";
  ExportSettings s = ApplyExportDraftOverride({}, o);
  s.frameRate = {30, 1};
  EXPECT_EQ(MatchingExportPreset(s), nullptr);
  o.presetId = "high-quality-master";
  s = ApplyExportDraftOverride({}, o);
  s.exportAudio = false;
  EXPECT_EQ(MatchingExportPreset(s), nullptr);
  s.exportAudio = true;
  s.videoBitRateMbps = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(MatchingExportPreset(s), nullptr);
}

TEST(ExportPresetsTest, OfferedByCapabilities) {
  EXPECT_EQ(OfferedExportPresets(nullptr).size(), 8u);
  auto unprobed = std::make_shared<ExportCapabilities>();
  EXPECT_EQ(OfferedExportPresets(unprobed).size(), 8u);
  auto probed = std::make_shared<ExportCapabilities>();
  probed->probed = true;
  for (const ExportFormat& format : ExportFormats()) {
    FormatCapability entry;
    entry.formatId = format.id;
    entry.availability = format.id == "hevc-mp4" ? FormatAvailability::kNoVideoEncoder
                                                 : FormatAvailability::kAvailable;
    probed->entries.push_back(entry);
  }
  const auto offered = OfferedExportPresets(probed);
  EXPECT_EQ(offered.size(), 7u);
  for (const ExportPreset* preset : offered)
    EXPECT_NE(preset->id, "high-quality-master");
  // A format missing from a probed snapshot is not offered either.
  probed->entries.erase(probed->entries.begin());
  EXPECT_EQ(OfferedExportPresets(probed).size(), 0u);
}

}  // namespace
}  // namespace rhv::exporting
