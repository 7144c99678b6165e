#include "export/encoding/export_encoder.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavcodec/bsf.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libavutil/pixdesc.h>
#include <libswscale/swscale.h>
}

#include "export/encoders/color_metadata_filter.h"
#include "export/encoding/export_output_file.h"
#include "gpu/device/graphics_device.h"
#include "platform/text/text_conversion.h"

namespace rhv::media {

namespace {

using namespace exporting;

std::int64_t EncoderMicrosecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() -
                                                               start)
      .count();
}

AVRational EncoderReduced(std::int64_t num, std::int64_t den) {
  int n = 0;
  int d = 1;
  av_reduce(&n, &d, num, den, INT_MAX);
  return {n, d};
}

int EncoderLargestComponentDepth(int pixelFormat) {
  const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pixelFormat));
  int depth = 0;
  for (int i = 0; d != nullptr && i < d->nb_components; ++i)
    depth = std::max(depth, d->comp[i].depth);
  return depth;
}

}  // namespace

// The muxer's output file when the muxer writes one of its own (not an image sequence).
struct ExportEncoder::OutputFile {
  AVIOContext* io = nullptr;
};

std::unique_ptr<ExportEncoder> ExportEncoder::Create() {
  static std::once_flag quiet;
  std::call_once(quiet, [] { av_log_set_level(AV_LOG_ERROR); });
  return std::unique_ptr<ExportEncoder>(new ExportEncoder());
}

ExportEncoder::ExportEncoder() = default;

ExportEncoder::~ExportEncoder() {
  Close();
}

bool ExportEncoder::Fail(const char* text, int ffmpegError) {
  lastError_ = text;
  if (ffmpegError < 0) {
    char description[64] = {};
    av_strerror(ffmpegError, description, sizeof description);
    lastError_ += std::string(": ") + description;
  }
  return false;
}

bool ExportEncoder::FailWith(const std::string& text) {
  lastError_ = text;
  return false;
}

// SVT-AV1 waits for ever, in both the end of a stream and its release, for a stream that never
// carried a picture, and its release waits as well for a stream that was never ended. Such an
// encoder is given one blank picture and ended before it is freed; what it makes is dropped.
void ExportEncoder::SettleAv1Encoder() {
  if (video_ == nullptr || videoEnded_ || config_.videoCodec != kExportVideoAv1) return;
  videoEnded_ = true;
  if (framesSent_ == 0) {
    AVFrame* blank = av_frame_alloc();
    bool ready = blank != nullptr;
    if (ready) {
      blank->format = pixelFormat_;
      blank->width = config_.width;
      blank->height = config_.height;
      ready = av_frame_get_buffer(blank, 64) >= 0;
    }
    if (ready) {
      for (int plane = 0; plane < AV_NUM_DATA_POINTERS && blank->buf[plane] != nullptr; ++plane) {
        std::fill_n(blank->buf[plane]->data, blank->buf[plane]->size, std::uint8_t{0});
      }
      blank->pts = 0;
      ready = avcodec_send_frame(video_, blank) >= 0;
    }
    av_frame_free(&blank);
    if (!ready) return;
  }
  if (avcodec_send_frame(video_, nullptr) < 0) return;
  AVPacket* dropped = av_packet_alloc();
  while (dropped != nullptr && avcodec_receive_packet(video_, dropped) >= 0) {
    av_packet_unref(dropped);
  }
  av_packet_free(&dropped);
}

void ExportEncoder::Close() {
  SettleAv1Encoder();
  av_bsf_free(&colorFilter_);
  // The first pass's statistics are the caller's to free, not libavcodec's.
  if (video_ != nullptr) av_freep(&video_->stats_in);
  avcodec_free_context(&video_);
  avcodec_free_context(&captions_);
  audio_.reset();
  sws_freeContext(scaler_);
  scaler_ = nullptr;
  sws_freeContext(planeScaler_);
  planeScaler_ = nullptr;
  planeScalerKey_ = -1;
  av_frame_free(&decoded_);
  staging_.reset();
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  if (file_) {
    CloseExportFileIo(file_->io);
    if (output_ != nullptr) output_->pb = nullptr;
    file_.reset();
  }
  avformat_free_context(output_);
  output_ = nullptr;
  device_.reset();
  videoStream_ = nullptr;
  captionStream_ = nullptr;
  nextCue_ = 0;
  encoderName_.clear();
  statistics_.clear();
  signalled_ = ColorDescription{};
  inputDepth_ = 8;
  signalledDepth_ = 8;
  pixelFormat_ = AV_PIX_FMT_NONE;
  hardware_ = false;
  headerWritten_ = false;
  finished_ = false;
  framesSent_ = 0;
  videoEnded_ = false;
  timings_ = {};
}

ColorDescription ExportEncoder::OutputColor() const {
  if (video_ == nullptr || !headerWritten_) return config_.outputColor;
  ColorDescription c = signalled_;
  c.depth = static_cast<std::uint8_t>(signalledDepth_);
  return c;
}

bool ExportEncoder::UsesHardwareEncoder() const {
  return output_ != nullptr && !finished_ && video_ != nullptr && hardware_;
}

bool ExportEncoder::Open(const ExportEncoderConfig& config,
                         std::shared_ptr<crl::ui::GraphicsDevice> device) {
  Close();
  lastError_.clear();
  if (!ExportEncoderConfigValid(config, device != nullptr)) {
    return Fail("The export encoder settings are invalid.");
  }
  config_ = config;
  std::sort(config_.forcedKeyFrames.begin(), config_.forcedKeyFrames.end());
  config_.forcedKeyFrames.erase(
      std::unique(config_.forcedKeyFrames.begin(), config_.forcedKeyFrames.end()),
      config_.forcedKeyFrames.end());
  device_ = std::move(device);
  const bool video = config_.videoCodec != kExportVideoNone;
  if (video && (device_ == nullptr || device_->Device() == nullptr)) {
    return Fail("The shared GPU does not expose a D3D11 export device.");
  }
  const std::string path = crl::platform::NarrowText(config_.outputPath);
  const std::string muxer(ExportMuxerName(config_.container));
  int result = avformat_alloc_output_context2(&output_, nullptr, muxer.c_str(), path.c_str());
  if (result < 0 || output_ == nullptr) {
    return Fail("Could not create the export container", result < 0 ? result : AVERROR(ENOMEM));
  }
  // Nested opens (image sequences) go through our own files; nothing else may be opened.
  output_->protocol_whitelist = av_strdup("file");
  InstallExportFileOutput(output_, config_.numberedSequence);
  if (video && !OpenVideoEncoder()) return false;
  if (config_.audioEnabled && config_.audioCodec != kExportAudioNone) {
    audio_ = ExportAudioEncoder::Create();
    ExportAudioEncoderConfig audio;
    audio.codec = config_.audioCodec;
    audio.container = config_.container;
    audio.sampleRate = static_cast<std::int32_t>(std::min<std::uint32_t>(
        config_.audioSampleRate, static_cast<std::uint32_t>(INT32_MAX)));
    audio.channels = static_cast<std::int32_t>(std::min<std::uint32_t>(config_.audioChannels, 65));
    audio.bitRate = static_cast<std::int64_t>(
        std::min<std::uint64_t>(config_.audioBitRate, static_cast<std::uint64_t>(INT64_MAX)));
    if (!audio_->Open(output_, audio)) return FailWith(audio_->LastError());
    if (!video) encoderName_ = audio_->EncoderName();
  }
  if (config_.captionMode != 0 && !OpenCaptionTrack()) return false;
  return WriteHeader();
}

bool ExportEncoder::OpenVideoEncoder() {
  const std::int32_t depth = ResolveExportBitDepth(config_);
  const std::vector<EncoderCandidate> candidates = BuildVideoEncoderCandidates(
      config_.videoCodec, depth, static_cast<std::int32_t>(config_.chroma),
      device_->adapterDescription);
  std::string tried;
  int lastError = AVERROR_ENCODER_NOT_FOUND;
  bool attempted = false;
  for (const EncoderCandidate& candidate : candidates) {
    if (config_.requireHardwareEncoder) {
      if (!config_.allowHardwareEncoder || !candidate.hardware) continue;
    } else if (candidate.hardware && !config_.allowHardwareEncoder) {
      continue;
    }
    const std::string name(candidate.name);
    if (avcodec_find_encoder_by_name(name.c_str()) == nullptr) continue;
    // No hardware frames pool exists on this device, so GPU-surface encoders cannot be fed.
    if (candidate.gpuSurface) continue;
    tried += (tried.empty() ? "" : ", ") + name;
    attempted = true;
    lastError = TryCandidate(candidate, depth);
    if (lastError == 0) break;
  }
  if (video_ == nullptr) {
    if (!attempted) {
      return Fail(config_.requireHardwareEncoder
                      ? "No hardware encoder for the selected video format is present"
                      : "No encoder for the selected video format is present",
                  lastError);
    }
    const std::string text = std::string(config_.requireHardwareEncoder
                                             ? "Could not open any selected hardware video "
                                               "encoder ("
                                             : "Could not open any selected video encoder (") +
                             tried + ")";
    return Fail(text.c_str(), lastError);
  }
  if (hardware_ && (config_.videoCodec == kExportVideoH264 ||
                    config_.videoCodec == kExportVideoHevc)) {
    // Hardware encoders do not all write the colour they were given; the stream is rewritten.
    if (CreateColorMetadataFilter(video_, config_.videoCodec, signalled_, &colorFilter_) < 0) {
      av_bsf_free(&colorFilter_);
    }
  }
  // Frames are read back into memory: the encoder's own format decides the depth rendered.
  inputDepth_ = EncoderLargestComponentDepth(pixelFormat_) <= 8 ? 8 : 10;
  if (!PrepareReadBack()) return false;
  videoStream_ = avformat_new_stream(output_, nullptr);
  if (videoStream_ == nullptr) return Fail("Could not create the export video stream.");
  videoStream_->time_base = video_->time_base;
  videoStream_->avg_frame_rate =
      EncoderReduced(config_.frameRateNumerator, config_.frameRateDenominator);
  int result = avcodec_parameters_from_context(videoStream_->codecpar, video_);
  if (result < 0) return Fail("Could not configure the export video stream", result);
  if (colorFilter_ != nullptr) {
    result = avcodec_parameters_copy(videoStream_->codecpar, colorFilter_->par_out);
    if (result < 0) return Fail("Could not apply the export color signalling", result);
  }
  return true;
}

int ExportEncoder::TryCandidate(const EncoderCandidate& candidate, std::int32_t depth) {
  const std::string name(candidate.name);
  const AVCodec* codec = avcodec_find_encoder_by_name(name.c_str());
  AVCodecContext* c = codec != nullptr ? avcodec_alloc_context3(codec) : nullptr;
  if (c == nullptr) return AVERROR(ENOMEM);
  const ExportVideoCodec v = config_.videoCodec;
  c->width = config_.width;
  c->height = config_.height;
  c->time_base = EncoderReduced(config_.frameRateDenominator, config_.frameRateNumerator);
  c->framerate = EncoderReduced(config_.frameRateNumerator, config_.frameRateDenominator);
  c->pix_fmt = candidate.pixelFormat;
  ColorDescription color = ResolveColorDescription(v, config_.outputColor, candidate.pixelFormat);
  color.depth = static_cast<std::uint8_t>(depth);
  c->color_primaries = static_cast<AVColorPrimaries>(ColourPrimariesCode(color.primaries));
  c->color_trc = static_cast<AVColorTransferCharacteristic>(
      TransferCharacteristicsCode(color.transfer));
  c->colorspace = static_cast<AVColorSpace>(MatrixCoefficientsCode(color.matrix));
  c->color_range = color.range == 1   ? AVCOL_RANGE_MPEG
                   : color.range == 2 ? AVCOL_RANGE_JPEG
                                      : AVCOL_RANGE_UNSPECIFIED;
  std::int32_t effectiveProfile = static_cast<std::int32_t>(config_.profile);
  switch (config_.profile) {
    case kVideoProfileBaseline:
      c->profile = FF_PROFILE_H264_BASELINE;
      break;
    case kVideoProfileMain:
      c->profile = v == kExportVideoHevc ? FF_PROFILE_HEVC_MAIN : FF_PROFILE_H264_MAIN;
      break;
    case kVideoProfileMain10:
      c->profile = FF_PROFILE_HEVC_MAIN_10;
      break;
    case kVideoProfileHigh:
      c->profile = FF_PROFILE_H264_HIGH;
      break;
    default:
      if (v == kExportVideoHevc && depth == 10) {
        c->profile = FF_PROFILE_HEVC_MAIN_10;
        effectiveProfile = kVideoProfileMain10;
      }
      break;
  }
  if (config_.level > 0) c->level = static_cast<int>(config_.level);
  if (v == kExportVideoJpeg) {
    const int quantiser = config_.encoderSpeed >= 2 ? 2 : config_.encoderSpeed == 1 ? 3 : 5;
    c->flags |= AV_CODEC_FLAG_QSCALE;
    c->global_quality = quantiser * FF_QP2LAMBDA;
  }
  if (CodecUsesBitRate(v)) {
    c->bit_rate = std::max<std::int64_t>(config_.bitRate, 1000000);
    if (config_.rateControl == 2) {
      c->rc_min_rate = c->rc_max_rate = c->bit_rate;
      c->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(c->bit_rate, INT_MAX));
      c->rc_initial_buffer_occupancy =
          static_cast<int>(static_cast<std::int64_t>(c->rc_buffer_size) * 3 / 4);
    } else if (config_.maximumBitRate > 0) {
      c->rc_max_rate = config_.maximumBitRate;
      c->rc_buffer_size = static_cast<int>(std::min<std::int64_t>(config_.maximumBitRate, INT_MAX));
    }
    if (config_.keyFrameDistance > 0) {
      c->gop_size = config_.keyFrameDistance;
    } else {
      const double rate = static_cast<double>(config_.frameRateNumerator) /
                          static_cast<double>(config_.frameRateDenominator);
      const double seconds = config_.durableFragmentedRecording ? 1.0 : 2.0;
      c->gop_size = static_cast<int>(std::clamp(std::llround(rate * seconds), 1LL,
                                                static_cast<long long>(INT_MAX)));
    }
    const bool bFrames = (v == kExportVideoH264 || v == kExportVideoHevc) &&
                         config_.encoderSpeed != 0 && effectiveProfile != kVideoProfileBaseline;
    c->max_b_frames = bFrames ? 2 : 0;
  }
  if (config_.pass == 1) {
    c->flags |= AV_CODEC_FLAG_PASS1;
  } else if (config_.pass == 2) {
    c->flags |= AV_CODEC_FLAG_PASS2;
    c->stats_in = av_strdup(config_.firstPassStatistics.c_str());
    if (c->stats_in == nullptr) {
      avcodec_free_context(&c);
      return AVERROR(ENOMEM);
    }
  }
  if ((output_->oformat->flags & AVFMT_GLOBALHEADER) != 0) c->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  AVDictionary* options = nullptr;
  ApplyEncoderOptions(candidate, v, config_.container, config_.encoderSpeed,
                      static_cast<std::int32_t>(config_.rateControl), effectiveProfile,
                      static_cast<std::int32_t>(config_.level), !config_.forcedKeyFrames.empty(),
                      &options);
  ApplyColorOptions(candidate, color, &options);
  const int result = avcodec_open2(c, codec, &options);
  av_dict_free(&options);
  if (result < 0) {
    av_freep(&c->stats_in);
    avcodec_free_context(&c);
    return result;
  }
  video_ = c;
  encoderName_ = std::u16string(name.begin(), name.end());
  pixelFormat_ = candidate.pixelFormat;
  hardware_ = candidate.hardware;
  signalled_ = color;
  signalledDepth_ = depth;
  inputDepth_ = depth;
  return 0;
}

bool ExportEncoder::WriteHeader() {
  const std::string path = crl::platform::NarrowText(config_.outputPath);
  const bool mp4Family =
      config_.container == kExportContainerMp4 || config_.container == kExportContainerMov;
  av_dict_set(&output_->metadata, "encoder", "Orvento", 0);
  const std::pair<const char*, const std::u16string*> tags[] = {
      {"title", &config_.title},         {"artist", &config_.artist},
      {"comment", &config_.comment},     {"copyright", &config_.copyright},
      {"date", &config_.date},           {"keywords", &config_.keywords}};
  for (const auto& [key, text] : tags) {
    if (!text->empty()) {
      av_dict_set(&output_->metadata, key, crl::platform::NarrowText(*text).c_str(), 0);
    }
  }
  if ((output_->oformat->flags & AVFMT_NOFILE) == 0) {
    int error = 0;
    AVIOContext* io = OpenExportFileIo(path, true, &error);
    if (io == nullptr) return Fail("Could not open the export destination", error);
    file_ = std::make_unique<OutputFile>();
    file_->io = io;
    output_->pb = io;
    output_->flags |= AVFMT_FLAG_CUSTOM_IO;
  }
  AVDictionary* options = nullptr;
  if (config_.container == kExportContainerImageSequence) {
    if (config_.numberedSequence) {
      av_dict_set(&options, "start_number", std::to_string(config_.startNumber).c_str(), 0);
    } else {
      av_dict_set(&options, "update", "1", 0);
    }
  } else if (config_.container == kExportContainerGif) {
    av_dict_set(&options, "loop", std::to_string(config_.gifLoopCount).c_str(), 0);
  }
  if (config_.durableFragmentedRecording) {
    if (!mp4Family) {
      av_dict_free(&options);
      return Fail("Durable fragmented recording requires MP4 or QuickTime.");
    }
    output_->flags |= AVFMT_FLAG_FLUSH_PACKETS;
    av_dict_set(&options, "movflags", "empty_moov+default_base_moof+frag_keyframe", 0);
    av_dict_set(&options, "frag_duration", "1000000", 0);
  }
  const int result = avformat_write_header(output_, &options);
  av_dict_free(&options);
  if (result < 0) return Fail("Could not write the export header", result);
  headerWritten_ = true;
  // libavformat stamps its own name into "encoder" while writing the header; MP4 and QuickTime
  // write their tags with the trailer, so ours is put back for them.
  if (mp4Family) {
    av_dict_set(&output_->metadata, "encoder", "Orvento", 0);
    // MP4's item list takes its tool from this key, and libavformat's own name without it.
    av_dict_set(&output_->metadata, "encoding_tool", "Orvento", 0);
  }
  if (config_.durableFragmentedRecording && output_->pb != nullptr) avio_flush(output_->pb);
  frame_ = av_frame_alloc();
  decoded_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (frame_ == nullptr || decoded_ == nullptr || packet_ == nullptr) {
    return Fail("Could not allocate export frame state.");
  }
  return true;
}

bool ExportEncoder::BeginFrameSubmission(std::int64_t frameNumber) {
  const bool open = output_ != nullptr && (video_ != nullptr || (audio_ && audio_->IsOpen()));
  if (!open || !headerWritten_ || finished_ || video_ == nullptr || frameNumber < 0) {
    return Fail("The export video frame is invalid.");
  }
  const __int128 ticks = static_cast<__int128>(frameNumber) * config_.frameRateDenominator *
                         kExportTicksPerSecond / config_.frameRateNumerator;
  const std::int64_t frameTicks =
      ticks > INT64_MAX ? INT64_MAX : ticks < INT64_MIN ? INT64_MIN : static_cast<std::int64_t>(ticks);
  return EmitCaptionsUntil(frameTicks, false);
}

bool ExportEncoder::SubmitFrame(const std::shared_ptr<crl::gpu::soft::Resource>& texture,
                                std::int64_t frameNumber) {
  if (!texture) return Fail("The export video frame is invalid.");
  timings_ = {};
  if (!BeginFrameSubmission(frameNumber)) return false;
  const auto start = std::chrono::steady_clock::now();
  if (!ConvertFrame(texture)) return false;
  return SendPicture(frame_, frameNumber, start);
}

bool ExportEncoder::SubmitDecodedPicture(const AVFrame& picture, const ColorDescription& color,
                                         std::int64_t frameNumber) {
  timings_ = {};
  if (!AcceptsDecodedPicture(picture, color)) {
    return Fail("The decoded picture does not suit the export encoder.");
  }
  if (!BeginFrameSubmission(frameNumber)) return false;
  const auto start = std::chrono::steady_clock::now();
  if (!PrepareDecodedPicture(picture, color)) return false;
  return SendPicture(decoded_->buf[0] != nullptr ? decoded_ : frame_, frameNumber, start);
}

bool ExportEncoder::SendPicture(AVFrame* picture, std::int64_t frameNumber,
                                std::chrono::steady_clock::time_point started) {
  picture->color_primaries = video_->color_primaries;
  picture->color_trc = video_->color_trc;
  picture->colorspace = video_->colorspace;
  picture->color_range = video_->color_range;
  picture->pts = frameNumber;
  picture->pkt_duration = 1;
  const bool forced = std::binary_search(config_.forcedKeyFrames.begin(),
                                         config_.forcedKeyFrames.end(), frameNumber);
  picture->pict_type = forced ? AV_PICTURE_TYPE_I : AV_PICTURE_TYPE_NONE;
  picture->key_frame = forced ? 1 : 0;
  timings_.conversionMicroseconds = EncoderMicrosecondsSince(started);
  const auto encodeStart = std::chrono::steady_clock::now();
  int result = avcodec_send_frame(video_, picture);
  if (result == AVERROR(EAGAIN)) {
    if (!DrainVideo()) return false;
    result = avcodec_send_frame(video_, picture);
  }
  // The encoder took its own reference to a decoded picture; ours goes at once, so that the
  // decoder's buffer pool gets it back as soon as the encoder is done.
  if (picture == decoded_) av_frame_unref(decoded_);
  if (result < 0) return Fail("Could not submit a GPU frame to the encoder", result);
  ++framesSent_;
  const bool drained = DrainVideo();
  timings_.encodeMicroseconds = EncoderMicrosecondsSince(encodeStart);
  return drained;
}

bool ExportEncoder::SubmitAudio(const float* samples, std::uint64_t frames) {
  if (output_ == nullptr || !headerWritten_ || finished_ || !audio_ || !audio_->IsOpen() ||
      (samples == nullptr && frames != 0)) {
    return Fail("The export audio block is invalid.");
  }
  return audio_->Write(samples, frames) || FailWith(audio_->LastError());
}

void ExportEncoder::MergeStatistics(const char* text) {
  if (text == nullptr || *text == '\0') return;
  const std::string_view next(text);
  if (statistics_.empty() || next.starts_with(statistics_)) {
    statistics_ = next;
  } else if (!std::string_view(statistics_).ends_with(next)) {
    statistics_ += next;
  }
}

bool ExportEncoder::DrainVideo() {
  while (true) {
    const int result = avcodec_receive_packet(video_, packet_);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return Fail("Could not receive an exported video packet", result);
    if (packet_->duration < 1) packet_->duration = 1;
    if (config_.pass == 1) MergeStatistics(video_->stats_out);
    if (colorFilter_ == nullptr) {
      if (!WriteVideoPacket(packet_)) return false;
      continue;
    }
    const int sent = av_bsf_send_packet(colorFilter_, packet_);
    av_packet_unref(packet_);
    if (sent < 0) return Fail("Could not filter the exported video", sent);
    int filtered = 0;
    while ((filtered = av_bsf_receive_packet(colorFilter_, packet_)) == 0) {
      if (!WriteVideoPacket(packet_)) return false;
    }
    if (filtered != AVERROR(EAGAIN) && filtered != AVERROR_EOF) {
      return Fail("Could not filter the exported video", filtered);
    }
  }
}

bool ExportEncoder::WriteVideoPacket(AVPacket* packet) {
  av_packet_rescale_ts(packet, video_->time_base, videoStream_->time_base);
  packet->stream_index = videoStream_->index;
  const int result = av_interleaved_write_frame(output_, packet);
  av_packet_unref(packet);
  return result >= 0 || Fail("Could not mux the exported video", result);
}

bool ExportEncoder::Finish() {
  if (output_ == nullptr || !headerWritten_ || finished_) return false;
  if (!EmitCaptionsUntil(0, true)) return false;
  if (audio_ && audio_->IsOpen() && !audio_->Flush()) return FailWith(audio_->LastError());
  if (video_ != nullptr && framesSent_ > 0) {
    videoEnded_ = true;
    const int result = avcodec_send_frame(video_, nullptr);
    if (result < 0 && result != AVERROR_EOF) return Fail("Could not flush the video encoder", result);
    if (!DrainVideo()) return false;
  }
  if (video_ != nullptr && config_.pass == 1) {
    if (statistics_.empty()) MergeStatistics(video_->stats_out);
    if (statistics_.empty()) return Fail("The first encoding pass produced no bitrate statistics.");
  }
  if (colorFilter_ != nullptr) {
    int result = av_bsf_send_packet(colorFilter_, nullptr);
    while (result >= 0 && (result = av_bsf_receive_packet(colorFilter_, packet_)) == 0) {
      if (!WriteVideoPacket(packet_)) return false;
    }
    if (result != AVERROR(EAGAIN) && result != AVERROR_EOF) {
      return Fail("Could not flush the exported video filter", result);
    }
  }
  int result = av_write_trailer(output_);
  if (result < 0) return Fail("Could not finish the export", result);
  if (file_) {
    result = CloseExportFileIo(file_->io);
    output_->pb = nullptr;
    file_.reset();
    if (result < 0) return Fail("Could not close the export", result);
  }
  if (!AppendXmpBox()) return Fail("Could not append the embedded XMP packet.");
  finished_ = true;
  return true;
}

bool ExportEncoder::AppendXmpBox() {
  const std::string& packet = config_.xmpPacket;
  if (packet.empty()) return true;
  if (packet.size() > 4294967271ULL) return false;
  const std::string path = crl::platform::NarrowText(config_.outputPath);
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  const std::uint32_t size = static_cast<std::uint32_t>(packet.size() + 24);
  std::string box = {static_cast<char>(size >> 24), static_cast<char>(size >> 16),
                     static_cast<char>(size >> 8), static_cast<char>(size)};
  box += "uuid";
  static constexpr unsigned char kXmpUuid[16] = {0xBE, 0x7A, 0xCF, 0xCB, 0x97, 0xA9, 0x42, 0xE8,
                                                 0x9C, 0x71, 0x99, 0x94, 0x91, 0xE3, 0xAF, 0xAC};
  box.append(reinterpret_cast<const char*>(kXmpUuid), sizeof kXmpUuid);
  box += packet;
  std::size_t written = 0;
  while (written < box.size()) {
    const ssize_t n = ::write(fd, box.data() + written, box.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<std::size_t>(n);
  }
  const bool closed = ::close(fd) == 0;
  return written == box.size() && closed;
}

}  // namespace rhv::media
