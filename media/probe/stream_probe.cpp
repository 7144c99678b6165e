#include "media/probe/stream_probe.h"

#include <sys/stat.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <numeric>
#include <system_error>

#include "media/ffmpeg/ffmpeg_libraries.h"
#include "media/ffmpeg/readable_media.h"
#include "media/import/import_classification.h"
#include "platform/files/file_identity.h"
#include "platform/text/text_conversion.h"
#include "platform/time/rational.h"
#include "platform/time/tick_math.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/display.h>
#include <libavutil/pixdesc.h>
}

namespace rhv::media {
namespace {

namespace fs = std::filesystem;

constexpr int kMemoryBufferBytes = 65536;

std::u16string Widen(const char* text) {
  std::u16string wide;
  if (text == nullptr) return wide;
  for (const char* p = text; *p != '\0'; ++p) wide.push_back(static_cast<unsigned char>(*p));
  return wide;
}

std::int64_t StreamTicks(std::int64_t units, AVRational timeBase) {
  if (units < 1 || timeBase.den == 0) return 0;
  return crl::MulDiv128(units, static_cast<std::int64_t>(timeBase.num) * crl::kTicksPerSecond,
                        timeBase.den);
}

std::int32_t NormalizeDegrees(long degrees) {
  long rest = degrees % 360;
  if (rest < 0) rest += 360;
  return static_cast<std::int32_t>(rest);
}

int MaxComponentDepth(const AVPixFmtDescriptor* descriptor) {
  int depth = 0;
  for (int i = 0; i < descriptor->nb_components; ++i) depth = std::max(depth, descriptor->comp[i].depth);
  return depth;
}

bool IsRegularFile(std::u16string_view path) {
  if (path.empty()) return false;
  std::error_code ec;
  const bool regular = fs::is_regular_file(fs::path(crl::platform::NarrowText(path)), ec);
  return regular && !ec;
}

StreamProbe NewProbe(std::u16string_view path) {
  StreamProbe probe;
  probe.sourcePath = std::u16string(path);
  probe.name = FileNameOf(path);
  return probe;
}

bool LibrariesUsable(StreamProbe& probe) {
  if (CachedFfmpegLibraryCheck().ok) return true;
  probe.error = "The loaded FFmpeg libraries are unsupported or enable GPL/nonfree components.";
  return false;
}

}  // namespace

std::u16string FileNameOf(std::u16string_view path) {
  const size_t slash = path.find_last_of(u'/');
  return std::u16string(slash == std::u16string_view::npos ? path : path.substr(slash + 1));
}

std::uint64_t HashFileIdText(std::u16string_view fileId) {
  std::uint64_t hash = 0x14650fb0739d0383ULL;
  for (const char16_t unit : fileId) {
    hash ^= unit;
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

FileIdentityFields ReadFileIdentityFields(std::u16string_view path) {
  FileIdentityFields fields;
  const fs::path file(crl::platform::NarrowText(path));
  const crl::platform::FileIdentity identity = crl::platform::QueryFileIdentity(file);
  if (identity.valid) {
    fields.identityHigh = identity.volume_serial;
    fields.identityLow = HashFileIdText(identity.file_id);
    fields.fileSize = static_cast<std::uint64_t>(identity.size);
    fields.sourceWriteStamp = identity.last_write_time;
    fields.sourceChangeStamp = identity.change_time;
  } else {
    std::error_code ec;
    const std::uintmax_t size = fs::file_size(file, ec);
    fields.fileSize = ec ? 0 : static_cast<std::uint64_t>(size);
  }
  return fields;
}

StreamProbe ProbeMediaFile(std::u16string_view path) {
  StreamProbe probe = NewProbe(path);
  if (!LibrariesUsable(probe)) return probe;
  if (!IsRegularFile(path)) {
    probe.error = "The media file does not exist or is not a regular file.";
    return probe;
  }
  AssignFileIdentity(probe, ReadFileIdentityFields(path));

  AVFormatContext* context = avformat_alloc_context();
  if (context == nullptr) {
    probe.error = "FFmpeg could not allocate a format context.";
    return probe;
  }
  context->flags |= AVFMT_FLAG_FAST_SEEK;
  AVDictionary* options = nullptr;
  av_dict_set(&options, "export_xmp", "1", 0);
  const int opened =
      OpenMediaFile(&context, fs::path(crl::platform::NarrowText(path)), &options);
  av_dict_free(&options);
  if (opened < 0) {
    probe.error = "FFmpeg could not open the media: " + FfmpegErrorText(opened);
    return probe;
  }
  return ReadStreamInfo(&context, std::move(probe));
}

StreamProbe ProbeMediaBytes(std::u16string_view path, SharedMediaBytes bytes) {
  StreamProbe probe = NewProbe(path);
  if (!LibrariesUsable(probe)) return probe;
  if (!bytes || bytes->empty()) {
    probe.error = "The RAM media asset is empty.";
    return probe;
  }
  bool bufferFailed = false;
  AVIOContext* io = OpenMemoryIo(std::move(bytes), kMemoryBufferBytes, nullptr, &bufferFailed);
  if (io == nullptr) {
    probe.error = bufferFailed ? "FFmpeg could not allocate a RAM media buffer."
                               : "FFmpeg could not allocate a RAM media context.";
    return probe;
  }
  AVFormatContext* context = avformat_alloc_context();
  if (context == nullptr) {
    FreeMediaIo(&io);
    probe.error = "FFmpeg could not allocate a format context.";
    return probe;
  }
  context->flags |= AVFMT_FLAG_FAST_SEEK;
  InstallFileInput(context);
  AVDictionary* options = nullptr;
  av_dict_set(&options, "export_xmp", "1", 0);
  av_dict_set(&options, "protocol_whitelist", "file", 0);
  const int opened = OpenFormatInput(&context, io, "", &options);
  av_dict_free(&options);
  if (opened < 0) {
    probe.error = "FFmpeg could not open RAM media: " + FfmpegErrorText(opened);
    return probe;
  }
  return ReadStreamInfo(&context, std::move(probe));
}

StreamProbe ReadStreamInfo(AVFormatContext** contextSlot, StreamProbe probe) {
  AVFormatContext* context = *contextSlot;
  const int found = avformat_find_stream_info(context, nullptr);
  if (found < 0) {
    probe.error = "FFmpeg could not read stream metadata: " + FfmpegErrorText(found);
    CloseFormatInput(contextSlot);
    return probe;
  }
  const bool still = ClassifyImportPath(probe.sourcePath) == ImportKind::StillImage;
  AVStream* video = nullptr;
  AVStream* firstVideo = nullptr;
  AVStream* audio = nullptr;
  for (unsigned i = 0; i < context->nb_streams; ++i) {
    AVStream* stream = context->streams[i];
    if (stream == nullptr || stream->codecpar == nullptr) continue;
    if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) {
      ++probe.videoStreams;
      if (firstVideo == nullptr) firstVideo = stream;
      if (video == nullptr && (stream->disposition & AV_DISPOSITION_ATTACHED_PIC) == 0) {
        video = stream;
      }
    } else if (stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO) {
      ++probe.audioStreams;
      if (audio == nullptr) audio = stream;
    }
  }
  if (video == nullptr) video = firstVideo;

  std::int64_t longest = 0;
  if (video != nullptr) {
    const AVCodecParameters* par = video->codecpar;
    probe.width = std::max(par->width, 0);
    probe.height = std::max(par->height, 0);
    AVRational rate = av_guess_frame_rate(context, video, nullptr);
    if (rate.num <= 0 || rate.den <= 0) rate = video->avg_frame_rate;
    if (rate.num > 0 && rate.den > 0) {
      const std::int64_t divisor = std::gcd<std::int64_t, std::int64_t>(rate.num, rate.den);
      probe.frameRateNum = rate.num / divisor;
      probe.frameRateDen = rate.den / divisor;
    }
    probe.codec = Widen(avcodec_get_name(par->codec_id));
    probe.codecProfile = par->profile;
    probe.codecLevel = par->level;
    if (const AVPixFmtDescriptor* descriptor =
            av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par->format))) {
      probe.pixelFormat = Widen(descriptor->name);
      probe.videoBitDepth = MaxComponentDepth(descriptor);
      probe.alphaMode = (descriptor->flags & AV_PIX_FMT_FLAG_ALPHA) != 0 ? 1 : 3;
    }
    AVRational aspect = video->sample_aspect_ratio;
    if (aspect.num <= 0 || aspect.den <= 0) aspect = par->sample_aspect_ratio;
    if (aspect.num > 0 && aspect.den > 0) {
      const std::int64_t divisor = std::gcd<std::int64_t, std::int64_t>(aspect.num, aspect.den);
      probe.pixelAspectNum = aspect.num / divisor;
      probe.pixelAspectDen = aspect.den / divisor;
    }
    switch (par->field_order) {
      case AV_FIELD_TT:
      case AV_FIELD_TB:
        probe.fieldOrder = 2;
        break;
      case AV_FIELD_BB:
      case AV_FIELD_BT:
        probe.fieldOrder = 3;
        break;
      default:
        probe.fieldOrder = 1;
        break;
    }
    bool rotationFound = false;
    std::size_t matrixSize = 0;
    const std::uint8_t* matrix =
        av_stream_get_side_data(video, AV_PKT_DATA_DISPLAYMATRIX, &matrixSize);
    if (matrix != nullptr && matrixSize >= 36) {
      const double angle = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(matrix));
      if (!std::isnan(angle)) {
        probe.rotationDegrees = NormalizeDegrees(std::lround(-angle));
        rotationFound = true;
      }
    }
    if (!rotationFound) {
      if (const AVDictionaryEntry* rotate = av_dict_get(video->metadata, "rotate", nullptr, 0)) {
        probe.rotationDegrees = NormalizeDegrees(std::atoi(rotate->value));
      }
    }
    if (probe.rotationDegrees == 0 && still) {
      probe.rotationDegrees = ReadDecodedOrientation(context, video);
    }
    probe.sourceColor = ResolveSourceColor(par->color_space, par->color_range, par->color_trc,
                                           par->color_primaries, par->format, par->width,
                                           par->height, still);
    probe.videoDuration = StreamTicks(video->duration, video->time_base);
    longest = std::max<std::int64_t>(probe.videoDuration, 0);
  }
  if (audio != nullptr) {
    const AVCodecParameters* par = audio->codecpar;
    probe.sampleRate = std::max(par->sample_rate, 0);
    probe.channelCount = std::max(par->ch_layout.nb_channels, 0);
    if (probe.codec.empty()) probe.codec = Widen(avcodec_get_name(par->codec_id));
    longest = std::max(longest, StreamTicks(audio->duration, audio->time_base));
  }
  const AVStream* chosen = video != nullptr ? video : audio;
  ReadMediaMetadata(context->metadata, chosen != nullptr ? chosen->metadata : nullptr,
                    probe.metadata);
  probe.duration = context->duration >= 1
                       ? crl::MulDiv128(context->duration, crl::kTicksPerSecond, AV_TIME_BASE)
                       : longest;
  probe.offline = false;
  if (probe.videoStreams == 0 && probe.audioStreams == 0) {
    probe.error = "The file has no supported video or audio streams.";
  }
  CloseFormatInput(contextSlot);
  return probe;
}

SourceColor ResolveSourceColor(int colorSpace, int colorRange, int transfer, int primaries,
                               int pixelFormat, int width, int height, bool stillImage) {
  (void)width;
  using rhv::project::ColorMatrix;
  using rhv::project::ColorPrimaries;
  using rhv::project::ColorRange;
  using rhv::project::ColorTransfer;
  SourceColor color;
  switch (colorSpace) {
    case AVCOL_SPC_RGB: color.matrix = ColorMatrix::Rgb; break;
    case AVCOL_SPC_BT709: color.matrix = ColorMatrix::Bt709; break;
    case AVCOL_SPC_BT470BG:
    case AVCOL_SPC_SMPTE170M:
    case AVCOL_SPC_SMPTE240M: color.matrix = ColorMatrix::Bt601; break;
    case AVCOL_SPC_BT2020_NCL:
    case AVCOL_SPC_BT2020_CL: color.matrix = ColorMatrix::Bt2020; break;
    default: break;
  }
  if (colorRange == AVCOL_RANGE_MPEG) color.range = ColorRange::Limited;
  if (colorRange == AVCOL_RANGE_JPEG) color.range = ColorRange::Full;
  switch (transfer) {
    case AVCOL_TRC_BT709:
    case AVCOL_TRC_SMPTE170M:
    case AVCOL_TRC_BT2020_10:
    case AVCOL_TRC_BT2020_12: color.transfer = ColorTransfer::Bt1886; break;
    case AVCOL_TRC_GAMMA22: color.transfer = ColorTransfer::Gamma22; break;
    case AVCOL_TRC_LINEAR: color.transfer = ColorTransfer::Linear; break;
    case AVCOL_TRC_IEC61966_2_1: color.transfer = ColorTransfer::Srgb; break;
    case AVCOL_TRC_SMPTE2084: color.transfer = ColorTransfer::Pq; break;
    case AVCOL_TRC_ARIB_STD_B67: color.transfer = ColorTransfer::Hlg; break;
    default: break;
  }
  switch (primaries) {
    case AVCOL_PRI_BT709: color.primaries = ColorPrimaries::Bt709; break;
    case AVCOL_PRI_BT470BG:
    case AVCOL_PRI_SMPTE170M:
    case AVCOL_PRI_SMPTE240M: color.primaries = ColorPrimaries::Bt601; break;
    case AVCOL_PRI_BT2020: color.primaries = ColorPrimaries::Bt2020; break;
    case AVCOL_PRI_SMPTE431:
    case AVCOL_PRI_SMPTE432: color.primaries = ColorPrimaries::Dcip3; break;
    default: break;
  }
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixelFormat));
  const int depth = descriptor != nullptr ? MaxComponentDepth(descriptor) : 0;
  color.bitDepth = static_cast<std::uint8_t>(depth > 0 ? std::min(depth, 255) : 8);
  const bool rgb = descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) != 0;
  if (color.matrix == ColorMatrix::Auto) {
    color.matrix = rgb ? ColorMatrix::Rgb : height >= 720 ? ColorMatrix::Bt709 : ColorMatrix::Bt601;
  }
  if (color.range == ColorRange::Auto) {
    color.range = rgb || color.matrix == ColorMatrix::Rgb ? ColorRange::Full : ColorRange::Limited;
  }
  if (color.transfer == ColorTransfer::Auto) {
    color.transfer = stillImage || rgb ? ColorTransfer::Srgb : ColorTransfer::Bt1886;
  }
  if (color.primaries == ColorPrimaries::Auto) {
    if (color.matrix == ColorMatrix::Bt601) {
      color.primaries = stillImage ? ColorPrimaries::Bt709 : ColorPrimaries::Bt601;
    } else if (color.matrix == ColorMatrix::Bt2020) {
      color.primaries = ColorPrimaries::Bt2020;
    } else {
      color.primaries = ColorPrimaries::Bt709;
    }
  }
  return color;
}

std::int32_t ReadDecodedOrientation(AVFormatContext* context, AVStream* stream) {
  if (context == nullptr || stream == nullptr || stream->codecpar == nullptr) return 0;
  if (!IsReadableCodec(stream->codecpar->codec_id)) return 0;
  const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
  if (codec == nullptr) return 0;
  AVCodecContext* decoder = avcodec_alloc_context3(codec);
  AVPacket* packet = av_packet_alloc();
  AVFrame* frame = av_frame_alloc();
  std::int32_t degrees = 0;
  bool decoded = false;
  if (decoder != nullptr && packet != nullptr && frame != nullptr &&
      avcodec_parameters_to_context(decoder, stream->codecpar) >= 0) {
    decoder->thread_count = 1;
    decoder->lowres = codec->max_lowres;
    if (avcodec_open2(decoder, codec, nullptr) >= 0) {
      while (!decoded && av_read_frame(context, packet) >= 0) {
        if (packet->stream_index == stream->index && avcodec_send_packet(decoder, packet) >= 0 &&
            avcodec_receive_frame(decoder, frame) >= 0) {
          decoded = true;
        }
        av_packet_unref(packet);
      }
      if (!decoded && avcodec_send_packet(decoder, nullptr) >= 0 &&
          avcodec_receive_frame(decoder, frame) >= 0) {
        decoded = true;
      }
    }
  }
  if (decoded) {
    const AVFrameSideData* side = av_frame_get_side_data(frame, AV_FRAME_DATA_DISPLAYMATRIX);
    if (side != nullptr && side->size >= 36) {
      const double angle = av_display_rotation_get(reinterpret_cast<const std::int32_t*>(side->data));
      if (!std::isnan(angle)) degrees = NormalizeDegrees(std::lround(-angle));
    }
  }
  av_frame_free(&frame);
  av_packet_free(&packet);
  avcodec_free_context(&decoder);
  return degrees;
}

}  // namespace rhv::media
