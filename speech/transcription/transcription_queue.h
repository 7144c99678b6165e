#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "project/clips/media_item.h"
#include "project/clips/transcript.h"
#include "speech/recognition/offline_speech_layout.h"
#include "speech/recognition/recognizer.h"

// A batch of audio clips turned into transcripts in the background: each clip's source range
// written as a 16 kHz mono WAV into this process's run folder, recognised, and published as a
// transcript of timed words in source ticks.
namespace rhv::media {

struct TranscriptionRequest {
  std::uint64_t projectGeneration = 0;
  std::uint64_t sequenceId = 0;
  std::uint64_t clipId = 0;
  std::u16string language;  // replaced by the resolved tag when the request starts
  std::int64_t sourceIn = 0;
  std::int64_t sourceOut = 0;  // exclusive
  std::u16string clipName;
  rhv::project::MediaItem media;
  std::uint32_t audioStreamIndex = 0;
};

struct TranscriptionResult {
  std::uint64_t projectGeneration = 0;
  std::uint64_t sequenceId = 0;
  std::uint64_t clipId = 0;
  std::u16string clipName;
  rhv::project::Transcript transcript;
  std::string error;  // empty on success
  bool canceled = false;
};

// Owned by the editor context; every operation but the worker's runs on the UI thread. The
// counters, busy flag, current fraction and clip are atomics the interface reads at any time.
class TranscriptionQueue {
 public:
  // The process's recognizer and installation unless given.
  TranscriptionQueue();
  TranscriptionQueue(Recognizer& recognizer, SpeechInstallation installation);
  ~TranscriptionQueue();
  TranscriptionQueue(const TranscriptionQueue&) = delete;
  TranscriptionQueue& operator=(const TranscriptionQueue&) = delete;

  // Cancels and waits for a running run, then starts one over the requests; no thread without
  // requests. Unread results of the last run are dropped.
  void Start(std::vector<TranscriptionRequest> requests);
  // Asks the run to stop; whether it had already been asked.
  bool Cancel();
  // Cancels, waits and forgets everything, for a project that is loaded or replaced.
  void Reset();
  bool IsBusy() const { return busy_; }
  bool IsTranscribingClip(std::uint64_t clipId) const;
  std::u16string StatusText() const;
  std::vector<TranscriptionResult> TakeResults();

  std::int32_t DoneCount() const { return done_; }
  std::int32_t FailedCount() const { return failed_; }
  std::int32_t Total() const { return total_; }
  float CurrentFraction() const;
  std::uint64_t CurrentClipId() const { return currentClip_; }
  // (done + current fraction) / total, 0..1; 1 without requests.
  float OverallProgress() const;

 private:
  void Join();
  void WorkerLoop();
  void RecognizeOne(TranscriptionRequest request);
  void Publish(TranscriptionResult result);
  void SetStatus(std::u16string text);
  void SetFraction(float fraction);

  Recognizer& recognizer_;
  const SpeechInstallation installation_;
  std::uint64_t runNumber_ = 0;
  std::atomic<bool> busy_{false};
  std::atomic<bool> cancel_{false};
  std::atomic<std::int32_t> done_{0};
  std::atomic<std::int32_t> failed_{0};
  std::atomic<std::int32_t> total_{0};
  std::atomic<std::uint32_t> fractionBits_{0};
  std::atomic<std::uint64_t> currentClip_{0};
  mutable std::mutex statusLock_;
  std::u16string status_;
  std::mutex resultsLock_;
  std::vector<TranscriptionResult> results_;
  // Changed only while no worker runs.
  std::deque<TranscriptionRequest> pending_;
  std::vector<std::uint64_t> requestedClips_;
  std::thread worker_;
};

// The words as a transcript in source ticks: each start is source in plus its seconds, rounded;
// an end before its start becomes the start.
rhv::project::Transcript BuildRecognizedTranscript(const std::vector<RecognizerWord>& words,
                                                   std::int64_t sourceIn, const std::u16string& language,
                                                   std::int32_t origin);

// What panels and tools ask of the process's recognizer.
bool RecognizerAvailable();
std::u16string RecognizerUnavailableReason();
bool RecognizerRequiresSetup();
std::vector<std::u16string> RecognizerLanguages();
std::u16string RecognizerDisplayName();
bool RecognizerUsesOfflineSpeechFiles();
// The request against the recognizer's languages, falling back to the user's locale.
SpeechLanguageMatch ResolveRecognizerLanguage(std::u16string_view requested);
// The same of a given recognizer.
std::u16string UnavailableReasonOf(Recognizer& recognizer);

}  // namespace rhv::media
