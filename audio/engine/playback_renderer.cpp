#include "audio/engine/playback_renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "audio/clip_audio/clip_audio_reading.h"
#include "platform/text/text_conversion.h"

namespace rhv::engine {
namespace {

constexpr double kPi = 3.14159265358979323846;
// Source channel layout as decoded: the media item records no other mode.
constexpr int kSourceChannelMode = 0;

bool IsSeparator(char16_t c) {
  return c == u'/' || c == u'\\';
}

// The next path element at or after `at`, skipping repeated separators.
std::u16string_view NextElement(std::u16string_view path, size_t& at) {
  while (at < path.size() && IsSeparator(path[at]))
    ++at;
  const size_t start = at;
  while (at < path.size() && !IsSeparator(path[at]))
    ++at;
  return path.substr(start, at - start);
}

int64_t CeilDiv(int64_t a, int64_t b) {
  return a >= 0 ? (a + b - 1) / b : -((-a) / b);
}
int64_t FloorDiv(int64_t a, int64_t b) {
  return a >= 0 ? a / b : -((-a + b - 1) / b);
}

float Limit(float sample) {
  if (!std::isfinite(sample)) return 0.0f;
  return std::clamp(sample, -1.0f, 1.0f);
}

void LimitAll(float* samples, size_t count) {
  for (size_t i = 0; i < count; ++i)
    samples[i] = Limit(samples[i]);
}

bool IsUnitSpeed(const project::Clip& clip) {
  return clip.speed.rate.num == clip.speed.rate.den && !clip.speed.reverse;
}

// The clip's window on the timeline in frames: [first, end).
std::pair<int64_t, int64_t> FrameWindow(const project::Clip& clip, int32_t rate) {
  return {TicksToFrames(clip.timelineStart, rate),
          TicksToFrames(clip.timelineStart + clip.timelineDuration, rate)};
}

}  // namespace

bool SameMediaPath(std::u16string_view a, std::u16string_view b) {
  size_t i = 0;
  size_t j = 0;
  // An absolute path never equals a relative one.
  if ((!a.empty() && IsSeparator(a[0])) != (!b.empty() && IsSeparator(b[0]))) return false;
  while (true) {
    const std::u16string_view x = NextElement(a, i);
    const std::u16string_view y = NextElement(b, j);
    if (x != y) return false;
    if (x.empty()) return true;
  }
}

bool SameDecoderKey(const PlaybackDecoderKey& a, const PlaybackDecoderKey& b) {
  return SameMediaPath(a.mediaPath, b.mediaPath) && a.streamIndex == b.streamIndex &&
         a.sampleRate == b.sampleRate && a.channels == b.channels &&
         std::equal(std::begin(a.mediaFacts), std::end(a.mediaFacts), std::begin(b.mediaFacts)) &&
         a.residentMedia == b.residentMedia;
}

const std::u16string& PlaybackMediaPath(const project::MediaItem& item) {
  if (item.optimizedState == project::OptimizedMediaState::Ready && !item.optimizedPath.empty()) {
    return item.optimizedPath;
  }
  return item.path;
}

double NormalisePlaybackSpeed(double speed) {
  if (!std::isfinite(speed) || std::fabs(speed) < 0.25) return 1.0;
  double m = std::clamp(std::fabs(speed), 0.25, 32.0);
  if (m >= 1.0) m = std::max(1.0, std::round(m));
  return speed < 0 ? -m : m;
}

PlaybackRenderer::PlaybackRenderer(Services services) : services_(std::move(services)) {
  LiveClipOverrideTable::PrepareTarget(live_);
}

PlaybackRenderer::~PlaybackRenderer() = default;

bool PlaybackRenderer::IsCurrent() const {
  return rendering_generation_ != 0 && services_.generation != nullptr &&
         services_.generation->load(std::memory_order_acquire) == rendering_generation_;
}

void PlaybackRenderer::Report(std::string message) {
  if (services_.report) services_.report(std::move(message), 0);
}

void PlaybackRenderer::Begin(uint64_t generation) {
  rendering_generation_ = generation;
}

bool PlaybackRenderer::Start(AudioMix mix, const PlaybackRange& range) {
  if (mix.sources.empty() || mix.duration <= 0) return false;
  rate_ = std::max(mix.sampleRate, 8000);
  channels_ = std::clamp(mix.channels, 1, 8);
  duration_ = mix.duration;
  sources_ = std::move(mix.sources);
  transitions_ = std::move(mix.transitions);
  speed_ = NormalisePlaybackSpeed(range.speed);
  needs_varispeed_ = speed_ != 1.0;
  for (const AudioMixSource& source : sources_) {
    if (!IsUnitSpeed(source.clip)) needs_varispeed_ = true;
  }

  const int64_t total = TicksToFrames(duration_, rate_);
  scrub_ = false;
  loop_ = false;
  if (range.scrubDuration >= 1) {
    const int64_t length =
        std::min(std::max<int64_t>(TicksToFrames(range.scrubDuration, rate_), 1), total);
    const int64_t latest = std::max<int64_t>(total - length, 0);
    const int64_t start =
        std::clamp(TicksToFrames(range.start, rate_) - length / 2, int64_t{0}, latest);
    range_start_ = start_position_ = start;
    range_end_ = start + length;
    speed_ = 1.0;
    needs_varispeed_ = false;
    for (const AudioMixSource& source : sources_) {
      if (!IsUnitSpeed(source.clip)) needs_varispeed_ = true;
    }
    scrub_ = true;
  } else if (range.loop) {
    range_start_ = std::clamp(TicksToFrames(range.loopIn, rate_), int64_t{0}, total);
    range_end_ = std::clamp(TicksToFrames(range.loopOut, rate_), int64_t{0}, total);
    if (range_start_ >= range_end_) return false;
    start_position_ = std::clamp(TicksToFrames(range.start, rate_), range_start_, range_end_);
    if (start_position_ == range_end_ && speed_ > 0) start_position_ = range_start_;
    if (start_position_ == range_start_ && speed_ < 0) start_position_ = range_end_;
    loop_ = true;
  } else {
    range_start_ = 0;
    range_end_ = total;
    start_position_ = std::clamp(TicksToFrames(range.start, rate_), int64_t{0}, total);
  }
  position_ = start_position_;

  const bool backwards = speed_ < 0;
  const bool at_end = backwards ? position_ <= range_start_ : position_ >= range_end_;
  if (at_end && std::fabs(speed_) >= 1.0) return false;
  fade_length_ = scrub_ ? 0 : std::max<int64_t>(1, int64_t{rate_} * 5 / 1000);
  const bool natural_start = backwards ? position_ >= range_end_ : position_ <= range_start_;
  fade_in_ = natural_start ? 0 : fade_length_;
  stretch_retries_ = 0;
  stretch_failed_ = false;

  for (const AudioMixSource& source : sources_) {
    if (!IsCurrent()) return false;
    CreateState(source);
  }
  ring_ = std::make_unique<crl::audio::AudioRingBuffer>(static_cast<size_t>(rate_) * 2, channels_);
  const size_t block = static_cast<size_t>(kBlockFrames) * static_cast<size_t>(channels_);
  mix_block_.assign(block, 0.0f);
  decode_.assign(block, 0.0f);
  accumulation_.assign(block, 0.0f);
  stretch_output_.assign(block, 0.0f);
  positions_.assign(static_cast<size_t>(kBlockFrames), 0.0);
  return ConfigureSlowMotion();
}

bool PlaybackRenderer::ConfigureSlowMotion() {
  if (std::fabs(speed_) >= 1.0) return true;
  std::string error;
  if (stretcher_.Configure(rate_, channels_, std::fabs(speed_), error)) return true;
  Report(std::move(error));
  return false;
}

// A Hann window over the snippet, so a scrub starts and ends in silence.
float PlaybackRenderer::ScrubGain(int64_t frame) const {
  const int64_t span = range_end_ - start_position_;
  if (span <= 0) return 1.0f;
  const double x =
      (static_cast<double>(position_ - start_position_ + frame) + 0.5) / static_cast<double>(span);
  const double s = std::sin(kPi * std::clamp(x, 0.0, 1.0));
  return static_cast<float>(s * s);
}

bool PlaybackRenderer::Prefill() {
  if (!ring_) return false;
  int64_t target = std::min<int64_t>(std::max<int64_t>(kBlockFrames, int64_t{rate_} / 5), rate_);
  if (!loop_) target = std::min(target, OutputFramesRemaining());
  while (static_cast<int64_t>(ring_->ReadableFrames()) < target) {
    if (!IsCurrent()) return false;
    if (RangeExhausted()) {
      if (!loop_) break;
      if (!RestartLoop()) return false;
    }
    if (!RenderBlock()) break;
  }
  return IsCurrent();
}

void PlaybackRenderer::Reset() {
  ParkStates();
  ring_.reset();
  for (std::vector<float>* buffer : {&mix_block_, &decode_, &accumulation_, &stretch_output_}) {
    buffer->clear();
    buffer->shrink_to_fit();
  }
  positions_.clear();
  positions_.shrink_to_fit();
  stretcher_.Reset();
  rate_ = 48000;
  channels_ = 2;
  duration_ = 0;
  sources_.clear();
  transitions_.clear();
  scrub_ = loop_ = needs_varispeed_ = false;
  speed_ = 1.0;
  fade_length_ = fade_in_ = 0;
  stretch_retries_ = 0;
  stretch_failed_ = false;
  position_ = range_start_ = range_end_ = start_position_ = 0;
  rendering_generation_ = 0;
}

// ---- decoder states -------------------------------------------------------------------------

std::function<bool()> PlaybackRenderer::CancelCheck(
    const std::shared_ptr<std::atomic<uint64_t>>& owner) const {
  const std::atomic<uint64_t>* generation = services_.generation;
  return [generation, owner] {
    return generation == nullptr ||
           generation->load(std::memory_order_acquire) != owner->load(std::memory_order_acquire);
  };
}

void PlaybackRenderer::CreateState(const AudioMixSource& source) {
  auto state = std::make_unique<PlaybackDecoderState>();
  const project::MediaItem& item = source.mediaItem;
  state->key.mediaPath = PlaybackMediaPath(item);
  state->key.streamIndex = source.clip.streamIndex;
  state->key.sampleRate = rate_;
  state->key.channels = channels_;
  const int64_t facts[6] = {static_cast<int64_t>(item.identityHigh),
                            static_cast<int64_t>(item.identityLow),
                            static_cast<int64_t>(item.fileSize),
                            item.sourceWriteStamp,
                            item.sourceChangeStamp,
                            item.duration};
  std::copy(std::begin(facts), std::end(facts), std::begin(state->key.mediaFacts));
  state->key.residentMedia = resident_;
  state->source = source;
  state->readGeometry = ExtendClipForCrossfades(source.clip, item.duration, transitions_);
  state->stretch = std::make_unique<ClipStretchReader>();
  state->owner = std::make_shared<std::atomic<uint64_t>>(rendering_generation_);
  active_.push_back(std::move(state));
}

bool PlaybackRenderer::EnsureDecoderOpen(PlaybackDecoderState& s) {
  if (s.open) return true;
  if (s.openAttempted) return false;  // a source that failed once stays silent for this request
  s.openAttempted = true;
  for (auto it = pool_.rbegin(); it != pool_.rend(); ++it) {
    if (!SameDecoderKey((*it)->key, s.key)) continue;
    s.decoder = std::move((*it)->decoder);
    pool_.erase(std::next(it).base());
    s.decoder->SetCancelCheck(CancelCheck(s.owner));
    s.open = true;
    return true;
  }
  if (!services_.open) return false;
  std::string error;
  s.decoder = services_.open(s.key.mediaPath, s.key.streamIndex, s.key.sampleRate, s.key.channels,
                             s.key.residentMedia, CancelCheck(s.owner), error);
  s.open = s.decoder != nullptr;
  // An open given up because the user moved on is not an error.
  if (!s.open && !error.empty() && IsCurrent()) Report(std::move(error));
  return s.open;
}

void PlaybackRenderer::ParkStates() {
  if (active_.empty()) return;
  pool_.clear();
  for (std::unique_ptr<PlaybackDecoderState>& state : active_) {
    if (state->open && state->decoder && state->decoder->IsUsable()) {
      pool_.push_back(std::move(state));
    }
  }
  active_.clear();
}

void PlaybackRenderer::ClosePool() {
  pool_.clear();
}

void PlaybackRenderer::ReleasePaths(const std::vector<std::string>& paths) {
  std::vector<std::u16string> wide;
  wide.reserve(paths.size());
  for (const std::string& path : paths)
    wide.push_back(crl::platform::WidenText(path));
  const auto reads_released = [&wide](const std::unique_ptr<PlaybackDecoderState>& state) {
    return std::any_of(wide.begin(), wide.end(), [&state](const std::u16string& path) {
      return SameMediaPath(state->key.mediaPath, path);
    });
  };
  std::erase_if(active_, reads_released);
  std::erase_if(pool_, reads_released);
}

bool PlaybackRenderer::Stopped(const PlaybackDecoderState& state) const {
  return !IsCurrent() || (state.decoder && state.decoder->WasCancelled());
}

// ---- speed 1 --------------------------------------------------------------------------------

float PlaybackRenderer::FadeGain(int64_t framesToEnd) {
  const int64_t f = fade_length_;
  if (f <= 0) return 1.0f;
  const double length = static_cast<double>(f);
  double g = 1.0;
  if (loop_ && framesToEnd < f) {
    const double s = std::sin(
        kPi / 2 *
        std::clamp(static_cast<double>(std::max<int64_t>(framesToEnd, 0)) / length, 0.0, 1.0));
    g = s * s;
  }
  if (fade_in_ > 0) {
    const double s =
        std::sin(kPi / 2 * std::clamp(static_cast<double>(f - fade_in_) / length, 0.0, 1.0));
    g *= s * s;
    --fade_in_;
  }
  return static_cast<float>(g);
}

bool PlaybackRenderer::RenderBlock() {
  if (!IsCurrent()) return false;
  if (needs_varispeed_) return RenderVarispeedBlock();
  if (!ring_ || position_ >= range_end_) return false;
  const int64_t n = std::min(kBlockFrames, range_end_ - position_);
  const size_t width = static_cast<size_t>(channels_);
  std::fill_n(mix_block_.begin(), static_cast<size_t>(n) * width, 0.0f);
  const int64_t end = position_ + n;
  for (const std::unique_ptr<PlaybackDecoderState>& state : active_) {
    const project::Clip& clip = state->source.clip;
    if (!clip.enabled || !IsUnitSpeed(clip)) continue;
    const auto [first, last] = FrameWindow(state->readGeometry, rate_);
    const int64_t a = std::max(position_, first);
    const int64_t b = std::min(last, end);
    if (a < b && !RenderSourceRange(*state, a, b)) return false;
  }
  for (int64_t i = 0; i < n; ++i) {
    const float g = scrub_ ? ScrubGain(i) : FadeGain(range_end_ - position_ - i);
    float* frame = mix_block_.data() + static_cast<size_t>(i) * width;
    for (size_t c = 0; c < width; ++c)
      frame[c] = Limit(frame[c] * g);
  }
  if (!IsCurrent()) return false;
  const size_t written = ring_->Write(mix_block_.data(), static_cast<size_t>(n));
  position_ += static_cast<int64_t>(written);
  if (position_ >= range_end_ && !loop_) ring_->endOfStream.store(true);
  return written > 0;
}

void PlaybackRenderer::MixSource(PlaybackDecoderState& state, const float* source,
                                 float* destination, int64_t frames, int64_t timelineFrame,
                                 int64_t step, int64_t fromTick, int64_t toTick) {
  const AudioMixSource& mixSource = state.source;
  const ClipTransitionPair pair =
      CollectClipTransitions(transitions_, mixSource.clip.id, fromTick, toTick);
  const LiveClipOverride* live = nullptr;
  if (services_.overrides != nullptr) {
    // A piece of a nested sequence follows the drag of the nesting clip it is heard through.
    const uint64_t id = mixSource.containerId != 0 ? mixSource.containerId : mixSource.clip.id;
    live = services_.overrides->Find(id, live_);
  }
  ClipMixRequest request;
  request.clip = &mixSource.clip;
  request.source = source;
  request.destination = destination;
  request.frameCount = static_cast<uint64_t>(frames);
  request.channels = channels_;
  request.timelineFrame = timelineFrame;
  request.frameStep = step;
  request.sampleRate = rate_;
  request.clipStartFrame = TicksToFrames(mixSource.clip.timelineStart, rate_);
  request.transitions = &pair;
  request.liveOverride = live;
  if (mixSource.containerId != 0) {
    request.containerId = mixSource.containerId;
    request.containerBaseGain = &mixSource.containerBaseGain;
    request.containerTimeOffset = mixSource.containerTimeOffset;
  }
  MixClipIntoBus(request);
}

bool PlaybackRenderer::RenderSourceRange(PlaybackDecoderState& s, int64_t a, int64_t b) {
  if (!EnsureDecoderOpen(s)) return IsCurrent();
  const project::Clip& clip = s.source.clip;
  const int64_t clip_start = TicksToFrames(clip.timelineStart, rate_);
  const int64_t latency = AudioEffectLatency(clip, rate_, channels_);
  const size_t width = static_cast<size_t>(channels_);
  if (a != s.nextFrame) {
    if (!s.decoder->Seek(s.readGeometry.SourceTimeAt(FramesToTicks(a, rate_)))) {
      if (Stopped(s)) return false;
      s.open = false;
      Report(s.decoder->LastError());
      return true;
    }
    ResetAudioEffectStates(s.effects);
    if (latency > 0) {
      // The effect chain runs `latency` frames behind; feeding it the frames before `a` lines
      // its delayed output up with the block.
      s.scratch.assign(static_cast<size_t>(latency) * width, 0.0f);
      const size_t got = s.decoder->Read(s.scratch.data(), static_cast<size_t>(latency));
      ApplyChannelMode(kSourceChannelMode, s.scratch.data(), static_cast<int64_t>(got), channels_);
      std::fill(s.scratch.begin() + static_cast<std::ptrdiff_t>(got * width), s.scratch.end(),
                0.0f);
      ProcessAudioEffects(s.effects, clip, {a - clip_start - latency, 1, rate_}, s.scratch.data(),
                          latency, channels_);
      if (Stopped(s)) return false;
    }
  }
  const int64_t len = b - a;
  int64_t k = static_cast<int64_t>(s.decoder->Read(decode_.data(), static_cast<size_t>(len)));
  if (Stopped(s)) return false;
  if (k == 0 && !s.decoder->LastError().empty()) {
    s.nextFrame = a;
    s.open = false;
    Report(s.decoder->LastError());
    return true;
  }
  if (latency > 0 && k < len) {
    // The chain still holds `latency` frames of sound: let it ring out past the media's end.
    std::fill(decode_.begin() + static_cast<std::ptrdiff_t>(k * channels_),
              decode_.begin() + static_cast<std::ptrdiff_t>(len * channels_), 0.0f);
    k = len;
  }
  s.nextFrame = a + k;
  if (k <= 0) return true;
  ApplyChannelMode(kSourceChannelMode, decode_.data(), k, channels_);
  ProcessAudioEffects(s.effects, clip, {a - clip_start, 1, rate_}, decode_.data(), k, channels_);
  MixSource(s, decode_.data(), mix_block_.data() + static_cast<size_t>(a - position_) * width, k, a,
            1, FramesToTicks(a, rate_), FramesToTicks(b, rate_));
  return true;
}

// ---- varispeed ------------------------------------------------------------------------------

bool PlaybackRenderer::WholeSpeedStep(int64_t& step) const {
  const double magnitude = std::fabs(speed_);
  if (magnitude < 1.0) {
    step = 1;
    return true;
  }
  step = std::max<int64_t>(1, std::llround(magnitude));
  return false;
}

int64_t PlaybackRenderer::RemainingSourceFrames() const {
  return speed_ < 0 ? position_ - range_start_ : range_end_ - position_;
}

bool PlaybackRenderer::RangeExhausted() const {
  const bool at_end = speed_ < 0 ? position_ <= range_start_ : position_ >= range_end_;
  if (!at_end) return false;
  return std::fabs(speed_) >= 1.0 || stretch_failed_ ||
         (stretcher_.OutputEnded() && stretcher_.AvailableFrames() == 0);
}

int64_t PlaybackRenderer::OutputFramesRemaining() const {
  const int64_t r = RemainingSourceFrames();
  const double magnitude = std::fabs(speed_);
  if (magnitude < 1.0) {
    const int64_t available = static_cast<int64_t>(stretcher_.AvailableFrames());
    if (r > 0) return available + static_cast<int64_t>(std::ceil(r / magnitude));
    if (available > 0) return available;
    return stretcher_.OutputEnded() || stretch_failed_ ? 0 : kBlockFrames;
  }
  if (r <= 0) return 0;
  const int64_t c = std::llround(magnitude);
  return c < 2 ? r : CeilDiv(r, c);
}

int64_t PlaybackRenderer::TotalOutputFrames() const {
  const int64_t b = speed_ < 0 ? start_position_ - range_start_ : range_end_ - start_position_;
  if (b <= 0) return 0;
  const double magnitude = std::fabs(speed_);
  if (magnitude < 1.0) {
    return static_cast<int64_t>(std::ceil(static_cast<double>(b) / std::max(magnitude, 0.25)));
  }
  return CeilDiv(b, std::max<int64_t>(1, std::llround(magnitude)));
}

void PlaybackRenderer::ApplyStretchedFades(uint64_t frames) {
  const int64_t r = RemainingSourceFrames();
  int64_t to_end = static_cast<int64_t>(stretcher_.AvailableFrames());
  if (r > 0) {
    to_end +=
        static_cast<int64_t>(std::ceil(static_cast<double>(r) / std::max(std::fabs(speed_), 0.25)));
  }
  const size_t width = static_cast<size_t>(channels_);
  const int64_t n = static_cast<int64_t>(frames);
  for (int64_t i = 0; i < n; ++i) {
    const float g = FadeGain(to_end + n - i);
    if (g == 1.0f) continue;
    float* frame = stretch_output_.data() + static_cast<size_t>(i) * width;
    for (size_t c = 0; c < width; ++c)
      frame[c] *= g;
  }
}

bool PlaybackRenderer::WriteStretched(uint64_t frames) {
  if (frames == 0 || !IsCurrent()) return false;
  ApplyStretchedFades(frames);
  LimitAll(stretch_output_.data(), static_cast<size_t>(frames) * static_cast<size_t>(channels_));
  const size_t written = ring_->Write(stretch_output_.data(), static_cast<size_t>(frames));
  if (!loop_ && stretcher_.OutputEnded() && stretcher_.AvailableFrames() == 0) {
    ring_->endOfStream.store(true);
  }
  return written > 0;
}

void PlaybackRenderer::RenderVarispeedSource(PlaybackDecoderState& s, int64_t m, int64_t c,
                                             bool backwards, bool& stop) {
  const project::Clip& clip = s.source.clip;
  const auto [h, l] = FrameWindow(s.readGeometry, rate_);
  // Frame k of the block reads source frame position + c·k forwards, position − c·k − 1 back.
  const int64_t lowest = backwards ? position_ - c * (m - 1) - 1 : position_;
  const int64_t highest = backwards ? position_ - 1 : position_ + c * (m - 1);
  if (highest < h || lowest >= l) return;
  if (!EnsureDecoderOpen(s)) {
    stop = !IsCurrent();
    return;
  }
  if (!backwards && c == 1 && IsUnitSpeed(clip)) {
    stop = !RenderSourceRange(s, std::max(position_, h), std::min(l, position_ + m));
    return;
  }
  int64_t t;
  int64_t o;
  if (backwards) {
    t = std::max<int64_t>(0, CeilDiv(position_ - l, c));
    o = std::min<int64_t>(m - 1, FloorDiv(position_ - 1 - h, c));
  } else {
    t = std::max<int64_t>(0, CeilDiv(h - position_, c));
    o = std::min<int64_t>(m - 1, FloorDiv(l - 1 - position_, c));
  }
  if (t > o) return;
  const int64_t signed_step = backwards ? -c : c;
  const int64_t u = backwards ? position_ - c * t - 1 : position_ + c * t;
  const int64_t v = backwards ? position_ - c * o - 1 : position_ + c * o;
  const size_t width = static_cast<size_t>(channels_);
  const size_t w = static_cast<size_t>(t) * width;
  const int64_t f = o - t + 1;
  const int64_t latency = AudioEffectLatency(clip, rate_, channels_);
  const int64_t clip_start = TicksToFrames(clip.timelineStart, rate_);
  const bool continuous = u == s.nextFrame;
  if (!continuous) ResetAudioEffectStates(s.effects);
  std::fill_n(accumulation_.begin(), static_cast<size_t>(m) * width, 0.0f);

  std::string error;
  bool ok = true;
  const bool preroll = !continuous && latency > 0;
  if (preroll) s.scratch.assign(static_cast<size_t>(latency) * width, 0.0f);
  if (!backwards && c == 1 && UsesPitchPreservingStretch(clip)) {
    if (preroll) {
      ok = s.stretch->ReadFrames(*s.decoder, kSourceChannelMode, s.readGeometry, rate_, channels_,
                                 u, latency, s.scratch.data(), read_scratch_, error);
      if (!ok) std::fill(s.scratch.begin(), s.scratch.end(), 0.0f);
      ProcessAudioEffects(s.effects, clip, {u - clip_start - latency * c, 1, rate_},
                          s.scratch.data(), latency, channels_);
    }
    if (ok) {
      ok =
          s.stretch->ReadFrames(*s.decoder, kSourceChannelMode, s.readGeometry, rate_, channels_,
                                u + c * latency, f, accumulation_.data() + w, read_scratch_, error);
    }
  } else {
    s.stretch->Reset();
    VarispeedReadRange filled;
    if (preroll) {
      ok = ReadVarispeedClipAudio(*s.decoder, kSourceChannelMode, s.readGeometry, rate_, channels_,
                                  u, signed_step, static_cast<int32_t>(latency), s.scratch.data(),
                                  read_scratch_, positions_, filled, error, 0);
      if (!ok) std::fill(s.scratch.begin(), s.scratch.end(), 0.0f);
      ProcessAudioEffects(s.effects, clip,
                          {u - clip_start - latency * signed_step, signed_step, rate_},
                          s.scratch.data(), latency, channels_);
    }
    if (ok) {
      ok = ReadVarispeedClipAudio(*s.decoder, kSourceChannelMode, s.readGeometry, rate_, channels_,
                                  u, signed_step, static_cast<int32_t>(f), accumulation_.data() + w,
                                  read_scratch_, positions_, filled, error, latency);
    }
  }
  if (!ok) {
    if (Stopped(s)) {
      stop = true;
      return;
    }
    s.open = false;
    Report(error.empty() ? s.decoder->LastError() : error);
    return;
  }
  if (Stopped(s)) {
    stop = true;
    return;
  }
  s.nextFrame = v + signed_step;
  ProcessAudioEffects(s.effects, clip, {u - clip_start, signed_step, rate_},
                      accumulation_.data() + w, f, channels_);
  MixSource(s, accumulation_.data() + w, mix_block_.data() + w, f, u, signed_step,
            FramesToTicks(std::min(u, v), rate_), FramesToTicks(std::max(u, v) + 1, rate_));
  return;
}

bool PlaybackRenderer::RenderVarispeedBlock() {
  if (!IsCurrent() || !ring_) return false;
  int64_t c;
  const bool slow = WholeSpeedStep(c);
  const bool backwards = speed_ < 0;
  const double magnitude = std::fabs(speed_);
  std::string error;
  if (slow) {
    // Whatever the stretcher already holds goes out first.
    uint64_t n = stretcher_.Read(stretch_output_.data(), kBlockFrames);
    if (n > 0) {
      stretch_retries_ = 0;
      return WriteStretched(n);
    }
    const bool at_end = backwards ? position_ <= range_start_ : position_ >= range_end_;
    if (at_end) {
      if (!stretcher_.Finish(error)) {
        Report(std::move(error));
        return false;
      }
      n = stretcher_.Read(stretch_output_.data(), kBlockFrames);
      if (n > 0) {
        stretch_retries_ = 0;
        return WriteStretched(n);
      }
      if (stretcher_.OutputEnded()) {
        if (!loop_) ring_->endOfStream.store(true);
        stretch_retries_ = 0;
        return false;
      }
      if (++stretch_retries_ < 8) return true;
      stretch_failed_ = true;
      if (!loop_) ring_->endOfStream.store(true);
      return false;
    }
  } else if (RangeExhausted()) {
    return false;
  }

  const int64_t r = RemainingSourceFrames();
  const int64_t m =
      slow ? std::min<int64_t>(
                 r, std::max<int64_t>(1, static_cast<int64_t>(std::ceil(kBlockFrames * magnitude))))
           : std::min(OutputFramesRemaining(), kBlockFrames);
  if (m < 1) return false;
  const size_t width = static_cast<size_t>(channels_);
  std::fill_n(mix_block_.begin(), static_cast<size_t>(m) * width, 0.0f);
  for (const std::unique_ptr<PlaybackDecoderState>& state : active_) {
    if (!state->source.clip.enabled) continue;
    bool stop = false;
    RenderVarispeedSource(*state, m, c, backwards, stop);
    if (stop) return false;
  }

  for (int64_t j = 0; j < m; ++j) {
    float g = 1.0f;
    if (scrub_) {
      g = ScrubGain(j);
    } else if (!slow) {
      const int64_t remaining =
          backwards ? position_ - c * j - range_start_ - 1 : range_end_ - c * j - position_;
      g = FadeGain(std::max<int64_t>(remaining, 0) / c);
    }
    float* frame = mix_block_.data() + static_cast<size_t>(j) * width;
    for (size_t k = 0; k < width; ++k) {
      const float sample = frame[k] * g;
      // Slow motion is limited after the stretcher; only what it cannot take is removed here.
      frame[k] = slow ? (std::isfinite(sample) ? sample : 0.0f) : Limit(sample);
    }
  }

  if (!slow) {
    if (!IsCurrent()) return false;
    const int64_t written =
        static_cast<int64_t>(ring_->Write(mix_block_.data(), static_cast<size_t>(m)));
    position_ = backwards ? std::max(range_start_, position_ - c * written)
                          : std::min(range_end_, position_ + c * written);
    if (RangeExhausted() && !loop_) ring_->endOfStream.store(true);
    return written > 0;
  }
  if (!stretcher_.Submit(mix_block_.data(), static_cast<uint64_t>(m), error)) {
    Report(std::move(error));
    return false;
  }
  position_ =
      backwards ? std::max(range_start_, position_ - m) : std::min(range_end_, position_ + m);
  const uint64_t n = stretcher_.Read(stretch_output_.data(), kBlockFrames);
  if (!IsCurrent()) return false;
  if (n == 0) return true;  // the stretcher needs more input first
  ApplyStretchedFades(n);
  LimitAll(stretch_output_.data(), static_cast<size_t>(n) * width);
  return ring_->Write(stretch_output_.data(), static_cast<size_t>(n)) > 0;
}

bool PlaybackRenderer::RestartLoop() {
  fade_in_ = fade_length_;
  position_ = speed_ < 0 ? range_end_ : range_start_;
  for (const std::unique_ptr<PlaybackDecoderState>& state : active_) {
    state->nextFrame = -1;
    ResetAudioEffectStates(state->effects);
    state->stretch->Reset();
  }
  stretcher_.Reset();
  stretch_retries_ = 0;
  stretch_failed_ = false;
  return ConfigureSlowMotion();
}

}  // namespace rhv::engine
