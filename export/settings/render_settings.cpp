#include "export/settings/render_settings.h"

#include <cmath>

#include "catalog/looks/look_presets.h"
#include "export/encoders/codec_levels.h"
#include "export/formats/export_rules.h"
#include "media/import/import_classification.h"

namespace rhv::exporting {

namespace {

// Closed ranges of doubles also refuse infinities and NaN, which no comparison admits.
bool RenderInRange(double value, double low, double high) {
  return value >= low && value <= high;
}

bool RenderOffsetsInRange(std::int32_t x, std::int32_t y) {
  return x >= -16384 && x <= 16384 && y >= -16384 && y <= 16384;
}

// The extension of a path, ASCII letters lowered, compared with a lower-case one.
bool RenderHasExtension(const std::u16string& path, std::u16string_view extension) {
  if (path.size() < extension.size()) return false;
  const std::u16string_view tail = std::u16string_view(path).substr(path.size() - extension.size());
  for (std::size_t i = 0; i < tail.size(); ++i) {
    char16_t c = tail[i];
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    if (c != extension[i]) return false;
  }
  return true;
}

// A rate from 1 to 240 frames a second; a zero denominator with a set numerator is broken.
bool RenderRateUsable(const crl::Rational& rate) {
  if (rate.num == 0) return true;
  if (rate.den == 0) return false;
  const double fps = static_cast<double>(rate.num) / static_cast<double>(rate.den);
  return fps >= 1.0 && fps <= 240.0;
}

}  // namespace

double LoudnessSettings::TargetLufs() const {
  if (standard == 1) return -23.0;
  if (standard == 2) return customTarget;
  return -24.0;
}

std::vector<std::string> ValidateRenderSettings(const RenderSettings& s) {
  std::vector<std::string> m;
  if (s.version != kRenderSettingsVersion) {
    return {"The render settings version is not supported."};
  }
  if (!s.exportVideo && !s.exportAudio) m.emplace_back("Enable Export Video or Export Audio.");
  if (s.burnInCaptions && !s.exportVideo) m.emplace_back("Captions require Export Video.");
  if (s.captionMode != 0) {
    if (!s.exportVideo) m.emplace_back("Captions require Export Video.");
    if (s.captionMode == 2 && !CanEmbedCaptions(s.container)) {
      m.emplace_back("The selected format cannot embed captions.");
    }
    if (!s.captionsFromSequence && !RenderHasExtension(s.captionSourcePath, u".srt")) {
      m.emplace_back("Captions require a SubRip .srt source file.");
    }
  }
  if (s.loudness.enabled) {
    if (!s.exportAudio) m.emplace_back("Loudness Normalization requires Export Audio.");
    if (!IsLoudnessChannelCount(static_cast<std::int32_t>(s.audioChannelCount))) {
      m.emplace_back(
          "Choose Mono, Stereo, or 5.1 for Loudness Normalization; Match Source is not "
          "supported.");
    }
    if (s.loudness.standard == 2 && !RenderInRange(s.loudness.customTarget, -70.0, -5.0)) {
      m.emplace_back("ITU loudness must be from -70 through -5 LUFS.");
    }
    if (s.loudness.limiterEnabled) {
      if (!RenderInRange(s.loudness.limiterCeiling, -9.0, 0.0)) {
        m.emplace_back("Maximum True Peak must be from -9 through 0 dBTP.");
      }
      if (!RenderInRange(s.loudness.limiterAttackMs, 0.1, 80.0)) {
        m.emplace_back("True Peak Look-Ahead Time must be from 0.1 through 80 ms.");
      }
      if (!RenderInRange(s.loudness.limiterReleaseMs, 1.0, 1000.0)) {
        m.emplace_back("True Peak Release Time must be from 1 through 1000 ms.");
      }
    }
  }
  if (s.toneMapping && !s.exportVideo) m.emplace_back("Tone Mapping requires Export Video.");
  if (!RenderInRange(s.toneMapExposure, -10.0, 10.0)) {
    m.emplace_back("Tone Mapping exposure must be from -10 through 10 stops.");
  }
  if (!RenderInRange(s.toneMapHighlightSaturation, 0.0, 100.0)) {
    m.emplace_back("Tone Mapping highlight saturation must be from 0 through 100 percent.");
  }
  if (!RenderInRange(s.toneMapKnee, 0.0, 100.0)) {
    m.emplace_back("Tone Mapping knee must be from 0 through 100 percent.");
  }
  if (s.sdrConform && !s.exportVideo) m.emplace_back("SDR Conform requires Export Video.");
  if (!RenderInRange(s.sdrBrightness, -100.0, 100.0) ||
      !RenderInRange(s.sdrContrast, -100.0, 100.0)) {
    m.emplace_back("SDR Conform brightness and contrast must be from -100 through 100 percent.");
  }
  if (!RenderInRange(s.sdrSoftKnee, 0.0, 100.0)) {
    m.emplace_back("SDR Conform soft knee must be from 0 through 100 percent.");
  }
  if (s.look) {
    if (!s.exportVideo) m.emplace_back("Look requires Export Video.");
    if (s.lookKind != 0) {
      if (!RenderHasExtension(s.lutPath, u".cube")) {
        m.emplace_back("Look requires an applied .cube LUT file.");
      }
    } else if (project::FindLookPresetByName(s.lookPresetName) < 0) {
      m.emplace_back("Look requires a built-in applied preset.");
    }
  }
  if (s.imageOverlay) {
    if (!s.exportVideo) m.emplace_back("Image Overlay requires Export Video.");
    if (s.imageOverlayPath.empty()) {
      m.emplace_back("Image Overlay requires an applied image.");
    } else if (media::ClassifyImportPath(s.imageOverlayPath) != media::ImportKind::StillImage) {
      m.emplace_back("Image Overlay requires a supported still image.");
    }
    if (!RenderOffsetsInRange(s.imageOverlayX, s.imageOverlayY)) {
      m.emplace_back("Image Overlay X and Y offsets must be from -16384 through 16384 pixels.");
    }
    if (!RenderInRange(s.imageOverlaySize, 1.0, 100.0)) {
      m.emplace_back("Image Overlay size must be from 1 through 100 percent.");
    }
    if (!RenderInRange(s.imageOverlayOpacity, 0.0, 100.0)) {
      m.emplace_back("Image Overlay opacity must be from 0 through 100 percent.");
    }
  }
  if (s.timecodeOverlay) {
    if (!s.exportVideo) m.emplace_back("Timecode Overlay requires Export Video.");
    if (!RenderOffsetsInRange(s.timecodeOverlayX, s.timecodeOverlayY)) {
      m.emplace_back("Timecode Overlay X and Y offsets must be from -16384 through 16384 pixels.");
    }
    if (!RenderInRange(s.timecodeOverlaySize, 1.0, 100.0)) {
      m.emplace_back("Timecode Overlay size must be from 1 through 100 percent.");
    }
    if (!RenderInRange(s.timecodeOverlayOpacity, 0.0, 100.0)) {
      m.emplace_back("Timecode Overlay opacity must be from 0 through 100 percent.");
    }
    if (!RenderRateUsable(s.generatedTimecodeRate)) {
      m.emplace_back("Generated timecode format must be Match Output or from 1 through 240 fps.");
    }
    if (s.timecodeFrameOffset < -10000000 || s.timecodeFrameOffset > 10000000) {
      m.emplace_back(
          "Timecode Overlay frame offset must be from -10000000 through 10000000 frames.");
    }
  }
  if (s.nameOverlay) {
    if (!s.exportVideo) m.emplace_back("Name Overlay requires Export Video.");
    if (!IsValidMetadataText(s.nameOverlayPrefix) || !IsValidMetadataText(s.nameOverlaySuffix)) {
      m.emplace_back(
          "Name Overlay prefix and suffix must be no longer than 4096 characters and cannot "
          "contain control characters.");
    }
    if (s.nameOverlayFormat == 0 && s.nameOverlayPrefix.empty() && s.nameOverlaySuffix.empty()) {
      m.emplace_back(
          "Name Overlay requires a prefix or suffix when Format is Prefix and Suffix Only.");
    }
    if (!RenderOffsetsInRange(s.nameOverlayX, s.nameOverlayY)) {
      m.emplace_back("Name Overlay X and Y offsets must be from -16384 through 16384 pixels.");
    }
    if (!RenderInRange(s.nameOverlaySize, 1.0, 100.0)) {
      m.emplace_back("Name Overlay size must be from 1 through 100 percent.");
    }
    if (!RenderInRange(s.nameOverlayOpacity, 0.0, 100.0)) {
      m.emplace_back("Name Overlay opacity must be from 0 through 100 percent.");
    }
  }
  const ExportMetadata& md = s.metadata;
  if (!IsValidMetadataText(md.title) || !IsValidMetadataText(md.creator) ||
      !IsValidMetadataText(md.description) || !IsValidMetadataText(md.rights) ||
      !IsValidMetadataText(md.date) || !IsValidMetadataText(md.keywords)) {
    m.emplace_back(
        "Metadata fields must be no longer than 4096 characters and cannot contain control "
        "characters.");
  }
  if ((s.metadataMode == 1 || s.metadataMode == 3) && !CanEmbedXmp(s.container)) {
    m.emplace_back("The selected format does not support embedded XMP metadata.");
  }
  if (md.sourceMetadataFields >= 64)
    m.emplace_back("The source metadata field selection is invalid.");
  if (md.includeSourceMetadata && md.sourceMetadataFields == 0) {
    m.emplace_back("Select at least one source metadata field.");
  }

  const ExportVideoCodec v = s.videoCodec;
  const bool stillSequence = s.container == kExportContainerImageSequence && IsStillImageCodec(v);
  const bool animatedGif = v == kExportVideoGif && s.container == kExportContainerGif;
  if (s.container == kExportContainerImageSequence && !IsStillImageCodec(v)) {
    m.emplace_back("Choose a still-image codec for image output.");
  }
  if (IsStillImageCodec(v) && s.container != kExportContainerImageSequence && !animatedGif) {
    m.emplace_back("Still-image codecs require the image-sequence format.");
  }
  if (s.container == kExportContainerGif && v != kExportVideoGif) {
    m.emplace_back("The GIF container requires the GIF codec.");
  }
  if (animatedGif && (s.gifLoop < -1 || s.gifColors < 2 || s.gifColors > 256)) {
    m.emplace_back("Animated GIF loop must be -1 or greater, and colors 2 through 256.");
  }
  if (s.exportAsSequence && !stillSequence) {
    m.emplace_back("Export As Sequence is available only for still-image formats.");
  }
  if ((stillSequence || animatedGif) && (s.exportAudio || s.audioCodec != 0)) {
    m.emplace_back(stillSequence ? "Still-image exports do not include audio."
                                 : "Animated GIF does not include audio.");
  }

  if (s.exportVideo) {
    const VideoCodecOptions options = VideoCodecOptionsOf(v);
    const bool even = !IsStillImageCodec(v);
    if (v == 0) m.emplace_back("Choose a video codec.");
    if (s.width != 0 || s.height != 0) {
      const bool inRange = s.width >= 16 && s.width <= 16384 && s.height >= 16 && s.height <= 16384;
      if (!inRange || (even && (s.width % 2 != 0 || s.height % 2 != 0))) {
        m.emplace_back(even ? "Video dimensions must be even values from 16 through 16384, or both "
                              "zero for Match Source."
                            : "Image dimensions must be from 16 through 16384, or both zero for "
                              "Match Source.");
      }
    }
    if (!RenderRateUsable(s.frameRate))
      m.emplace_back("Frame rate must be from 1 through 240 fps.");
    // FFmpeg's MXF writer knows only the broadcast rates; any other rate fails when the file is
    // opened, after the user has waited for a preflight and a start.
    if (s.container == kExportContainerMxf && s.frameRate.num != 0 &&
        RenderRateUsable(s.frameRate) && !MxfFrameRateAllowed(s.frameRate)) {
      m.emplace_back(
          "MXF requires a broadcast frame rate: 23.976, 24, 25, 29.97, 30, 48, 50, 59.94, 60, "
          "72, 75, 90, 96, 100 or 120 fps.");
    }
    if (options.targetBitRate && (s.videoBitRate < 1000000 || s.videoBitRate > 800000000)) {
      m.emplace_back("Video bitrate must be from 1 through 800 Mbps.");
    }
    if (s.rateControl == 2 && !options.rateControlChoice) {
      m.emplace_back("The selected video codec does not support constant bitrate encoding.");
    }
    if (s.rateControl == 1 && !(options.rateControlChoice && options.vbrTwoPass)) {
      m.emplace_back("The selected video codec does not support full-file VBR 2 Pass encoding.");
    }
    if (!VideoProfileAllowed(v, s.profile)) {
      m.emplace_back("The selected video codec does not support this profile.");
    }
    if (!IsValidVideoLevel(v, s.level)) {
      m.emplace_back("The selected video codec does not support this level.");
    } else if (s.level != 0 &&
               !CodecLevelFits(v, s.level, s.width, s.height, s.frameRate, s.profile,
                               s.maximumBitRate > 0 ? s.maximumBitRate : s.videoBitRate)) {
      m.emplace_back(
          "The selected video level is too low for the output size, frame rate, profile, or "
          "bitrate.");
    }
    const bool depthAllowed =
        s.bitDepth == 0 || ((s.bitDepth == 8 || s.bitDepth == 10) && options.explicitBitDepth);
    if (!depthAllowed) m.emplace_back("The selected video codec does not support this bit depth.");
    const bool chromaAllowed =
        s.chroma == 0 || (s.chroma >= 1 && s.chroma <= 3 && options.explicitChroma);
    if (!chromaAllowed) {
      m.emplace_back("The selected video codec does not support this chroma subsampling.");
    }
    const std::int32_t depth = EffectiveVideoBitDepth(v, s.profile, s.bitDepth, s.workingBitDepth);
    if ((v == 0 && s.encoderPerformance != 1) ||
        (s.encoderPerformance == 0 && v != kExportVideoH264 && v != kExportVideoHevc) ||
        (v == kExportVideoHevc && depth == 10 && s.encoderPerformance != 0)) {
      m.emplace_back(
          "The selected video codec, profile, and bit depth do not support this encoding "
          "performance.");
    }
    if (v == kExportVideoHevc && ((s.profile == kVideoProfileMain && depth != 8) ||
                                  (s.profile == kVideoProfileMain10 && depth != 10))) {
      m.emplace_back("HEVC Main requires 8-bit output and Main10 requires 10-bit output.");
    }
    if (s.maximumBitRate != 0) {
      if (s.rateControl == 2) {
        m.emplace_back("Maximum bitrate is available only for variable bitrate encoding.");
      } else if (!options.maximumBitRate) {
        m.emplace_back("The selected video codec does not support a maximum bitrate.");
      } else if (s.maximumBitRate < s.videoBitRate || s.maximumBitRate > 800000000) {
        m.emplace_back(
            "Maximum bitrate must be at least the target bitrate and no more than 800 Mbps.");
      }
    }
    const char* noKeyFrames =
        "The selected video codec does not support a custom keyframe interval.";
    if (s.keyFrameIntervalSeconds == 0.0 && s.keyFrameDistance != 0) {
      if (!options.keyFrameControl) {
        m.emplace_back(noKeyFrames);
      } else if (s.keyFrameDistance < 1 || s.keyFrameDistance > 10000) {
        m.emplace_back(
            "Keyframe interval must be from 1 through 10000 frames, or zero for Automatic.");
      }
    } else if (s.keyFrameIntervalSeconds != 0.0) {
      double longest = 10000.0;
      if (s.frameRate.num != 0 && s.frameRate.den != 0) {
        const double fps =
            static_cast<double>(s.frameRate.num) / static_cast<double>(s.frameRate.den);
        if (fps > 0.0) longest = 10000.0 / fps;
      }
      if (!options.keyFrameControl) {
        m.emplace_back(noKeyFrames);
      } else if (!(s.keyFrameIntervalSeconds > 0.0 && s.keyFrameIntervalSeconds <= longest)) {
        m.emplace_back(
            "Keyframe interval must be greater than zero and no more than 10000 frames at the "
            "output frame rate, or zero for Automatic.");
      }
    }
    if (s.keyframesAtCuts && !options.keyFrameControl) {
      m.emplace_back("The selected video codec does not support keyframes at cuts.");
    }
  }

  if (!s.exportAudio) return m;
  const ExportAudioCodec a = s.audioCodec;
  if (a == 0) m.emplace_back("Choose an audio codec.");
  const auto rate = static_cast<std::int64_t>(s.audioSampleRate);
  if (rate != 0) {
    if (rate < 8000 || rate > 192000) {
      m.emplace_back("Audio sample rate must be Match Source or from 8000 through 192000 Hz.");
    } else if (!AudioSampleRateAllowed(a, static_cast<std::int32_t>(rate))) {
      m.emplace_back("The selected audio codec does not support this sample rate.");
    } else if (s.container == kExportContainerMxf &&
               !MxfSampleRateAllowed(static_cast<std::int32_t>(rate))) {
      m.emplace_back("MXF audio must be 48000 Hz.");
    }
  }
  if (s.audioChannelCount >= 9) {
    m.emplace_back("Audio channels must be Match Source or from 1 through 8.");
  } else if (s.audioChannelCount != 0 &&
             !AudioChannelsAllowed(a, s.container,
                                   static_cast<std::int32_t>(s.audioChannelCount))) {
    m.emplace_back("The selected audio codec and format do not support this channel count.");
  }
  if (s.audioBitRate < 8000 || s.audioBitRate > 1536000) {
    m.emplace_back("Audio bitrate must be from 8 through 1536 Kbps.");
  }
  return m;
}

}  // namespace rhv::exporting
