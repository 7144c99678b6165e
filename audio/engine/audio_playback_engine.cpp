#include "audio/engine/audio_playback_engine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "audio/clip_audio/clip_audio_reading.h"
#include "audio/clip_audio/media_clip_decoder.h"
#include "audio/devices/pulse_audio_device.h"
#include "platform/threads/thread_start.h"

namespace rhv::engine {
namespace {

constexpr auto kFullRingWait = std::chrono::milliseconds(2);

AudioPlaybackEngine::Options WithDefaults(AudioPlaybackEngine::Options options) {
  if (!options.open) options.open = MediaClipAudioDecoderOpener();
  return options;
}

}  // namespace

AudioPlaybackEngine::AudioPlaybackEngine(std::unique_ptr<crl::audio::AudioDevice> device,
                                         Options options)
    : options_(WithDefaults(std::move(options))),
      device_(std::move(device)),
      renderer_(PlaybackRenderer::Services{
          &generation_, options_.open, &overrides_,
          [this](std::string message, int32_t kind) { ReportError(std::move(message), kind); }}) {
  thread_ = crl::platform::StartThread({"audio-render", crl::platform::ThreadPriority::AboveNormal},
                                       [this] { RenderLoop(); });
}

AudioPlaybackEngine::AudioPlaybackEngine(std::unique_ptr<crl::audio::AudioDevice> device)
    : AudioPlaybackEngine(std::move(device), Options{}) {}

AudioPlaybackEngine::AudioPlaybackEngine()
    : AudioPlaybackEngine(crl::audio::CreatePulseAudioDevice(), Options{}) {}

AudioPlaybackEngine::~AudioPlaybackEngine() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    pending_.reset();
    stop_requested_ = true;
    generation_.fetch_add(1, std::memory_order_acq_rel);
  }
  wake_.notify_all();
  thread_.join();
}

void AudioPlaybackEngine::SetOutputDeviceId(std::string id) {
  std::lock_guard lock(mutex_);
  output_device_id_ = std::move(id);
}

void AudioPlaybackEngine::SetMediaResidency(media::SourceBytesProvider* resident) {
  std::lock_guard lock(mutex_);
  resident_media_ = resident;
}

// ---- commands -------------------------------------------------------------------------------

void AudioPlaybackEngine::Submit(PlayRequest request) {
  {
    std::lock_guard lock(mutex_);
    request.outputDeviceId = output_device_id_;
    request.residentMedia = resident_media_;
    pending_ = std::move(request);
    stop_requested_ = false;
    const uint64_t generation = generation_.fetch_add(1, std::memory_order_acq_rel) + 1;
    request_generation_.store(generation, std::memory_order_release);
  }
  wake_.notify_all();
}

void AudioPlaybackEngine::SubmitMix(AudioMix mix, PlaybackRange range) {
  PlayRequest request;
  request.sampleRate = mix.sampleRate;
  request.channels = mix.channels;
  request.duration = mix.duration;
  request.sources = std::move(mix.sources);
  request.transitions = std::move(mix.transitions);
  request.range = range;
  Submit(std::move(request));
}

void AudioPlaybackEngine::SubmitSequence(std::shared_ptr<const project::Project> snapshot,
                                         uint64_t sequenceId, bool originalMedia,
                                         PlaybackRange range) {
  overrides_.Clear();
  PlayRequest request;
  request.snapshot = std::move(snapshot);
  request.sequenceId = sequenceId;
  request.originalMedia = originalMedia;
  request.range = range;
  Submit(std::move(request));
}

void AudioPlaybackEngine::Play(AudioMix mix, int64_t start, double speed) {
  SubmitMix(std::move(mix), {.start = std::max<int64_t>(start, 0), .speed = speed});
}

void AudioPlaybackEngine::PlayLoop(AudioMix mix, int64_t start, int64_t loopIn, int64_t loopOut,
                                   double speed) {
  SubmitMix(std::move(mix),
            {.start = start, .loopIn = loopIn, .loopOut = loopOut, .loop = true, .speed = speed});
}

void AudioPlaybackEngine::Audition(AudioMix mix, int64_t start) {
  Play(std::move(mix), start, 1.0);
}

void AudioPlaybackEngine::Scrub(AudioMix mix, int64_t centre, int64_t duration) {
  SubmitMix(std::move(mix), {.start = std::max<int64_t>(centre, 0),
                             .scrubDuration = std::max<int64_t>(duration, 1)});
}

void AudioPlaybackEngine::PlaySequence(std::shared_ptr<const project::Project> snapshot,
                                       uint64_t sequenceId, int64_t start, double speed,
                                       bool originalMedia) {
  SubmitSequence(std::move(snapshot), sequenceId, originalMedia,
                 {.start = std::max<int64_t>(start, 0), .speed = speed});
}

void AudioPlaybackEngine::PlaySequenceLoop(std::shared_ptr<const project::Project> snapshot,
                                           uint64_t sequenceId, int64_t start, int64_t loopIn,
                                           int64_t loopOut, double speed, bool originalMedia) {
  SubmitSequence(
      std::move(snapshot), sequenceId, originalMedia,
      {.start = start, .loopIn = loopIn, .loopOut = loopOut, .loop = true, .speed = speed});
}

void AudioPlaybackEngine::ScrubSequence(std::shared_ptr<const project::Project> snapshot,
                                        uint64_t sequenceId, int64_t centre, int64_t duration) {
  SubmitSequence(
      std::move(snapshot), sequenceId, false,
      {.start = std::max<int64_t>(centre, 0), .scrubDuration = std::max<int64_t>(duration, 1)});
}

void AudioPlaybackEngine::Stop() {
  overrides_.Clear();
  {
    std::lock_guard lock(mutex_);
    pending_.reset();
    stop_requested_ = true;
    generation_.fetch_add(1, std::memory_order_acq_rel);
    request_generation_.store(0, std::memory_order_release);
  }
  wake_.notify_all();
}

void AudioPlaybackEngine::ReleaseMediaPath(std::string path) {
  if (path.empty()) return;
  {
    std::lock_guard lock(mutex_);
    release_waiting_.push_back(std::move(path));
  }
  wake_.notify_all();
}

bool AudioPlaybackEngine::IsMediaPathReleased(const std::string& path) const {
  if (path.empty()) return true;
  std::lock_guard lock(mutex_);
  return std::find(release_waiting_.begin(), release_waiting_.end(), path) ==
             release_waiting_.end() &&
         std::find(release_busy_.begin(), release_busy_.end(), path) == release_busy_.end();
}

bool AudioPlaybackEngine::PublishLiveClipOverride(uint64_t clipId, const project::Curve& gain,
                                                  const project::Curve& pan, int64_t fadeIn,
                                                  int64_t fadeOut) {
  return overrides_.Publish(clipId, gain, pan, fadeIn, fadeOut);
}

void AudioPlaybackEngine::ClearLiveClipOverrides() {
  overrides_.Clear();
}

size_t AudioPlaybackEngine::LiveClipOverrideIds(
    std::array<uint64_t, LiveClipOverrideTable::kSlots>* ids) const {
  return overrides_.Ids(ids);
}

// ---- queries --------------------------------------------------------------------------------

int64_t AudioPlaybackEngine::Position() const {
  const uint64_t generation = generation_.load(std::memory_order_acquire);
  const bool running = output_active_.load(std::memory_order_acquire) &&
                       running_generation_.load(std::memory_order_acquire) == generation &&
                       device_ != nullptr;
  ClockSnapshot clock;
  {
    std::lock_guard lock(clock_mutex_);
    clock = clock_;
  }
  const uint64_t played =
      running ? device_->PositionAt(crl::audio::SteadyNow()) : clock.framesPlayed;
  const int32_t rate = clock.sampleRate;
  const auto ticks = [rate](int64_t frames) { return rate <= 0 ? 0 : FramesToTicks(frames, rate); };
  const double speed = clock.speed;
  const int64_t advanced = std::llround(static_cast<double>(played) * std::fabs(speed));
  const int64_t d = clock.startPosition;
  const int64_t e = clock.rangeStart;
  const int64_t f = clock.rangeEnd;
  if (clock.loop) {
    const int64_t length = std::max<int64_t>(f - e, 1);
    if (speed >= 0) {
      const int64_t head = std::max<int64_t>(f - d, 0);
      return ticks(advanced < head ? d + advanced : e + (advanced - head) % length);
    }
    const int64_t head = std::max<int64_t>(d - e, 0);
    return ticks(advanced < head ? d - advanced : f - (advanced - head) % length);
  }
  if (speed != 1.0) {
    return ticks(speed < 0 ? std::max(e, d - advanced) : std::min(d + advanced, f));
  }
  return clock.baseTick + ticks(static_cast<int64_t>(played));
}

bool AudioPlaybackEngine::IsOutputRunning() const {
  return output_active_.load(std::memory_order_acquire) &&
         running_generation_.load(std::memory_order_acquire) ==
             generation_.load(std::memory_order_acquire);
}

bool AudioPlaybackEngine::IsPreparing() const {
  const uint64_t generation = generation_.load(std::memory_order_acquire);
  return generation != 0 && generation == request_generation_.load(std::memory_order_acquire);
}

uint64_t AudioPlaybackEngine::UnderrunCount() const {
  return underruns_.load(std::memory_order_acquire);
}

std::optional<std::string> AudioPlaybackEngine::TakeError(bool* deviceStopped) {
  std::unique_lock lock(error_mutex_, std::try_to_lock);
  if (!lock.owns_lock() || !error_pending_) return std::nullopt;
  error_pending_ = false;
  if (error_generation_ != generation_.load(std::memory_order_acquire)) return std::nullopt;
  if (deviceStopped != nullptr) *deviceStopped = error_kind_ == 1;
  return std::move(error_message_);
}

bool AudioPlaybackEngine::IsIdle() const {
  std::lock_guard lock(mutex_);
  return !pending_ && !stop_requested_ && !busy_ &&
         starting_generation_.load(std::memory_order_acquire) == 0 &&
         !output_active_.load(std::memory_order_acquire);
}

std::shared_ptr<const crl::audio::AudioDeviceInfo> AudioPlaybackEngine::CurrentOutputDevice()
    const {
  std::lock_guard lock(device_info_mutex_);
  return device_info_;
}

void AudioPlaybackEngine::PublishDevice(std::shared_ptr<const crl::audio::AudioDeviceInfo> info) {
  std::lock_guard lock(device_info_mutex_);
  device_info_ = std::move(info);
}

void AudioPlaybackEngine::ReportError(std::string message, int32_t kind) {
  std::lock_guard lock(error_mutex_);
  error_message_ = std::move(message);
  error_kind_ = kind;
  error_generation_ = renderer_.RenderingGeneration();
  error_pending_ = true;
}

// ---- render thread --------------------------------------------------------------------------

void AudioPlaybackEngine::RenderLoop() {
  std::unique_lock lock(mutex_);
  while (true) {
    const auto has_work = [this] {
      return quit_ || pending_.has_value() || stop_requested_ || !release_waiting_.empty();
    };
    if (!output_active_.load() && !has_work() && release_busy_.empty()) {
      if (renderer_.PooledStates().empty()) {
        wake_.wait(lock, has_work);
      } else if (!wake_.wait_for(lock, options_.poolIdleTimeout, has_work)) {
        // Nobody played for a while: let the files go.
        lock.unlock();
        renderer_.ClosePool();
        lock.lock();
        continue;
      }
    }
    busy_ = true;
    if (quit_) {
      lock.unlock();
      ResetOutput();
      renderer_.ClosePool();
      return;
    }
    const uint64_t generation = generation_.load(std::memory_order_acquire);
    std::optional<PlayRequest> request = std::move(pending_);
    pending_.reset();
    const bool stop = std::exchange(stop_requested_, false);
    release_busy_.insert(release_busy_.end(), std::make_move_iterator(release_waiting_.begin()),
                         std::make_move_iterator(release_waiting_.end()));
    release_waiting_.clear();
    const std::vector<std::string> releasing = release_busy_;
    lock.unlock();

    if (stop) ResetOutput();
    if (!releasing.empty()) {
      renderer_.ReleasePaths(releasing);
      std::lock_guard relock(mutex_);
      release_busy_.clear();
    }
    if (request) {
      starting_generation_.store(generation, std::memory_order_release);
      StartRequest(std::move(*request), generation);
      starting_generation_.store(0, std::memory_order_release);
      uint64_t expected = generation;
      request_generation_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
    }
    if (output_active_.load()) KeepPlaying(generation);
    lock.lock();
    busy_ = false;
  }
}

void AudioPlaybackEngine::WaitBriefly(uint64_t generation) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, kFullRingWait, [this, generation] {
    return quit_ || stop_requested_ || pending_.has_value() || !release_waiting_.empty() ||
           generation_.load(std::memory_order_acquire) != generation;
  });
}

void AudioPlaybackEngine::KeepPlaying(uint64_t generation) {
  if (generation_.load(std::memory_order_acquire) != generation) {
    ResetOutput();
    return;
  }
  const uint64_t played = device_->FramesPlayed();
  underruns_.store(device_->UnderrunCount(), std::memory_order_release);
  {
    std::lock_guard lock(clock_mutex_);
    clock_.framesPlayed = played;
  }
  const bool exhausted = renderer_.RangeExhausted();
  const bool finished =
      exhausted && !renderer_.Loops() && static_cast<int64_t>(played) >= total_output_frames_;
  if (!device_->IsRunning()) {
    if (!finished) {
      std::string reason = device_->RuntimeError();
      if (reason.empty()) reason = "The audio output device stopped.";
      ReportError(reason + " Reconnect the device and press Play to try again.", 1);
    }
    ResetOutput();
    return;
  }
  if (!exhausted &&
      renderer_.Ring()->WritableFrames() >= static_cast<size_t>(PlaybackRenderer::kBlockFrames)) {
    // A block that gives nothing (the stretcher still filling) must not spin the thread.
    if (!renderer_.RenderBlock()) WaitBriefly(generation);
  } else if (finished) {
    ResetOutput();
  } else if (exhausted && renderer_.Loops()) {
    if (!renderer_.RestartLoop()) ResetOutput();
  } else {
    WaitBriefly(generation);
  }
}

void AudioPlaybackEngine::StartRequest(PlayRequest request, uint64_t generation) {
  ResetOutput();
  const auto current = [this, generation] {
    return generation_.load(std::memory_order_acquire) == generation;
  };
  if (!current()) return;
  renderer_.Begin(generation);
  renderer_.SetResidentMedia(request.residentMedia);
  AudioMix mix;
  if (request.snapshot) {
    const project::Sequence* sequence = request.snapshot->FindSequence(request.sequenceId);
    if (sequence == nullptr) {
      ReportError("The requested audio sequence no longer exists.", 0);
      renderer_.Reset();
      return;
    }
    mix = BuildSequenceMix(*request.snapshot, *sequence, request.originalMedia, options_.findSound);
    request.snapshot.reset();
  } else {
    mix.sampleRate = request.sampleRate;
    mix.channels = request.channels;
    mix.duration = request.duration;
    mix.sources = std::move(request.sources);
    mix.transitions = std::move(request.transitions);
  }
  if (!current() || device_ == nullptr || !renderer_.Start(std::move(mix), request.range) ||
      !renderer_.Prefill() || renderer_.Ring()->ReadableFrames() == 0) {
    renderer_.Reset();
    return;
  }
  total_output_frames_ = renderer_.TotalOutputFrames();
  {
    std::lock_guard lock(clock_mutex_);
    clock_.framesPlayed = 0;
  }
  underruns_.store(0, std::memory_order_release);

  device_->SetDeviceId(request.outputDeviceId);
  if (!device_->StartOutput(renderer_.SampleRate(), renderer_.Channels(), renderer_.Ring())) {
    if (current()) {
      const std::string& reason = device_->StartError();
      ReportError(reason.empty() ? "The audio output could not be opened." : reason, 0);
    }
    renderer_.Reset();
    return;
  }
  auto info = std::make_shared<const crl::audio::AudioDeviceInfo>(device_->Info());
  if (!request.outputDeviceId.empty() && info->id != request.outputDeviceId) {
    device_->Stop();
    ReportError("The selected audio output could not be opened.", 0);
    renderer_.Reset();
    return;
  }
  if (!current()) {
    device_->Stop();
    renderer_.Reset();
    return;
  }
  PublishDevice(std::move(info));
  {
    std::lock_guard lock(clock_mutex_);
    clock_.sampleRate = renderer_.SampleRate();
    clock_.baseTick = FramesToTicks(renderer_.StartPosition(), renderer_.SampleRate());
    clock_.startPosition = renderer_.StartPosition();
    clock_.rangeStart = renderer_.RangeStart();
    clock_.rangeEnd = renderer_.RangeEnd();
    clock_.loop = renderer_.Loops();
    clock_.speed = renderer_.Speed();
    clock_.framesPlayed = 0;
  }
  running_generation_.store(generation, std::memory_order_release);
  output_active_.store(true, std::memory_order_release);
  // Preparing ends only after the output runs: a reader in between sees both, never neither,
  // so the playhead never advances by wall time across the start.
  uint64_t expected = generation;
  request_generation_.compare_exchange_strong(expected, 0, std::memory_order_acq_rel);
}

void AudioPlaybackEngine::ResetOutput() {
  if (device_ != nullptr) {
    const uint64_t played = device_->FramesPlayed();
    underruns_.store(device_->UnderrunCount(), std::memory_order_release);
    device_->Stop();
    std::lock_guard lock(clock_mutex_);
    clock_.framesPlayed = played;
  }
  output_active_.store(false, std::memory_order_release);
  PublishDevice(nullptr);
  running_generation_.store(0, std::memory_order_release);
  renderer_.Reset();
  total_output_frames_ = 0;
  std::lock_guard lock(clock_mutex_);
  clock_.loop = false;
  clock_.speed = 1.0;
}

}  // namespace rhv::engine
