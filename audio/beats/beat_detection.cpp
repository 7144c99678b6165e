#include "audio/beats/beat_detection.h"

#include <algorithm>
#include <memory>

#include "audio/clip_audio/media_clip_decoder.h"
#include "platform/threads/thread_start.h"

namespace crl::audio {

BeatDetectResult DetectBeatsFromDecoder(rhv::engine::ClipAudioDecoder& decoder,
                                        const BeatDetectParams& params,
                                        const std::atomic<bool>& cancel, std::string* error) {
  const auto fail = [error](const char* text) {
    if (error != nullptr) *error = text;
    return BeatDetectResult{};
  };
  OnsetTempoAnalyzer analyzer(48000);
  if (!analyzer.Valid()) return fail("The analysis rate is not supported.");
  std::vector<float> buffer(8192);
  for (;;) {
    if (cancel.load()) return fail("Analysis was canceled.");
    const size_t got = decoder.Read(buffer.data(), buffer.size());
    if (got == 0) break;
    analyzer.PushSamples(std::span<const float>(buffer.data(), got));
  }
  if (analyzer.TotalSamples() < 1024)
    return fail("The stream produced too little audio to analyze.");
  BeatDetectResult result = analyzer.Estimate(params);
  if (!(result.bpm > 0.0) || result.beats.empty()) {
    if (error != nullptr) *error = "No steady pulse was found in this audio.";
  }
  return result;
}

BeatDetectResult DetectBeats(const rhv::engine::OpenClipAudioDecoder& open,
                             const std::u16string& path, int32_t streamIndex,
                             const BeatDetectParams& params, const std::atomic<bool>& cancel,
                             std::string* error) {
  std::string open_error;
  std::unique_ptr<rhv::engine::ClipAudioDecoder> decoder =
      open ? open(
                 path, streamIndex, 48000, 1, nullptr, [&cancel] { return cancel.load(); },
                 open_error)
           : nullptr;
  if (decoder == nullptr) {
    if (error != nullptr) *error = open_error;
    return {};
  }
  return DetectBeatsFromDecoder(*decoder, params, cancel, error);
}

}  // namespace crl::audio

namespace rhv::media {
namespace {

bool AcceptedParams(const crl::audio::BeatDetectParams& p) {
  return p.minimumBpm >= 20.0 && p.minimumBpm < p.maximumBpm && p.maximumBpm <= 400.0 &&
         p.sensitivity >= 0.0 && p.sensitivity <= 1.0 && p.markersPerBeat > 0.0;
}

bool SameParams(const crl::audio::BeatDetectParams& a, const crl::audio::BeatDetectParams& b) {
  return a.minimumBpm == b.minimumBpm && a.maximumBpm == b.maximumBpm &&
         a.sensitivity == b.sensitivity && a.markersPerBeat == b.markersPerBeat;
}

}  // namespace

crl::audio::BeatDetectResult DetectBeatsInFile(const std::u16string& path, int32_t streamIndex,
                                               const crl::audio::BeatDetectParams& params,
                                               const std::atomic<bool>& cancel,
                                               std::string* error) {
  // The decoder opens without a cancel query of its own: a cancel is seen by the detection,
  // which says so.
  std::string openError;
  std::unique_ptr<engine::ClipAudioDecoder> decoder = engine::MediaClipAudioDecoderOpener()(
      path, streamIndex, 48000, 1, nullptr, nullptr, openError);
  if (decoder == nullptr) {
    if (error != nullptr) *error = openError;
    return {};
  }
  return crl::audio::DetectBeatsFromDecoder(*decoder, params, cancel, error);
}

BeatAnalysisQueue::BeatAnalysisQueue(Detector detector)
    : detector_(detector ? std::move(detector) : Detector(&DetectBeatsInFile)),
      worker_(crl::platform::StartThread(
          {"beat-detection", crl::platform::ThreadPriority::BelowNormal}, [this] { Work(); })) {}

BeatAnalysisQueue::~BeatAnalysisQueue() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
    cancel_.store(true);
  }
  wake_.notify_all();
  worker_.join();
}

size_t BeatAnalysisQueue::RemovePending(MediaKey key) {
  const size_t before = pending_.size();
  pending_.erase(std::remove_if(pending_.begin(), pending_.end(),
                                [key](const Job& job) { return job.key == key; }),
                 pending_.end());
  return before - pending_.size();
}

bool BeatAnalysisQueue::Enqueue(MediaKey key, std::u16string path, int32_t streamIndex,
                                const crl::audio::BeatDetectParams& params, OwnerToken owner) {
  if (key == 0 || path.empty() || !AcceptedParams(params)) return false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    const auto known = requests_.find(key);
    if (known != requests_.end() && known->second.owner == owner && known->second.path == path &&
        known->second.streamIndex == streamIndex && SameParams(known->second.params, params)) {
      return false;
    }
    RemovePending(key);
    if (pending_.size() >= 8) return false;
    const uint64_t generation = ++generations_[key];
    requests_[key] = Request{owner, path, streamIndex, params};
    if (current_ == key) cancel_.store(true);
    results_.erase(std::remove_if(results_.begin(), results_.end(),
                                  [key](const Result& r) { return r.key == key; }),
                   results_.end());
    pending_.push_back(Job{owner, generation, key, std::move(path), streamIndex, params});
  }
  wake_.notify_one();
  return true;
}

std::vector<BeatAnalysisQueue::Result> BeatAnalysisQueue::TakeCompleted() {
  std::lock_guard lock(mutex_);
  return std::move(results_);
}

void BeatAnalysisQueue::Work() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !pending_.empty(); });
      if (stopping_) return;
      job = std::move(pending_.front());
      pending_.pop_front();
      current_ = job.key;
      cancel_.store(false);
    }
    std::string error;
    crl::audio::BeatDetectResult detection =
        detector_(job.path, job.streamIndex, job.params, cancel_, &error);
    std::lock_guard lock(mutex_);
    current_ = 0;
    if (stopping_) return;
    if (generations_[job.key] == job.generation) {
      results_.push_back(
          Result{job.owner, job.key, job.streamIndex, std::move(detection), std::move(error)});
    }
  }
}

}  // namespace rhv::media
