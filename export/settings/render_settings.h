#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "export/encoders/color_description.h"
#include "export/formats/export_formats.h"
#include "export/settings/loudness_settings.h"
#include "platform/time/rational.h"
#include "project/sequences/transcript_rules.h"

namespace rhv::exporting {

// What the user tells about an export, written as XMP.
struct ExportMetadata {
  std::u16string title;
  std::u16string creator;
  std::u16string description;
  std::u16string rights;
  std::u16string date;
  std::u16string keywords;  // separated by commas or semicolons
  bool includeSourceMetadata = false;
  std::uint32_t sourceMetadataFields = 63;  // a bit for each text above, title lowest
};

// One export described in full, as the export entry receives it. Checked, never repaired: a
// value out of range is reported.
struct RenderSettings {
  std::uint32_t version = 0;  // only 25 is accepted; every producer sets it
  bool exportVideo = true;
  bool exportAudio = true;
  ExportVideoCodec videoCodec = kExportVideoH264;
  ExportAudioCodec audioCodec = kExportAudioAac;
  ExportContainer container = kExportContainerMp4;
  std::int32_t encoderSpeed = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  crl::Rational frameRate{0, 1};
  std::int64_t videoBitRate = 20000000;
  std::int32_t rateControl = 0;  // 0 VBR, 1 VBR 2 pass, 2 CBR
  std::int32_t profile = 0;
  std::int32_t level = 0;
  std::int32_t bitDepth = 0;
  std::int32_t chroma = 0;
  std::int32_t encoderPerformance = 0;  // 0 hardware encoders may be used, 1 software only
  std::int64_t maximumBitRate = 0;
  std::int32_t keyFrameDistance = 0;
  double keyFrameIntervalSeconds = 0.0;
  bool keyframesAtCuts = false;
  bool exportAsSequence = false;
  std::int32_t renderMode = 0;
  bool useMaximumRenderQuality = false;
  bool toneMapping = false;
  std::int32_t toneMapMethod = 0;
  double toneMapExposure = 0.0;
  double toneMapHighlightSaturation = 50.0;
  double toneMapKnee = 75.0;
  bool look = false;
  std::int32_t lookKind = 0;  // 0 built-in look preset, 1 LUT file
  std::u16string lookPresetName = u"Teal and Orange";
  std::u16string lutPath;
  bool sdrConform = false;
  double sdrBrightness = 0.0;
  double sdrContrast = 0.0;
  double sdrSoftKnee = 50.0;
  bool imageOverlay = false;
  std::u16string imageOverlayPath;
  std::int32_t imageOverlayAnchor = 4;
  std::int32_t imageOverlayX = 0;
  std::int32_t imageOverlayY = 0;
  double imageOverlaySize = 100.0;
  bool imageOverlayPixelExact = false;
  double imageOverlayOpacity = 100.0;
  bool nameOverlay = false;
  std::u16string nameOverlayPrefix;
  std::int32_t nameOverlayFormat = 1;
  std::u16string nameOverlaySuffix;
  std::int32_t nameOverlayAnchor = 6;
  std::int32_t nameOverlayX = 0;
  std::int32_t nameOverlayY = 0;
  double nameOverlaySize = 5.0;
  double nameOverlayOpacity = 75.0;
  bool timecodeOverlay = false;
  std::int32_t timecodeOverlayAnchor = 8;
  std::int32_t timecodeOverlayX = 0;
  std::int32_t timecodeOverlayY = 0;
  double timecodeOverlaySize = 5.0;
  double timecodeOverlayOpacity = 100.0;
  std::int32_t timecodeSource = 0;  // 0 the source's, 1 generated
  crl::Rational generatedTimecodeRate{0, 1};
  std::int64_t generatedTimecodeStart = 0;
  std::int64_t timecodeFrameOffset = 0;
  std::uint32_t audioSampleRate = 48000;  // 0: the source's
  std::uint32_t audioChannelCount = 2;    // 0: the source's
  std::int64_t audioBitRate = 320000;
  LoudnessSettings loudness;
  // The output colour's depth is not part of the request: the working depth below and the
  // codec decide it.
  media::ColorDescription outputColor{3, 1, 2, 2, 0};
  std::uint8_t workingBitDepth = 8;
  std::int32_t metadataMode = 0;  // 0 none, 1 embedded XMP, 2 XMP sidecar, 3 both
  ExportMetadata metadata;
  std::int32_t captionMode = 0;           // 0 none, 1 burn-in, 2 embedded track, 3 sidecar file
  std::uint8_t captionSidecarFormat = 0;  // 0 SubRip, 1 WebVTT
  std::u16string captionSourcePath;
  bool captionsFromSequence = false;
  std::uint64_t subtitleSourceTrackId = 0;
  std::optional<project::TranscriptRules> readingRules;
  bool burnInCaptions = false;
  std::int32_t gifLoop = 0;
  std::uint32_t gifColors = 256;
  std::uint32_t gifDither = 2;
};

inline constexpr std::uint32_t kRenderSettingsVersion = 25;

// Every problem of the record as a sentence for the user, in check order; empty when the export
// may start. A record of another version gives that one sentence alone.
std::vector<std::string> ValidateRenderSettings(const RenderSettings& settings);

}  // namespace rhv::exporting
