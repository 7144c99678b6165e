#include "export/encoders/export_audio_encoder.h"

#include <limits>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libswresample/swresample.h>
}

namespace rhv::media {

namespace {

// Opus and Vorbis carry more than two channels only in the Vorbis order (mapping family 1):
// FFmpeg's default layouts of 3, 4, 5 and 7 channels ("2.1", "4.0", ...) are refused at open.
AVChannelLayout AudioEncoderLayout(exporting::ExportAudioCodec codec, int channels) {
  AVChannelLayout layout{};
  if (codec == exporting::kExportAudioOpus || codec == exporting::kExportAudioVorbis) {
    static constexpr std::uint64_t kVorbisMasks[8] = {
        AV_CH_LAYOUT_MONO,    AV_CH_LAYOUT_STEREO,       AV_CH_LAYOUT_SURROUND,
        AV_CH_LAYOUT_QUAD,    AV_CH_LAYOUT_5POINT0_BACK, AV_CH_LAYOUT_5POINT1_BACK,
        AV_CH_LAYOUT_6POINT1, AV_CH_LAYOUT_7POINT1};
    if (channels >= 1 && channels <= 8) {
      av_channel_layout_from_mask(&layout, kVorbisMasks[channels - 1]);
      return layout;
    }
  }
  av_channel_layout_default(&layout, channels);
  return layout;
}

}  // namespace

std::string_view AudioEncoderName(exporting::ExportAudioCodec codec) {
  return exporting::ExportAudioEncoderName(codec);
}

std::unique_ptr<ExportAudioEncoder> ExportAudioEncoder::Create() {
  return std::unique_ptr<ExportAudioEncoder>(new ExportAudioEncoder());
}

ExportAudioEncoder::~ExportAudioEncoder() {
  Reset();
}

void ExportAudioEncoder::Reset() {
  avcodec_free_context(&codec_);
  av_frame_free(&frame_);
  av_packet_free(&packet_);
  swr_free(&resampler_);
  output_ = nullptr;
  stream_ = nullptr;
  pending_.clear();
  flushed_ = false;
  samplesSent_ = 0;
  channels_ = 0;
  encoderName_.clear();
  lastError_.clear();
}

bool ExportAudioEncoder::Fail(const char* text, int ffmpegError) {
  lastError_ = text;
  if (ffmpegError != 0) {
    char description[AV_ERROR_MAX_STRING_SIZE] = {};
    av_strerror(ffmpegError, description, sizeof description);
    lastError_ += std::string(": ") + description;
  }
  return false;
}

bool ExportAudioEncoder::IsOpen() const {
  return output_ != nullptr && codec_ != nullptr && stream_ != nullptr && resampler_ != nullptr &&
         frame_ != nullptr && packet_ != nullptr && !flushed_;
}

bool ExportAudioEncoder::Open(AVFormatContext* output, const ExportAudioEncoderConfig& config) {
  Reset();
  output_ = output;
  const std::string name(AudioEncoderName(config.codec));
  const AVCodec* encoder = name.empty() ? nullptr : avcodec_find_encoder_by_name(name.c_str());
  if (output == nullptr || encoder == nullptr || config.sampleRate <= 0 || config.channels < 1 ||
      config.channels > 64) {
    return Fail("The export audio format is invalid or unavailable.");
  }
  codec_ = avcodec_alloc_context3(encoder);
  if (codec_ == nullptr) return Fail("Could not allocate the export audio encoder.");
  codec_->sample_rate = std::max(config.sampleRate, 8000);
  AVChannelLayout layout = AudioEncoderLayout(config.codec, config.channels);
  av_channel_layout_copy(&codec_->ch_layout, &layout);
  channels_ = config.channels;
  codec_->sample_fmt =
      encoder->sample_fmts != nullptr ? encoder->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
  codec_->time_base = {1, codec_->sample_rate};
  const exporting::ExportAudioCodec c = config.codec;
  if (c == exporting::kExportAudioAac || c == exporting::kExportAudioOpus ||
      c == exporting::kExportAudioVorbis || c == exporting::kExportAudioMp3 ||
      c == exporting::kExportAudioMp2) {
    codec_->bit_rate = std::max<std::int64_t>(config.bitRate, 64000);
  }
  if ((output->oformat->flags & AVFMT_GLOBALHEADER) != 0) {
    codec_->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  }
  int result = avcodec_open2(codec_, encoder, nullptr);
  if (result < 0) return Fail("Could not open the export audio encoder", result);
  stream_ = avformat_new_stream(output, nullptr);
  if (stream_ == nullptr) return Fail("Could not create the export audio stream.");
  stream_->time_base = codec_->time_base;
  result = avcodec_parameters_from_context(stream_->codecpar, codec_);
  if (result < 0) return Fail("Could not configure the export audio stream", result);
  // The samples arrive in the encoder's own channel order; only the sample format changes.
  result =
      swr_alloc_set_opts2(&resampler_, &codec_->ch_layout, codec_->sample_fmt, codec_->sample_rate,
                          &codec_->ch_layout, AV_SAMPLE_FMT_FLT, codec_->sample_rate, 0, nullptr);
  if (result >= 0) result = swr_init(resampler_);
  if (result < 0) return Fail("Could not initialize export audio conversion", result);
  frame_ = av_frame_alloc();
  packet_ = av_packet_alloc();
  if (frame_ == nullptr || packet_ == nullptr)
    return Fail("Could not allocate export audio state.");
  encoderName_ = std::u16string(name.begin(), name.end());
  return true;
}

bool ExportAudioEncoder::Write(const float* samples, std::uint64_t frames) {
  if (!IsOpen() || (samples == nullptr && frames != 0)) {
    return Fail("The export audio block is invalid.");
  }
  if (frames == 0) return true;
  const auto channels = static_cast<std::uint64_t>(channels_);
  if (frames > std::numeric_limits<std::uint64_t>::max() / channels ||
      frames * channels > pending_.max_size() - pending_.size()) {
    return Fail("The export audio block is too large.");
  }
  pending_.insert(pending_.end(), samples, samples + frames * channels);
  const std::size_t frameSize =
      codec_->frame_size > 0 ? static_cast<std::size_t>(codec_->frame_size) : 4096;
  while (pending_.size() / channels >= frameSize) {
    if (!EncodeFrame(frameSize)) return false;
  }
  return true;
}

bool ExportAudioEncoder::EncodeFrame(std::size_t n) {
  av_frame_unref(frame_);
  frame_->format = codec_->sample_fmt;
  frame_->sample_rate = codec_->sample_rate;
  int result = av_channel_layout_copy(&frame_->ch_layout, &codec_->ch_layout);
  if (result < 0) return Fail("Could not copy the export audio layout.");
  frame_->nb_samples = static_cast<int>(n);
  result = av_frame_get_buffer(frame_, 64);
  if (result < 0) return Fail("Could not allocate an export audio frame", result);
  const auto* input = reinterpret_cast<const std::uint8_t*>(pending_.data());
  const int converted =
      swr_convert(resampler_, frame_->data, static_cast<int>(n), &input, static_cast<int>(n));
  if (converted < 0) return Fail("Could not convert export audio", converted);
  frame_->nb_samples = converted;
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(
                                                          n * static_cast<std::size_t>(channels_)));
  frame_->pts = samplesSent_;
  samplesSent_ += converted;
  result = avcodec_send_frame(codec_, frame_);
  if (result == AVERROR(EAGAIN)) {
    if (!Drain()) return false;
    result = avcodec_send_frame(codec_, frame_);
  }
  if (result < 0) return Fail("Could not submit export audio", result);
  return Drain();
}

bool ExportAudioEncoder::Drain() {
  while (true) {
    const int result = avcodec_receive_packet(codec_, packet_);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) return Fail("Could not receive an exported audio packet", result);
    av_packet_rescale_ts(packet_, codec_->time_base, stream_->time_base);
    packet_->stream_index = stream_->index;
    const int written = av_interleaved_write_frame(output_, packet_);
    av_packet_unref(packet_);
    if (written < 0) return Fail("Could not mux the exported audio", written);
  }
}

bool ExportAudioEncoder::Flush() {
  if (!IsOpen()) return false;
  if (!pending_.empty() && !EncodeFrame(pending_.size() / static_cast<std::size_t>(channels_))) {
    return false;
  }
  const int result = avcodec_send_frame(codec_, nullptr);
  if (result < 0 && result != AVERROR_EOF) {
    return Fail("Could not flush the export audio encoder", result);
  }
  if (!Drain()) return false;
  flushed_ = true;
  return true;
}

}  // namespace rhv::media
