#include "media/video/video_decoder.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>

#include "media/ffmpeg/ffmpeg_libraries.h"
#include "media/ffmpeg/readable_media.h"
#include "media/ffmpeg/stream_seek.h"
#include "media/hardware/hardware_decode_session.h"
#include "media/import/import_classification.h"
#include "media/video/vector_frames.h"
#include "platform/text/text_conversion.h"
#include "platform/time/tick_math.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

namespace rhv::media {
namespace {

constexpr int kMemoryBufferBytes = 262144;

std::u16string AsciiWide(const char* text) {
  std::u16string wide;
  for (const char* p = text; p != nullptr && *p != '\0'; ++p) wide.push_back(static_cast<unsigned char>(*p));
  return wide;
}

// The 7-bit text of a wide string; empty when any unit is outside 7-bit ASCII.
std::string AsciiFromWide(std::u16string_view text) {
  std::string narrow;
  for (const char16_t unit : text) {
    if (unit > 0x7F) return {};
    narrow.push_back(static_cast<char>(unit));
  }
  return narrow;
}

std::int64_t UnitsToTicks(std::int64_t units, AVRational base) {
  if (base.den == 0) return 0;
  return crl::MulDiv128(units, static_cast<std::int64_t>(base.num) * crl::kTicksPerSecond, base.den);
}

std::int64_t OneFrame(AVRational rate) {
  return crl::FrameDuration(crl::Rational{rate.num, rate.den});
}

// What a hardware decoder must hold for the stream.
DecodeStreamInfo DescribeStream(const AVStream& stream, std::int32_t extraFrames) {
  const AVCodecParameters& par = *stream.codecpar;
  DecodeStreamInfo info;
  info.codecKind = CodecKindOf(par.codec_id);
  info.width = std::max(par.width, 0);
  info.height = std::max(par.height, 0);
  info.level = NormalizeCodecLevel(info.codecKind, par.level);
  const AVPixFmtDescriptor* format = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(par.format));
  info.bitDepth = format != nullptr && format->nb_components > 0 ? format->comp[0].depth : 8;
  if (format != nullptr && format->log2_chroma_w == 0 && format->log2_chroma_h == 0) {
    info.chroma = 444;
  } else if (format != nullptr && format->log2_chroma_w == 1 && format->log2_chroma_h == 0) {
    info.chroma = 422;
  } else {
    info.chroma = 420;
  }
  info.extraFrames = extraFrames;
  const AVRational rate = stream.avg_frame_rate;
  info.frameRate = rate.num > 0 && rate.den > 0 ? av_q2d(rate) : 0.0;
  return info;
}

}  // namespace

struct VideoDecoder::Impl {
  SharedMediaBytes bytes;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwsContext* scaler = nullptr;
  // The hardware decode session, opened and destroyed with the decode configuration's lock held.
  std::unique_ptr<HardwareDecodeSession> session;
  int streamIndex = -1;
  bool still = false;
  bool draining = false;
  bool hardwareAccelerated = false;
  bool hardwareAllowed = true;
  bool hardwareFormat = false;  // the codec hands out hardware pictures
  bool packetPending = false;
  bool openedFromProbe = false;
  bool sessionGivenUp = false;
  bool keepPlanes = false;  // software pictures leave unconverted
  bool hardwareGivenUp = false;
  // The codec reported a damaged stream: it is opened again rather than fed again, since a
  // decoder's state after its own failure is not one it promises to flush.
  bool decoderFailed = false;
  // The first picture after a seek is still to be compared with the target time.
  bool firstPictureUnchecked = false;
  StreamSeek seek;
  std::int64_t nominalDuration = 0;
  std::int64_t streamStart = 0;
  std::int64_t sessionPictures = 0;
  std::int64_t delivered = 0;
  std::int64_t target = 0;
  std::string error;
  SourceColor colorOverride;
  std::optional<VideoFrame> stillFrame;
  // Vector media: a Lottie document or animated SVG read by time, or an SVG drawn once, with the
  // item they were opened for (the readers take its frame rate and display size at every frame).
  std::unique_ptr<VectorFrameReader> vector;
  std::optional<VideoFrame> stillRaster;
  rhv::project::MediaItem vectorItem;

  ~Impl() {
    DropSession();
    stillFrame.reset();
    vector.reset();
    stillRaster.reset();
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    CloseFormatInput(&format);
    bytes.reset();
  }

  AVStream* Stream() const {
    return format != nullptr && streamIndex >= 0 ? format->streams[streamIndex] : nullptr;
  }

  bool Fail(std::string message) {
    error = std::move(message);
    return false;
  }

  void DropSession() {
    if (!session) return;
    HardwareDecodeConfig& config = HardwareDecodeConfig::Get();
    std::lock_guard lock(config.mutex);
    session.reset();
  }

  bool OpenInput(const std::u16string& path, SourceBytesProvider* provider,
                 const rhv::project::MediaItem* item) {
    SharedMediaBytes cached = provider != nullptr ? provider->Take(path) : nullptr;
    format = avformat_alloc_context();
    if (format == nullptr) return Fail("FFmpeg could not allocate a video input context.");
    format->flags |= AVFMT_FLAG_FAST_SEEK;
    if (item != nullptr) {
      format->probesize = 1048576;
      format->max_analyze_duration = 100000;
    }
    const int opened =
        cached ? OpenMediaBytes(&format, cached, kMemoryBufferBytes, "", nullptr)
               : OpenMediaFile(&format, std::filesystem::path(crl::platform::NarrowText(path)), nullptr);
    if (opened < 0) return Fail(FfmpegFailureText("FFmpeg could not open video: ", opened));
    bytes = std::move(cached);
    if (item != nullptr) {
      const int best = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
      if (best >= 0 && TryFastOpen(*item, path, best)) return true;
    }
    const int found = avformat_find_stream_info(format, nullptr);
    if (found < 0) return Fail("FFmpeg could not read video streams: " + FfmpegErrorText(found));
    streamIndex = av_find_best_stream(format, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (streamIndex < 0) {
      streamIndex = -1;
      return Fail("The media has no decodable video stream.");
    }
    return true;
  }

  bool TryFastOpen(const rhv::project::MediaItem& item, const std::u16string& path, int index) {
    AVStream* stream = format->streams[index];
    AVCodecParameters* par = stream->codecpar;
    FastOpenFacts facts;
    facts.fileIsItemPath = path == item.path;
    facts.streamHasDecoder = par->codec_type == AVMEDIA_TYPE_VIDEO &&
                             avcodec_find_decoder(par->codec_id) != nullptr;
    facts.streamCodec = AsciiWide(avcodec_get_name(par->codec_id));
    facts.streamWidth = par->width;
    facts.streamHeight = par->height;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
      if (format->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO) ++facts.fileVideoStreams;
    }
    facts.timeBaseNum = stream->time_base.num;
    facts.timeBaseDen = stream->time_base.den;
    if (stream->duration > 0) facts.streamDurationTicks = UnitsToTicks(stream->duration, stream->time_base);
    facts.averageRateNum = stream->avg_frame_rate.num;
    facts.averageRateDen = stream->avg_frame_rate.den;
    if (par->format >= 0) {
      facts.streamPixelFormat = AsciiWide(av_get_pix_fmt_name(static_cast<AVPixelFormat>(par->format)));
    }
    if (!FastOpenCheck(item, facts)) return false;
    // The recorded values stand in for what reading the stream information would have found.
    if (par->format < 0) par->format = av_get_pix_fmt(AsciiFromWide(item.pixelFormat).c_str());
    if (par->sample_aspect_ratio.num <= 0 || par->sample_aspect_ratio.den <= 0) {
      par->sample_aspect_ratio = item.pixelAspect.num > 0 && item.pixelAspect.den > 0
                                     ? AVRational{static_cast<int>(item.pixelAspect.num),
                                                  static_cast<int>(item.pixelAspect.den)}
                                     : AVRational{0, 1};
    }
    if (par->level <= 0 && item.codecLevel > 0) par->level = item.codecLevel;
    if (par->profile == FF_PROFILE_UNKNOWN) par->profile = item.codecProfile;
    streamIndex = index;
    openedFromProbe = true;
    return true;
  }

  bool ConfigureCodec() {
    AVStream* stream = Stream();
    const int configured = avcodec_parameters_to_context(codec, stream->codecpar);
    if (configured < 0) {
      return Fail("FFmpeg could not configure the video decoder: " + FfmpegErrorText(configured));
    }
    codec->pkt_timebase = stream->time_base;
    codec->thread_count = 0;
    // A still is one picture, and frame threads report a picture that fails to decode only as
    // the end of the stream.
    codec->thread_type = still ? FF_THREAD_SLICE : FF_THREAD_FRAME | FF_THREAD_SLICE;
    return true;
  }

  bool OpenCodec() {
    AVStream* stream = Stream();
    if (!IsReadableCodec(stream->codecpar->codec_id)) return Fail(kUnreadableMediaSentence);
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (decoder == nullptr) return Fail("FFmpeg has no decoder for this video codec.");
    codec = avcodec_alloc_context3(decoder);
    if (codec == nullptr) return Fail("FFmpeg could not allocate a video decoder.");
    if (!ConfigureCodec()) return false;
    int opened = 0;
    if (TrySession(*decoder)) {
      opened = avcodec_open2(codec, decoder, nullptr);
      if (opened >= 0) return AllocateBuffers();
      DropSession();
      hardwareFormat = false;
      avcodec_free_context(&codec);
      codec = avcodec_alloc_context3(decoder);
      if (codec == nullptr) return Fail("FFmpeg could not rebuild the video decoder.");
      if (!ConfigureCodec()) return false;
    }
    // No other hardware decoding exists on this platform: the software path follows.
    opened = avcodec_open2(codec, decoder, nullptr);
    if (opened < 0) return Fail("FFmpeg could not open the video decoder: " + FfmpegErrorText(opened));
    return AllocateBuffers();
  }

  // Attaches a hardware decode session when the decode configuration offers one that has room for
  // the stream; false leaves the codec context as it was.
  bool TrySession(const AVCodec& decoder) {
    if (!hardwareAllowed || sessionGivenUp) return false;
    HardwareDecodeConfig& config = HardwareDecodeConfig::Get();
    {
      std::lock_guard lock(config.mutex);
      if (!config.runtime || !config.runtime->OffersDecoderFor(decoder.id)) return false;
      auto opened = std::make_unique<HardwareDecodeSession>();
      if (!opened->Open(config.runtime, config.budget.get(),
                        DescribeStream(*Stream(), config.extraFrames), nullptr)) {
        return false;
      }
      session = std::move(opened);
    }
    hardwareFormat = true;
    session->AttachTo(codec);
    codec->opaque = this;
    codec->thread_count = 1;
    codec->thread_type = FF_THREAD_SLICE;
    session->CreateFramePool(codec, nullptr);  // a pool that fails shows when pictures arrive
    return true;
  }

  bool AllocateBuffers() {
    if (packet == nullptr) packet = av_packet_alloc();
    if (frame == nullptr) frame = av_frame_alloc();
    if (packet == nullptr || frame == nullptr) return Fail("FFmpeg could not allocate video decode buffers.");
    hardwareAccelerated = session != nullptr;
    packetPending = false;
    const AVStream* stream = Stream();
    if (stream->start_time != AV_NOPTS_VALUE) {
      streamStart = stream->start_time;
    } else if (format->start_time != AV_NOPTS_VALUE) {
      streamStart = av_rescale_q(format->start_time, AV_TIME_BASE_Q, stream->time_base);
    } else {
      streamStart = 0;
    }
    return true;
  }

  // Leaves a hardware session that has not delivered a picture yet, for good.
  bool LeaveSession() {
    if (!session || sessionPictures > 0) return false;
    sessionGivenUp = true;
    return ReopenWithoutHardware();
  }

  // Leaves hardware decoding for good, once, after pictures were delivered.
  bool LeaveHardware() {
    if (hardwareGivenUp || !hardwareAllowed || !hardwareFormat) return false;
    hardwareGivenUp = true;
    hardwareAllowed = false;
    return ReopenWithoutHardware();
  }

  // Opens the codec again without the hardware it left and goes back to the last target time, so
  // the pictures from there on are delivered again.
  bool ReopenWithoutHardware() {
    if (!ReopenCodec()) return false;
    av_frame_unref(frame);
    if (!SeekStream(target)) return false;
    error.clear();
    return true;
  }

  bool ReopenCodec() {
    DropSession();
    hardwareFormat = false;
    avcodec_free_context(&codec);
    draining = false;
    decoderFailed = false;
    return OpenCodec();
  }

  void DropPendingPacket() {
    if (!packetPending) return;
    av_packet_unref(packet);
    packetPending = false;
  }

  // Empties the codec for reading from a new position.
  bool RestartCodec() {
    DropPendingPacket();
    draining = false;
    if (decoderFailed) return ReopenCodec();
    avcodec_flush_buffers(codec);
    return true;
  }

  // Positions the demuxer for the picture at `ticks`; the first picture read is checked against it.
  bool SeekStream(std::int64_t ticks) {
    DropPendingPacket();
    const AVRational base = Stream()->time_base;
    const int sought = seek.Start(format, streamIndex, TicksToStreamTime(ticks), streamStart,
                                  base.num > 0 ? base.den / base.num : 1);
    if (sought < 0) return Fail("FFmpeg could not seek video: " + FfmpegErrorText(sought));
    if (!RestartCodec()) return false;
    target = ticks;
    firstPictureUnchecked = true;
    return true;
  }

  enum class FirstPicture { Keep, SoughtEarlier, Failed };

  // The first picture since a seek (or the end of the stream before any): when it starts after
  // the target, the demuxer landed past the key picture that the target needs, so the decoder
  // seeks further back and starts again.
  FirstPicture CheckFirstPicture(bool ended) {
    firstPictureUnchecked = false;
    if (!ended) {
      std::int64_t timestamp = frame->best_effort_timestamp;
      if (timestamp == AV_NOPTS_VALUE) timestamp = frame->pts;
      if (timestamp == AV_NOPTS_VALUE) return FirstPicture::Keep;
      const std::int64_t time =
          UnitsToTicks(std::max<std::int64_t>(0, timestamp - streamStart), Stream()->time_base);
      if (time <= target) return FirstPicture::Keep;
    }
    if (!seek.Earlier(format, streamIndex)) return FirstPicture::Keep;
    av_frame_unref(frame);
    if (!RestartCodec()) return FirstPicture::Failed;
    firstPictureUnchecked = true;
    return FirstPicture::SoughtEarlier;
  }

  std::int64_t ExpectedDuration() const {
    if (nominalDuration > 0) return nominalDuration;
    const AVStream* stream = Stream();
    if (const std::int64_t average = OneFrame(stream->avg_frame_rate); average > 0) return average;
    return std::max<std::int64_t>(OneFrame(stream->r_frame_rate), 0);
  }

  std::optional<VideoFrame> MakeFrame() {
    const AVStream* stream = Stream();
    VideoFrame out;
    std::int64_t timestamp = frame->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE) timestamp = frame->pts;
    if (timestamp != AV_NOPTS_VALUE) {
      out.time = UnitsToTicks(std::max<std::int64_t>(0, timestamp - streamStart), stream->time_base);
    }
    const std::int64_t expected = ExpectedDuration();
    if (frame->pkt_duration > 0) {
      out.duration = UnitsToTicks(frame->pkt_duration, stream->time_base);
      // Matroska stores durations in whole milliseconds and reports one unit for many streams.
      const bool matroska = std::strstr(format->iformat->name, "matroska") != nullptr;
      if (frame->pkt_duration == 1 && matroska && expected > 0 && 2 * out.duration < expected) {
        out.duration = expected;
      }
    } else {
      out.duration = expected;
    }
    out.width = frame->width;
    out.height = frame->height;
    const int primaries = frame->color_primaries != AVCOL_PRI_UNSPECIFIED ? frame->color_primaries
                                                                          : codec->color_primaries;
    const int transfer = frame->color_trc != AVCOL_TRC_UNSPECIFIED ? frame->color_trc : codec->color_trc;
    const int space = frame->colorspace != AVCOL_SPC_UNSPECIFIED ? frame->colorspace : codec->colorspace;
    const int range = frame->color_range != AVCOL_RANGE_UNSPECIFIED ? frame->color_range : codec->color_range;
    SourceColor color = ResolveSourceColor(space, range, transfer, primaries, frame->format,
                                           frame->width, frame->height, still);
    if (colorOverride.matrix != rhv::project::ColorMatrix::Auto) color.matrix = colorOverride.matrix;
    if (colorOverride.range != rhv::project::ColorRange::Auto) color.range = colorOverride.range;
    if (colorOverride.transfer != rhv::project::ColorTransfer::Auto) color.transfer = colorOverride.transfer;
    if (colorOverride.primaries != rhv::project::ColorPrimaries::Auto) color.primaries = colorOverride.primaries;
    out.color = color;

    if (session && session->IsHardwarePicture(*frame)) {
      HardwareDecodedPicture picture = session->Import(*frame);
      av_frame_unref(frame);
      if (!picture.texture) {
        error = "The hardware video decoder produced a picture that could not be imported.";
        return std::nullopt;
      }
      out.onGpu = true;
      out.layout = kLayoutDecoderSurface;
      out.keepAlive = picture.texture->lease;
      out.gpuPicture = std::move(picture);
      ++sessionPictures;
      ++delivered;
      return out;
    }

    if (keepPlanes && !still) {
      // The picture moves out whole; the codec's buffers stay referenced until the last copy
      // of the frame is gone.
      AVFrame* planes = av_frame_alloc();
      if (planes == nullptr) {
        av_frame_unref(frame);
        error = "FFmpeg could not prepare the software video frame.";
        return std::nullopt;
      }
      av_frame_move_ref(planes, frame);
      out.keepAlive = std::shared_ptr<void>(planes, [](void* p) {
        AVFrame* owned = static_cast<AVFrame*>(p);
        av_frame_free(&owned);
      });
      out.layout = kLayoutDecoderPlanes;
      ++delivered;
      return out;
    }

    const std::int64_t w = frame->width;
    const std::int64_t h = frame->height;
    if (w < 1 || w > 1073741823 || h < 1 || w > ((std::int64_t{1} << 62) - 1) / (h + 1)) {
      av_frame_unref(frame);
      error = "The software video frame dimensions are invalid.";
      return std::nullopt;
    }
    auto pixels = std::make_shared<std::vector<std::uint8_t>>(
        static_cast<size_t>(w * h * 4 + std::max<std::int64_t>(256, w * 4)));
    const BgraConversion converted =
        ConvertPlanesToBgra(*frame, color, &scaler, pixels->data(), static_cast<int>(w * 4));
    av_frame_unref(frame);
    if (converted == BgraConversion::kNotPrepared) {
      error = "FFmpeg could not prepare the software video frame.";
      return std::nullopt;
    }
    if (converted == BgraConversion::kNotConverted) {
      error = "FFmpeg could not convert the software video frame.";
      return std::nullopt;
    }
    pixels->resize(static_cast<size_t>(w * 4 * h));
    out.pixels = std::move(pixels);
    out.layout = kLayoutBgra8;
    out.rowPitch = static_cast<std::int32_t>(w * 4);
    out.color.matrix = rhv::project::ColorMatrix::Rgb;
    out.color.range = rhv::project::ColorRange::Full;
    out.color.bitDepth = 8;
    ++delivered;
    return out;
  }

  bool OpenVector(const rhv::project::MediaItem& item, std::u16string_view path) {
    const VectorFrameOpeners openers = CurrentVectorFrameOpeners();
    std::string failure;
    std::string fallback = "RHV could not rasterize this SVG.";
    if (IsLottieFile(path)) {
      if (!openers.openLottie)
        return Fail("RHV cannot draw this Lottie animation: no Lottie renderer is installed.");
      vector = openers.openLottie(path, item.width, item.height, &failure);
      fallback = "RHV could not read this Lottie file.";
    } else if (item.stillImage) {
      still = true;
      if (openers.rasterizeSvgStill) stillRaster = openers.rasterizeSvgStill(item, path, &failure);
      if (!stillRaster) return Fail(failure.empty() ? fallback : std::move(failure));
      return true;
    } else {
      if (!openers.openSvgAnimation) return Fail(fallback);
      vector = openers.openSvgAnimation(path, item.width, item.height, &failure);
    }
    if (!vector) return Fail(failure.empty() ? fallback : std::move(failure));
    vectorItem = item;
    return true;
  }

  // After a failure: continue without the hardware that caused it, when there is any to leave.
  bool FallBack() { return LeaveSession() || LeaveHardware(); }

  std::optional<VideoFrame> ReadVector() {
    std::optional<VideoFrame> frame = vector->FrameAt(vectorItem, target);
    error = vector->LastError();
    return frame;
  }

  std::optional<VideoFrame> Read() {
    if (vector) return ReadVector();
    if (stillRaster) return stillRaster;
    if (stillFrame) return stillFrame;
    for (;;) {
      const int received = avcodec_receive_frame(codec, frame);
      if (received >= 0) {
        if (firstPictureUnchecked) {
          const FirstPicture first = CheckFirstPicture(false);
          if (first == FirstPicture::Failed) return std::nullopt;
          if (first == FirstPicture::SoughtEarlier) continue;
        }
        std::optional<VideoFrame> made = MakeFrame();
        if (made) {
          if (still) stillFrame = made;
          return made;
        }
        if (FallBack()) continue;
        return std::nullopt;
      }
      if (received == AVERROR_EOF || (received == AVERROR(EAGAIN) && draining)) {
        // A seek past the last key picture can end the stream before it gives a picture.
        if (firstPictureUnchecked && error.empty()) {
          const FirstPicture first = CheckFirstPicture(true);
          if (first == FirstPicture::Failed) return std::nullopt;
          if (first == FirstPicture::SoughtEarlier) continue;
        }
        return EndOfStream();
      }
      if (received != AVERROR(EAGAIN)) {
        if (FallBack()) continue;
        error = "FFmpeg video decode failed: " + FfmpegErrorText(received);
        decoderFailed = true;
        return std::nullopt;
      }
      if (!packetPending && !ReadPacket()) {
        avcodec_send_packet(codec, nullptr);
        draining = true;
        continue;
      }
      const int sent = avcodec_send_packet(codec, packet);
      if (sent == AVERROR(EAGAIN)) continue;  // the packet stays pending
      av_packet_unref(packet);
      packetPending = false;
      if (sent < 0) {
        if (FallBack()) continue;
        error = "FFmpeg rejected a video packet: " + FfmpegErrorText(sent);
        decoderFailed = true;
        return std::nullopt;
      }
    }
  }

  // The end of the pictures. A still that ends before its one picture did not decode, whatever
  // the decoder said.
  std::optional<VideoFrame> EndOfStream() {
    if (still && delivered == 0 && error.empty()) {
      error = "FFmpeg video decode failed: " + FfmpegErrorText(AVERROR_INVALIDDATA);
    }
    return std::nullopt;
  }

  // Reads until a packet of the chosen stream is pending; false at the end or on a read error.
  bool ReadPacket() {
    for (;;) {
      const int read = av_read_frame(format, packet);
      if (read < 0) {
        if (read != AVERROR_EOF) error = "FFmpeg could not read from the media: " + FfmpegErrorText(read);
        return false;
      }
      if (packet->stream_index == streamIndex) {
        packetPending = true;
        return true;
      }
      av_packet_unref(packet);
    }
  }

  std::int64_t TicksToStreamTime(std::int64_t ticks) const {
    const AVRational base = Stream()->time_base;
    return StreamTimeAtOrBefore(ticks, base.num, base.den, streamStart);
  }
};

VideoDecoder VideoDecoder::Create() {
  QuietFfmpegLogOnce();
  return VideoDecoder();
}

VideoDecoder::VideoDecoder() : impl_(std::make_unique<Impl>()) {}
VideoDecoder::~VideoDecoder() = default;
VideoDecoder::VideoDecoder(VideoDecoder&&) noexcept = default;
VideoDecoder& VideoDecoder::operator=(VideoDecoder&&) noexcept = default;

void VideoDecoder::Reset() { impl_ = std::make_unique<Impl>(); }

const std::string& VideoDecoder::LastError() const {
  static const std::string none;
  return impl_ ? impl_->error : none;
}

void VideoDecoder::SetKeepDecoderPlanes(bool keep) {
  keepPlanes_ = keep;
  if (impl_) impl_->keepPlanes = keep;
}

bool VideoDecoder::IsHardwareAccelerated() const { return impl_ && impl_->hardwareAccelerated; }

bool VideoDecoder::IsOpen() const {
  if (!impl_) return false;
  if (impl_->vector || impl_->stillRaster) return true;
  return impl_->format != nullptr && impl_->codec != nullptr && impl_->streamIndex >= 0;
}

bool VideoDecoder::Open(const rhv::project::MediaItem& item, SourceBytesProvider* bytes) {
  Reset();
  const bool optimized = item.optimizedState == rhv::project::OptimizedMediaState::Ready &&
                         !item.optimizedPath.empty();
  const std::u16string& path = optimized ? item.optimizedPath : item.path;
  if (IsLottieFile(path) || IsSvgPath(path)) return impl_->OpenVector(item, path);
  const crl::Rational& interpreted = item.interpretation.frameRate;
  const crl::Rational rate =
      interpreted.num != 0 && interpreted.den != 0 ? interpreted : item.frameRate;
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt > 0) Reset();
    impl_->colorOverride = item.colorOverride;
    impl_->still = IsStillImagePath(path);
    impl_->hardwareAllowed = !item.softwareDecodeOnly;
    impl_->keepPlanes = keepPlanes_;
    impl_->nominalDuration = std::max<std::int64_t>(crl::FrameDuration(rate), 0);
    if (impl_->OpenInput(path, bytes, attempt == 0 ? &item : nullptr) && impl_->OpenCodec()) {
      return true;
    }
  }
  return false;
}

std::optional<VideoFrame> VideoDecoder::ReadFrame() {
  if (!IsOpen()) return std::nullopt;
  return impl_->Read();
}

bool VideoDecoder::Seek(std::int64_t ticks) {
  if (!IsOpen()) return false;
  if (impl_->vector) {
    impl_->target = std::max<std::int64_t>(ticks, 0);
    return true;
  }
  if (impl_->stillRaster) {
    impl_->target = ticks;
    return true;
  }
  if (impl_->still) {
    impl_->target = ticks;
    return true;
  }
  return impl_->SeekStream(ticks);
}

bool FastOpenCheck(const rhv::project::MediaItem& item, const FastOpenFacts& facts) {
  if (!facts.fileIsItemPath || item.stillImage || item.videoStreams < 1 || item.width <= 0 ||
      item.height <= 0 || item.codec.empty() || item.pixelFormat.empty() ||
      item.frameRate.num == 0 || item.frameRate.den == 0) {
    return false;
  }
  const std::string codec = AsciiFromWide(item.codec);
  if (!facts.streamHasDecoder || codec.empty() || AsciiWide(codec.c_str()) != facts.streamCodec) return false;
  if (facts.streamWidth != item.width || facts.streamHeight != item.height) return false;
  if (facts.fileVideoStreams != item.videoStreams) return false;
  if (facts.timeBaseNum <= 0 || facts.timeBaseDen <= 0) return false;
  if (item.videoDuration > 0 && facts.streamDurationTicks > 0 &&
      facts.streamDurationTicks != item.videoDuration) {
    return false;
  }
  if (facts.averageRateNum <= 0 || facts.averageRateDen <= 0) return false;
  if (static_cast<__int128>(facts.averageRateNum) * item.frameRate.den !=
      static_cast<__int128>(item.frameRate.num) * facts.averageRateDen) {
    return false;
  }
  const std::string pixelFormat = AsciiFromWide(item.pixelFormat);
  if (pixelFormat.empty() || av_get_pix_fmt(pixelFormat.c_str()) == AV_PIX_FMT_NONE) return false;
  return facts.streamPixelFormat.empty() || facts.streamPixelFormat == item.pixelFormat;
}

}  // namespace rhv::media
