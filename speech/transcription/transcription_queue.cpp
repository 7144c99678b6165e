#include "speech/transcription/transcription_queue.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <filesystem>
#include <system_error>
#include <utility>

#include "platform/language/system_locale.h"
#include "platform/text/text_conversion.h"
#include "platform/threads/thread_start.h"
#include "platform/time/saturating_ticks.h"
#include "speech/recognition/transcribe_folders.h"
#include "speech/transcription/clip_audio.h"

namespace rhv::media {
namespace {

std::int64_t SourceTicks(std::int64_t sourceIn, double seconds) {
  const double ticks = seconds * static_cast<double>(crl::kTicksPerSecond);
  const double rounded = ticks < 0 ? std::ceil(ticks - 0.5) : std::floor(ticks + 0.5);
  if (!std::isfinite(rounded) || std::fabs(rounded) >= 9.2e18) return sourceIn;
  return crl::ticks::SaturatingAdd(sourceIn, static_cast<std::int64_t>(rounded));
}

std::u16string Decimal(std::int64_t value) {
  return crl::platform::WidenText(std::to_string(value));
}

}  // namespace

rhv::project::Transcript BuildRecognizedTranscript(const std::vector<RecognizerWord>& words,
                                                   std::int64_t sourceIn, const std::u16string& language,
                                                   std::int32_t origin) {
  rhv::project::Transcript transcript;
  transcript.locale = language;
  transcript.origin = static_cast<rhv::project::TranscriptOrigin>(origin);
  transcript.userEdited = false;
  transcript.words.reserve(words.size());
  for (const RecognizerWord& word : words) {
    const std::int64_t start = SourceTicks(sourceIn, word.start);
    const std::int64_t end = std::max(start, SourceTicks(sourceIn, word.end));
    transcript.words.push_back({start, end, word.text, word.confidence, word.timeInterpolated});
  }
  return transcript;
}

std::u16string UnavailableReasonOf(Recognizer& recognizer) {
  if (recognizer.IsInstalled()) return {};
  std::u16string reason = recognizer.StatusText();
  return reason.empty() ? u"Speech recognition is not available in this build." : reason;
}

bool RecognizerAvailable() {
  return DefaultRecognizer().IsInstalled();
}

std::u16string RecognizerUnavailableReason() {
  return UnavailableReasonOf(DefaultRecognizer());
}

bool RecognizerRequiresSetup() {
  return DefaultRecognizer().RequiresSetup();
}

std::vector<std::u16string> RecognizerLanguages() {
  return DefaultRecognizer().Languages();
}

std::u16string RecognizerDisplayName() {
  return DefaultRecognizer().DisplayName();
}

bool RecognizerUsesOfflineSpeechFiles() {
  return DefaultRecognizer().RunsOffline();
}

SpeechLanguageMatch ResolveRecognizerLanguage(std::u16string_view requested) {
  return ResolveSpeechLanguage(DefaultRecognizer().Languages(), requested,
                               crl::platform::UserLocaleName());
}

TranscriptionQueue::TranscriptionQueue()
    : TranscriptionQueue(DefaultRecognizer(), DefaultSpeechInstallation()) {}

TranscriptionQueue::TranscriptionQueue(Recognizer& recognizer, SpeechInstallation installation)
    : recognizer_(recognizer), installation_(std::move(installation)) {}

TranscriptionQueue::~TranscriptionQueue() {
  cancel_ = true;
  Join();
}

void TranscriptionQueue::Join() {
  if (worker_.joinable()) worker_.join();
}

void TranscriptionQueue::Start(std::vector<TranscriptionRequest> requests) {
  cancel_ = true;
  Join();
  ++runNumber_;
  cancel_ = false;
  done_ = 0;
  failed_ = 0;
  SetFraction(0.0f);
  total_ = static_cast<std::int32_t>(requests.size());
  currentClip_ = 0;
  {
    std::lock_guard guard(resultsLock_);
    results_.clear();
  }
  requestedClips_.clear();
  pending_.clear();
  for (TranscriptionRequest& request : requests) {
    requestedClips_.push_back(request.clipId);
    pending_.push_back(std::move(request));
  }
  busy_ = !pending_.empty();
  SetStatus(busy_ ? u"Transcribing..." : u"");
  if (!busy_) return;
  worker_ = crl::platform::StartThread(
      {"transcription", crl::platform::ThreadPriority::BelowNormal}, [this] {
        WorkerLoop();
        currentClip_ = 0;
        busy_ = false;
      });
}

bool TranscriptionQueue::Cancel() {
  return cancel_.exchange(true);
}

void TranscriptionQueue::Reset() {
  cancel_ = true;
  Join();
  pending_.clear();
  requestedClips_.clear();
  {
    std::lock_guard guard(resultsLock_);
    results_.clear();
  }
  busy_ = false;
  currentClip_ = 0;
  SetStatus(u"");
}

bool TranscriptionQueue::IsTranscribingClip(std::uint64_t clipId) const {
  if (!busy_ || clipId == 0) return false;
  return clipId == currentClip_ ||
         std::find(requestedClips_.begin(), requestedClips_.end(), clipId) != requestedClips_.end();
}

std::u16string TranscriptionQueue::StatusText() const {
  std::lock_guard guard(statusLock_);
  return status_;
}

std::vector<TranscriptionResult> TranscriptionQueue::TakeResults() {
  std::lock_guard guard(resultsLock_);
  return std::exchange(results_, {});
}

float TranscriptionQueue::CurrentFraction() const {
  return std::bit_cast<float>(fractionBits_.load());
}

float TranscriptionQueue::OverallProgress() const {
  const std::int32_t total = total_;
  if (total <= 0) return 1.0f;
  return std::clamp((static_cast<float>(done_) + CurrentFraction()) / static_cast<float>(total), 0.0f,
                    1.0f);
}

void TranscriptionQueue::SetStatus(std::u16string text) {
  std::lock_guard guard(statusLock_);
  status_ = std::move(text);
}

void TranscriptionQueue::SetFraction(float fraction) {
  fractionBits_ = std::bit_cast<std::uint32_t>(std::isnan(fraction) ? 0.0f : std::clamp(fraction, 0.0f, 1.0f));
}

void TranscriptionQueue::Publish(TranscriptionResult result) {
  std::lock_guard guard(resultsLock_);
  results_.push_back(std::move(result));
}

void TranscriptionQueue::WorkerLoop() {
  while (!pending_.empty()) {
    TranscriptionRequest request = std::move(pending_.front());
    pending_.pop_front();
    RecognizeOne(std::move(request));
  }
  currentClip_ = 0;
  SetStatus(u"");
}

void TranscriptionQueue::RecognizeOne(TranscriptionRequest request) {
  TranscriptionResult result;
  result.projectGeneration = request.projectGeneration;
  result.sequenceId = request.sequenceId;
  result.clipId = request.clipId;
  result.clipName = request.clipName;
  if (cancel_) {
    result.canceled = true;
    Publish(std::move(result));
    return;
  }
  currentClip_ = request.clipId;
  SetFraction(0.0f);
  std::u16string prefix;
  if (total_ >= 2) prefix = Decimal(done_ + 1) + u" of " + Decimal(total_) + u": ";
  SetStatus(u"Transcribing " + prefix + (request.clipName.empty() ? u"clip" : request.clipName));

  const auto failWith = [&](std::string error) {
    result.error = std::move(error);
    ++failed_;
    ++done_;
    Publish(std::move(result));
  };
  if (!recognizer_.IsReady()) {
    failWith(crl::platform::NarrowText(UnavailableReasonOf(recognizer_)));
    return;
  }
  const SpeechLanguageMatch language = ResolveSpeechLanguage(
      recognizer_.Languages(), request.language, crl::platform::UserLocaleName());
  if (language.tag.empty()) {
    failWith(crl::platform::NarrowText(SpeechLanguageProblemText(language, request.language)));
    return;
  }
  request.language = language.tag;
  std::string error;
  if (!recognizer_.EnsureReady(&error)) {
    failWith(std::move(error));
    return;
  }
  if (request.sourceIn >= request.sourceOut) {
    result.transcript = BuildRecognizedTranscript({}, request.sourceIn, request.language,
                                                  recognizer_.TranscriptOrigin());
    ++done_;
    Publish(std::move(result));
    return;
  }
  const std::filesystem::path run = TranscribeRunFolder(installation_);
  if (run.empty()) {
    failWith(crl::platform::NarrowText(kTranscribeFolderFailure));
    return;
  }
  const std::filesystem::path job =
      run / ("job-" + std::to_string(runNumber_) + "-" + std::to_string(request.clipId) + ".wav");
  if (!WriteRecognizableAudio(request.media, static_cast<std::int32_t>(request.audioStreamIndex),
                              request.sourceIn, request.sourceOut, job, cancel_, &error)) {
    if (cancel_) {
      result.canceled = true;
      Publish(std::move(result));
    } else {
      failWith(std::move(error));
    }
    return;
  }
  std::vector<RecognizerWord> words;
  error.clear();
  recognizer_.Recognize(job, crl::platform::NarrowText(request.language), cancel_,
                        [this](float fraction) { SetFraction(fraction); }, &words, &error);
  SetFraction(0.0f);
  std::error_code ignored;
  std::filesystem::remove(job, ignored);
  if (cancel_) {
    result.canceled = true;
  } else if (!error.empty()) {
    result.error = std::move(error);
    ++failed_;
  } else {
    result.transcript = BuildRecognizedTranscript(words, request.sourceIn, request.language,
                                                  recognizer_.TranscriptOrigin());
  }
  if (!result.canceled) ++done_;
  Publish(std::move(result));
}

}  // namespace rhv::media
