#include "export/settings/render_settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace rhv::exporting {
namespace {

RenderSettings Valid() {
  RenderSettings s;
  s.version = kRenderSettingsVersion;
  return s;
}

struct ValidationCase {
  const char* name;
  std::function<void(RenderSettings&)> change;
  std::vector<std::string> messages;
};

TEST(RenderSettingsTest, EveryCheckWithItsSentence) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const auto stillSequence = [](RenderSettings& s) {
    s.videoCodec = kExportVideoPng;
    s.container = kExportContainerImageSequence;
    s.exportAudio = false;
    s.audioCodec = 0;
  };
  const auto gif = [](RenderSettings& s) {
    s.videoCodec = kExportVideoGif;
    s.container = kExportContainerGif;
    s.exportAudio = false;
    s.audioCodec = 0;
    s.encoderPerformance = 1;
  };
  const std::vector<ValidationCase> cases = {
      {"valid", [](RenderSettings&) {}, {}},
      {"version",
       [](RenderSettings& s) { s.version = 24; },
       {"The render settings version is not supported."}},
      {"nothing exported",
       [](RenderSettings& s) { s.exportVideo = s.exportAudio = false; },
       {"Enable Export Video or Export Audio."}},
      {"captions without picture",
       [](RenderSettings& s) {
         s.exportVideo = false;
         s.burnInCaptions = true;
         s.captionMode = 1;
         s.captionSourcePath = u"/c/a.srt";
       },
       {"Captions require Export Video.", "Captions require Export Video."}},
      {"embedded captions in MXF",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoDnxhr;
         s.audioCodec = kExportAudioPcm16;
         s.container = kExportContainerMxf;
         s.encoderPerformance = 1;
         s.captionMode = 2;
         s.captionsFromSequence = true;
       },
       {"The selected format cannot embed captions."}},
      {"caption file must be SubRip",
       [](RenderSettings& s) {
         s.captionMode = 3;
         s.captionSourcePath = u"/c/a.vtt";
       },
       {"Captions require a SubRip .srt source file."}},
      {"caption file upper-case extension",
       [](RenderSettings& s) {
         s.captionMode = 3;
         s.captionSourcePath = u"/c/A.SRT";
       },
       {}},
      {"loudness",
       [](RenderSettings& s) {
         s.exportAudio = true;
         s.loudness.enabled = true;
         s.audioChannelCount = 0;
         s.loudness.standard = 2;
         s.loudness.customTarget = -4;
         s.loudness.limiterEnabled = true;
         s.loudness.limiterCeiling = 0.5;
         s.loudness.limiterAttackMs = 0.05;
         s.loudness.limiterReleaseMs = 1001;
       },
       {"Choose Mono, Stereo, or 5.1 for Loudness Normalization; Match Source is not supported.",
        "ITU loudness must be from -70 through -5 LUFS.",
        "Maximum True Peak must be from -9 through 0 dBTP.",
        "True Peak Look-Ahead Time must be from 0.1 through 80 ms.",
        "True Peak Release Time must be from 1 through 1000 ms."}},
      {"loudness without sound",
       [&](RenderSettings& s) {
         s.exportAudio = false;
         s.loudness.enabled = true;
         s.loudness.limiterCeiling = nan;  // limiter off: not checked
       },
       {"Loudness Normalization requires Export Audio."}},
      {"tone mapping off still checked",
       [&](RenderSettings& s) {
         s.toneMapExposure = 12;
         s.toneMapHighlightSaturation = nan;
         s.toneMapKnee = -1;
       },
       {"Tone Mapping exposure must be from -10 through 10 stops.",
        "Tone Mapping highlight saturation must be from 0 through 100 percent.",
        "Tone Mapping knee must be from 0 through 100 percent."}},
      {"picture treatments without picture",
       [](RenderSettings& s) {
         s.exportVideo = false;
         s.toneMapping = true;
         s.sdrConform = true;
       },
       {"Tone Mapping requires Export Video.", "SDR Conform requires Export Video."}},
      {"SDR conform ranges",
       [&](RenderSettings& s) {
         s.sdrBrightness = 101;
         s.sdrContrast = -101;
         s.sdrSoftKnee = inf;
       },
       {"SDR Conform brightness and contrast must be from -100 through 100 percent.",
        "SDR Conform soft knee must be from 0 through 100 percent."}},
      {"look preset", [](RenderSettings& s) { s.look = true; }, {}},
      {"unknown look preset",
       [](RenderSettings& s) {
         s.look = true;
         s.lookPresetName = u"teal and orange";
       },
       {"Look requires a built-in applied preset."}},
      {"LUT file",
       [](RenderSettings& s) {
         s.look = true;
         s.lookKind = 1;
         s.lutPath = u"/l/grade.3dl";
       },
       {"Look requires an applied .cube LUT file."}},
      {"image overlay",
       [](RenderSettings& s) {
         s.imageOverlay = true;
         s.imageOverlayPath = u"/i/logo.mp4";
         s.imageOverlayX = 16385;
         s.imageOverlaySize = 0.5;
         s.imageOverlayOpacity = 101;
       },
       {"Image Overlay requires a supported still image.",
        "Image Overlay X and Y offsets must be from -16384 through 16384 pixels.",
        "Image Overlay size must be from 1 through 100 percent.",
        "Image Overlay opacity must be from 0 through 100 percent."}},
      {"image overlay without image",
       [](RenderSettings& s) { s.imageOverlay = true; },
       {"Image Overlay requires an applied image."}},
      {"image overlay PNG",
       [](RenderSettings& s) {
         s.imageOverlay = true;
         s.imageOverlayPath = u"/i/logo.png";
       },
       {}},
      {"timecode overlay",
       [](RenderSettings& s) {
         s.timecodeOverlay = true;
         s.timecodeOverlayY = -16385;
         s.timecodeOverlaySize = 101;
         s.timecodeOverlayOpacity = -1;
         s.generatedTimecodeRate = {25, 0};
         s.timecodeFrameOffset = 10000001;
       },
       {"Timecode Overlay X and Y offsets must be from -16384 through 16384 pixels.",
        "Timecode Overlay size must be from 1 through 100 percent.",
        "Timecode Overlay opacity must be from 0 through 100 percent.",
        "Generated timecode format must be Match Output or from 1 through 240 fps.",
        "Timecode Overlay frame offset must be from -10000000 through 10000000 frames."}},
      {"name overlay",
       [](RenderSettings& s) {
         s.nameOverlay = true;
         s.nameOverlayFormat = 0;
         s.nameOverlayX = -16385;
         s.nameOverlaySize = 0;
         s.nameOverlayOpacity = 100.5;
       },
       {"Name Overlay requires a prefix or suffix when Format is Prefix and Suffix Only.",
        "Name Overlay X and Y offsets must be from -16384 through 16384 pixels.",
        "Name Overlay size must be from 1 through 100 percent.",
        "Name Overlay opacity must be from 0 through 100 percent."}},
      {"name overlay tab allowed, bell refused",
       [](RenderSettings& s) {
         s.nameOverlay = true;
         s.nameOverlayPrefix = u"a\tb";
         s.nameOverlaySuffix = u"\a";
       },
       {"Name Overlay prefix and suffix must be no longer than 4096 characters and cannot "
        "contain control characters."}},
      {"metadata",
       [](RenderSettings& s) {
         s.metadata.keywords = std::u16string(4097, u'k');
         s.metadataMode = 3;
         s.container = kExportContainerMatroska;
         s.metadata.sourceMetadataFields = 64;
       },
       {"Metadata fields must be no longer than 4096 characters and cannot contain control "
        "characters.",
        "The selected format does not support embedded XMP metadata.",
        "The source metadata field selection is invalid."}},
      {"no source metadata field",
       [](RenderSettings& s) {
         s.metadata.includeSourceMetadata = true;
         s.metadata.sourceMetadataFields = 0;
       },
       {"Select at least one source metadata field."}},
      {"image container needs a still codec",
       [](RenderSettings& s) {
         s.container = kExportContainerImageSequence;
         s.exportAudio = false;
       },
       {"Choose a still-image codec for image output."}},
      {"still codec outside the image container",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoPng;
         s.exportAudio = false;
         s.encoderPerformance = 1;
       },
       {"Still-image codecs require the image-sequence format."}},
      {"GIF container needs GIF",
       [](RenderSettings& s) {
         s.container = kExportContainerGif;
         s.exportAudio = false;
       },
       {"The GIF container requires the GIF codec."}},
      {"GIF colours",
       [&](RenderSettings& s) {
         gif(s);
         s.gifColors = 1;
       },
       {"Animated GIF loop must be -1 or greater, and colors 2 through 256."}},
      {"GIF with sound",
       [&](RenderSettings& s) {
         gif(s);
         s.audioCodec = kExportAudioAac;
       },
       {"Animated GIF does not include audio."}},
      {"PNG sequence with sound",
       [&](RenderSettings& s) {
         stillSequence(s);
         s.encoderPerformance = 1;
         s.exportAudio = true;
         s.audioCodec = kExportAudioPcm16;
       },
       {"Still-image exports do not include audio."}},
      {"PNG sequence odd size",
       [&](RenderSettings& s) {
         stillSequence(s);
         s.encoderPerformance = 1;
         s.width = 1919;
         s.height = 1080;
         s.exportAsSequence = true;
       },
       {}},
      {"export as sequence for video",
       [](RenderSettings& s) { s.exportAsSequence = true; },
       {"Export As Sequence is available only for still-image formats."}},
      {"no video codec",
       [](RenderSettings& s) {
         s.videoCodec = 0;
         s.encoderPerformance = 1;
       },
       {"Choose a video codec."}},
      {"odd H.264 size",
       [](RenderSettings& s) {
         s.width = 1919;
         s.height = 1080;
       },
       {"Video dimensions must be even values from 16 through 16384, or both zero for Match "
        "Source."}},
      {"one side zero",
       [](RenderSettings& s) { s.height = 1080; },
       {"Video dimensions must be even values from 16 through 16384, or both zero for Match "
        "Source."}},
      {"frame rate",
       [](RenderSettings& s) {
         s.frameRate = {241, 1};
       },
       {"Frame rate must be from 1 through 240 fps."}},
      {"bit rate for H.264",
       [](RenderSettings& s) { s.videoBitRate = 0; },
       {"Video bitrate must be from 1 through 800 Mbps."}},
      {"no bit rate for ProRes",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoProRes;
         s.audioCodec = kExportAudioPcm16;
         s.container = kExportContainerMov;
         s.videoBitRate = 0;
         s.encoderPerformance = 1;
       },
       {}},
      {"ProRes may not ask for hardware",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoProRes;
         s.audioCodec = kExportAudioPcm16;
         s.container = kExportContainerMov;
       },
       {"The selected video codec, profile, and bit depth do not support this encoding "
        "performance."}},
      {"CBR for ProRes",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoProRes;
         s.audioCodec = kExportAudioPcm16;
         s.container = kExportContainerMov;
         s.encoderPerformance = 1;
         s.rateControl = 2;
       },
       {"The selected video codec does not support constant bitrate encoding."}},
      {"two passes for H.264",
       [](RenderSettings& s) { s.rateControl = 1; },
       {"The selected video codec does not support full-file VBR 2 Pass encoding."}},
      {"two passes for VP9 in WebM",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoVp9;
         s.audioCodec = kExportAudioOpus;
         s.container = kExportContainerWebm;
         s.encoderPerformance = 1;
         s.rateControl = 1;
       },
       {}},
      {"profile and level",
       [](RenderSettings& s) {
         s.profile = kVideoProfileMain10;
         s.level = 153;
       },
       {"The selected video codec does not support this profile.",
        "The selected video codec does not support this level."}},
      {"level too low",
       [](RenderSettings& s) {
         s.width = 1920;
         s.height = 1080;
         s.frameRate = {30, 1};
         s.level = 32;
       },
       {"The selected video level is too low for the output size, frame rate, profile, or "
        "bitrate."}},
      {"level checked with the maximum bit rate",
       [](RenderSettings& s) {
         s.width = 1920;
         s.height = 1080;
         s.frameRate = {30, 1};
         s.level = 40;
         s.videoBitRate = 10000000;
         s.maximumBitRate = 30000000;
       },
       {"The selected video level is too low for the output size, frame rate, profile, or "
        "bitrate."}},
      {"depth and chroma for H.264",
       [](RenderSettings& s) {
         s.bitDepth = 10;
         s.chroma = 2;
       },
       {"The selected video codec does not support this bit depth.",
        "The selected video codec does not support this chroma subsampling."}},
      {"HEVC Main 10 at 8 bits",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoHevc;
         s.profile = kVideoProfileMain10;
         s.bitDepth = 8;
       },
       {"HEVC Main requires 8-bit output and Main10 requires 10-bit output."}},
      {"HEVC 10-bit in software",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoHevc;
         s.bitDepth = 10;
         s.encoderPerformance = 1;
       },
       {"The selected video codec, profile, and bit depth do not support this encoding "
        "performance."}},
      {"maximum bit rate with CBR",
       [](RenderSettings& s) {
         s.rateControl = 2;
         s.maximumBitRate = 30000000;
       },
       {"Maximum bitrate is available only for variable bitrate encoding."}},
      {"maximum bit rate below target",
       [](RenderSettings& s) { s.maximumBitRate = 10000000; },
       {"Maximum bitrate must be at least the target bitrate and no more than 800 Mbps."}},
      {"maximum bit rate for AV1",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoAv1;
         s.container = kExportContainerMatroska;
         s.encoderPerformance = 1;
         s.maximumBitRate = 30000000;
       },
       {"The selected video codec does not support a maximum bitrate."}},
      {"key frame distance",
       [](RenderSettings& s) { s.keyFrameDistance = 10001; },
       {"Keyframe interval must be from 1 through 10000 frames, or zero for Automatic."}},
      {"key frame interval too long",
       [](RenderSettings& s) {
         s.frameRate = {30, 1};
         s.keyFrameIntervalSeconds = 400;
       },
       {"Keyframe interval must be greater than zero and no more than 10000 frames at the "
        "output frame rate, or zero for Automatic."}},
      {"key frame interval at the source rate",
       [](RenderSettings& s) { s.keyFrameIntervalSeconds = 400; },
       {}},
      {"key frames for ProRes",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoProRes;
         s.audioCodec = kExportAudioPcm16;
         s.container = kExportContainerMov;
         s.encoderPerformance = 1;
         s.keyFrameIntervalSeconds = 2;
         s.keyframesAtCuts = true;
       },
       {"The selected video codec does not support a custom keyframe interval.",
        "The selected video codec does not support keyframes at cuts."}},
      {"audio",
       [](RenderSettings& s) {
         s.audioCodec = 0;
         s.audioSampleRate = 7999;
         s.audioChannelCount = 9;
         s.audioBitRate = 1536001;
       },
       {"Choose an audio codec.",
        "Audio sample rate must be Match Source or from 8000 through 192000 Hz.",
        "Audio channels must be Match Source or from 1 through 8.",
        "Audio bitrate must be from 8 through 1536 Kbps."}},
      {"Opus at 44.1 kHz",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoVp9;
         s.audioCodec = kExportAudioOpus;
         s.container = kExportContainerWebm;
         s.encoderPerformance = 1;
         s.audioSampleRate = 44100;
       },
       {"The selected audio codec does not support this sample rate."}},
      {"AAC at 192 kHz, which FFmpeg's encoder refuses",
       [](RenderSettings& s) { s.audioSampleRate = 192000; },
       {"The selected audio codec does not support this sample rate."}},
      {"AAC at 96 kHz", [](RenderSettings& s) { s.audioSampleRate = 96000; }, {}},
      {"AAC 7.1 in MP4",
       [](RenderSettings& s) { s.audioChannelCount = 8; },
       {"The selected audio codec and format do not support this channel count."}},
      {"MXF away from 48 kHz and the broadcast rates",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoDnxhr;
         s.audioCodec = kExportAudioPcm16;
         s.container = kExportContainerMxf;
         s.encoderPerformance = 1;
         s.frameRate = {15, 1};
         s.audioSampleRate = 44100;
       },
       {"MXF requires a broadcast frame rate: 23.976, 24, 25, 29.97, 30, 48, 50, 59.94, 60, "
        "72, 75, 90, 96, 100 or 120 fps.",
        "MXF audio must be 48000 Hz."}},
      {"MXF at 29.97 and 48 kHz",
       [](RenderSettings& s) {
         s.videoCodec = kExportVideoDnxhr;
         s.audioCodec = kExportAudioPcm16;
         s.container = kExportContainerMxf;
         s.encoderPerformance = 1;
         s.frameRate = {30000, 1001};
       },
       {}},
  };
  for (const ValidationCase& c : cases) {
    RenderSettings settings = Valid();
    c.change(settings);
    EXPECT_EQ(ValidateRenderSettings(settings), c.messages) << c.name;
  }
  EXPECT_EQ(ValidateRenderSettings(RenderSettings{}),
            std::vector<std::string>{"The render settings version is not supported."});
}

TEST(RenderSettingsTest, LoudnessTargets) {
  LoudnessSettings loudness;
  loudness.customTarget = -16;
  const std::pair<std::int32_t, double> targets[] = {{0, -24}, {1, -23}, {2, -16}, {3, -24}};
  for (const auto& [standard, target] : targets) {
    loudness.standard = standard;
    EXPECT_EQ(loudness.TargetLufs(), target) << standard;
  }
}

}  // namespace
}  // namespace rhv::exporting
