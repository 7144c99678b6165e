#include "export/loudness/loudness_normalization.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavfilter/buffersink.h>
#include <libavfilter/buffersrc.h>
#include <libavutil/channel_layout.h>
#include <libavutil/dict.h>
#include <libavutil/error.h>
#include <libavutil/frame.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "audio/stretch/pitch_preserving_stretcher.h"
#include "platform/files/posix_file.h"

namespace rhv::exporting {
namespace {

constexpr std::int64_t kLoudnessBlockFrames = 4096;
// Normalised audio is handed to the file in pieces of about this many bytes.
constexpr size_t kLoudnessWriteChunk = 1 << 20;

std::string LoudnessFormat(const char* format, auto... values) {
  char text[256] = {};
  std::snprintf(text, sizeof text, format, values...);
  return text;
}

// A metadata value is taken only when its whole text is a finite number.
bool ParseLoudnessNumber(const char* text, double& value) {
  if (text == nullptr || *text == '\0') return false;
  char* end = nullptr;
  errno = 0;
  const double parsed = std::strtod(text, &end);
  if (end == text || *end != '\0' || !std::isfinite(parsed)) return false;
  value = parsed;
  return true;
}

// Everything one normalisation holds; freed on every way out.
struct LoudnessPass {
  AVFilterGraph* graph = nullptr;
  AVFilterContext* source = nullptr;
  AVFilterContext* sink = nullptr;
  AVFrame* frame = nullptr;
  std::int32_t rate = 0;
  std::int32_t channels = 0;
  std::int64_t nextInput = 0;
  std::int64_t written = 0;
  std::int64_t expected = 0;
  LoudnessReport measured;
  crl::platform::UniqueFd file;
  std::string pending;  // bytes not yet handed to the file
  std::string error;

  ~LoudnessPass() {
    av_frame_free(&frame);
    avfilter_graph_free(&graph);
  }

  bool Fail(std::string message) {
    error = std::move(message);
    return false;
  }

  bool Write(const float* samples, std::int64_t frames) {
    pending.append(reinterpret_cast<const char*>(samples),
                   static_cast<size_t>(frames) * static_cast<size_t>(channels) * sizeof(float));
    written += frames;
    if (pending.size() < kLoudnessWriteChunk) return true;
    const bool ok = crl::platform::WriteAll(file.get(), pending);
    pending.clear();
    return ok;
  }

  bool Build(const LoudnessSettings& settings, const std::filesystem::path& path);
  bool Drain();
};

bool LoudnessPass::Build(const LoudnessSettings& settings, const std::filesystem::path& path) {
  graph = avfilter_graph_alloc();
  if (graph == nullptr) return Fail("The loudness filter graph could not be allocated.");
  measured.targetLufs = settings.TargetLufs();
  measured.sampleRate = rate;
  measured.channels = channels;
  measured.sampleFrames = expected;

  AVChannelLayout layout{};
  av_channel_layout_default(&layout, channels);
  char layout_text[129] = {};
  const int described = av_channel_layout_describe(&layout, layout_text, sizeof layout_text);
  av_channel_layout_uninit(&layout);
  if (described < 0) {
    return Fail(engine::FormatFfmpegError("The loudness channel layout could not be described",
                                          described));
  }

  const std::vector<LoudnessFilterStep> steps = LoudnessFilterSteps(settings, rate, layout_text);
  std::vector<const AVFilter*> filters;
  for (const LoudnessFilterStep& step : steps) {
    const AVFilter* filter = avfilter_get_by_name(step.filter.c_str());
    if (filter == nullptr) return Fail("The FFmpeg loudness filters are unavailable.");
    filters.push_back(filter);
  }
  AVFilterContext* previous = nullptr;
  for (size_t i = 0; i < steps.size(); ++i) {
    AVFilterContext* context = nullptr;
    int result = avfilter_graph_create_filter(
        &context, filters[i], steps[i].instance.c_str(),
        steps[i].options.empty() ? nullptr : steps[i].options.c_str(), nullptr, graph);
    if (result >= 0 && previous != nullptr) result = avfilter_link(previous, 0, context, 0);
    if (result < 0) {
      return Fail(
          engine::FormatFfmpegError("The loudness filter graph could not be configured", result));
    }
    if (i == 0) source = context;
    sink = context;
    previous = context;
  }
  const int configured = avfilter_graph_config(graph, nullptr);
  if (configured < 0) {
    return Fail(
        engine::FormatFfmpegError("The loudness filter graph could not be configured", configured));
  }
  file = crl::platform::CreateFileReplacingName(path, 0600);
  if (!file.valid()) return Fail("The normalized audio temporary file could not be created.");
  return true;
}

bool LoudnessPass::Drain() {
  if (frame == nullptr) frame = av_frame_alloc();
  if (frame == nullptr) return Fail("A normalized audio frame could not be allocated.");
  while (true) {
    const int result = av_buffersink_get_frame(sink, frame);
    if (result == AVERROR(EAGAIN) || result == AVERROR_EOF) return true;
    if (result < 0) {
      return Fail(engine::FormatFfmpegError("Normalized audio could not be read", result));
    }
    if (frame->format != AV_SAMPLE_FMT_FLT || frame->ch_layout.nb_channels != channels) {
      av_frame_unref(frame);
      return Fail("Loudness normalization returned an unexpected audio format.");
    }
    double value = 0.0;
    if (const AVDictionaryEntry* e = av_dict_get(frame->metadata, "lavfi.r128.I", nullptr, 0);
        e != nullptr && ParseLoudnessNumber(e->value, value)) {
      measured.integratedLufs = value;
    }
    if (const AVDictionaryEntry* e = av_dict_get(frame->metadata, "lavfi.r128.LRA", nullptr, 0);
        e != nullptr && ParseLoudnessNumber(e->value, value)) {
      measured.loudnessRangeLu = value;
    }
    if (const AVDictionaryEntry* e =
            av_dict_get(frame->metadata, "lavfi.r128.true_peak", nullptr, 0);
        e != nullptr && ParseLoudnessNumber(e->value, value) && value > 0.0) {
      measured.maximumTruePeakDbtp = std::max(measured.maximumTruePeakDbtp, 20.0 * std::log10(value));
    }
    const std::int64_t frames = std::min<std::int64_t>(frame->nb_samples, expected - written);
    const bool ok =
        frames <= 0 || Write(reinterpret_cast<const float*>(frame->extended_data[0]), frames);
    av_frame_unref(frame);
    if (!ok) return Fail("Normalized audio could not be written.");
  }
}

}  // namespace

bool LoudnessChannelsSupported(std::int32_t channels) {
  return channels == 1 || channels == 2 || channels == 6;
}

std::vector<LoudnessFilterStep> LoudnessFilterSteps(const LoudnessSettings& settings,
                                                    std::int32_t sampleRate,
                                                    const std::string& layout) {
  std::vector<LoudnessFilterStep> steps;
  steps.push_back({"source", "abuffer",
                   LoudnessFormat("time_base=1/%d:sample_rate=%d:sample_fmt=flt:channel_layout=%s",
                                  sampleRate, sampleRate, layout.c_str())});
  steps.push_back({"loudness", "loudnorm",
                   LoudnessFormat("I=%.3f:LRA=7.0:TP=0.0:linear=false:print_format=none",
                                  settings.TargetLufs())});
  if (settings.limiterEnabled) {
    steps.push_back(
        {"limiter", "alimiter",
         LoudnessFormat("limit=%.12g:attack=%.3f:release=%.3f:level=false:latency=true",
                        std::pow(10.0, settings.limiterCeiling / 20.0), settings.limiterAttackMs,
                        settings.limiterReleaseMs)});
  }
  // FFmpeg 5.1 cannot pick a layout for the meter's input from loudnorm's output on its own;
  // naming it on the resampler settles the link.
  steps.push_back(
      {"resample", "aresample", LoudnessFormat("%d:ochl=%s", sampleRate, layout.c_str())});
  steps.push_back({"meter", "ebur128", "metadata=1:peak=true"});
  steps.push_back({"format", "aformat",
                   LoudnessFormat("sample_fmts=flt:sample_rates=%d:channel_layouts=%s",
                                  sampleRate, layout.c_str())});
  steps.push_back({"sink", "abuffersink", ""});
  return steps;
}

bool NormalizeLoudness(const LoudnessSettings& settings, std::int32_t sampleRate,
                       std::int32_t channels, std::int64_t totalFrames, const LoudnessPull& pull,
                       const std::filesystem::path& temporaryPath, LoudnessReport* report,
                       std::string* error, const LoudnessProgress& progress,
                       const LoudnessCancel& cancel) {
  LoudnessPass pass;
  const auto finish = [&](bool ok) {
    if (!ok && error != nullptr) *error = pass.error;
    return ok;
  };
  if (!settings.enabled || !pull || temporaryPath.empty() || sampleRate < 8000 ||
      !LoudnessChannelsSupported(channels) || totalFrames <= 0) {
    return finish(pass.Fail("The loudness normalization request is invalid."));
  }
  pass.rate = sampleRate;
  pass.channels = channels;
  pass.expected = totalFrames;
  if (!pass.Build(settings, temporaryPath)) return finish(false);

  const size_t width = static_cast<size_t>(channels);
  std::vector<float> input(static_cast<size_t>(kLoudnessBlockFrames) * width, 0.0f);
  std::int64_t done = 0;
  while (done < totalFrames) {
    if (cancel && cancel()) return finish(pass.Fail("Loudness normalization was canceled."));
    const std::int64_t k = std::min(totalFrames - done, kLoudnessBlockFrames);
    if (pull(input.data(), k) != k) {
      return finish(pass.Fail("The export audio mixer ended during loudness analysis."));
    }
    AVFrame* frame = av_frame_alloc();
    if (frame == nullptr) return finish(pass.Fail("A loudness input frame could not be allocated."));
    frame->format = AV_SAMPLE_FMT_FLT;
    frame->sample_rate = sampleRate;
    av_channel_layout_default(&frame->ch_layout, channels);
    frame->nb_samples = static_cast<int>(k);
    frame->pts = pass.nextInput;
    int result = av_frame_get_buffer(frame, 0);
    if (result >= 0) result = av_frame_make_writable(frame);
    if (result >= 0) {
      std::memcpy(frame->extended_data[0], input.data(),
                  static_cast<size_t>(k) * width * sizeof(float));
      result = av_buffersrc_add_frame_flags(pass.source, frame, AV_BUFFERSRC_FLAG_KEEP_REF);
    }
    av_frame_free(&frame);
    if (result < 0) {
      return finish(pass.Fail(
          engine::FormatFfmpegError("Audio could not be submitted for loudness normalization",
                                    result)));
    }
    pass.nextInput += k;
    if (!pass.Drain()) return finish(false);
    done += k;
    if (progress) progress(done, totalFrames);
  }

  const int ended = av_buffersrc_add_frame_flags(pass.source, nullptr, 0);
  if (ended < 0 && ended != AVERROR_EOF) {
    return finish(
        pass.Fail(engine::FormatFfmpegError("Loudness normalization could not be finalized", ended)));
  }
  if (!pass.Drain()) return finish(false);

  const std::vector<float> silence(static_cast<size_t>(kLoudnessBlockFrames) * width, 0.0f);
  while (pass.written < pass.expected) {
    const std::int64_t k = std::min(pass.expected - pass.written, kLoudnessBlockFrames);
    if (!pass.Write(silence.data(), k)) {
      return finish(pass.Fail("Normalized audio could not be padded to the export duration."));
    }
  }
  if (!crl::platform::WriteAll(pass.file.get(), pass.pending) || !pass.file.Close()) {
    return finish(pass.Fail("The normalized audio temporary file could not be finalized."));
  }
  pass.pending.clear();
  if (report != nullptr) *report = pass.measured;
  return finish(true);
}

}  // namespace rhv::exporting
