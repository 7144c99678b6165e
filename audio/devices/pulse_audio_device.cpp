#include "audio/devices/pulse_audio_device.h"

#include <pulse/channelmap.h>
#include <pulse/def.h>
#include <pulse/mainloop.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <optional>

#include "audio/devices/audio_endpoints.h"
#include "audio/devices/audio_errors.h"
#include "audio/devices/pulse_connection.h"
#include "audio/devices/speaker_layout.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"

namespace crl::audio {

SteadyNanos SteadyNow() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<SteadyNanos>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

namespace {

using Clock = std::chrono::steady_clock;
// Connecting and opening the stream together must not take longer than this.
constexpr auto kStartLimit = std::chrono::seconds(5);

pa_channel_position_t ToPulse(SpeakerPosition position) {
  switch (position) {
    case SpeakerPosition::FrontLeft:
      return PA_CHANNEL_POSITION_FRONT_LEFT;
    case SpeakerPosition::FrontRight:
      return PA_CHANNEL_POSITION_FRONT_RIGHT;
    case SpeakerPosition::FrontCenter:
      return PA_CHANNEL_POSITION_FRONT_CENTER;
    case SpeakerPosition::LowFrequency:
      return PA_CHANNEL_POSITION_LFE;
    case SpeakerPosition::BackLeft:
      return PA_CHANNEL_POSITION_REAR_LEFT;
    case SpeakerPosition::BackRight:
      return PA_CHANNEL_POSITION_REAR_RIGHT;
    case SpeakerPosition::SideLeft:
      return PA_CHANNEL_POSITION_SIDE_LEFT;
    case SpeakerPosition::SideRight:
      return PA_CHANNEL_POSITION_SIDE_RIGHT;
    case SpeakerPosition::BackCenter:
      return PA_CHANNEL_POSITION_REAR_CENTER;
    case SpeakerPosition::None:
      break;
  }
  return PA_CHANNEL_POSITION_INVALID;
}

pa_channel_map ChannelMapFor(int32_t channels) {
  pa_channel_map map{};
  if (channels <= 8) {
    const SpeakerLayout layout = DefaultSpeakerLayout(channels);
    map.channels = static_cast<uint8_t>(channels);
    for (int32_t i = 0; i < channels; ++i)
      map.map[i] = ToPulse(layout.positions[i]);
  } else {
    pa_channel_map_init_extend(&map, static_cast<unsigned>(channels), PA_CHANNEL_MAP_AUX);
  }
  return map;
}

const pulse::EndpointFacts* FindByName(const std::vector<pulse::EndpointFacts>& list,
                                       const std::string& name) {
  for (const pulse::EndpointFacts& facts : list) {
    if (!name.empty() && facts.name == name) return &facts;
  }
  return nullptr;
}

}  // namespace

// The work of one start: open the endpoint, report the start, run the render or capture loop.
class StreamThread {
 public:
  explicit StreamThread(PulseAudioDevice& device) : device_(device) {}
  void Run();

 private:
  const char* Name(const char* output, const char* input, const char* loopback) const {
    return device_.mode_ == PulseAudioDevice::kOutput  ? output
           : device_.mode_ == PulseAudioDevice::kInput ? input
                                                       : loopback;
  }
  bool StopRequested() const { return device_.stop_.load(std::memory_order_acquire); }
  void FailStart(const char* operation, int error);
  bool ChooseEndpoint(int& error);
  bool OpenStream(int& error);
  void StartWatch();
  void Starting();
  void RenderLoop();
  bool Render(bool count_underrun);
  void ReadClock();
  void CaptureLoop();
  void Drain();
  void FillLoopbackSilence();
  void Close();

  static void OnSubscription(pa_context*, pa_subscription_event_type_t, uint32_t, void* data);
  static void OnServerInfo(pa_context*, const pa_server_info* info, void* data);

  PulseAudioDevice& device_;
  std::unique_ptr<pulse::Connection> connection_;
  pa_stream* stream_ = nullptr;
  std::string source_or_sink_;  // the server name the stream connects to
  bool explicit_endpoint_ = false;
  size_t frame_bytes_ = 0;
  std::vector<float> scratch_;
  // The default-output watch of an output that follows the default.
  std::shared_ptr<DefaultEndpointChangeState> watch_;
  std::string watched_default_;
  // Capture bookkeeping.
  SteadyNanos capture_started_ = 0;
  uint64_t delivered_ = 0;
};

void StreamThread::FailStart(const char* operation, int error) {
  Close();
  device_.ReportStart(false,
                      StopRequested() ? std::string() : DescribeAudioError(operation, error));
}

bool StreamThread::ChooseEndpoint(int& error) {
  const auto deadline = Clock::now() + kStartLimit;
  const auto stop = [this] { return StopRequested(); };
  const std::optional<pulse::ServerDefaults> defaults =
      connection_->Defaults(deadline, stop, error);
  if (!defaults) return false;
  const bool capture_sources = device_.mode_ == PulseAudioDevice::kInput;
  const std::optional<std::vector<pulse::EndpointFacts>> list =
      capture_sources ? connection_->Sources(deadline, stop, error)
                      : connection_->Sinks(deadline, stop, error);
  if (!list) return false;
  const std::string& requested = device_.requested_id_;
  const pulse::EndpointFacts* chosen = FindByName(*list, requested);
  if (chosen != nullptr && chosen->isMonitor) chosen = nullptr;  // not an input of its own
  explicit_endpoint_ = chosen != nullptr;
  if (chosen == nullptr) {
    // An output that names its endpoint never falls back: it would play somewhere unexpected.
    if (device_.mode_ == PulseAudioDevice::kOutput && !requested.empty()) {
      error = PA_ERR_NOENTITY;
      return false;
    }
    chosen = FindByName(*list, capture_sources ? defaults->source : defaults->sink);
    // A monitor as the default input would record the system's output instead of a microphone.
    if (chosen == nullptr || chosen->isMonitor) {
      error = PA_ERR_NOENTITY;
      return false;
    }
  }
  AudioDeviceInfo& info = device_.info_;
  info.id = chosen->name;
  info.name =
      crl::platform::WidenText(chosen->description.empty() ? chosen->name : chosen->description);
  info.sampleRate = chosen->sampleRate;
  info.channels = chosen->channels;
  info.isDefault = chosen->name == (capture_sources ? defaults->source : defaults->sink);
  source_or_sink_ =
      device_.mode_ == PulseAudioDevice::kLoopback ? chosen->monitorSource : chosen->name;
  watched_default_ = defaults->sink;
  return true;
}

bool StreamThread::OpenStream(int& error) {
  const pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, static_cast<uint32_t>(device_.sample_rate_),
                            static_cast<uint8_t>(device_.channels_)};
  const pa_channel_map map = ChannelMapFor(device_.channels_);
  pa_context* context = connection_->Context();
  stream_ = pa_stream_new(
      context, device_.mode_ == PulseAudioDevice::kOutput ? "Playback" : "Capture", &spec, &map);
  if (stream_ == nullptr) {
    error = pulse::ContextError(context, PA_ERR_INVALID);
    return false;
  }
  frame_bytes_ = pa_frame_size(&spec);
  auto flags = static_cast<pa_stream_flags_t>(
      PA_STREAM_ADJUST_LATENCY | PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE);
  if (explicit_endpoint_) flags = static_cast<pa_stream_flags_t>(flags | PA_STREAM_DONT_MOVE);
  pa_buffer_attr attr;
  attr.maxlength = static_cast<uint32_t>(-1);
  attr.prebuf = static_cast<uint32_t>(-1);
  attr.minreq = static_cast<uint32_t>(-1);
  attr.tlength = static_cast<uint32_t>(-1);
  attr.fragsize = static_cast<uint32_t>(-1);
  int connected;
  if (device_.mode_ == PulseAudioDevice::kOutput) {
    // 20 ms of buffer: the endpoint is refilled with at most one buffer of latency.
    attr.tlength = static_cast<uint32_t>(pa_usec_to_bytes(20000, &spec));
    const bool follow_default = device_.requested_id_.empty();
    connected =
        pa_stream_connect_playback(stream_, follow_default ? nullptr : source_or_sink_.c_str(),
                                   &attr, flags, nullptr, nullptr);
  } else {
    attr.fragsize = static_cast<uint32_t>(pa_usec_to_bytes(10000, &spec));
    connected = pa_stream_connect_record(stream_, source_or_sink_.c_str(), &attr, flags);
  }
  if (connected < 0) {
    error = pulse::ContextError(context, PA_ERR_INVALID);
    return false;
  }
  pa_stream* stream = stream_;
  const auto settled = [stream] {
    const pa_stream_state_t state = pa_stream_get_state(stream);
    return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
  };
  if (!connection_->RunUntil(
          settled, Clock::now() + kStartLimit, [this] { return StopRequested(); }, error)) {
    return false;
  }
  if (pa_stream_get_state(stream_) != PA_STREAM_READY) {
    error = pulse::ContextError(context, PA_ERR_NOENTITY);
    return false;
  }
  scratch_.assign(
      static_cast<size_t>(device_.sample_rate_ / 10 + 1) * static_cast<size_t>(device_.channels_),
      0.0f);
  return true;
}

void StreamThread::OnServerInfo(pa_context*, const pa_server_info* info, void* data) {
  auto* self = static_cast<StreamThread*>(data);
  if (info == nullptr || self->watch_ == nullptr) return;
  const std::string now = info->default_sink_name != nullptr ? info->default_sink_name : "";
  if (now != self->watched_default_) self->watch_->Raise();
}

void StreamThread::OnSubscription(pa_context* context, pa_subscription_event_type_t type, uint32_t,
                                  void* data) {
  if ((type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK) != PA_SUBSCRIPTION_EVENT_SERVER) return;
  pa_operation* operation = pa_context_get_server_info(context, OnServerInfo, data);
  if (operation != nullptr) pa_operation_unref(operation);
}

void StreamThread::StartWatch() {
  pa_context* context = connection_->Context();
  watch_ = std::make_shared<DefaultEndpointChangeState>();
  pa_context_set_subscribe_callback(context, OnSubscription, this);
  pa_operation* subscribed =
      pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SERVER, nullptr, nullptr);
  if (subscribed == nullptr) {
    // Without the server's events the stream runs without a watch.
    pa_context_set_subscribe_callback(context, nullptr, nullptr);
    watch_.reset();
    return;
  }
  pa_operation_unref(subscribed);
  // A change between opening and subscribing is caught by asking once now.
  OnSubscription(context, PA_SUBSCRIPTION_EVENT_SERVER, 0, this);
}

void StreamThread::Starting() {
  device_.PublishWake(connection_->Loop());
  if (watch_ != nullptr) watch_->Publish(connection_->Loop());
  device_.running_.store(true, std::memory_order_release);
  device_.ReportStart(true, std::string());
}

bool StreamThread::Render(bool count_underrun) {
  const size_t writable = pa_stream_writable_size(stream_);
  if (writable == static_cast<size_t>(-1)) return false;
  const size_t frames = writable / frame_bytes_;
  if (frames == 0) return true;
  void* data = nullptr;
  size_t bytes = frames * frame_bytes_;
  if (pa_stream_begin_write(stream_, &data, &bytes) < 0 || data == nullptr) return false;
  const size_t granted = bytes / frame_bytes_;
  auto* samples = static_cast<float*>(data);
  AudioRingBuffer* ring = device_.ring_;
  const size_t read = ring->Read(samples, granted);
  device_.Meter(samples, read);
  const size_t channels = static_cast<size_t>(device_.channels_);
  std::fill(samples + read * channels, samples + granted * channels, 0.0f);
  if (count_underrun && read < granted && !ring->endOfStream.load(std::memory_order_acquire)) {
    device_.underruns_.fetch_add(1, std::memory_order_relaxed);
  }
  return pa_stream_write(stream_, data, granted * frame_bytes_, nullptr, 0, PA_SEEK_RELATIVE) >= 0;
}

void StreamThread::ReadClock() {
  pa_usec_t played_us = 0;
  if (pa_stream_get_time(stream_, &played_us) < 0) return;
  const SteadyNanos now = SteadyNow();
  const uint64_t played = played_us * static_cast<uint64_t>(device_.sample_rate_) / 1000000u;
  device_.frames_played_.store(played, std::memory_order_release);
  device_.PublishClock(played, now);
  if (played > 0) {
    SteadyNanos expected = 0;
    device_.output_start_.compare_exchange_strong(expected,
                                                  now - static_cast<SteadyNanos>(played_us) * 1000);
  }
}

void StreamThread::RenderLoop() {
  // The first fill primes the server's buffer; a short ring here is no underrun.
  if (!Render(false)) {
    FailStart("PulseAudio output start", pulse::ContextError(connection_->Context(), PA_ERR_IO));
    return;
  }
  if (device_.requested_id_.empty()) StartWatch();
  Starting();
  pa_context* context = connection_->Context();
  while (!StopRequested()) {
    if (!connection_->Iterate(std::chrono::milliseconds(10))) {
      device_.RecordRuntimeError(
          "PulseAudio returned an unexpected result while waiting for the audio output.");
      break;
    }
    if (StopRequested()) break;
    if (watch_ != nullptr && watch_->changed.exchange(false)) {
      device_.RecordRuntimeError(kOutputChangedMessage);
      break;
    }
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context))) {
      device_.RecordRuntimeError(DescribeAudioError(
          "PulseAudio output", pulse::ContextError(context, PA_ERR_CONNECTIONTERMINATED)));
      break;
    }
    if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
      device_.RecordRuntimeError(
          DescribeAudioError("PulseAudio output", pulse::ContextError(context, PA_ERR_KILLED)));
      break;
    }
    if (!Render(true)) {
      device_.RecordRuntimeError(
          DescribeAudioError("PulseAudio output buffer", pulse::ContextError(context, PA_ERR_IO)));
      break;
    }
    ReadClock();
  }
}

void StreamThread::Drain() {
  AudioRingBuffer* ring = device_.ring_;
  pa_context* context = connection_->Context();
  for (;;) {
    const void* data = nullptr;
    size_t bytes = 0;
    if (pa_stream_peek(stream_, &data, &bytes) < 0) {
      device_.RecordRuntimeError(
          DescribeAudioError("PulseAudio capture buffer", pulse::ContextError(context, PA_ERR_IO)));
      return;
    }
    if (bytes == 0) return;
    const size_t frames = bytes / frame_bytes_;
    SteadyNanos expected = 0;
    device_.capture_start_.compare_exchange_strong(expected, SteadyNow());
    size_t accepted;
    if (data == nullptr) {
      accepted = ring->WriteSilence(frames);  // a hole in the captured data
    } else {
      accepted = ring->Write(static_cast<const float*>(data), frames);
      device_.Meter(static_cast<const float*>(data), frames);
    }
    if (accepted < frames) device_.overruns_.fetch_add(1, std::memory_order_relaxed);
    device_.frames_captured_.fetch_add(frames, std::memory_order_relaxed);
    delivered_ += frames;
    if (pa_stream_drop(stream_) < 0) {
      device_.RecordRuntimeError(DescribeAudioError("PulseAudio capture release",
                                                    pulse::ContextError(context, PA_ERR_IO)));
      return;
    }
  }
}

void StreamThread::FillLoopbackSilence() {
  AudioRingBuffer* ring = device_.ring_;
  const int64_t rate = device_.sample_rate_;
  if (ring == nullptr || rate <= 0) return;
  // A sink that plays nothing may deliver nothing; silence keeps the capture 80 ms behind real
  // time, in chunks of 100 ms.
  const int64_t elapsed_ns = SteadyNow() - capture_started_ - 80000000;
  if (elapsed_ns <= 0) return;
  const int64_t due =
      static_cast<int64_t>(static_cast<double>(rate) * (static_cast<double>(elapsed_ns) / 1e9));
  int64_t deficit = due - static_cast<int64_t>(delivered_);
  const uint64_t before = delivered_;
  uint64_t filled = 0;
  const int64_t chunk = std::max<int64_t>(rate / 10, 1);
  while (deficit > 0) {
    const size_t want = static_cast<size_t>(std::min(chunk, deficit));
    const size_t accepted = ring->WriteSilence(want);
    filled += accepted;
    deficit -= static_cast<int64_t>(want);
    if (accepted < want) {
      device_.overruns_.fetch_add(1, std::memory_order_relaxed);
      break;
    }
  }
  if (filled == 0) return;
  SteadyNanos expected = 0;
  device_.capture_start_.compare_exchange_strong(
      expected, capture_started_ + static_cast<SteadyNanos>(static_cast<double>(before) * 1e9 /
                                                            static_cast<double>(rate)));
  device_.frames_captured_.fetch_add(filled, std::memory_order_relaxed);
  delivered_ += filled;
}

void StreamThread::CaptureLoop() {
  const bool loopback = device_.mode_ == PulseAudioDevice::kLoopback;
  const auto timeout = std::chrono::milliseconds(loopback ? 10 : 100);
  Starting();
  capture_started_ = SteadyNow();
  delivered_ = 0;
  pa_context* context = connection_->Context();
  while (!StopRequested()) {
    if (!connection_->Iterate(timeout)) {
      device_.RecordRuntimeError(
          "PulseAudio returned an unexpected result while waiting for the audio input.");
      break;
    }
    if (StopRequested()) break;
    if (!PA_CONTEXT_IS_GOOD(pa_context_get_state(context)) ||
        !PA_STREAM_IS_GOOD(pa_stream_get_state(stream_))) {
      device_.RecordRuntimeError(
          DescribeAudioError("PulseAudio capture", pulse::ContextError(context, PA_ERR_KILLED)));
      break;
    }
    Drain();
    if (loopback) FillLoopbackSilence();
  }
}

void StreamThread::Close() {
  if (watch_ != nullptr) watch_->Withdraw();
  {
    std::lock_guard lock(device_.wake_mutex_);
    device_.wake_ = nullptr;
  }
  if (stream_ != nullptr) {
    pa_stream_disconnect(stream_);
    pa_stream_unref(stream_);
    stream_ = nullptr;
  }
  if (connection_ != nullptr) {
    pa_context_set_subscribe_callback(connection_->Context(), nullptr, nullptr);
    connection_.reset();
  }
  watch_.reset();
}

void StreamThread::Run() {
  const char* init = Name("PulseAudio output initialization", "PulseAudio input initialization",
                          "PulseAudio loopback initialization");
  int error = 0;
  connection_ = pulse::Connection::Open(
      std::chrono::duration_cast<std::chrono::milliseconds>(kStartLimit),
      [this] { return StopRequested(); }, error);
  if (connection_ == nullptr) {
    FailStart(init, error);
    return;
  }
  if (!ChooseEndpoint(error) || !OpenStream(error)) {
    FailStart(init, error);
    return;
  }
  if (device_.mode_ == PulseAudioDevice::kOutput) {
    RenderLoop();
  } else {
    CaptureLoop();
  }
  device_.running_.store(false, std::memory_order_release);
  Close();
}

// --- The device ------------------------------------------------------------------------------

PulseAudioDevice::PulseAudioDevice() = default;

PulseAudioDevice::~PulseAudioDevice() {
  Stop();
}

std::unique_ptr<AudioDevice> CreatePulseAudioDevice() {
  return std::make_unique<PulseAudioDevice>();
}

bool PulseAudioDevice::StartOutput(int32_t sampleRate, int32_t channels, AudioRingBuffer* ring) {
  return Start(kOutput, sampleRate, channels, ring);
}
bool PulseAudioDevice::StartInput(int32_t sampleRate, int32_t channels, AudioRingBuffer* ring) {
  return Start(kInput, sampleRate, channels, ring);
}
bool PulseAudioDevice::StartLoopback(int32_t sampleRate, int32_t channels, AudioRingBuffer* ring) {
  return Start(kLoopback, sampleRate, channels, ring);
}

void PulseAudioDevice::SetDeviceId(std::string id) {
  requested_id_ = std::move(id);
}

AudioDeviceInfo PulseAudioDevice::Info() const {
  return info_;
}

bool PulseAudioDevice::Start(Mode mode, int32_t sampleRate, int32_t channels,
                             AudioRingBuffer* ring) {
  Stop();
  if (ring == nullptr || sampleRate <= 0 || channels < 1 || channels > 32 ||
      ring->Channels() != channels) {
    std::lock_guard lock(start_mutex_);
    start_error_ = mode == kOutput ? kOutputFormatInvalid : kInputFormatInvalid;
    return false;
  }
  {
    std::lock_guard lock(error_mutex_);
    runtime_error_.clear();
  }
  mode_ = mode;
  sample_rate_ = sampleRate;
  channels_ = channels;
  ring_ = ring;
  stop_.store(false);
  frames_played_.store(0);
  PublishClock(0, 0);
  clock_rate_.store(0);
  clock_max_extra_.store(0);
  frames_captured_.store(0);
  output_start_.store(0);
  capture_start_.store(0);
  underruns_.store(0);
  overruns_.store(0);
  level_count_.store(std::clamp(channels, 0, 32));
  for (std::atomic<float>& level : levels_)
    level.store(0.0f);
  {
    std::lock_guard lock(start_mutex_);
    ready_ = false;
    ok_ = false;
    start_error_.clear();
  }
  thread_ = crl::platform::StartThread({"pulse-stream", crl::platform::ThreadPriority::AboveNormal},
                                       [this] { StreamThread(*this).Run(); });
  bool ok;
  {
    std::unique_lock lock(start_mutex_);
    start_changed_.wait(lock, [this] { return ready_; });
    ok = ok_;
  }
  if (!ok) {
    thread_.join();
    ring_ = nullptr;
    info_ = AudioDeviceInfo();
  }
  return ok;
}

void PulseAudioDevice::Stop() {
  stop_.store(true, std::memory_order_release);
  {
    std::lock_guard lock(wake_mutex_);
    if (wake_ != nullptr) pa_mainloop_wakeup(wake_);
  }
  if (thread_.joinable()) thread_.join();
  running_.store(false);
  ring_ = nullptr;
  info_ = AudioDeviceInfo();
}

bool PulseAudioDevice::IsRunning() const {
  return running_.load(std::memory_order_acquire);
}

uint64_t PulseAudioDevice::FramesPlayed() const {
  return frames_played_.load(std::memory_order_acquire);
}

uint64_t PulseAudioDevice::PositionAt(SteadyNanos now) const {
  uint64_t position = 0;
  SteadyNanos stamp = 0;
  int32_t rate = 0;
  uint32_t max_extra = 0;
  bool consistent = false;
  for (int attempt = 0; attempt < 3 && !consistent; ++attempt) {
    const uint64_t before = clock_sequence_.load(std::memory_order_acquire);
    if ((before & 1) != 0) continue;
    // Acquire loads: a value from a publish that began after `before` makes the second read of
    // the counter see that publish too.
    position = clock_position_.load(std::memory_order_acquire);
    stamp = clock_stamp_.load(std::memory_order_acquire);
    rate = clock_rate_.load(std::memory_order_acquire);
    max_extra = clock_max_extra_.load(std::memory_order_acquire);
    consistent = clock_sequence_.load(std::memory_order_relaxed) == before;
  }
  if (!consistent) return clock_position_.load(std::memory_order_relaxed);
  if (stamp == 0 || rate <= 0 || now <= stamp) return position;
  double extra = static_cast<double>(rate) * (static_cast<double>(now - stamp) / 1e9);
  if (max_extra != 0) extra = std::min(extra, static_cast<double>(max_extra));
  return position + static_cast<uint64_t>(extra);
}

void PulseAudioDevice::PublishClock(uint64_t position, SteadyNanos stamp) {
  clock_sequence_.fetch_add(1, std::memory_order_relaxed);
  // Release stores: whoever reads one of them also sees the counter odd.
  clock_position_.store(position, std::memory_order_release);
  clock_stamp_.store(stamp, std::memory_order_release);
  const int32_t rate = stamp == 0 ? 0 : sample_rate_;
  clock_rate_.store(rate, std::memory_order_release);
  clock_max_extra_.store(stamp == 0 ? 0u : static_cast<uint32_t>(std::max(rate / 100, 1)),
                         std::memory_order_release);
  clock_sequence_.fetch_add(1, std::memory_order_release);
}

uint64_t PulseAudioDevice::FramesCaptured() const {
  return frames_captured_.load();
}
SteadyNanos PulseAudioDevice::OutputStartTime() const {
  return output_start_.load();
}
SteadyNanos PulseAudioDevice::CaptureStartTime() const {
  return capture_start_.load();
}
void PulseAudioDevice::ResetCaptureStartTime() {
  capture_start_.store(0);
}
uint64_t PulseAudioDevice::UnderrunCount() const {
  return underruns_.load();
}
uint64_t PulseAudioDevice::OverrunCount() const {
  return overruns_.load();
}

AudioLevels PulseAudioDevice::TakeLevels() {
  AudioLevels levels;
  levels.count = level_count_.load();
  for (int32_t i = 0; i < levels.count; ++i)
    levels.peaks[i] = levels_[i].exchange(0.0f);
  return levels;
}

void PulseAudioDevice::Meter(const float* samples, size_t frames) {
  const int32_t channels = std::min(channels_, 32);
  for (int32_t c = 0; c < channels; ++c) {
    float peak = 0.0f;
    for (size_t f = 0; f < frames; ++f) {
      peak = std::max(peak, std::fabs(samples[f * static_cast<size_t>(channels_) + c]));
    }
    float seen = levels_[c].load(std::memory_order_relaxed);
    while (peak > seen && !levels_[c].compare_exchange_weak(seen, peak)) {
    }
  }
}

const std::string& PulseAudioDevice::StartError() const {
  return start_error_;
}

std::string PulseAudioDevice::RuntimeError() const {
  std::lock_guard lock(error_mutex_);
  return runtime_error_;
}

void PulseAudioDevice::ReportStart(bool ok, const std::string& message) {
  {
    std::lock_guard lock(start_mutex_);
    ok_ = ok;
    if (!message.empty()) start_error_ = message;
    ready_ = true;
  }
  start_changed_.notify_all();
}

void PulseAudioDevice::RecordRuntimeError(const std::string& message) {
  std::lock_guard lock(error_mutex_);
  if (runtime_error_.empty()) runtime_error_ = message;
}

void PulseAudioDevice::PublishWake(pa_mainloop* loop) {
  std::lock_guard lock(wake_mutex_);
  wake_ = loop;
}

}  // namespace crl::audio
