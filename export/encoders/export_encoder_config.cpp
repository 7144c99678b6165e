#include "export/encoders/export_encoder_config.h"

#include <algorithm>
#include <initializer_list>

#include "export/encoders/codec_levels.h"

namespace rhv::media {

namespace {

using namespace exporting;

bool ConfigOneOf(std::int64_t value, std::initializer_list<std::int64_t> allowed) {
  return std::find(allowed.begin(), allowed.end(), value) != allowed.end();
}

bool ConfigCaptionsValid(const ExportEncoderConfig& c) {
  if (c.captionMode == 0) return c.captionCues.empty();
  if (c.videoCodec == kExportVideoNone || c.captionCues.empty()) return false;
  const bool timedText = c.captionMode == 1 && (c.container == kExportContainerMp4 ||
                                                c.container == kExportContainerMov);
  const bool subRip = c.captionMode == 2 && c.container == kExportContainerMatroska;
  if (!timedText && !subRip) return false;
  std::int64_t previousStart = 0;
  for (const ExportCaptionCue& cue : c.captionCues) {
    if (cue.start < 0 || cue.end <= cue.start || cue.text.empty() || cue.start < previousStart) {
      return false;
    }
    previousStart = cue.start;
  }
  return true;
}

}  // namespace

std::string_view ExportMuxerName(ExportContainer container) {
  return ExportContainerMuxer(container);
}

bool CodecUsesBitRate(ExportVideoCodec codec) {
  return codec == kExportVideoH264 || codec == kExportVideoHevc ||
         (codec >= kExportVideoAv1 && codec <= kExportVideoMotionJpeg);
}

std::int32_t ResolveExportBitDepth(const ExportEncoderConfig& c) {
  if (c.bitDepth == 8 || c.bitDepth == 10) return c.bitDepth;
  if (c.profile == static_cast<std::uint32_t>(kVideoProfileMain10)) return 10;
  const bool deepCapable =
      c.videoCodec == kExportVideoHevc || c.videoCodec == kExportVideoAv1 ||
      c.videoCodec == kExportVideoVp9;
  if (deepCapable && c.outputColor.depth >= 10) return 10;
  if (ConfigOneOf(c.videoCodec, {kExportVideoProRes, kExportVideoCineForm, kExportVideoJpeg2000,
                                 kExportVideoDpx, kExportVideoExr})) {
    return 10;
  }
  return 8;
}

bool IsExportOutputPathAcceptable(std::u16string_view path) {
  return !path.empty() && path.front() == u'/';
}

bool ExportEncoderConfigValid(const ExportEncoderConfig& c, bool hasGraphicsDevice) {
  const bool audio = c.audioEnabled && c.audioCodec != kExportAudioNone;
  if (!IsExportOutputPathAcceptable(c.outputPath)) return false;
  if (c.videoCodec == kExportVideoNone && !audio) return false;
  if (!ConfigCaptionsValid(c)) return false;
  const bool metadata = !c.title.empty() || !c.artist.empty() || !c.comment.empty() ||
                        !c.copyright.empty() || !c.date.empty() || !c.keywords.empty() ||
                        !c.xmpPacket.empty();
  if (metadata && ConfigOneOf(c.container, {kExportContainerMxf, kExportContainerAdts,
                                            kExportContainerMpeg, kExportContainerImageSequence,
                                            kExportContainerGif})) {
    return false;
  }
  if (!c.xmpPacket.empty() &&
      ((c.container != kExportContainerMp4 && c.container != kExportContainerMov) ||
       c.xmpPacket.size() > 16777216)) {
    return false;
  }
  if (c.container == kExportContainerImageSequence &&
      (c.videoCodec < kExportVideoBmp || c.videoCodec > kExportVideoLast || audio)) {
    return false;
  }
  if (c.numberedSequence && c.container != kExportContainerImageSequence) return false;
  if (c.container == kExportContainerGif &&
      (c.videoCodec != kExportVideoGif || audio || c.gifLoopCount < -1 || c.gifPaletteSize < 2 ||
       c.gifPaletteSize > 256)) {
    return false;
  }
  if (c.videoCodec == kExportVideoNone) return true;
  if (c.width <= 0 || c.height <= 0 || c.frameRateNumerator == 0 ||
      c.frameRateDenominator == 0 || !hasGraphicsDevice) {
    return false;
  }
  const ExportVideoCodec v = c.videoCodec;
  if (c.rateControl == 2 && (!ConfigOneOf(v, {1, 2, 7, 8, 9, 10, 11, 12}) ||
                             c.maximumBitRate != 0)) {
    return false;
  }
  const std::int64_t profile = c.profile;
  if (v == kExportVideoH264) {
    if (profile != 0 && !ConfigOneOf(profile, {1, 2, 4})) return false;
  } else if (v == kExportVideoHevc) {
    if (profile != 0 && !ConfigOneOf(profile, {2, 3})) return false;
  } else if (profile != 0) {
    return false;
  }
  const std::int64_t level = c.level;
  if (level != 0) {
    if (v == kExportVideoH264) {
      if (!ConfigOneOf(level, {10, 11, 12, 13, 20, 21, 22, 30, 31, 32, 40, 41, 42, 50, 51, 52, 60,
                               61, 62})) {
        return false;
      }
    } else if (v == kExportVideoHevc) {
      if (!ConfigOneOf(level, {30, 60, 63, 90, 93, 120, 123, 150, 153, 156, 180, 183, 186})) {
        return false;
      }
    } else {
      return false;
    }
    const std::int64_t rate = c.maximumBitRate > 0 ? c.maximumBitRate : c.bitRate;
    if (!exporting::CodecLevelFits(v, static_cast<std::int32_t>(level), c.width, c.height,
                                   {c.frameRateNumerator, c.frameRateDenominator},
                                   static_cast<std::int32_t>(profile), rate)) {
      return false;
    }
  }
  const bool deepCapable = ConfigOneOf(v, {kExportVideoHevc, kExportVideoAv1, kExportVideoVp9});
  if (c.bitDepth != 0 && ((c.bitDepth != 8 && c.bitDepth != 10) || !deepCapable)) return false;
  if (c.chroma != 0 && v != kExportVideoVp9 && v != kExportVideoMotionJpeg) return false;
  if (c.requireHardwareEncoder && !c.allowHardwareEncoder) return false;
  if (c.pass != 0 &&
      ((c.pass != 1 && c.pass != 2) || !ConfigOneOf(v, {7, 8, 9, 10, 11, 12}) ||
       (c.pass == 2 && c.firstPassStatistics.empty()))) {
    return false;
  }
  const std::int32_t depth = ResolveExportBitDepth(c);
  if (!c.allowHardwareEncoder && v == kExportVideoHevc && depth == 10) return false;
  if (v == kExportVideoHevc && ((profile == kVideoProfileMain && depth != 8) ||
                                (profile == kVideoProfileMain10 && depth != 10))) {
    return false;
  }
  if (c.maximumBitRate != 0 &&
      (!ConfigOneOf(v, {1, 2, 7, 8, 10, 11, 12}) || c.maximumBitRate < c.bitRate)) {
    return false;
  }
  if (c.keyFrameDistance > 0 && !ConfigOneOf(v, {1, 2, 6, 7, 8, 9, 10, 11, 12})) return false;
  return true;
}

}  // namespace rhv::media
