#include "media/analyses/transcode/optimized_transcoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
#include <libavutil/pixdesc.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>
#include <system_error>

#include "export/encoders/export_audio_encoder.h"
#include "media/ffmpeg/media_input.h"
#include "media/probe/stream_probe.h"
#include "platform/files/atomic_publish.h"
#include "platform/time/rational.h"

namespace rhv::media {

namespace fs = std::filesystem;

namespace {

using rhv::project::ColorInfo;
using rhv::project::ColorMatrix;
using rhv::project::ColorPrimaries;
using rhv::project::ColorRange;
using rhv::project::ColorTransfer;

// "sentence: FFmpeg's text", the text cut to 63 characters.
std::string WithAvError(const std::string& sentence, int code) {
  char text[64] = {};
  av_strerror(code, text, sizeof text);
  const bool hasColon = sentence.size() >= 2 && sentence.compare(sentence.size() - 2, 2, ": ") == 0;
  return sentence + (hasColon ? "" : ": ") + text;
}

void ApplyColorInfo(AVCodecContext* context, const ColorInfo& color) {
  switch (color.matrix) {
    case ColorMatrix::Rgb: context->colorspace = AVCOL_SPC_RGB; break;
    case ColorMatrix::Bt601: context->colorspace = AVCOL_SPC_SMPTE170M; break;
    case ColorMatrix::Bt709: context->colorspace = AVCOL_SPC_BT709; break;
    case ColorMatrix::Bt2020: context->colorspace = AVCOL_SPC_BT2020_NCL; break;
    default: context->colorspace = AVCOL_SPC_UNSPECIFIED; break;
  }
  switch (color.range) {
    case ColorRange::Limited: context->color_range = AVCOL_RANGE_MPEG; break;
    case ColorRange::Full: context->color_range = AVCOL_RANGE_JPEG; break;
    default: context->color_range = AVCOL_RANGE_UNSPECIFIED; break;
  }
  switch (color.transfer) {
    case ColorTransfer::Srgb: context->color_trc = AVCOL_TRC_IEC61966_2_1; break;
    case ColorTransfer::Bt1886: context->color_trc = AVCOL_TRC_BT709; break;
    case ColorTransfer::Gamma22: context->color_trc = AVCOL_TRC_GAMMA22; break;
    case ColorTransfer::Linear: context->color_trc = AVCOL_TRC_LINEAR; break;
    case ColorTransfer::Pq: context->color_trc = AVCOL_TRC_SMPTE2084; break;
    case ColorTransfer::Hlg: context->color_trc = AVCOL_TRC_ARIB_STD_B67; break;
    default: context->color_trc = AVCOL_TRC_UNSPECIFIED; break;
  }
  switch (color.primaries) {
    case ColorPrimaries::Bt601: context->color_primaries = AVCOL_PRI_SMPTE170M; break;
    case ColorPrimaries::Bt709: context->color_primaries = AVCOL_PRI_BT709; break;
    case ColorPrimaries::Bt2020: context->color_primaries = AVCOL_PRI_BT2020; break;
    case ColorPrimaries::Dcip3: context->color_primaries = AVCOL_PRI_SMPTE432; break;
    default: context->color_primaries = AVCOL_PRI_UNSPECIFIED; break;
  }
}

int SwsMatrixOf(ColorMatrix matrix) {
  if (matrix == ColorMatrix::Bt601) return SWS_CS_ITU601;
  if (matrix == ColorMatrix::Bt2020) return SWS_CS_BT2020;
  return SWS_CS_ITU709;
}

bool IsRgbFormat(int format) {
  const AVPixFmtDescriptor* descriptor = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(format));
  return descriptor != nullptr && (descriptor->flags & AV_PIX_FMT_FLAG_RGB) != 0;
}

// FFmpeg 5.1 lists an encoder's formats in AVCodec::pix_fmts; no list means any.
bool EncoderAcceptsPixelFormat(const AVCodec* codec, AVPixelFormat format) {
  if (codec->pix_fmts == nullptr) return true;
  for (const AVPixelFormat* f = codec->pix_fmts; *f != AV_PIX_FMT_NONE; ++f) {
    if (*f == format) return true;
  }
  return false;
}

int TranscodeInterrupt(void* opaque) {
  const auto* cancel = static_cast<const std::atomic<bool>*>(opaque);
  return cancel != nullptr && cancel->load() ? 1 : 0;
}

// One transcode into one file; every FFmpeg object is released by the destructor.
class OptimizedTranscode {
 public:
  OptimizedTranscode(const rhv::project::MediaItem& item, const OptimizedMediaPlan& plan,
                     const std::atomic<bool>* cancel, std::atomic<float>* progress,
                     const MediaWorkGovernor* governor)
      : item_(item), plan_(plan), cancel_(cancel), progress_(progress), governor_(governor) {}

  ~OptimizedTranscode() {
    if (output_ != nullptr) {
      if ((output_->oformat->flags & AVFMT_NOFILE) == 0) avio_closep(&output_->pb);
      avformat_free_context(output_);
    }
    sws_freeContext(scaler_);
    swr_free(&resampler_);
    av_frame_free(&audioFrame_);
    avcodec_free_context(&audioDecoder_);
    av_frame_free(&decoded_);
    av_frame_free(&scaled_);
    av_packet_free(&packet_);
    av_packet_free(&encoded_);
    avcodec_free_context(&decoder_);
    avcodec_free_context(&encoder_);
    if (input_ != nullptr) CloseFormatInput(&input_);
  }

  bool Run(const fs::path& temporary) {
    return OpenSource() && OpenEncoder() && OpenOutput(temporary) && Transcode() &&
           Finish();
  }

  bool Canceled() const { return canceled_; }
  const std::string& Error() const { return error_; }

 private:
  // Whatever fails once the cancel flag is up (an interrupted read, say) was the cancel.
  bool Fail(std::string sentence) {
    if (!error_.empty()) return false;
    if (IsCanceled()) {
      canceled_ = true;
      error_ = "Optimized media generation was canceled.";
    } else {
      error_ = std::move(sentence);
    }
    return false;
  }
  bool IsCanceled() const { return cancel_ != nullptr && cancel_->load(); }

  bool OpenSource() {
    input_ = avformat_alloc_context();
    if (input_ == nullptr) return Fail("Could not allocate a source media context.");
    input_->interrupt_callback.callback = TranscodeInterrupt;
    input_->interrupt_callback.opaque = const_cast<std::atomic<bool>*>(cancel_);
    if (const int r = OpenMediaFile(&input_, fs::path(item_.path), nullptr); r < 0)
      return Fail(WithAvError("Could not open source media: ", r));
    if (const int r = avformat_find_stream_info(input_, nullptr); r < 0)
      return Fail(WithAvError("Could not read source streams: ", r));
    videoIndex_ = av_find_best_stream(input_, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (videoIndex_ < 0) return Fail("The source has no video stream.");
    audioIndex_ = av_find_best_stream(input_, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (audioIndex_ < 0) audioIndex_ = -1;
    if (item_.audioStreams >= 1 && audioIndex_ < 0)
      return Fail("The source audio stream could not be opened for optimized media.");
    const AVStream* video = input_->streams[videoIndex_];
    if (video->duration > 0) {
      totalMicroseconds_ = av_rescale_q(video->duration, video->time_base, AV_TIME_BASE_Q);
    } else if (input_->duration > 0) {
      totalMicroseconds_ = input_->duration;
    } else {
      totalMicroseconds_ = static_cast<std::int64_t>(static_cast<double>(item_.duration) *
                                                     1000000.0 / crl::kTicksPerSecond);
    }
    const AVCodec* codec = avcodec_find_decoder(video->codecpar->codec_id);
    if (codec == nullptr) return Fail("No decoder is available for the source video.");
    decoder_ = avcodec_alloc_context3(codec);
    if (decoder_ == nullptr || avcodec_parameters_to_context(decoder_, video->codecpar) < 0)
      return Fail("Could not initialize the source decoder.");
    decoder_->pkt_timebase = video->time_base;
    decoder_->thread_count = 0;
    decoder_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (const int r = avcodec_open2(decoder_, codec, nullptr); r < 0)
      return Fail(WithAvError("Could not open the source decoder: ", r));
    rate_ = av_guess_frame_rate(input_, const_cast<AVStream*>(video), nullptr);
    if (rate_.num <= 0 || rate_.den <= 0) rate_ = AVRational{30, 1};
    timeBase_ = video->time_base.num > 0 && video->time_base.den > 0 ? video->time_base
                                                                     : av_inv_q(rate_);
    const AVCodecParameters* p = video->codecpar;
    sourceColor_ = ResolveSourceColor(p->color_space, p->color_range, p->color_trc,
                                      p->color_primaries, p->format, p->width, p->height, false);
    encoderColor_ = sourceColor_;
    if (encoderColor_.matrix == ColorMatrix::Rgb) {
      encoderColor_.matrix = ColorMatrix::Bt709;
      encoderColor_.range = ColorRange::Limited;
    }
    // The container's start, else the earliest stream start; else the first timestamp met.
    if (input_->start_time != AV_NOPTS_VALUE) {
      origin_ = input_->start_time;
    } else {
      for (const int index : {videoIndex_, audioIndex_}) {
        if (index < 0 || input_->streams[index]->start_time == AV_NOPTS_VALUE) continue;
        const std::int64_t start = av_rescale_q(input_->streams[index]->start_time,
                                                input_->streams[index]->time_base, AV_TIME_BASE_Q);
        origin_ = origin_ == AV_NOPTS_VALUE ? start : std::min(origin_, start);
      }
    }
    return true;
  }

  // Linux builds carry no hardware encoder candidates: the chain ends at ProRes Proxy.
  bool OpenEncoder() {
    const AVCodec* codec = avcodec_find_encoder_by_name("prores_ks");
    if (codec == nullptr || !EncoderAcceptsPixelFormat(codec, AV_PIX_FMT_YUV422P10LE))
      return Fail("No hardware or intra-frame preview encoder could be opened.");
    encoder_ = avcodec_alloc_context3(codec);
    if (encoder_ == nullptr) return Fail("No hardware or intra-frame preview encoder could be opened.");
    encoder_->width = plan_.width;
    encoder_->height = plan_.height;
    encoder_->time_base = timeBase_;
    encoder_->framerate = rate_;
    encoder_->pix_fmt = AV_PIX_FMT_YUV422P10LE;
    encoder_->gop_size = 1;
    encoder_->max_b_frames = 0;
    encoder_->thread_count = 0;
    encoder_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    ApplyColorInfo(encoder_, encoderColor_);
    av_opt_set(encoder_->priv_data, "profile", "0", 0);
    if (avcodec_open2(encoder_, codec, nullptr) < 0) {
      avcodec_free_context(&encoder_);
      return Fail("No hardware or intra-frame preview encoder could be opened.");
    }
    encoderName_ = u"prores_ks";
    return true;
  }

  bool OpenOutput(const fs::path& temporary) {
    const std::string name = "file:" + temporary.string();
    if (avformat_alloc_output_context2(&output_, nullptr, "matroska", name.c_str()) < 0 ||
        output_ == nullptr) {
      return Fail("Could not create the optimized media container.");
    }
    outVideo_ = avformat_new_stream(output_, nullptr);
    if (outVideo_ == nullptr || avcodec_parameters_from_context(outVideo_->codecpar, encoder_) < 0)
      return Fail("Could not create the optimized video stream.");
    outVideo_->time_base = encoder_->time_base;
    outVideo_->avg_frame_rate = encoder_->framerate;
    if (audioIndex_ >= 0) {
      const AVStream* audio = input_->streams[audioIndex_];
      if (avformat_query_codec(output_->oformat, audio->codecpar->codec_id,
                               FF_COMPLIANCE_NORMAL) != 1) {
        if (!OpenAudioConverter(audio)) return false;
      } else {
        if (!OpenAudioCopy(audio)) return false;
      }
    }
    if ((output_->oformat->flags & AVFMT_NOFILE) == 0) {

      if (const int r = avio_open(&output_->pb, name.c_str(), AVIO_FLAG_WRITE); r < 0)
        return Fail(WithAvError("Could not open the optimized media output: ", r));
    }
    if (const int r = avformat_write_header(output_, nullptr); r < 0)
      return Fail(WithAvError("Could not write the optimized media header: ", r));
    packet_ = av_packet_alloc();
    encoded_ = av_packet_alloc();
    decoded_ = av_frame_alloc();
    scaled_ = av_frame_alloc();
    if (packet_ == nullptr || encoded_ == nullptr || decoded_ == nullptr || scaled_ == nullptr)
      return Fail("Could not allocate transcode buffers.");
    scaled_->format = encoder_->pix_fmt;
    scaled_->width = plan_.width;
    scaled_->height = plan_.height;
    if (av_frame_get_buffer(scaled_, 64) < 0)
      return Fail("Could not allocate the optimized frame buffer.");
    return true;
  }

  bool OpenAudioCopy(const AVStream* audio) {
    outAudio_ = avformat_new_stream(output_, nullptr);
    if (outAudio_ == nullptr || avcodec_parameters_copy(outAudio_->codecpar, audio->codecpar) < 0)
      return Fail("Could not create the optimized audio stream.");
    outAudio_->codecpar->codec_tag = 0;
    outAudio_->time_base = audio->time_base;
    return true;
  }

  // A codec Matroska cannot hold is decoded and written as 16-bit PCM at the source's rate and
  // channel count, by the export's audio encoder fed with interleaved float samples.
  bool OpenAudioConverter(const AVStream* audio) {
    const AVCodec* codec = avcodec_find_decoder(audio->codecpar->codec_id);
    if (codec == nullptr) return Fail("No decoder is available for the source audio.");
    audioDecoder_ = avcodec_alloc_context3(codec);
    if (audioDecoder_ == nullptr ||
        avcodec_parameters_to_context(audioDecoder_, audio->codecpar) < 0) {
      return Fail("Could not initialize the source audio decoder.");
    }
    audioDecoder_->pkt_timebase = audio->time_base;
    audioDecoder_->thread_count = 1;
    if (const int r = avcodec_open2(audioDecoder_, codec, nullptr); r < 0)
      return Fail(WithAvError("Could not open the source audio decoder", r));
    const int channels = audioDecoder_->ch_layout.nb_channels;
    if (audioDecoder_->sample_rate < 1 || channels < 1 || channels > 64)
      return Fail("The source audio layout is invalid.");
    AVChannelLayout layout{};
    av_channel_layout_default(&layout, channels);
    const int r = swr_alloc_set_opts2(&resampler_, &layout, AV_SAMPLE_FMT_FLT,
                                      audioDecoder_->sample_rate, &audioDecoder_->ch_layout,
                                      audioDecoder_->sample_fmt, audioDecoder_->sample_rate, 0,
                                      nullptr);
    av_channel_layout_uninit(&layout);
    if (r < 0 || resampler_ == nullptr || swr_init(resampler_) < 0) {
      return Fail(WithAvError("Could not initialize optimized audio conversion", r < 0 ? r : AVERROR(EINVAL)));
    }
    audioFrame_ = av_frame_alloc();
    if (audioFrame_ == nullptr) return Fail("Could not allocate an optimized audio frame.");
    audioEncoder_ = ExportAudioEncoder::Create();
    ExportAudioEncoderConfig config;
    config.codec = exporting::kExportAudioPcm16;
    config.container = exporting::kExportContainerMatroska;
    config.sampleRate = audioDecoder_->sample_rate;
    config.channels = channels;
    config.bitRate = 320000;
    if (!audioEncoder_ || !audioEncoder_->Open(output_, config)) {
      return Fail(audioEncoder_ ? audioEncoder_->LastError()
                                : std::string("Could not create the optimized audio stream."));
    }
    audioChannels_ = channels;
    return true;
  }

  bool ConvertAudioPacket(const AVPacket* packet) {
    for (;;) {
      const int r = avcodec_send_packet(audioDecoder_, packet);
      if (r == AVERROR(EAGAIN)) {
        if (!DrainAudio("Could not decode source audio")) return false;
        continue;
      }
      if (r < 0 && !(packet == nullptr && r == AVERROR_EOF)) {
        return Fail(WithAvError(packet == nullptr ? "Could not flush source audio"
                                                  : "Could not submit source audio",
                                r));
      }
      return DrainAudio("Could not decode source audio");
    }
  }

  bool DrainAudio(const char* failure) {
    for (;;) {
      const int r = avcodec_receive_frame(audioDecoder_, audioFrame_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Fail(WithAvError(failure, r));
      const bool ok = WriteConvertedAudio(const_cast<const std::uint8_t**>(audioFrame_->extended_data),
                                          audioFrame_->nb_samples);
      av_frame_unref(audioFrame_);
      if (!ok) return false;
    }
  }

  // Converts the samples (none: flushes the resampler) to interleaved float and hands them to
  // the audio encoder.
  bool WriteConvertedAudio(const std::uint8_t** input, int count) {
    const int expected = swr_get_out_samples(resampler_, count);
    if (expected < 0) return Fail(WithAvError("Could not size optimized audio conversion", expected));
    if (expected == 0) return true;
    if (static_cast<std::int64_t>(expected) * audioChannels_ >
        std::numeric_limits<int>::max() / 4) {
      return Fail("The optimized audio block is too large.");
    }
    audioBuffer_.resize(static_cast<std::size_t>(expected) * audioChannels_);
    auto* out = reinterpret_cast<std::uint8_t*>(audioBuffer_.data());
    const int made = swr_convert(resampler_, &out, expected, input, count);
    if (made < 0) return Fail(WithAvError("Could not convert optimized audio", made));
    if (made == 0) return true;
    audioSamples_ += made;
    if (!audioEncoder_->Write(audioBuffer_.data(), static_cast<std::uint64_t>(made)))
      return Fail(audioEncoder_->LastError());
    return true;
  }

  bool Transcode() {
    int readError = 0;
    for (;;) {
      if (IsCanceled() || !WaitForTurn(governor_, MediaWorkKind::OptimizeMedia, cancel_)) {
        canceled_ = true;
        break;
      }
      const int r = av_read_frame(input_, packet_);
      if (r < 0) {
        if (r != AVERROR_EOF) readError = r;
        break;
      }
      bool ok = true;
      if (packet_->stream_index == audioIndex_ && audioDecoder_ != nullptr) {
        ok = ConvertAudioPacket(packet_);
      } else if (packet_->stream_index == audioIndex_ && outAudio_ != nullptr) {
        ok = CopyAudio();
      } else if (packet_->stream_index == videoIndex_) {
        ok = DecodeVideo(packet_);
      }
      av_packet_unref(packet_);
      if (!ok) return false;
    }
    if (canceled_ || IsCanceled()) {
      canceled_ = true;
      return Fail("Optimized media generation was canceled.");
    }
    if (readError != 0) return Fail(WithAvError("Could not finish reading source media: ", readError));
    if (avcodec_send_packet(decoder_, nullptr) < 0) return Fail("Could not flush the source decoder.");
    if (!ReceiveFrames("Could not flush a source frame: ")) return false;
    if (IsCanceled()) {
      canceled_ = true;
      return Fail("Optimized media generation was canceled.");
    }
    if (audioDecoder_ != nullptr) {
      if (!ConvertAudioPacket(nullptr)) return false;
      // The resampler's own delay comes out with no input.
      std::int64_t before = -1;
      while (audioSamples_ != before) {
        before = audioSamples_;
        if (!WriteConvertedAudio(nullptr, 0)) return false;
      }
      if (!audioEncoder_->Flush()) return Fail(audioEncoder_->LastError());
    }
    return true;
  }

  bool CopyAudio() {
    const AVStream* audio = input_->streams[audioIndex_];
    if (origin_ == AV_NOPTS_VALUE) {
      const std::int64_t stamp = packet_->pts != AV_NOPTS_VALUE ? packet_->pts : packet_->dts;
      if (stamp != AV_NOPTS_VALUE) origin_ = av_rescale_q(stamp, audio->time_base, AV_TIME_BASE_Q);
    }
    if (origin_ != AV_NOPTS_VALUE) {
      const std::int64_t shift = av_rescale_q(origin_, AV_TIME_BASE_Q, audio->time_base);
      if (packet_->pts != AV_NOPTS_VALUE) packet_->pts -= shift;
      if (packet_->dts != AV_NOPTS_VALUE) packet_->dts -= shift;
    }
    av_packet_rescale_ts(packet_, audio->time_base, outAudio_->time_base);
    packet_->stream_index = outAudio_->index;
    packet_->pos = -1;
    if (const int r = av_interleaved_write_frame(output_, packet_); r < 0)
      return Fail(WithAvError("Could not copy optimized audio: ", r));
    return true;
  }

  bool DecodeVideo(const AVPacket* packet) {
    if (const int r = avcodec_send_packet(decoder_, packet); r < 0)
      return Fail(WithAvError("Could not submit a source packet: ", r));
    return ReceiveFrames("Could not decode a source frame: ");
  }

  bool ReceiveFrames(const char* failure) {
    for (;;) {
      const int r = avcodec_receive_frame(decoder_, decoded_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Fail(WithAvError(failure, r));
      const bool ok = EncodeFrame();
      av_frame_unref(decoded_);
      if (!ok) return false;
    }
  }

  bool EncodeFrame() {
    scaler_ = sws_getCachedContext(scaler_, decoded_->width, decoded_->height,
                                   static_cast<AVPixelFormat>(decoded_->format), plan_.width,
                                   plan_.height, encoder_->pix_fmt, SWS_FAST_BILINEAR, nullptr,
                                   nullptr, nullptr);
    if (scaler_ == nullptr || av_frame_make_writable(scaled_) < 0)
      return Fail("Could not prepare the optimized frame.");
    if (!IsRgbFormat(decoded_->format) || !IsRgbFormat(encoder_->pix_fmt)) {
      // The picture is written with the encoder's tags: an RGB source becomes limited BT.709.
      sws_setColorspaceDetails(scaler_, sws_getCoefficients(SwsMatrixOf(sourceColor_.matrix)),
                               sourceColor_.range == ColorRange::Full ? 1 : 0,
                               sws_getCoefficients(SwsMatrixOf(encoderColor_.matrix)),
                               encoderColor_.range == ColorRange::Full ? 1 : 0, 0, 1 << 16,
                               1 << 16);
    }
    if (sws_scale(scaler_, decoded_->data, decoded_->linesize, 0, decoded_->height, scaled_->data,
                  scaled_->linesize) < 0) {
      return Fail("Could not prepare the optimized frame.");
    }
    const std::int64_t frame =
        std::max<std::int64_t>(av_rescale_q(1, av_inv_q(rate_), encoder_->time_base), 1);
    const AVStream* video = input_->streams[videoIndex_];
    std::int64_t pts = 0;
    if (decoded_->best_effort_timestamp == AV_NOPTS_VALUE) {
      pts = havePrevious_ ? previousPts_ + frame : 0;
    } else {
      if (origin_ == AV_NOPTS_VALUE) {
        origin_ = av_rescale_q(decoded_->best_effort_timestamp, video->time_base, AV_TIME_BASE_Q);
      }
      pts = av_rescale_q(decoded_->best_effort_timestamp, video->time_base, encoder_->time_base) -
            av_rescale_q(origin_, AV_TIME_BASE_Q, encoder_->time_base);
      if (havePrevious_ && pts <= previousPts_) pts = previousPts_ + frame;
    }
    previousPts_ = pts;
    havePrevious_ = true;
    scaled_->pts = pts;
    scaled_->pkt_duration = frame;
    scaled_->color_primaries = encoder_->color_primaries;
    scaled_->color_trc = encoder_->color_trc;
    scaled_->colorspace = encoder_->colorspace;
    scaled_->color_range = encoder_->color_range;
    if (progress_ != nullptr && totalMicroseconds_ > 0) {
      const double done = static_cast<double>(
          av_rescale_q(pts + frame, encoder_->time_base, AV_TIME_BASE_Q));
      const float value = static_cast<float>(
          std::clamp(done / static_cast<double>(totalMicroseconds_), 0.0, 0.99));
      float seen = progress_->load();
      while (value > seen && !progress_->compare_exchange_weak(seen, value)) {
      }
    }
    if (const int r = avcodec_send_frame(encoder_, scaled_); r < 0)
      return Fail(WithAvError("Could not submit an optimized frame: ", r));
    return WritePackets();
  }

  bool WritePackets() {
    for (;;) {
      const int r = avcodec_receive_packet(encoder_, encoded_);
      if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
      if (r < 0) return Fail(WithAvError("Could not receive an optimized frame: ", r));
      if (encoded_->duration <= 0 && encoder_->framerate.num > 0 && encoder_->framerate.den > 0)
        encoded_->duration = av_rescale_q(1, av_inv_q(encoder_->framerate), encoder_->time_base);
      av_packet_rescale_ts(encoded_, encoder_->time_base, outVideo_->time_base);
      encoded_->stream_index = outVideo_->index;
      if (const int w = av_interleaved_write_frame(output_, encoded_); w < 0)
        return Fail(WithAvError("Could not write optimized media: ", w));
    }
  }

  bool Finish() {
    if (avcodec_send_frame(encoder_, nullptr) < 0 || !WritePackets()) {
      return Fail("Could not finalize optimized media.");
    }
    if (av_write_trailer(output_) < 0) return Fail("Could not finalize optimized media.");
    if ((output_->oformat->flags & AVFMT_NOFILE) == 0 && avio_closep(&output_->pb) < 0)
      return Fail("Could not finalize optimized media.");
    return true;
  }

  const rhv::project::MediaItem& item_;
  const OptimizedMediaPlan& plan_;
  const std::atomic<bool>* cancel_;
  std::atomic<float>* progress_;
  const MediaWorkGovernor* governor_;

  AVFormatContext* input_ = nullptr;
  AVFormatContext* output_ = nullptr;
  AVCodecContext* decoder_ = nullptr;
  AVCodecContext* encoder_ = nullptr;
  SwsContext* scaler_ = nullptr;
  AVCodecContext* audioDecoder_ = nullptr;
  SwrContext* resampler_ = nullptr;
  AVFrame* audioFrame_ = nullptr;
  std::unique_ptr<ExportAudioEncoder> audioEncoder_;
  std::vector<float> audioBuffer_;
  std::int64_t audioSamples_ = 0;
  int audioChannels_ = 0;
  AVPacket* packet_ = nullptr;
  AVPacket* encoded_ = nullptr;
  AVFrame* decoded_ = nullptr;
  AVFrame* scaled_ = nullptr;
  AVStream* outVideo_ = nullptr;
  AVStream* outAudio_ = nullptr;
  int videoIndex_ = -1;
  int audioIndex_ = -1;
  std::int64_t totalMicroseconds_ = 0;
  AVRational rate_{30, 1};
  AVRational timeBase_{1, 30};
  ColorInfo sourceColor_;
  ColorInfo encoderColor_;
  std::int64_t origin_ = AV_NOPTS_VALUE;  // microseconds
  std::int64_t previousPts_ = 0;
  bool havePrevious_ = false;
  bool canceled_ = false;
  std::string error_;

 public:
  std::u16string encoderName_;
};

}  // namespace

OptimizedMediaResult TranscodeOptimizedMedia(const rhv::project::MediaItem& item,
                                             const OptimizedMediaPlan& plan,
                                             const std::atomic<bool>* cancel,
                                             std::atomic<float>* progress,
                                             const MediaWorkGovernor* governor) {
  if (progress != nullptr) progress->store(0.0f);
  OptimizedMediaResult result;
  result.path = plan.path;
  if (!plan.required || plan.path.empty()) {
    result.error = "An optimized media plan is required.";
    return result;
  }
  const fs::path target(plan.path);
  std::error_code ec;
  if (target.has_parent_path()) {
    fs::create_directories(target.parent_path(), ec);
    if (ec) {
      result.error = "The optimized media directory could not be created.";
      return result;
    }
  }
  std::string error;
  bool canceled = false;
  std::u16string encoder;
  result.written = crl::platform::WriteFileAtomically(target, [&](const fs::path& temporary) {
    OptimizedTranscode transcode(item, plan, cancel, progress, governor);
    const bool ok = transcode.Run(temporary);
    error = transcode.Error();
    canceled = transcode.Canceled();
    encoder = transcode.encoderName_;
    return ok;
  });
  result.ok = result.written;
  result.canceled = canceled && !result.ok;
  if (!result.ok) {
    result.error = error.empty() ? "Optimized media generation failed." : error;
    return result;
  }
  result.encoder = encoder;
  return result;
}

}  // namespace rhv::media
