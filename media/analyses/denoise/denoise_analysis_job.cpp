#include "media/analyses/denoise/denoise_analysis_job.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "audio/dsp/spectral_denoiser.h"
#include "media/audio/audio_decoder.h"
#include "media/audio/media_item_audio.h"
#include "platform/threads/thread_start.h"
#include "platform/time/rational.h"

namespace rhv::media {

namespace {

constexpr int kDenoiseRate = 48000;
constexpr std::int64_t kDenoiseBlockFrames = 4096;
constexpr std::int64_t kDenoiseMissingFramesAllowed = 2400;  // 50 ms

// The channel count De-noise reads the item with; 0 for a layout it cannot take.
int DenoiseChannels(const rhv::project::MediaItem& item) {
  using rhv::project::AudioChannelMapping;
  switch (item.interpretation.audioChannels) {
    case AudioChannelMapping::Source: return std::clamp(item.channelCount, 0, 64);
    case AudioChannelMapping::Mono: return 1;
    case AudioChannelMapping::Stereo: return 2;
    case AudioChannelMapping::Left: return 1;
    case AudioChannelMapping::Right: return 1;
  }
  return 0;
}

// Frames of the range at 48 kHz, halves away from zero.
std::int64_t DenoiseFrameCount(std::int64_t sourceIn, std::int64_t sourceOut) {
  const long double frames = static_cast<long double>(sourceOut - sourceIn) * kDenoiseRate /
                             static_cast<long double>(crl::kTicksPerSecond);
  return static_cast<std::int64_t>(std::llround(frames));
}

}  // namespace

DenoiseAnalysisJob::~DenoiseAnalysisJob() {
  cancel_ = true;
  JoinTask();
}

void DenoiseAnalysisJob::JoinTask() {
  if (task_.joinable()) task_.join();
}

bool DenoiseAnalysisJob::Start(std::vector<DenoiseRequest> requests) {
  if (requests.empty() || requests.size() > kMaxRequests || result_.valid()) return false;
  JoinTask();  // a previous run's thread, whose result was taken
  std::promise<DenoiseResult> promise;
  result_ = promise.get_future();
  // A fresh thread, not a pooled one: it lowers its own priority and an unprivileged thread
  // could never raise it again for the next task.
  task_ = crl::platform::StartThread(
      {"denoise", crl::platform::ThreadPriority::BelowNormal},
      [this, promise = std::move(promise), requests = std::move(requests)]() mutable {
        try {
          promise.set_value(Run(requests, cancel_, progress_, currentClipId_));
        } catch (...) {
          DenoiseResult failed;
          failed.error = "The noise analyzer could not be prepared.";
          failed.canceled = cancel_.load();
          promise.set_value(std::move(failed));
        }
      });
  return true;
}

bool DenoiseAnalysisJob::HasResult() const {
  return result_.valid() &&
         result_.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

DenoiseResult DenoiseAnalysisJob::TakeResult() {
  if (!result_.valid()) return {};
  DenoiseResult result = result_.get();
  JoinTask();
  return result;
}

void DenoiseAnalysisJob::RequestCancel() {
  cancel_ = true;
}

DenoiseResult DenoiseAnalysisJob::Run(const std::vector<DenoiseRequest>& requests,
                                      const std::atomic<bool>& cancel,
                                      std::atomic<float>& progress,
                                      std::atomic<std::uint64_t>& currentClipId) {
  DenoiseResult result;
  for (std::size_t index = 0; index < requests.size() && !cancel.load(); ++index) {
    const DenoiseRequest& request = requests[index];
    currentClipId = request.clip.id;
    const int channels = DenoiseChannels(request.item);
    if (channels <= 0) {
      result.error = "This audio channel layout is not supported by De-noise.";
      break;
    }
    AudioDecoder decoder = AudioDecoder::Create();
    const bool opened =
        OpenMediaItemAudio(decoder, request.item, request.clip.streamIndex, kDenoiseRate, channels,
                           nullptr, [&cancel] { return cancel.load(); });
    if (!opened || !decoder.Seek(request.clip.sourceIn)) {
      if (cancel.load()) break;
      result.error = !decoder.LastError().empty()
                         ? decoder.LastError()
                         : "The audio could not be read. Relink the media and try De-noise again.";
      break;
    }
    const std::int64_t count = DenoiseFrameCount(request.clip.sourceIn, request.clip.sourceOut);
    if (count <= 0) {
      result.error = "The clip has no audio range to analyze.";
      break;
    }
    crl::dsp::SpectralDenoiser denoiser;
    if (!denoiser.Configure(kDenoiseRate, channels, crl::dsp::DenoiseSettings{1, 1.0f, true})) {
      result.error = "The noise analyzer could not be prepared.";
      break;
    }
    std::vector<float> buffer(static_cast<std::size_t>(kDenoiseBlockFrames) * channels, 0.0f);
    std::int64_t read = 0;
    while (read < count && !cancel.load()) {
      const std::int64_t wanted = std::min(count - read, kDenoiseBlockFrames);
      const std::uint64_t got = decoder.Read(buffer.data(), static_cast<std::uint64_t>(wanted));
      if (got == 0) break;
      denoiser.Process(buffer.data(), buffer.data(), static_cast<std::int64_t>(got));
      read += static_cast<std::int64_t>(got);
      progress = static_cast<float>((static_cast<double>(read) / static_cast<double>(count) +
                                     static_cast<double>(index)) /
                                    static_cast<double>(requests.size()));
    }
    if (cancel.load()) break;
    if (!decoder.LastError().empty() || read < 1 || count - read > kDenoiseMissingFramesAllowed) {
      result.error = "The complete clip could not be read. Check the media and retry De-noise.";
      break;
    }
    const crl::dsp::DenoiseProfile profile = denoiser.ExportProfile();
    if (!denoiser.LoadProfile(profile)) {
      result.error = "The audio produced an invalid noise profile. Check the media and retry.";
      break;
    }
    result.profiles.push_back(std::make_shared<const crl::dsp::DenoiseProfile>(profile));
  }
  result.canceled = cancel.load();
  return result;
}

}  // namespace rhv::media
