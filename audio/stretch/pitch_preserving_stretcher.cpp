#include "audio/stretch/pitch_preserving_stretcher.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "audio/clip_audio/clip_audio_reading.h"

namespace rhv::engine {

std::string FormatFfmpegError(const char* message, int ffmpegError) {
  char text[64] = {};
  av_strerror(ffmpegError, text, sizeof text);
  return std::string(message) + ": " + text;
}

std::vector<double> SplitTempoStages(double speed) {
  std::vector<double> stages;
  double remaining = speed;
  while (remaining > 2.0) {
    stages.push_back(2.0);
    remaining /= 2.0;
  }
  while (remaining < 0.5) {
    stages.push_back(0.5);
    remaining *= 2.0;
  }
  if (std::fabs(remaining - 1.0) > 1e-7) stages.push_back(remaining);
  return stages;
}

struct PitchPreservingStretcher::State {
  AVFilterGraph* graph = nullptr;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  int32_t sampleRate = 0;
  int32_t channels = 0;
  double speed = 1.0;
  uint64_t framesSubmitted = 0;
  bool inputEnded = false;
  bool outputEnded = false;
  std::vector<float> output;
  uint64_t readPosition = 0;
};

PitchPreservingStretcher::PitchPreservingStretcher() : state_(std::make_unique<State>()) {}

PitchPreservingStretcher::~PitchPreservingStretcher() {
  Reset();
}

void PitchPreservingStretcher::Reset() {
  if (state_->graph != nullptr) avfilter_graph_free(&state_->graph);
  std::vector<float> keep = std::move(state_->output);  // the queue's memory is reused
  keep.clear();
  *state_ = State();
  state_->output = std::move(keep);
}

bool PitchPreservingStretcher::Configure(int32_t sampleRate, int32_t channels, double speed,
                                         std::string& error) {
  error.clear();
  Reset();
  if (sampleRate < 1 || channels < 1 || !std::isfinite(speed) || speed < 0.01 || speed > 100.0) {
    error = "Pitch-preserving audio speed must be between 1% and 10000%.";
    return false;
  }
  State& s = *state_;
  s.graph = avfilter_graph_alloc();
  if (s.graph == nullptr) {
    error = "The pitch-preserving audio graph could not be allocated.";
    return false;
  }
  AVChannelLayout layout;
  av_channel_layout_default(&layout, channels);
  char layout_text[128] = {};
  const int described = av_channel_layout_describe(&layout, layout_text, sizeof layout_text);
  av_channel_layout_uninit(&layout);
  if (described < 0) {
    error = FormatFfmpegError("The audio channel layout could not be described", described);
    Reset();
    return false;
  }
  const AVFilter* abuffer = avfilter_get_by_name("abuffer");
  const AVFilter* atempo = avfilter_get_by_name("atempo");
  const AVFilter* aformat = avfilter_get_by_name("aformat");
  const AVFilter* abuffersink = avfilter_get_by_name("abuffersink");
  if (abuffer == nullptr || atempo == nullptr || aformat == nullptr || abuffersink == nullptr) {
    error = "The FFmpeg audio tempo filters are unavailable.";
    Reset();
    return false;
  }
  int result = 0;
  const auto chain = [&]() -> int {
    char args[384];
    std::snprintf(args, sizeof args,
                  "time_base=1/%d:sample_rate=%d:sample_fmt=flt:channel_layout=%s", sampleRate,
                  sampleRate, layout_text);
    int r = avfilter_graph_create_filter(&s.source, abuffer, "source", args, nullptr, s.graph);
    if (r < 0) return r;
    AVFilterContext* last = s.source;
    const std::vector<double> stages = SplitTempoStages(speed);
    for (size_t k = 0; k < stages.size(); ++k) {
      char name[32];
      char factor[64];
      std::snprintf(name, sizeof name, "tempo%d", static_cast<int>(k));
      std::snprintf(factor, sizeof factor, "%.12g", stages[k]);
      AVFilterContext* tempo = nullptr;
      r = avfilter_graph_create_filter(&tempo, atempo, name, factor, nullptr, s.graph);
      if (r < 0) return r;
      r = avfilter_link(last, 0, tempo, 0);
      if (r < 0) return r;
      last = tempo;
    }
    char format_args[256];
    std::snprintf(format_args, sizeof format_args,
                  "sample_fmts=flt:sample_rates=%d:channel_layouts=%s", sampleRate, layout_text);
    AVFilterContext* format = nullptr;
    r = avfilter_graph_create_filter(&format, aformat, "format", format_args, nullptr, s.graph);
    if (r < 0) return r;
    r = avfilter_link(last, 0, format, 0);
    if (r < 0) return r;
    r = avfilter_graph_create_filter(&s.sink, abuffersink, "sink", nullptr, nullptr, s.graph);
    if (r < 0) return r;
    r = avfilter_link(format, 0, s.sink, 0);
    if (r < 0) return r;
    return avfilter_graph_config(s.graph, nullptr);
  };
  result = chain();
  if (result < 0) {
    error = FormatFfmpegError("The pitch-preserving audio graph could not be configured", result);
    Reset();
    return false;
  }
  s.sampleRate = sampleRate;
  s.channels = channels;
  s.speed = speed;
  return true;
}

bool PitchPreservingStretcher::Matches(int32_t sampleRate, int32_t channels, double speed) const {
  return state_->graph != nullptr && state_->sampleRate == sampleRate &&
         state_->channels == channels && std::fabs(speed - state_->speed) < 1e-7;
}

bool PitchPreservingStretcher::Drain(std::string& error) {
  State& s = *state_;
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr) {
    error = "A pitch-preserving audio frame could not be allocated.";
    return false;
  }
  bool ok = true;
  for (;;) {
    const int r = av_buffersink_get_frame(s.sink, frame);
    if (r == AVERROR(EAGAIN)) break;
    if (r == AVERROR_EOF) {
      s.outputEnded = true;
      break;
    }
    if (r < 0) {
      error = FormatFfmpegError("Pitch-preserving audio could not be read", r);
      ok = false;
      break;
    }
    if (frame->format != AV_SAMPLE_FMT_FLT || frame->ch_layout.nb_channels != s.channels) {
      error = "Pitch-preserving audio returned an unexpected format.";
      av_frame_unref(frame);
      ok = false;
      break;
    }
    const auto* data = reinterpret_cast<const float*>(frame->data[0]);
    s.output.insert(
        s.output.end(), data,
        data + static_cast<size_t>(frame->nb_samples) * static_cast<size_t>(s.channels));
    av_frame_unref(frame);
  }
  av_frame_free(&frame);
  return ok;
}

bool PitchPreservingStretcher::Submit(const float* frames, uint64_t count, std::string& error) {
  error.clear();
  State& s = *state_;
  if (s.source == nullptr || frames == nullptr || count == 0) return true;
  if (s.inputEnded) {
    error = "Pitch-preserving audio was submitted after its input ended.";
    return false;
  }
  AVFrame* frame = av_frame_alloc();
  if (frame == nullptr) {
    error = "A pitch-preserving input frame could not be allocated.";
    return false;
  }
  frame->format = AV_SAMPLE_FMT_FLT;
  frame->sample_rate = s.sampleRate;
  av_channel_layout_default(&frame->ch_layout, s.channels);
  frame->nb_samples = static_cast<int>(count);
  frame->pts = static_cast<int64_t>(s.framesSubmitted);
  int r = av_frame_get_buffer(frame, 0);
  if (r >= 0) r = av_frame_make_writable(frame);
  if (r >= 0) {
    std::memcpy(frame->data[0], frames,
                static_cast<size_t>(count) * static_cast<size_t>(s.channels) * sizeof(float));
    r = av_buffersrc_add_frame_flags(s.source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
  }
  av_frame_free(&frame);
  if (r < 0) {
    error = FormatFfmpegError("Pitch-preserving audio could not be submitted", r);
    return false;
  }
  s.framesSubmitted += count;
  return Drain(error);
}

bool PitchPreservingStretcher::Finish(std::string& error) {
  error.clear();
  State& s = *state_;
  if (s.source == nullptr) return true;
  if (!s.inputEnded) {
    s.inputEnded = true;
    const int r = av_buffersrc_add_frame_flags(s.source, nullptr, 0);
    if (r < 0 && r != AVERROR_EOF) {
      error = FormatFfmpegError("Pitch-preserving audio could not be finalized", r);
      return false;
    }
  }
  return Drain(error);
}

uint64_t PitchPreservingStretcher::AvailableFrames() const {
  const State& s = *state_;
  if (s.channels <= 0 || s.output.empty()) return 0;
  return (s.output.size() - s.readPosition) / static_cast<uint64_t>(s.channels);
}

uint64_t PitchPreservingStretcher::Read(float* destination, uint64_t maxFrames) {
  State& s = *state_;
  if (destination == nullptr || maxFrames == 0) return 0;
  const uint64_t n = std::min(maxFrames, AvailableFrames());
  const uint64_t floats = n * static_cast<uint64_t>(s.channels);
  std::copy_n(s.output.data() + s.readPosition, floats, destination);
  s.readPosition += floats;
  if (s.readPosition >= s.output.size()) {
    s.output.clear();
    s.readPosition = 0;
  }
  return n;
}

bool PitchPreservingStretcher::OutputEnded() const {
  return state_->outputEnded;
}

bool UsesPitchPreservingStretch(const project::Clip& clip) {
  const crl::Rational rate = clip.speed.rate;
  return clip.speed.preservePitch && rate.num != 0 && rate.den != 0 && rate.num != rate.den;
}

void ClipStretchReader::Reset() {
  next_output_frame_ = -1;
  source_start_ = 0;
  source_end_ = 0;
  cursor_ = 0;
  reverse_ = false;
  stretcher_.Reset();
}

bool ClipStretchReader::ReadFrames(ClipAudioDecoder& decoder, int channelMode,
                                   const project::Clip& clip, int32_t sampleRate, int32_t channels,
                                   int64_t timelineFrame, int64_t frameCount, float* destination,
                                   std::vector<float>& scratch, std::string& error) {
  error.clear();
  if (destination == nullptr || frameCount <= 0 || sampleRate <= 0 || channels <= 0) return true;
  const size_t width = static_cast<size_t>(channels);
  std::fill(destination, destination + static_cast<size_t>(frameCount) * width, 0.0f);
  const crl::Rational rate = clip.speed.rate;
  const double speed =
      rate.num == 0 || rate.den == 0
          ? 1.0
          : std::fabs(static_cast<double>(rate.num) / static_cast<double>(rate.den));

  if (timelineFrame != next_output_frame_ || !stretcher_.Matches(sampleRate, channels, speed)) {
    Reset();
    if (!stretcher_.Configure(sampleRate, channels, speed, error)) return false;
    source_start_ = TicksToFrames(clip.sourceIn, sampleRate);
    source_end_ = TicksToFrames(clip.sourceOut, sampleRate);
    if (source_start_ >= source_end_) {
      Reset();
      error = "The clip source range is empty.";
      return false;
    }
    reverse_ = clip.speed.reverse;
    const int64_t clip_start = TicksToFrames(clip.timelineStart, sampleRate);
    const int64_t offset = static_cast<int64_t>(
        std::floor(std::max(0.0, static_cast<double>(timelineFrame - clip_start) * speed)));
    cursor_ = reverse_ ? source_end_ - 1 - offset : source_start_ + offset;
    cursor_ = std::clamp(cursor_, source_start_, source_end_ - 1);
  }

  constexpr int64_t kChunk = 2048;
  int64_t delivered = 0;
  while (delivered < frameCount) {
    delivered +=
        static_cast<int64_t>(stretcher_.Read(destination + static_cast<size_t>(delivered) * width,
                                             static_cast<uint64_t>(frameCount - delivered)));
    // The flush hands over the graph's tail together with its end: the end counts only once
    // that tail has been read.
    if (delivered >= frameCount || stretcher_.OutputEnded()) break;
    const int64_t remaining = reverse_ ? cursor_ - source_start_ + 1 : source_end_ - cursor_;
    int64_t arrived = 0;
    if (remaining > 0) {
      const int64_t length = std::min(remaining, kChunk);
      const int64_t read_start = reverse_ ? cursor_ - length + 1 : cursor_;
      if (!decoder.Seek(FramesToTicks(read_start, sampleRate))) {
        error = decoder.LastError();
        return false;
      }
      scratch.resize(static_cast<size_t>(length) * width);
      arrived = static_cast<int64_t>(decoder.Read(scratch.data(), static_cast<size_t>(length)));
      if (arrived > 0) {
        ApplyChannelMode(channelMode, scratch.data(), arrived, channels);
        int64_t chunk = arrived;
        if (reverse_) {
          // Padding before the reversal keeps every chunk aligned with its source frames.
          std::fill(scratch.begin() + static_cast<ptrdiff_t>(arrived * channels), scratch.end(),
                    0.0f);
          chunk = length;
          for (int64_t i = 0; i < length / 2; ++i) {
            std::swap_ranges(scratch.begin() + static_cast<ptrdiff_t>(i * channels),
                             scratch.begin() + static_cast<ptrdiff_t>((i + 1) * channels),
                             scratch.begin() + static_cast<ptrdiff_t>((length - 1 - i) * channels));
          }
          cursor_ = read_start - 1;
        } else {
          cursor_ += arrived;
        }
        if (!stretcher_.Submit(scratch.data(), static_cast<uint64_t>(chunk), error)) return false;
        continue;
      }
      if (!decoder.LastError().empty()) {
        error = decoder.LastError();
        return false;
      }
    }
    const uint64_t before = stretcher_.AvailableFrames();
    if (!stretcher_.Finish(error)) return false;
    // A graph that neither ends nor gives more after its flush would keep this loop going.
    if (stretcher_.AvailableFrames() == before && !stretcher_.OutputEnded()) break;
  }
  next_output_frame_ = timelineFrame + frameCount;
  return true;
}

}  // namespace rhv::engine
