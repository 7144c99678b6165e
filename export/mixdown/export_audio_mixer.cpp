#include "export/mixdown/export_audio_mixer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "audio/clip_audio/clip_audio_reading.h"
#include "audio/clip_audio/media_clip_decoder.h"
#include "audio/mixing/clip_mix.h"
#include "platform/time/tick_math.h"

namespace rhv::exporting {
namespace {

// An opener that reports nothing tells the export no more than this.
constexpr const char* kExportMixerOpenFailure = "The audio of a clip could not be opened.";

bool ExportMixerUnitSpeed(const project::Clip& clip) {
  return clip.speed.rate.num == clip.speed.rate.den && !clip.speed.reverse;
}

// Infinity and not-a-number become silence; everything else is held within full scale.
float ExportMixerSanitise(float sample) {
  std::uint32_t bits = 0;
  std::memcpy(&bits, &sample, sizeof bits);
  if ((bits & 0x7f800000u) == 0x7f800000u) return 0.0f;
  return std::clamp(sample, -1.0f, 1.0f);
}

// The optimized copy serves only when it is ready; the export's mix never asks for it.
const std::u16string& ExportMixerMediaPath(const project::MediaItem& item) {
  if (item.optimizedState == project::OptimizedMediaState::Ready && !item.optimizedPath.empty()) {
    return item.optimizedPath;
  }
  return item.path;
}

int ExportMixerChannelMode(const project::MediaItem& item) {
  return static_cast<int>(item.interpretation.audioChannels);
}

}  // namespace

std::int64_t ExportAudioFrameCount(std::int64_t startTick, std::int64_t endTick,
                                   std::int32_t sampleRate) {
  if (sampleRate <= 0 || endTick <= startTick) return 0;
  return crl::MulDiv128(endTick, sampleRate, engine::kTicksPerSecond) -
         crl::MulDiv128(startTick, sampleRate, engine::kTicksPerSecond);
}

ExportAudioMixer::ExportAudioMixer() : ExportAudioMixer(engine::MediaClipAudioDecoderOpener()) {}

ExportAudioMixer::ExportAudioMixer(engine::OpenClipAudioDecoder open) : open_(std::move(open)) {}

ExportAudioMixer::~ExportAudioMixer() = default;

std::int64_t ExportAudioMixer::Samples(std::int64_t ticks) const {
  return crl::MulDiv128(ticks, rate_, engine::kTicksPerSecond);
}

std::int64_t ExportAudioMixer::Ticks(std::int64_t samples) const {
  return crl::MulDiv128(samples, engine::kTicksPerSecond, rate_);
}

bool ExportAudioMixer::Prepare(engine::AudioMix mix, media::SourceBytesProvider* cache,
                               std::int64_t rangeStart, std::int64_t rangeEnd) {
  rate_ = std::max<std::int32_t>(mix.sampleRate, 8000);
  channels_ = std::clamp<std::int32_t>(mix.channels, 1, 8);
  duration_ = std::max<std::int64_t>(mix.duration, 0);
  crossfades_ = std::move(mix.transitions);
  cache_ = cache;
  sources_.clear();
  decode_scratch_.clear();
  clip_block_.clear();
  varispeed_work_.clear();
  error_.clear();

  const std::int64_t begin = duration_ < rangeStart ? duration_ : std::max<std::int64_t>(rangeStart, 0);
  const std::int64_t end = rangeEnd > begin ? std::min(rangeEnd, duration_) : duration_;
  begin_ = position_ = Samples(begin);
  end_ = Samples(end);
  if (position_ >= end_) {
    begin_ = position_ = end_ = 0;
    error_ = "The export audio range is empty.";
    return false;
  }

  sources_.reserve(mix.sources.size());
  for (engine::AudioMixSource& entry : mix.sources) {
    auto source = std::make_unique<ExportAudioMixerClipSource>();
    source->effectiveClip =
        engine::ExtendClipForCrossfades(entry.clip, entry.mediaItem.duration, crossfades_);
    source->mediaItem = std::move(entry.mediaItem);
    source->clip = std::move(entry.clip);
    source->containerId = entry.containerId;
    source->containerBaseGain = std::move(entry.containerBaseGain);
    source->containerTimeOffset = entry.containerTimeOffset;
    sources_.push_back(std::move(source));
  }
  return true;
}

void ExportAudioMixer::Fail(ExportAudioMixerClipSource& source, const std::string& message) {
  source.failed = true;
  if (error_.empty()) error_ = message.empty() ? kExportMixerOpenFailure : message;
}

bool ExportAudioMixer::EnsureOpen(ExportAudioMixerClipSource& source) {
  if (source.opened) return true;
  std::string error;
  if (open_) {
    source.decoder = open_(ExportMixerMediaPath(source.mediaItem), source.clip.streamIndex, rate_,
                           channels_, cache_, [] { return false; }, error);
  }
  if (source.decoder == nullptr) {
    Fail(source, error);
    return false;
  }
  source.opened = true;
  return true;
}

std::uint64_t ExportAudioMixer::Read(float* destination, std::uint64_t frames) {
  if (destination == nullptr || frames == 0 || position_ >= end_) return 0;
  const std::int64_t n =
      std::min<std::int64_t>(end_ - position_, static_cast<std::int64_t>(
                                                   std::min<std::uint64_t>(frames, INT64_MAX)));
  const size_t samples = static_cast<size_t>(n) * static_cast<size_t>(channels_);
  std::fill_n(destination, samples, 0.0f);
  if (clip_block_.size() < samples) clip_block_.resize(samples);
  if (decode_scratch_.size() < samples) decode_scratch_.resize(samples);

  for (const std::unique_ptr<ExportAudioMixerClipSource>& source : sources_) {
    if (source->failed || !source->clip.enabled) continue;
    MixClip(*source, destination, n);
  }

  for (size_t i = 0; i < samples; ++i)
    destination[i] = ExportMixerSanitise(destination[i]);
  position_ += n;
  return static_cast<std::uint64_t>(n);
}

void ExportAudioMixer::MixClip(ExportAudioMixerClipSource& s, float* destination,
                               std::int64_t n) {
  const project::Clip& effective = s.effectiveClip;
  const std::int64_t effective_start = Samples(effective.timelineStart);
  const std::int64_t effective_end = Samples(effective.timelineStart + effective.timelineDuration);
  const std::int64_t h = std::max(position_, effective_start);
  const std::int64_t g = std::min(effective_end, position_ + n);
  if (h >= g) return;
  const std::int64_t start = Samples(s.clip.timelineStart);
  const std::int64_t latency = engine::AudioEffectLatency(s.clip, rate_, channels_);
  if (!EnsureOpen(s)) return;

  const size_t width = static_cast<size_t>(channels_);
  std::fill_n(clip_block_.begin(), static_cast<size_t>(n) * width, 0.0f);
  const int mode = ExportMixerChannelMode(s.mediaItem);
  const std::int64_t d = h - position_;
  float* block = clip_block_.data();
  const bool seek = h != s.nextPosition;
  if (seek && latency > 0) s.preroll.assign(static_cast<size_t>(latency) * width, 0.0f);

  if (ExportMixerUnitSpeed(s.clip)) {
    if (seek) {
      if (!s.decoder->Seek(effective.SourceTimeAt(Ticks(h)))) {
        Fail(s, s.decoder->LastError());
        return;
      }
      engine::ResetAudioEffectStates(s.effects);
      if (latency > 0) {
        // The chain runs `latency` frames behind: the frames before h line its output up.
        const size_t got = s.decoder->Read(s.preroll.data(), static_cast<size_t>(latency));
        std::fill(s.preroll.begin() + static_cast<std::ptrdiff_t>(got * width), s.preroll.end(),
                  0.0f);
        engine::ApplyChannelMode(mode, s.preroll.data(), latency, channels_);
        engine::ProcessAudioEffects(s.effects, s.clip, {h - start - latency, 1, rate_},
                                    s.preroll.data(), latency, channels_);
      }
    }
    const std::int64_t wanted = g - h;
    const std::int64_t got = static_cast<std::int64_t>(
        s.decoder->Read(block + static_cast<size_t>(d) * width, static_cast<size_t>(wanted)));
    if (got == 0 && !s.decoder->LastError().empty()) {
      Fail(s, s.decoder->LastError());
      return;
    }
    // Past the media's end the chain still holds sound: it rings out through the zeros.
    const std::int64_t length = got < wanted && latency > 0 ? wanted : got;
    if (length == 0) return;
    s.nextPosition = h + length;
    engine::ApplyChannelMode(mode, block + static_cast<size_t>(d) * width, length, channels_);
    ProcessAndMix(s, destination, d, d + length - 1, h, g);
    return;
  }

  std::string error;
  if (engine::UsesPitchPreservingStretch(s.clip)) {
    if (seek) {
      engine::ResetAudioEffectStates(s.effects);
      if (latency > 0) {
        if (!s.stretcher.ReadFrames(*s.decoder, mode, effective, rate_, channels_, h, latency,
                                    s.preroll.data(), decode_scratch_, error)) {
          Fail(s, error.empty() ? s.decoder->LastError() : error);
          return;
        }
        engine::ProcessAudioEffects(s.effects, s.clip, {h - start - latency, 1, rate_},
                                    s.preroll.data(), latency, channels_);
      }
    }
    if (!s.stretcher.ReadFrames(*s.decoder, mode, effective, rate_, channels_, h + latency, g - h,
                                block + static_cast<size_t>(d) * width, decode_scratch_, error)) {
      Fail(s, error.empty() ? s.decoder->LastError() : error);
      return;
    }
    s.nextPosition = g;
    ProcessAndMix(s, destination, d, g - position_ - 1, h, g);
    return;
  }

  s.stretcher.Reset();
  engine::VarispeedReadRange range;
  if (seek) {
    engine::ResetAudioEffectStates(s.effects);
    if (latency > 0) {
      if (!engine::ReadVarispeedClipAudio(*s.decoder, mode, effective, rate_, channels_, h, 1,
                                          static_cast<std::int32_t>(latency), s.preroll.data(),
                                          decode_scratch_, varispeed_work_, range, error, 0)) {
        Fail(s, error.empty() ? s.decoder->LastError() : error);
        return;
      }
      engine::ProcessAudioEffects(s.effects, s.clip, {h - start - latency, 1, rate_},
                                  s.preroll.data(), latency, channels_);
    }
  }
  range = engine::VarispeedReadRange();
  if (!engine::ReadVarispeedClipAudio(*s.decoder, mode, effective, rate_, channels_, position_, 1,
                                      static_cast<std::int32_t>(n), block, decode_scratch_,
                                      varispeed_work_, range, error, latency)) {
    Fail(s, error.empty() ? s.decoder->LastError() : error);
    return;
  }
  if (range.firstIndex < 0 || range.lastIndex < range.firstIndex) return;
  s.nextPosition = position_ + range.lastIndex + 1;
  ProcessAndMix(s, destination, range.firstIndex, range.lastIndex, h, g);
}

void ExportAudioMixer::ProcessAndMix(ExportAudioMixerClipSource& s, float* destination,
                                     std::int64_t a, std::int64_t b, std::int64_t h,
                                     std::int64_t g) {
  const size_t width = static_cast<size_t>(channels_);
  const std::int64_t frames = b - a + 1;
  if (frames <= 0) return;
  const std::int64_t start = Samples(s.clip.timelineStart);
  float* block = clip_block_.data() + static_cast<size_t>(a) * width;
  engine::ProcessAudioEffects(s.effects, s.clip, {position_ + a - start, 1, rate_}, block, frames,
                              channels_);
  const engine::ClipTransitionPair pair =
      engine::CollectClipTransitions(crossfades_, s.clip.id, Ticks(h), Ticks(g));
  engine::ClipMixRequest request;
  request.clip = &s.clip;
  request.source = block;
  request.destination = destination + static_cast<size_t>(a) * width;
  request.frameCount = static_cast<std::uint64_t>(frames);
  request.channels = channels_;
  request.timelineFrame = position_ + a;
  request.frameStep = 1;
  request.sampleRate = rate_;
  request.clipStartFrame = start;
  request.transitions = &pair;
  if (s.containerId != 0) {
    request.containerId = s.containerId;
    request.containerBaseGain = &s.containerBaseGain;
    request.containerTimeOffset = s.containerTimeOffset;
  }
  engine::MixClipIntoBus(request);
}

std::function<std::int64_t(float* frames, std::int64_t count)> ExportAudioPull(
    ExportAudioMixer& mixer) {
  return [&mixer](float* frames, std::int64_t count) -> std::int64_t {
    if (!mixer.LastError().empty() || count <= 0) return 0;
    return static_cast<std::int64_t>(mixer.Read(frames, static_cast<std::uint64_t>(count)));
  };
}

}  // namespace rhv::exporting
