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

// The detector a queue uses when it is given none: the file's stream through the media layer's
// decoder at 48000 Hz mono; the decoder's own text when it cannot be opened.
crl::audio::BeatDetectResult DetectBeatsInFile(const std::u16string& path, int32_t streamIndex,
                                               const crl::audio::BeatDetectParams& params,
                                               const std::atomic<bool>& cancel,
                                               std::string* error);

// Analyses the beats of media items one at a time on its own thread. A newer request for a media
// item replaces its pending job and cancels its running one; results carry the request's
// generation so that a stale result never reaches the caller.
class BeatAnalysisQueue {
 public:
  using Detector = std::function<crl::audio::BeatDetectResult(
      const std::u16string& path, int32_t streamIndex, const crl::audio::BeatDetectParams&,
      const std::atomic<bool>& cancel, std::string* error)>;
  // The media item's id (never 0) and the requester's tag, opaque to the queue (the project
  // generation the request was made for).
  using MediaKey = uint64_t;
  using OwnerToken = uint64_t;

  struct Result {
    OwnerToken owner = 0;
    MediaKey key = 0;
    int32_t streamIndex = 0;
    crl::audio::BeatDetectResult detection;
    std::string error;
  };

  // An empty detector detects with DetectBeatsInFile.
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
    OwnerToken owner = 0;
    uint64_t generation = 0;
    MediaKey key = 0;
    std::u16string path;
    int32_t streamIndex = 0;
    crl::audio::BeatDetectParams params;
  };
  struct Request {
    OwnerToken owner = 0;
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
  MediaKey current_ = 0;
  std::atomic<bool> cancel_{false};
  bool stopping_ = false;
  Detector detector_;
  std::thread worker_;
};

}  // namespace rhv::media
