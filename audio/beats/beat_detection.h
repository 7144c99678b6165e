#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "audio/analysis/onset_tempo.h"
#include "audio/clip_audio/clip_audio_decoder.h"

namespace crl::audio {

// Tempo and beats of a mono 48000 Hz stream read from the decoder. `error`, when given, says why
// the result is empty or has no pulse.
BeatDetectResult DetectBeatsFromDecoder(rhv::engine::ClipAudioDecoder& decoder,
                                        const BeatDetectParams& params,
                                        const std::atomic<bool>& cancel, std::string* error);

// Opens the stream at 48000 Hz mono and detects its beats; the decoder's own text when it
// cannot be opened.
BeatDetectResult DetectBeats(const rhv::engine::OpenClipAudioDecoder& open,
                             const std::u16string& path, int32_t streamIndex,
                             const BeatDetectParams& params, const std::atomic<bool>& cancel,
                             std::string* error);

}  // namespace crl::audio

namespace rhv::media {

// Analyses the beats of media items one at a time on its own thread. A newer request for a media
// item replaces its pending job and cancels its running one; results carry the request's
// generation so that a stale result never reaches the caller.
class BeatAnalysisQueue {
 public:
  using Detector = std::function<crl::audio::BeatDetectResult(
      const std::u16string& path, int32_t streamIndex, const crl::audio::BeatDetectParams&,
      const std::atomic<bool>& cancel, std::string* error)>;
  using MediaKey = const void*;
  using OwnerToken = const void*;

  struct Result {
    OwnerToken owner = nullptr;
    MediaKey key = nullptr;
    int32_t streamIndex = 0;
    crl::audio::BeatDetectResult detection;
    std::string error;
  };

  explicit BeatAnalysisQueue(Detector detector);
  ~BeatAnalysisQueue();
  BeatAnalysisQueue(const BeatAnalysisQueue&) = delete;
  BeatAnalysisQueue& operator=(const BeatAnalysisQueue&) = delete;

  bool Enqueue(MediaKey key, std::u16string path, int32_t streamIndex,
               const crl::audio::BeatDetectParams& params, OwnerToken owner);
  std::vector<Result> TakeCompleted();
  // Pending jobs of that key removed; how many.
  size_t RemovePending(MediaKey key);

 private:
  struct Job {
    OwnerToken owner = nullptr;
    uint64_t generation = 0;
    MediaKey key = nullptr;
    std::u16string path;
    int32_t streamIndex = 0;
    crl::audio::BeatDetectParams params;
  };
  struct Request {
    OwnerToken owner = nullptr;
    std::u16string path;
    int32_t streamIndex = 0;
    crl::audio::BeatDetectParams params;
  };
  void Work();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> pending_;
  std::map<MediaKey, Request> requests_;
  std::map<MediaKey, uint64_t> generations_;
  std::vector<Result> results_;
  MediaKey current_ = nullptr;
  std::atomic<bool> cancel_{false};
  bool stopping_ = false;
  Detector detector_;
  std::thread worker_;
};

}  // namespace rhv::media
