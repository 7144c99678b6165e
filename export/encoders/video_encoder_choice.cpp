#include "export/encoders/video_encoder_choice.h"

#include <algorithm>
#include <array>
#include <string>

extern "C" {
#include <libavutil/dict.h>
#include <libavutil/pixdesc.h>
}

namespace rhv::media {

namespace {

AVPixelFormat ChoiceDepthFormat(std::int32_t depth, AVPixelFormat eight, AVPixelFormat ten) {
  return depth >= 10 ? ten : eight;
}

bool ChoiceContains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

void ChoiceSet(AVDictionary** options, const char* key, const std::string& value) {
  av_dict_set(options, key, value.c_str(), 0);
}

}  // namespace

std::vector<EncoderCandidate> BuildVideoEncoderCandidates(exporting::ExportVideoCodec codec,
                                                          std::int32_t depth, std::int32_t chroma,
                                                          std::u16string_view) {
  using namespace exporting;
  auto one = [](std::string_view name, AVPixelFormat format) {
    return std::vector<EncoderCandidate>{{name, format, false, false}};
  };
  switch (codec) {
    case kExportVideoH264:
      return one("libx264", ChoiceDepthFormat(depth, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P10LE));
    case kExportVideoHevc:
      return one("libx265", ChoiceDepthFormat(depth, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P10LE));
    case kExportVideoProRes:
      return one("prores_ks", AV_PIX_FMT_YUV422P10LE);
    case kExportVideoDnxhr:
      return one("dnxhd", AV_PIX_FMT_YUV422P);
    case kExportVideoFfv1:
      return one("ffv1", AV_PIX_FMT_BGRA);
    case kExportVideoAv1:
      return one("libsvtav1", ChoiceDepthFormat(depth, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P10LE));
    case kExportVideoVp9:
      if (chroma == 3) {
        return one("libvpx-vp9",
                   ChoiceDepthFormat(depth, AV_PIX_FMT_YUV444P, AV_PIX_FMT_YUV444P10LE));
      }
      if (chroma == 2) {
        return one("libvpx-vp9",
                   ChoiceDepthFormat(depth, AV_PIX_FMT_YUV422P, AV_PIX_FMT_YUV422P10LE));
      }
      return one("libvpx-vp9",
                 ChoiceDepthFormat(depth, AV_PIX_FMT_YUV420P, AV_PIX_FMT_YUV420P10LE));
    case kExportVideoVp8:
      return one("libvpx", AV_PIX_FMT_YUV420P);
    case kExportVideoTheora:
      return one("libtheora", AV_PIX_FMT_YUV420P);
    case kExportVideoMpeg2:
      return one("mpeg2video", AV_PIX_FMT_YUV420P);
    case kExportVideoMpeg1:
      return one("mpeg1video", AV_PIX_FMT_YUV420P);
    case kExportVideoMpeg4:
      return one("mpeg4", AV_PIX_FMT_YUV420P);
    case kExportVideoMotionJpeg:
      if (chroma == 3) return one("mjpeg", AV_PIX_FMT_YUVJ444P);
      if (chroma == 1) return one("mjpeg", AV_PIX_FMT_YUVJ420P);
      return one("mjpeg", AV_PIX_FMT_YUVJ422P);
    case 14:
      return one("huffyuv", AV_PIX_FMT_BGRA);
    case 15:
      return one("utvideo", AV_PIX_FMT_YUV422P);
    case 16:
      return one("qtrle", AV_PIX_FMT_ARGB);
    case kExportVideoCineForm:
      return one("cfhd", AV_PIX_FMT_YUV422P10LE);
    case kExportVideoJpeg2000:
      // FFmpeg's own JPEG 2000 encoder writes 8 bits at most; OpenJPEG keeps the 10.
      return one("libopenjpeg", AV_PIX_FMT_YUV422P10LE);
    case kExportVideoBmp:
      return one("bmp", AV_PIX_FMT_BGRA);
    case kExportVideoDpx:
      return one("dpx", AV_PIX_FMT_GBRP10LE);
    case kExportVideoGif:
      return one("gif", AV_PIX_FMT_PAL8);
    case kExportVideoJpeg:
      return one("mjpeg", AV_PIX_FMT_YUVJ444P);
    case kExportVideoExr:
      return one("exr", AV_PIX_FMT_GBRPF32LE);
    case kExportVideoPng:
      return one("png", AV_PIX_FMT_RGBA);
    case 25:
      return one("targa", AV_PIX_FMT_BGRA);
    case kExportVideoTiff:
      return one("tiff", AV_PIX_FMT_RGBA);
    default:
      return {};
  }
}

std::vector<ListedEncoderCandidate> ListVideoEncoderCandidates(
    exporting::ExportVideoCodec codec, std::int32_t depth, std::int32_t chroma,
    std::u16string_view adapterDescription) {
  std::vector<ListedEncoderCandidate> listed;
  for (const EncoderCandidate& c :
       BuildVideoEncoderCandidates(codec, depth, chroma, adapterDescription)) {
    listed.push_back({std::string(c.name), c.hardware, c.pixelFormat, c.gpuSurface});
  }
  return listed;
}

void ApplyEncoderOptions(const EncoderCandidate& candidate, exporting::ExportVideoCodec codec,
                         exporting::ExportContainer container, std::int32_t speed,
                         std::int32_t rateControl, std::int32_t effectiveProfile,
                         std::int32_t level, bool forcedKeyFrames, AVDictionary** options) {
  using namespace exporting;
  const std::string_view name = candidate.name;
  const bool cbr = rateControl == 2;
  const std::size_t pace = static_cast<std::size_t>(std::clamp(speed, 0, 2));
  auto by = [pace](std::array<const char*, 3> values) { return std::string(values[pace]); };
  if (ChoiceContains(name, "_nvenc")) {
    ChoiceSet(options, "rc", cbr ? "cbr" : "vbr");
    if (cbr) {
      ChoiceSet(options, "cbr", "1");
      ChoiceSet(options, "cbr_padding", "1");
    }
    ChoiceSet(options, "preset", by({"p1", "p4", "p7"}));
    ChoiceSet(options, "tune", by({"ll", "hq", "hq"}));
    ChoiceSet(options, "rc-lookahead", by({"0", "8", "32"}));
    if (pace == 0) ChoiceSet(options, "zerolatency", "1");
    ChoiceSet(options, "spatial-aq", by({"0", "1", "1"}));
    ChoiceSet(options, "temporal-aq", by({"0", "0", "1"}));
  } else if (ChoiceContains(name, "_amf")) {
    ChoiceSet(options, "usage", "transcoding");
    ChoiceSet(options, "rc", cbr ? "cbr" : "vbr_peak");
    ChoiceSet(options, "quality", by({"speed", "balanced", "quality"}));
  } else if (ChoiceContains(name, "_qsv")) {
    ChoiceSet(options, "preset", by({"veryfast", "medium", "veryslow"}));
  } else if (ChoiceContains(name, "_mf")) {
    ChoiceSet(options, "hw_encoding", candidate.hardware ? "1" : "0");
    ChoiceSet(options, "rate_control", cbr ? "cbr" : "pc_vbr");
    ChoiceSet(options, "quality", by({"60", "80", "100"}));
  } else if (name == "libx264" || name == "libx265") {
    // The software encoders that stand in for the vendors' ones, at their own presets.
    ChoiceSet(options, "preset", by({"veryfast", "medium", "slow"}));
    // Forced key frames must be IDR frames so that a player can start at every cut.
    if (forcedKeyFrames) ChoiceSet(options, "forced-idr", "1");
  } else if (name == "prores_ks") {
    ChoiceSet(options, "profile", "hq");
  } else if (name == "dnxhd") {
    ChoiceSet(options, "profile", "dnxhr_hq");
  } else if (name == "ffv1") {
    ChoiceSet(options, "level", "3");
    ChoiceSet(options, "slicecrc", "1");
  } else if (name == "libsvtav1") {
    ChoiceSet(options, "preset", by({"13", "10", "6"}));
  } else if (name == "libvpx-vp9" || name == "libvpx") {
    ChoiceSet(options, "deadline", pace == 0 ? "realtime" : "good");
    ChoiceSet(options, "cpu-used", by({"8", "4", "1"}));
    if (name == "libvpx-vp9") ChoiceSet(options, "row-mt", "1");
  } else if (codec == kExportVideoGif) {
    ChoiceSet(options, "global_palette", "0");
    if (container == kExportContainerImageSequence) ChoiceSet(options, "gifimage", "1");
  } else if (codec == kExportVideoPng) {
    ChoiceSet(options, "pred", by({"none", "sub", "mixed"}));
  } else if (codec == kExportVideoTiff) {
    ChoiceSet(options, "compression_algo", pace == 0 ? "raw" : "lzw");
  } else if (codec == kExportVideoExr) {
    ChoiceSet(options, "compression", by({"none", "zip1", "zip16"}));
  }
  static constexpr std::array<const char*, 5> kProfiles = {"", "baseline", "main", "main10",
                                                           "high"};
  if (effectiveProfile >= 1 && effectiveProfile <= 4) {
    ChoiceSet(options, "profile", kProfiles[static_cast<std::size_t>(effectiveProfile)]);
  }
  if ((codec == kExportVideoH264 || codec == kExportVideoHevc) && level > 0) {
    if (name == "libx265") {
      // libx265 takes its level among its own parameters, as the level number ("5.1").
      const std::string text = std::to_string(level / 30) + "." + std::to_string(level % 30 / 3);
      ChoiceSet(options, "x265-params", "level-idc=" + text);
    } else {
      ChoiceSet(options, "level", std::to_string(level));
    }
  }
  if (forcedKeyFrames && ChoiceContains(name, "_nvenc")) ChoiceSet(options, "forced-idr", "1");
}

void ApplyColorOptions(const EncoderCandidate& candidate, const ColorDescription& signalled,
                       AVDictionary** options) {
  const bool nvenc = ChoiceContains(candidate.name, "_nvenc");
  if (!nvenc && !ChoiceContains(candidate.name, "_amf")) return;
  auto setName = [options](const char* key, const char* name) {
    if (name != nullptr) av_dict_set(options, key, name, 0);
  };
  setName("colour_matrix",
          av_color_space_name(static_cast<AVColorSpace>(MatrixCoefficientsCode(signalled.matrix))));
  setName("colour_primaries", av_color_primaries_name(static_cast<AVColorPrimaries>(
                                  ColourPrimariesCode(signalled.primaries))));
  setName("transfer_characteristics",
          av_color_transfer_name(static_cast<AVColorTransferCharacteristic>(
              TransferCharacteristicsCode(signalled.transfer))));
  if (nvenc) ChoiceSet(options, "video_full_range_flag", signalled.range == 2 ? "1" : "0");
}

ColorDescription ResolveColorDescription(exporting::ExportVideoCodec codec,
                                         const ColorDescription& configured,
                                         AVPixelFormat pixelFormat) {
  ColorDescription c = configured;
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(pixelFormat);
  const bool rgb = descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) != 0;
  if (rgb) {
    c.matrix = 1;
    c.range = 2;
  } else {
    if (c.matrix == 0 || c.matrix == 1) c.matrix = 3;
    const bool jpeg = pixelFormat == AV_PIX_FMT_YUVJ420P || pixelFormat == AV_PIX_FMT_YUVJ422P ||
                      pixelFormat == AV_PIX_FMT_YUVJ444P;
    if (jpeg) {
      c.range = 2;
    } else if (c.range == 0) {
      c.range = 1;
    }
  }
  if (c.transfer == 0) c.transfer = 2;
  if (c.primaries == 0) c.primaries = 2;
  if (codec == exporting::kExportVideoMotionJpeg || codec == exporting::kExportVideoJpeg) {
    c.matrix = 2;
    c.range = 2;
  }
  int depth = 0;
  if (descriptor != nullptr) {
    for (int i = 0; i < descriptor->nb_components; ++i)
      depth = std::max(depth, descriptor->comp[i].depth);
  }
  c.depth = static_cast<std::uint8_t>(depth <= 0 || depth > 255 ? 8 : depth);
  return c;
}

int MatrixCoefficientsCode(std::uint8_t matrix) {
  static constexpr std::array<int, 5> kCodes = {2, 0, 6, 1, 9};
  return matrix < kCodes.size() && matrix != 0 ? kCodes[matrix] : 2;
}

int ColourPrimariesCode(std::uint8_t primaries) {
  static constexpr std::array<int, 5> kCodes = {2, 6, 1, 9, 12};
  return primaries < kCodes.size() && primaries != 0 ? kCodes[primaries] : 2;
}

int TransferCharacteristicsCode(std::uint8_t transfer) {
  static constexpr std::array<int, 7> kCodes = {2, 13, 1, 4, 8, 16, 18};
  return transfer < kCodes.size() && transfer != 0 ? kCodes[transfer] : 2;
}

}  // namespace rhv::media
