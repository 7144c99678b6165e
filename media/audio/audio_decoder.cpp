#include "media/audio/audio_decoder.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <vector>

#include "media/ffmpeg/ffmpeg_libraries.h"
#include "media/ffmpeg/readable_media.h"
#include "media/ffmpeg/stream_seek.h"
#include "platform/text/text_conversion.h"
#include "platform/time/tick_math.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

namespace rhv::media {
namespace {

constexpr int kMemoryBufferBytes = 262144;
constexpr int kFifoStartFrames = 4096;

}  // namespace

struct AudioDecoder::State {
  SharedMediaBytes bytes;
  AVFormatContext* format = nullptr;
  AVCodecContext* codec = nullptr;
  AVPacket* packet = nullptr;
  AVFrame* frame = nullptr;
  SwrContext* resampler = nullptr;
  AVAudioFifo* fifo = nullptr;
  std::vector<float> converted;
  int streamIndex = -1;
  int rate = 8000;
  int channels = 1;
  // What the resampler was built for; a frame that differs rebuilds it (see Resample).
  AVSampleFormat inputFormat = AV_SAMPLE_FMT_NONE;
  int inputRate = 0;
  AVChannelLayout inputLayout{};
  bool draining = false;
  bool resamplerFlushed = false;
  bool packetPending = false;  // a packet the codec answered "try again" to, sent again later
  int stalls = 0;              // "try again" from both sides of the codec in a row
  std::int64_t seekTarget = -1;
  std::int64_t position = -1;
  std::int64_t lastPacketTimestamp = AV_NOPTS_VALUE;
  CancelFunction cancel;
  bool cancelled = false;
  std::string error;

  ~State() {
    error.clear();
    cancel = nullptr;
    converted.clear();
    if (fifo != nullptr) av_audio_fifo_free(fifo);
    swr_free(&resampler);
    av_channel_layout_uninit(&inputLayout);
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&codec);
    CloseFormatInput(&format);
    bytes.reset();
  }

  bool Open() const {
    return format != nullptr && codec != nullptr && resampler != nullptr && fifo != nullptr &&
           streamIndex >= 0;
  }

  bool Cancelled() {
    if (cancelled) return true;
    if (!cancel) return false;
    try {
      cancelled = cancel();
    } catch (...) {
      cancelled = true;
    }
    if (cancelled) error.clear();
    return cancelled;
  }

  static int Interrupt(void* opaque) { return static_cast<State*>(opaque)->Cancelled() ? 1 : 0; }

  bool Fail(std::string message) {
    error = std::move(message);
    return false;
  }

  // After an FFmpeg failure: true when it was (or now is) a cancel, with the error text emptied.
  bool CancelledBy(int code) {
    if (code == AVERROR_EXIT) cancelled = true;
    if (!cancelled) Cancelled();
    if (cancelled) error.clear();
    return cancelled;
  }

  bool FailWith(const char* prefix, int code) {
    if (CancelledBy(code)) return false;
    return Fail(FfmpegFailureText(prefix, code));
  }

  AVStream* Stream() const { return format->streams[streamIndex]; }

  bool OpenInput(const std::u16string& path, SourceBytesProvider* provider) {
    if (Cancelled()) return false;
    SharedMediaBytes cached = provider != nullptr ? provider->Take(path) : nullptr;
    if (Cancelled()) return false;
    format = avformat_alloc_context();
    if (format == nullptr) return Fail("FFmpeg could not allocate an audio input context.");
    format->flags |= AVFMT_FLAG_FAST_SEEK;
    format->interrupt_callback.callback = &State::Interrupt;
    format->interrupt_callback.opaque = this;
    int opened = 0;
    if (cached) {
      InstallFileInput(format);
      bool bufferFailed = false;
      AVIOContext* io =
          OpenMemoryIo(cached, kMemoryBufferBytes, &format->interrupt_callback, &bufferFailed);
      if (io == nullptr) {
        avformat_free_context(format);
        format = nullptr;
        return Fail(bufferFailed ? "FFmpeg could not allocate a RAM audio buffer."
                                 : "FFmpeg could not allocate RAM audio I/O.");
      }
      bytes = std::move(cached);
      opened = OpenFormatInput(&format, io, "", nullptr);
    } else {
      opened =
          OpenMediaFile(&format, std::filesystem::path(crl::platform::NarrowText(path)), nullptr);
    }
    if (opened < 0) {
      format = nullptr;
      return FailWith("FFmpeg could not open audio: ", opened);
    }
    const int found = avformat_find_stream_info(format, nullptr);
    if (found < 0) return FailWith("FFmpeg could not read audio streams: ", found);
    return !Cancelled();
  }

  bool BuildResampler(const AVChannelLayout& layout, AVSampleFormat sampleFormat, int sampleRate) {
    swr_free(&resampler);
    av_channel_layout_uninit(&inputLayout);
    AVChannelLayout input{};
    // Streams that give only a channel count are read in the default order for that count.
    if (layout.order == AV_CHANNEL_ORDER_UNSPEC) {
      av_channel_layout_default(&input, layout.nb_channels);
    } else if (av_channel_layout_copy(&input, &layout) < 0) {
      return Fail("FFmpeg could not configure audio resampling.");
    }
    AVChannelLayout output{};
    av_channel_layout_default(&output, channels);
    const int made = swr_alloc_set_opts2(&resampler, &output, AV_SAMPLE_FMT_FLT, rate, &input,
                                         sampleFormat, sampleRate, 0, nullptr);
    av_channel_layout_uninit(&output);
    if (made < 0 || resampler == nullptr) {
      av_channel_layout_uninit(&input);
      swr_free(&resampler);
      return Fail("FFmpeg could not configure audio resampling.");
    }
    inputLayout = input;
    inputFormat = sampleFormat;
    inputRate = sampleRate;
    if (swr_init(resampler) < 0) {
      swr_free(&resampler);
      return Fail("FFmpeg could not initialize audio resampling.");
    }
    return true;
  }

  bool OpenStream(int requested) {
    if (Cancelled()) return false;
    const bool usable = requested >= 0 && static_cast<unsigned>(requested) < format->nb_streams &&
                        format->streams[requested]->codecpar->codec_type == AVMEDIA_TYPE_AUDIO;
    if (!usable) {
      requested = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
      if (requested < 0) return Fail("The media has no decodable audio stream.");
    }
    streamIndex = requested;
    if (!IsReadableCodec(Stream()->codecpar->codec_id)) return Fail(kUnreadableMediaSentence);
    const AVCodec* decoder = avcodec_find_decoder(Stream()->codecpar->codec_id);
    if (decoder == nullptr) return Fail("FFmpeg has no decoder for this audio codec.");
    codec = avcodec_alloc_context3(decoder);
    if (codec == nullptr || avcodec_parameters_to_context(codec, Stream()->codecpar) < 0) {
      return Fail("FFmpeg could not configure the audio decoder.");
    }
    codec->pkt_timebase = Stream()->time_base;
    codec->thread_count = 1;
    const int opened = avcodec_open2(codec, decoder, nullptr);
    if (opened < 0) return FailWith("FFmpeg could not open the audio decoder: ", opened);
    if (Cancelled()) return false;
    if (!BuildResampler(codec->ch_layout, codec->sample_fmt, codec->sample_rate)) return false;
    fifo = av_audio_fifo_alloc(AV_SAMPLE_FMT_FLT, channels, kFifoStartFrames);
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    if (fifo == nullptr || packet == nullptr || frame == nullptr) {
      return Fail("FFmpeg could not allocate audio decode buffers.");
    }
    return !Cancelled();
  }

  int FifoSize() const { return av_audio_fifo_size(fifo); }

  // Where the frame sits on the output's sample timeline; -1 when nothing tells.
  std::int64_t BlockPosition(const AVFrame* decoded) const {
    std::int64_t timestamp = decoded->best_effort_timestamp;
    if (timestamp == AV_NOPTS_VALUE) timestamp = decoded->pts;
    if (timestamp == AV_NOPTS_VALUE) timestamp = decoded->pkt_dts;
    if (timestamp == AV_NOPTS_VALUE) timestamp = lastPacketTimestamp;
    if (timestamp == AV_NOPTS_VALUE) return position;
    const AVRational base = Stream()->time_base;
    if (base.den == 0) return crl::UnitsFromTicks(0, rate);
    const std::int64_t ticks = crl::FrameStartTicks(timestamp, crl::Rational{base.den, base.num});
    return crl::UnitsFromTicks(ticks, rate);
  }

  bool FrameMatchesResampler(const AVFrame& decoded) const {
    return decoded.format == inputFormat && decoded.sample_rate == inputRate &&
           (av_channel_layout_compare(&decoded.ch_layout, &inputLayout) == 0 ||
            (decoded.ch_layout.order == AV_CHANNEL_ORDER_UNSPEC &&
             decoded.ch_layout.nb_channels == inputLayout.nb_channels));
  }

  // Resamples one decoded frame (or, with none, the resampler's buffered tail) and queues what
  // lies at or after a pending seek target.
  bool ResampleAndQueue(const AVFrame* decoded) {
    if (Cancelled()) return false;
    // A stream may change its sample format, rate or channels mid-way (joined files, damaged
    // data); the resampler would read the frame's planes by its old shape, past their end.
    if (decoded != nullptr && !FrameMatchesResampler(*decoded)) {
      if (decoded->ch_layout.nb_channels < 1 || decoded->sample_rate < 1) {
        return Fail(
            "FFmpeg audio decode failed: the decoder produced samples without channels or rate.");
      }
      if (!BuildResampler(decoded->ch_layout, static_cast<AVSampleFormat>(decoded->format),
                          decoded->sample_rate)) {
        return false;
      }
    }
    const int input = decoded != nullptr ? decoded->nb_samples : 0;
    const int capacity = swr_get_out_samples(resampler, input);
    if (capacity <= 0) return true;
    const std::size_t needed =
        static_cast<std::size_t>(capacity) * static_cast<std::size_t>(channels);
    if (converted.size() < needed) converted.resize(needed, 0.0f);
    auto* out = reinterpret_cast<std::uint8_t*>(converted.data());
    const int count = swr_convert(
        resampler, &out, capacity,
        decoded != nullptr ? const_cast<const std::uint8_t**>(decoded->extended_data) : nullptr,
        input);
    if (count < 0) return Fail("FFmpeg audio resampling failed: " + FfmpegErrorText(count));
    if (count == 0) return true;
    std::int64_t skip = 0;
    if (decoded != nullptr && seekTarget < 0) {
      if (position >= 0) position += count;
    } else if (decoded != nullptr) {
      const std::int64_t start = BlockPosition(decoded);
      if (start < 0) return true;
      position = start + count;
      if (seekTarget >= position) return true;
      skip = std::max<std::int64_t>(0, seekTarget - start);
      seekTarget = -1;
    }
    const std::int64_t keep = count - skip;
    if (keep <= 0) return true;
    if (av_audio_fifo_realloc(fifo, FifoSize() + static_cast<int>(keep)) < 0) {
      return Fail("FFmpeg could not grow the audio decode queue.");
    }
    void* from =
        converted.data() + static_cast<std::size_t>(skip) * static_cast<std::size_t>(channels);
    if (av_audio_fifo_write(fifo, &from, static_cast<int>(keep)) < keep) {
      return Fail("FFmpeg could not queue decoded audio.");
    }
    return true;
  }

  bool FinishStream() {
    if (resamplerFlushed) return true;
    resamplerFlushed = true;
    return ResampleAndQueue(nullptr);
  }

  // Sends the next packet of the stream, or the end of input. False when the step fails.
  // A packet that the codec answers "try again" to stays pending and goes again once the codec
  // has handed out its frames: dropping it would lose its audio.
  bool FeedCodec() {
    for (;;) {
      if (Cancelled()) return false;
      if (!packetPending) {
        const int read = av_read_frame(format, packet);
        if (read < 0) {
          if (CancelledBy(read)) return false;
          if (read != AVERROR_EOF)
            error = "FFmpeg could not read from the media: " + FfmpegErrorText(read);
          avcodec_send_packet(codec, nullptr);
          draining = true;
          return true;
        }
        if (packet->stream_index != streamIndex) {
          av_packet_unref(packet);
          continue;
        }
        if (packet->pts != AV_NOPTS_VALUE) {
          lastPacketTimestamp = packet->pts;
        } else if (packet->dts != AV_NOPTS_VALUE) {
          lastPacketTimestamp = packet->dts;
        }
        packetPending = true;
      }
      const int sent = avcodec_send_packet(codec, packet);
      if (sent == AVERROR(EAGAIN)) {
        // The codec holds output; take it first. A codec full in both directions twice running
        // would never move on.
        if (++stalls > 1) return FailWith("FFmpeg rejected an audio packet: ", sent);
        return true;
      }
      stalls = 0;
      av_packet_unref(packet);
      packetPending = false;
      if (sent < 0) return FailWith("FFmpeg rejected an audio packet: ", sent);
      return true;
    }
  }

  // Makes the queue non-empty, or reaches the end of the stream (success with nothing queued).
  bool DecodeStep() {
    if (FifoSize() > 0) return true;
    for (;;) {
      if (Cancelled()) return false;
      const int received = avcodec_receive_frame(codec, frame);
      if (received >= 0) {
        stalls = 0;
        const bool queued = ResampleAndQueue(frame);
        av_frame_unref(frame);
        if (!queued) return false;
        // A block wholly before a seek target queues nothing; ending the step there would make
        // Read report the end of the stream.
        if (FifoSize() > 0) return true;
        continue;
      }
      if (received == AVERROR_EOF) return FinishStream();
      if (received != AVERROR(EAGAIN)) return FailWith("FFmpeg audio decode failed: ", received);
      if (draining) return FinishStream();
      if (!FeedCodec()) return false;
      if (FifoSize() > 0) return true;
    }
  }
};

AudioDecoder AudioDecoder::Create() {
  QuietFfmpegLogOnce();
  return AudioDecoder();
}

AudioDecoder::AudioDecoder() : state_(std::make_unique<State>()) {}
AudioDecoder::~AudioDecoder() = default;
AudioDecoder::AudioDecoder(AudioDecoder&&) noexcept = default;
AudioDecoder& AudioDecoder::operator=(AudioDecoder&&) noexcept = default;

bool AudioDecoder::Open(const std::u16string& path, int streamIndex, int sampleRate, int channels,
                        SourceBytesProvider* bytes, CancelFunction cancel) {
  state_.reset();
  state_ = std::make_unique<State>();
  state_->cancel = std::move(cancel);
  state_->rate = std::max(sampleRate, 8000);
  state_->channels = std::max(channels, 1);
  return state_->OpenInput(path, bytes) && state_->OpenStream(streamIndex);
}

std::uint64_t AudioDecoder::Read(float* destination, std::uint64_t frames) {
  if (!state_ || !state_->Open() || destination == nullptr || frames == 0 || state_->Cancelled()) {
    return 0;
  }
  State& s = *state_;
  std::uint64_t delivered = 0;
  while (delivered < frames) {
    if (s.Cancelled()) break;
    if (s.FifoSize() == 0 && !s.DecodeStep()) break;
    const int queued = s.FifoSize();
    if (queued <= 0) break;
    const int wanted = static_cast<int>(
        std::min<std::uint64_t>(static_cast<std::uint64_t>(queued), frames - delivered));
    void* to = destination + delivered * static_cast<std::uint64_t>(s.channels);
    const int read = av_audio_fifo_read(s.fifo, &to, wanted);
    if (read <= 0) break;
    delivered += static_cast<std::uint64_t>(read);
  }
  return delivered;
}

bool AudioDecoder::Seek(std::int64_t ticks) {
  if (!state_ || !state_->Open() || state_->Cancelled()) return false;
  State& s = *state_;
  const std::int64_t t = std::max<std::int64_t>(ticks, 0);
  const AVStream* stream = s.Stream();
  const AVRational base = stream->time_base;
  const std::int64_t timestamp = crl::TimestampFromTicks(t, crl::Rational{base.num, base.den});
  const std::int64_t start = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
  StreamSeek seek;
  const int sought = seek.Start(s.format, s.streamIndex, timestamp, std::min(start, timestamp),
                                base.num > 0 ? base.den / base.num : 1);
  // A demuxer that refuses the position (FLAC's, in its last block once it has read to the end)
  // is asked for an earlier one: the samples before the target are dropped after decoding.
  if (sought < 0 && (s.CancelledBy(sought) || !seek.Earlier(s.format, s.streamIndex))) {
    return s.FailWith("FFmpeg could not seek audio: ", sought);
  }
  if (s.Cancelled()) return false;
  avcodec_flush_buffers(s.codec);
  av_packet_unref(s.packet);
  s.packetPending = false;
  s.stalls = 0;
  swr_close(s.resampler);
  if (swr_init(s.resampler) < 0) return s.Fail("FFmpeg could not reset audio resampling.");
  av_audio_fifo_reset(s.fifo);
  s.draining = false;
  s.resamplerFlushed = false;
  s.seekTarget = crl::UnitsFromTicks(t, s.rate);
  s.position = -1;
  s.lastPacketTimestamp = AV_NOPTS_VALUE;
  return true;
}

const std::string& AudioDecoder::LastError() const {
  static const std::string none;
  return state_ ? state_->error : none;
}

bool AudioDecoder::IsOpen() const {
  return state_ && state_->Open();
}

bool AudioDecoder::IsCancelled() const {
  return state_ && state_->cancelled;
}

void AudioDecoder::SetCancelCallback(CancelFunction cancel) {
  if (!state_) return;
  state_->cancel = std::move(cancel);
  state_->cancelled = false;
  state_->error.clear();
}

}  // namespace rhv::media
