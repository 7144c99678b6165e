#include "media/ffmpeg/readable_media.h"

#include <algorithm>
#include <iterator>
#include <vector>

#include "media/ffmpeg/ffmpeg_libraries.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

namespace rhv::media {
namespace {

// FFmpeg's demuxers for the imported extensions (".tga" has no demuxer of its own: the image2
// demuxer reads it by its name) and for the containers the editor writes.
constexpr std::string_view kContainers[] = {
    // Video: .mp4 .mov .m4v (and .m4a, .heic, .heif), .mxf, .mkv .webm, .avi, .mts .m2ts,
    // .mpg .mpeg (program streams, or plain MPEG video under those names), .gif.
    "mov,mp4,m4a,3gp,3g2,mj2", "mxf", "matroska,webm", "avi", "mpegts", "mpeg", "mpegvideo",
    "gif",
    // Audio: .wav, .mp3, .aac, .flac, .ogg .opus, .aif .aiff, .caf.
    "wav", "mp3", "aac", "flac", "ogg", "aiff", "caf",
    // Still images.
    "png_pipe", "apng", "jpeg_pipe", "tiff_pipe", "exr_pipe", "bmp_pipe", "webp_pipe", "dpx_pipe",
    "j2k_pipe", "ppm_pipe", "pgm_pipe", "pbm_pipe", "pam_pipe", "qoi_pipe", "pcx_pipe",
    "sgi_pipe", "dds_pipe", "image2"};

constexpr AVCodecID kCodecs[] = {
    // Video the editor writes, and what the imported containers carry from cameras.
    AV_CODEC_ID_H264, AV_CODEC_ID_HEVC, AV_CODEC_ID_PRORES, AV_CODEC_ID_DNXHD, AV_CODEC_ID_FFV1,
    AV_CODEC_ID_AV1, AV_CODEC_ID_VP9, AV_CODEC_ID_VP8, AV_CODEC_ID_THEORA,
    AV_CODEC_ID_MPEG2VIDEO, AV_CODEC_ID_MPEG1VIDEO, AV_CODEC_ID_MPEG4, AV_CODEC_ID_MJPEG,
    AV_CODEC_ID_HUFFYUV, AV_CODEC_ID_UTVIDEO, AV_CODEC_ID_QTRLE, AV_CODEC_ID_CFHD,
    AV_CODEC_ID_JPEG2000, AV_CODEC_ID_GIF,
    // Still images.
    AV_CODEC_ID_PNG, AV_CODEC_ID_APNG, AV_CODEC_ID_TIFF, AV_CODEC_ID_EXR, AV_CODEC_ID_BMP,
    AV_CODEC_ID_WEBP, AV_CODEC_ID_TARGA, AV_CODEC_ID_DPX, AV_CODEC_ID_PPM, AV_CODEC_ID_PGM,
    AV_CODEC_ID_PGMYUV, AV_CODEC_ID_PBM, AV_CODEC_ID_PAM, AV_CODEC_ID_QOI, AV_CODEC_ID_PCX,
    AV_CODEC_ID_SGI, AV_CODEC_ID_DDS,
    // Audio the editor writes, and what the imported audio files and containers carry.
    AV_CODEC_ID_AAC, AV_CODEC_ID_MP3, AV_CODEC_ID_MP2, AV_CODEC_ID_MP1, AV_CODEC_ID_FLAC,
    AV_CODEC_ID_OPUS, AV_CODEC_ID_VORBIS, AV_CODEC_ID_ALAC, AV_CODEC_ID_AC3, AV_CODEC_ID_EAC3,
    AV_CODEC_ID_ADPCM_IMA_QT, AV_CODEC_ID_ADPCM_IMA_WAV, AV_CODEC_ID_ADPCM_MS,
    AV_CODEC_ID_PCM_S16LE, AV_CODEC_ID_PCM_S16BE, AV_CODEC_ID_PCM_U16LE, AV_CODEC_ID_PCM_U16BE,
    AV_CODEC_ID_PCM_S8, AV_CODEC_ID_PCM_U8, AV_CODEC_ID_PCM_MULAW, AV_CODEC_ID_PCM_ALAW,
    AV_CODEC_ID_PCM_S32LE, AV_CODEC_ID_PCM_S32BE, AV_CODEC_ID_PCM_U32LE, AV_CODEC_ID_PCM_U32BE,
    AV_CODEC_ID_PCM_S24LE, AV_CODEC_ID_PCM_S24BE, AV_CODEC_ID_PCM_U24LE, AV_CODEC_ID_PCM_U24BE,
    AV_CODEC_ID_PCM_S16LE_PLANAR, AV_CODEC_ID_PCM_DVD, AV_CODEC_ID_PCM_F32BE,
    AV_CODEC_ID_PCM_F32LE, AV_CODEC_ID_PCM_F64BE, AV_CODEC_ID_PCM_F64LE, AV_CODEC_ID_PCM_BLURAY,
    AV_CODEC_ID_PCM_S8_PLANAR, AV_CODEC_ID_PCM_S24LE_PLANAR, AV_CODEC_ID_PCM_S32LE_PLANAR,
    AV_CODEC_ID_PCM_S16BE_PLANAR, AV_CODEC_ID_PCM_S64LE, AV_CODEC_ID_PCM_S64BE,
    AV_CODEC_ID_PCM_F16LE, AV_CODEC_ID_PCM_F24LE,
    // Caption tracks the editor writes into its movies.
    AV_CODEC_ID_MOV_TEXT, AV_CODEC_ID_SUBRIP};

std::string JoinNames(auto&& names) {
  std::string joined;
  for (const std::string_view name : names) {
    if (name.empty()) continue;
    if (!joined.empty()) joined += ',';
    joined += name;
  }
  return joined;
}

}  // namespace

bool IsReadableContainer(std::string_view demuxerName) {
  return std::find(std::begin(kContainers), std::end(kContainers), demuxerName) !=
         std::end(kContainers);
}

bool IsReadableCodec(int codecId) {
  return std::find(std::begin(kCodecs), std::end(kCodecs), static_cast<AVCodecID>(codecId)) !=
         std::end(kCodecs);
}

const std::string& ReadableContainerNames() {
  static const std::string names = JoinNames(kContainers);
  return names;
}

const std::string& ReadableDecoderNames() {
  static const std::string names = [] {
    std::vector<std::string_view> decoders;
    for (const AVCodecID id : kCodecs) {
      if (const AVCodec* decoder = avcodec_find_decoder(id)) decoders.emplace_back(decoder->name);
    }
    return JoinNames(decoders);
  }();
  return names;
}

std::string FfmpegFailureText(std::string_view prefix, int code) {
  if (code == kUnreadableMediaError) return kUnreadableMediaSentence;
  return std::string(prefix) + FfmpegErrorText(code);
}

}  // namespace rhv::media
