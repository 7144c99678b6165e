#include "audio/capture/applications/process_loopback_device.h"

#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/subscribe.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <deque>
#include <string_view>
#include <vector>

#include "audio/capture/applications/audio_applications.h"
#include "audio/capture/applications/process_tree.h"
#include "audio/devices/pulse_connection.h"
#include "audio/ring/audio_ring_buffer.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"

namespace rhv::media::capture {
namespace {

using Clock = std::chrono::steady_clock;
// The mix follows the clock this far behind, so that the monitor streams' data has arrived.
constexpr std::int64_t kPacingLagNanos = 80'000'000;
constexpr auto kTurn = std::chrono::milliseconds(10);
constexpr std::int64_t kExitCheckNanos = 50'000'000;
// After the application quits, what its streams had played still arrives for this long.
constexpr std::int64_t kLastPacketsNanos = 150'000'000;

std::string PulseFailure(std::string_view operation, int error) {
  return std::string(operation) + " failed (" + pa_strerror(error) + ").";
}

// One monitor stream on one stream the application plays, and what it delivered that the mix
// has not taken yet.
struct MonitorStream {
  std::uint32_t input = 0;
  pa_stream* stream = nullptr;
  std::deque<float> pending;
  std::size_t limit = 0;  // samples kept at most: a second of audio
  bool gone = false;       // its input ended; it stays until what it delivered is mixed
};

void OnStreamRead(pa_stream* stream, std::size_t, void* data) {
  auto* monitor = static_cast<MonitorStream*>(data);
  const void* bytes = nullptr;
  std::size_t size = 0;
  while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &bytes, &size) == 0) {
    if (size == 0) break;
    if (bytes != nullptr) {
      const auto* samples = static_cast<const float*>(bytes);
      monitor->pending.insert(monitor->pending.end(), samples, samples + size / sizeof(float));
      while (monitor->pending.size() > monitor->limit) monitor->pending.pop_front();
    }
    pa_stream_drop(stream);
  }
}

void OnSinkInputEvent(pa_context*, pa_subscription_event_type_t, std::uint32_t, void* data) {
  *static_cast<bool*>(data) = true;
}

}  // namespace

// Runs on the device's thread: the connection, the application's process, its monitor streams
// and the paced mix all belong to it.
class ProcessLoopbackDevice::Capture {
 public:
  explicit Capture(ProcessLoopbackDevice& device) : device_(device) {}
  ~Capture() { Close(); }

  void Run() {
    if (!Begin()) return;
    Loop();
  }

 private:
  bool Stopping() const { return device_.stopRequested_.load(); }

  bool Begin() {
    const std::string name = crl::platform::NarrowText(device_.displayName_);
    int error = 0;
    connection_ = crl::audio::pulse::Connection::Open(
        kSoundServerLimit,
        [this] { return Stopping(); }, error);
    if (connection_ == nullptr) {
      device_.FinishStart(false, PulseFailure("Recording " + name,
                                              error != 0 ? error : PA_ERR_CONNECTIONREFUSED));
      return false;
    }
    processes_ = SnapshotProcesses();
    const RootProcess root = FindRootProcess(processes_, device_.applicationId_);
    if (root.id == 0) {
      device_.FinishStart(false, name + " is not running.");
      return false;
    }
    root_ = root.id;
    for (const ProcessEntry& process : processes_) {
      if (process.id == root_) rootCreatedAt_ = process.createdAt;
    }
    pa_context* context = connection_->Context();
    pa_context_set_subscribe_callback(context, &OnSinkInputEvent, &inputsChanged_);
    pa_operation* subscribing =
        pa_context_subscribe(context, PA_SUBSCRIPTION_MASK_SINK_INPUT, nullptr, nullptr);
    if (subscribing != nullptr) pa_operation_unref(subscribing);
    if (!Follow()) {
      device_.FinishStart(false, PulseFailure("Recording " + name,
                                              pa_context_errno(context)));
      return false;
    }
    device_.PublishLoop(connection_->Loop());
    device_.running_ = true;
    device_.FinishStart(true, {});
    return true;
  }

  // Monitors every stream the application's tree plays now, and lets go of those that ended.
  bool Follow() {
    inputsChanged_ = false;
    int error = 0;
    const auto deadline = Clock::now() + kSoundServerLimit;
    const auto stop = [this] { return Stopping(); };
    const auto inputs = connection_->SinkInputs(deadline, stop, error);
    const auto sinks = connection_->Sinks(deadline, stop, error);
    if (!inputs || !sinks) return Stopping();
    processes_ = SnapshotProcesses();
    for (auto& monitor : monitors_) {
      monitor->gone = std::none_of(inputs->begin(), inputs->end(),
                                   [&](const auto& input) { return input.index == monitor->input; });
    }
    for (const auto& input : *inputs) {
      if (!InProcessTree(processes_, input.processId, root_)) continue;
      const bool known = std::any_of(monitors_.begin(), monitors_.end(), [&](const auto& m) {
        return m->input == input.index && !m->gone;
      });
      if (known) continue;
      const auto sink = std::find_if(sinks->begin(), sinks->end(),
                                     [&](const auto& s) { return s.index == input.sink; });
      if (sink != sinks->end()) Monitor(input.index, sink->monitorSource);
    }
    return true;
  }

  void Monitor(std::uint32_t input, const std::string& source) {
    pa_sample_spec spec{};
    spec.format = PA_SAMPLE_FLOAT32LE;
    spec.rate = static_cast<std::uint32_t>(device_.sampleRate_);
    spec.channels = static_cast<std::uint8_t>(device_.channels_);
    pa_stream* stream = pa_stream_new(connection_->Context(), "Application audio", &spec, nullptr);
    if (stream == nullptr) return;
    auto monitor = std::make_unique<MonitorStream>();
    monitor->input = input;
    monitor->stream = stream;
    monitor->limit = static_cast<std::size_t>(device_.sampleRate_) *
                     static_cast<std::size_t>(device_.channels_);
    pa_stream_set_monitor_stream(stream, input);
    pa_stream_set_read_callback(stream, &OnStreamRead, monitor.get());
    pa_buffer_attr attr{};
    attr.maxlength = static_cast<std::uint32_t>(-1);
    attr.fragsize = static_cast<std::uint32_t>(pa_usec_to_bytes(20'000, &spec));
    const auto flags =
        static_cast<pa_stream_flags_t>(PA_STREAM_DONT_MOVE | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_record(stream, source.c_str(), &attr, flags) < 0) {
      pa_stream_unref(stream);
      return;
    }
    monitors_.push_back(std::move(monitor));
  }

  // Gone, or its id taken by a later process.
  bool ApplicationExited() const {
    ProcessEntry entry;
    return !ReadProcess(root_, entry) || entry.createdAt != rootCreatedAt_;
  }

  void Loop() {
    const std::int64_t start = crl::audio::SteadyNow();
    std::int64_t lastExitCheck = start;
    std::int64_t exitedAt = 0;
    while (!Stopping()) {
      if (!connection_->Iterate(kTurn) ||
          !PA_CONTEXT_IS_GOOD(pa_context_get_state(connection_->Context()))) {
        device_.SetRuntimeError(PulseFailure(
            "Application audio capture",
            crl::audio::pulse::ContextError(connection_->Context(), PA_ERR_CONNECTIONTERMINATED)));
        break;
      }
      if (inputsChanged_) Follow();
      const std::int64_t now = crl::audio::SteadyNow();
      if (exitedAt == 0 && now - lastExitCheck >= kExitCheckNanos) {
        lastExitCheck = now;
        if (ApplicationExited()) exitedAt = now;
      }
      if (exitedAt != 0 && now - exitedAt >= kLastPacketsNanos) {
        MixPending();
        device_.SetRuntimeError(crl::platform::NarrowText(device_.displayName_) +
                                " is no longer running");
        break;
      }
      const auto due = static_cast<std::int64_t>(
                           static_cast<double>(device_.sampleRate_) *
                           static_cast<double>(now - start - kPacingLagNanos) / 1e9) -
                       frameTotal_;
      if (due >= 1) Mix(static_cast<std::size_t>(due), start);
    }
    Close();
  }

  // The next frames of every monitor added together; silence where none has anything.
  void Mix(std::size_t frames, std::int64_t start) {
    const auto channels = static_cast<std::size_t>(device_.channels_);
    const std::size_t piece = std::max<std::size_t>(device_.sampleRate_ / 10, 1);
    while (frames > 0) {
      const std::size_t count = std::min(frames, piece);
      mix_.assign(count * channels, 0.0f);
      for (auto& monitor : monitors_) {
        const std::size_t take = std::min(monitor->pending.size(), mix_.size());
        for (std::size_t i = 0; i < take; ++i) mix_[i] += monitor->pending[i];
        monitor->pending.erase(monitor->pending.begin(),
                               monitor->pending.begin() + static_cast<std::ptrdiff_t>(take));
      }
      Deliver(count, start);
      frames -= count;
    }
    std::erase_if(monitors_, [](const auto& monitor) {
      if (!monitor->gone || !monitor->pending.empty()) return false;
      Disconnect(*monitor);
      return true;
    });
  }

  // At the end: whatever the monitors still hold, at once.
  void MixPending() {
    std::size_t longest = 0;
    for (const auto& monitor : monitors_) longest = std::max(longest, monitor->pending.size());
    if (longest > 0) Mix(longest / static_cast<std::size_t>(device_.channels_), 0);
  }

  void Deliver(std::size_t frames, std::int64_t start) {
    const std::size_t written = device_.ring_->Write(mix_.data(), frames);
    if (written < frames) ++device_.overflows_;
    device_.RaisePeaks(mix_.data(), frames);
    if (device_.firstSampleTime_ == 0 && start != 0) {
      device_.firstSampleTime_ =
          start + static_cast<std::int64_t>(static_cast<double>(frameTotal_) * 1e9 /
                                            device_.sampleRate_);
    }
    frameTotal_ += static_cast<std::int64_t>(frames);
    device_.framesDelivered_ += frames;
  }

  static void Disconnect(MonitorStream& monitor) {
    if (monitor.stream == nullptr) return;
    pa_stream_set_read_callback(monitor.stream, nullptr, nullptr);
    pa_stream_disconnect(monitor.stream);
    pa_stream_unref(monitor.stream);
    monitor.stream = nullptr;
  }

  void Close() {
    for (auto& monitor : monitors_) Disconnect(*monitor);
    monitors_.clear();
    device_.PublishLoop(nullptr);
    device_.running_ = false;
    connection_.reset();
  }

  ProcessLoopbackDevice& device_;
  std::unique_ptr<crl::audio::pulse::Connection> connection_;
  std::vector<ProcessEntry> processes_;
  std::uint32_t root_ = 0;
  std::uint64_t rootCreatedAt_ = 0;
  bool inputsChanged_ = false;
  std::vector<std::unique_ptr<MonitorStream>> monitors_;
  std::vector<float> mix_;
  std::int64_t frameTotal_ = 0;
};

ProcessLoopbackDevice::ProcessLoopbackDevice(std::string applicationId,
                                             std::u16string displayName)
    : applicationId_(std::move(applicationId)), displayName_(std::move(displayName)) {}

ProcessLoopbackDevice::~ProcessLoopbackDevice() {
  Stop();
}

bool ProcessLoopbackDevice::StartOutput(std::int32_t, std::int32_t, crl::audio::AudioRingBuffer*) {
  startError_ = "An application source records; it does not play.";
  return false;
}

bool ProcessLoopbackDevice::StartLoopback(std::int32_t sampleRate, std::int32_t channels,
                                          crl::audio::AudioRingBuffer* ring) {
  return StartInput(sampleRate, channels, ring);
}

bool ProcessLoopbackDevice::StartInput(std::int32_t sampleRate, std::int32_t channels,
                                       crl::audio::AudioRingBuffer* ring) {
  Stop();
  if (ring == nullptr || sampleRate < 1 || channels < 1 || channels > 32 ||
      channels != ring->Channels()) {
    startError_ = "The application audio format is invalid.";
    return false;
  }
  sampleRate_ = sampleRate;
  channels_ = channels;
  ring_ = ring;
  stopRequested_ = false;
  framesDelivered_ = 0;
  overflows_ = 0;
  firstSampleTime_ = 0;
  peakChannels_ = std::min(channels, 32);
  for (auto& peak : peaks_) peak = 0.0f;
  {
    std::lock_guard lock(errorMutex_);
    runtimeError_.clear();
  }
  {
    std::lock_guard lock(startMutex_);
    startSignalled_ = false;
    startOk_ = false;
  }
  startError_.clear();
  thread_ = crl::platform::StartThread(
      {"app-audio", crl::platform::ThreadPriority::AboveNormal}, [this] { Capture(*this).Run(); });
  std::unique_lock lock(startMutex_);
  startChanged_.wait(lock, [this] { return startSignalled_; });
  if (startOk_) return true;
  lock.unlock();
  thread_.join();
  ring_ = nullptr;
  return false;
}

void ProcessLoopbackDevice::FinishStart(bool ok, std::string error) {
  {
    std::lock_guard lock(startMutex_);
    startOk_ = ok;
    if (!ok) startError_ = std::move(error);
    startSignalled_ = true;
  }
  startChanged_.notify_all();
}

void ProcessLoopbackDevice::Stop() {
  stopRequested_ = true;
  {
    std::lock_guard lock(loopMutex_);
    if (loop_ != nullptr) pa_mainloop_wakeup(loop_);
  }
  if (thread_.joinable()) thread_.join();
  running_ = false;
  ring_ = nullptr;
}

void ProcessLoopbackDevice::PublishLoop(pa_mainloop* loop) {
  std::lock_guard lock(loopMutex_);
  loop_ = loop;
}

void ProcessLoopbackDevice::SetRuntimeError(std::string error) {
  std::lock_guard lock(errorMutex_);
  if (runtimeError_.empty()) runtimeError_ = std::move(error);
}

std::string ProcessLoopbackDevice::RuntimeError() const {
  std::lock_guard lock(errorMutex_);
  return runtimeError_;
}

void ProcessLoopbackDevice::RaisePeaks(const float* frames, std::size_t count) {
  for (std::int32_t c = 0; c < peakChannels_; ++c) {
    float loudest = 0.0f;
    for (std::size_t i = 0; i < count; ++i) {
      loudest = std::max(loudest, std::fabs(frames[i * static_cast<std::size_t>(channels_) + c]));
    }
    float seen = peaks_[c].load();
    while (loudest > seen && !peaks_[c].compare_exchange_weak(seen, loudest)) {
    }
  }
}

crl::audio::AudioLevels ProcessLoopbackDevice::TakeLevels() {
  crl::audio::AudioLevels levels;
  levels.count = peakChannels_;
  for (std::int32_t c = 0; c < peakChannels_; ++c) levels.peaks[c] = peaks_[c].exchange(0.0f);
  return levels;
}

std::unique_ptr<crl::audio::AudioDevice> MakeProcessLoopbackDevice(
    const std::string& applicationId, const std::u16string& displayName) {
  if (applicationId.empty()) return nullptr;
  return std::make_unique<ProcessLoopbackDevice>(
      applicationId, displayName.empty() ? crl::platform::WidenText(applicationId) : displayName);
}

}  // namespace rhv::media::capture
