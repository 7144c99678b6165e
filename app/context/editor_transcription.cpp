#include <algorithm>
#include <chrono>
#include <string>

#include "app/context/editor_context.h"
#include "platform/text/text_conversion.h"
#include "project/captions/caption_clip.h"
#include "project/transcripts/transcript_cues.h"
#include "speech/recognition/speech_language.h"

namespace rhv::app {
namespace {

namespace commands = project::commands;
using project::Sequence;

constexpr std::u16string_view kSourceChangedText =
    u"A source or transcript changed during transcription. Review it and transcribe again.";
constexpr std::u16string_view kBatchTooLargeText =
    u"The transcript batch is too large. Transcribe fewer clips at a time.";
constexpr std::u16string_view kNoClipsText = u"Select clips with audio to generate captions";
// At most this long after a word's start the playhead lands in it.
constexpr std::int64_t kWordLandingLimit = 50803200000;

class QueueTranscriptionService final : public TranscriptionService {
 public:
  QueueTranscriptionService() : recognizer_(media::DefaultRecognizer()) {}
  QueueTranscriptionService(media::Recognizer& recognizer, media::SpeechInstallation installation)
      : recognizer_(recognizer), queue_(recognizer, std::move(installation)) {}

  bool IsReady() override { return media::UnavailableReasonOf(recognizer_).empty(); }
  std::u16string UnavailableReason() override { return media::UnavailableReasonOf(recognizer_); }
  media::SpeechLanguageMatch ResolveLanguage(std::u16string_view requested) override {
    return recognizer_.ResolveLanguage(requested);
  }
  void Start(std::vector<media::TranscriptionRequest> requests) override {
    queue_.Start(std::move(requests));
  }
  void Cancel() override { queue_.Cancel(); }
  void Reset() override { queue_.Reset(); }
  bool IsBusy() const override { return queue_.IsBusy(); }
  std::vector<media::TranscriptionResult> TakeResults() override { return queue_.TakeResults(); }
  float Progress() const override { return queue_.OverallProgress(); }
  std::u16string StatusText() const override { return queue_.StatusText(); }

 private:
  media::Recognizer& recognizer_;
  media::TranscriptionQueue queue_;
};

// What one collected result holds in memory: allocated capacity, not length.
std::uint64_t EstimatedTranscriptBytes(const project::Transcript& transcript) {
  std::uint64_t bytes = 2 * transcript.locale.capacity();
  for (const project::TranscriptWord& word : transcript.words)
    bytes += 2 * word.text.capacity();
  bytes += sizeof(project::TranscriptWord) * transcript.words.capacity();
  bytes += sizeof(project::TranscriptCueStyleOverride) * transcript.cueStyleOverrides.capacity();
  bytes += sizeof(std::int64_t) * transcript.breakTicks.capacity();
  return bytes;
}

std::u16string Count(std::int64_t value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

}  // namespace

std::unique_ptr<TranscriptionService> MakeQueueTranscriptionService() {
  return std::make_unique<QueueTranscriptionService>();
}

std::unique_ptr<TranscriptionService> MakeQueueTranscriptionService(
    media::Recognizer& recognizer, media::SpeechInstallation installation) {
  return std::make_unique<QueueTranscriptionService>(recognizer, std::move(installation));
}

void EditorContext::SetTranscriptionService(std::unique_ptr<TranscriptionService> service) {
  ResetTranscription();
  transcription_ = std::move(service);
}

double EditorContext::TranscriptionNow() const {
  if (transcriptionClock_) return transcriptionClock_();
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool EditorContext::IsTranscribing() const {
  return transcriptionRunning_ || (transcription_ && transcription_->IsBusy());
}

float EditorContext::TranscriptionProgress() const {
  return transcription_ ? std::clamp(transcription_->Progress(), 0.0f, 1.0f) : 1.0f;
}

std::u16string EditorContext::TranscriptionStatusText() const {
  return transcription_ ? transcription_->StatusText() : std::u16string();
}

TranscriptionStart EditorContext::StartTranscription(
    const std::vector<std::uint64_t>& clipIds, std::u16string language, bool skipEdited,
    std::vector<commands::TranscriptionCaptionTarget> captionTargets,
    TranscriptionCallback callback, std::shared_ptr<TranscriptionDraftOwner> draftOwner) {
  TranscriptionStart start;
  const auto refuse = [this, &start](std::int32_t code, std::u16string_view message) {
    start.code = code;
    start.message = message;
    SetStatus(start.message);
    return start;
  };
  if (draftOwner && !draftOwner->open) {
    return refuse(3, u"The caption draft was closed. Reopen Captions to transcribe.");
  }
  if (IsTranscribing()) return refuse(1, u"A transcription is already running.");
  const Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return refuse(2, u"Open a sequence before starting transcription.");
  if (clipIds.empty()) return refuse(3, kNoClipsText);
  if (!transcription_) transcription_ = MakeQueueTranscriptionService();
  if (!transcription_->IsReady()) return refuse(4, transcription_->UnavailableReason());

  start.requestedLanguage = language.empty() ? (*sequence)->transcriptLocale : language;
  const media::SpeechLanguageMatch match =
      transcription_->ResolveLanguage(start.requestedLanguage);
  start.language = match.tag;
  start.match = match.match;
  start.valid = match.valid;
  if (match.tag.empty()) {
    return refuse(5, media::SpeechLanguageProblemText(match, start.requestedLanguage));
  }

  std::vector<media::TranscriptionRequest> requests;
  std::int32_t skipped = 0;
  for (const std::uint64_t id : clipIds) {
    const project::Clip* clip = sequence->FindClip(id);
    if (clip == nullptr) return refuse(6, u"No clip has that ID.");
    if (clip->kind != project::ClipKind::Audio) {
      return refuse(7, u"Transcription needs an audio clip.");
    }
    if (skipEdited) {
      const std::vector<commands::LinkedTranscript> linked =
          commands::LinkedTranscriptsOf(*sequence, id);
      if (std::any_of(linked.begin(), linked.end(),
                      [](const commands::LinkedTranscript& t) { return t.transcript.userEdited; })) {
        ++skipped;
        continue;
      }
    }
    const project::MediaItem* media = project_.FindMedia(clip->sourceId);
    if (media == nullptr || media->audioStreams <= 0) {
      return refuse(8, u"The selected clip has no readable source audio.");
    }
    media::TranscriptionRequest request;
    request.projectGeneration = generation_;
    request.sequenceId = (*sequence)->id;
    request.clipId = id;
    request.language = start.language;
    request.sourceIn = clip->sourceIn;
    request.sourceOut = clip->sourceOut;
    request.clipName = clip->name;
    request.media = *media;
    request.audioStreamIndex = static_cast<std::uint32_t>(std::max(clip->streamIndex, 0));
    requests.push_back(std::move(request));
  }
  if (requests.empty()) {
    return skipped > 0 ? refuse(9, u"Skipped edited transcripts.") : refuse(3, kNoClipsText);
  }
  for (const commands::TranscriptionCaptionTarget& target : captionTargets) {
    const project::Clip* host = sequence->FindClip(target.hostClipId);
    const project::Track* track = sequence->FindTrackOfClip(target.hostClipId);
    const bool requested = std::any_of(
        requests.begin(), requests.end(),
        [&target](const media::TranscriptionRequest& r) { return r.clipId == target.sourceClipId; });
    if (!requested || host == nullptr || !project::CanHostCaptionEffect(*host) ||
        track == nullptr || (*track)->locked) {
      return refuse(3, u"Choose unlocked video clips for Captions.");
    }
    if (!CaptionTargetHasRoom(*sequence, *host, target.sourceClipId)) {
      return refuse(3, u"The target clip has no room for another generated effect.");
    }
  }

  DiscardPreparedTranscription();
  transcriptionTargetCopies_.clear();
  for (const commands::TranscriptionCaptionTarget& target : captionTargets)
    transcriptionTargetCopies_.emplace_back(target.hostClipId, *sequence->FindClip(target.hostClipId));
  transcriptionTargets_ = std::move(captionTargets);
  collected_.clear();
  collectedBytes_ = 0;
  transcriptionClipIds_.clear();
  transcriptionSnapshots_.clear();
  for (const media::TranscriptionRequest& request : requests) {
    transcriptionClipIds_.push_back(request.clipId);
    transcriptionSnapshots_.emplace_back(
        request.clipId,
        TranscriptionSnapshot{commands::RecognizedClipState::Of(*sequence->FindClip(request.clipId)),
                              commands::LinkedTranscriptsOf(*sequence, request.clipId)});
  }
  transcriptionRunning_ = true;
  transcriptionCallback_ = std::move(callback);
  transcriptionDraft_ = std::move(draftOwner);
  transcriptionSummary_ = TranscriptionSummary();
  transcriptionSummary_.skipped = skipped;
  transcriptionActive_ = true;
  transcription_->Start(std::move(requests));
  DrainTranscriptionResults();
  return start;
}

void EditorContext::CancelTranscription() {
  if (IsTranscribing()) transcriptionSummary_.aborted = true;
  if (transcription_) transcription_->Cancel();
  DrainTranscriptionResults();
}

bool EditorContext::TranscriptionClipUnchanged(std::uint64_t sequenceId,
                                               std::uint64_t clipId) const {
  const Sequence* sequence = project_.FindSequence(sequenceId);
  const project::Clip* clip = sequence != nullptr ? sequence->FindClip(clipId) : nullptr;
  const auto snapshot =
      std::find_if(transcriptionSnapshots_.begin(), transcriptionSnapshots_.end(),
                   [clipId](const auto& entry) { return entry.first == clipId; });
  if (clip == nullptr || snapshot == transcriptionSnapshots_.end()) return false;
  return commands::SameRecognizedClip(commands::RecognizedClipState::Of(*clip),
                                      snapshot->second.clip) &&
         commands::LinkedTranscriptsOf(*sequence, clipId) == snapshot->second.transcripts;
}

void EditorContext::DrainTranscriptionResults() {
  TranscriptionSummary& summary = transcriptionSummary_;
  if (prepared_ && TranscriptionNow() >= prepared_->expiresAt) {
    DiscardPreparedTranscription();
    summary.message = u"Prepared transcription expired. Transcribe again to continue.";
  }
  if (!transcription_) return;

  for (media::TranscriptionResult& result : transcription_->TakeResults()) {
    if (result.projectGeneration != generation_) continue;
    const std::uint64_t bytes = EstimatedTranscriptBytes(result.transcript);
    if (std::min(collectedBytes_, kMaxCollectedTranscriptBytes) + bytes >
            kMaxCollectedTranscriptBytes ||
        collected_.size() >= kMaxCollectedTranscripts) {
      summary.message = kBatchTooLargeText;
      summary.aborted = true;
      transcription_->Cancel();
      continue;
    }
    collectedBytes_ += bytes;
    if (result.canceled) summary.aborted = true;
    collected_.push_back(std::move(result));
  }
  if (transcription_->IsBusy() || (!transcriptionRunning_ && collected_.empty())) return;

  std::vector<media::TranscriptionResult> results = std::move(collected_);
  collected_.clear();
  collectedBytes_ = 0;
  // A closed caption draft wants nothing of its run. A canceled or oversized run loses only the
  // results that were canceled or too many: what was recognised before is kept below.
  if (transcriptionDraft_ && !transcriptionDraft_->open) results.clear();

  std::vector<commands::RecognizedTranscript> accepted;
  std::uint64_t sequenceId = 0;
  for (media::TranscriptionResult& result : results) {
    if (result.projectGeneration != generation_) continue;
    if (result.canceled) {
      summary.aborted = true;
      continue;
    }
    if (!result.error.empty()) {
      ++summary.failed;
      if (summary.message.empty()) {
        summary.message = (result.clipName.empty() ? u"clip" : result.clipName) + u": " +
                          crl::platform::WidenText(result.error);
      }
      continue;
    }
    if (result.transcript.words.empty()) {
      ++summary.failed;
      if (summary.message.empty()) {
        summary.message = (result.clipName.empty() ? u"Audio" : result.clipName) +
                          u": No speech was recognized. Check the audio and language, then "
                          u"transcribe again.";
      }
      continue;
    }
    if (!TranscriptionClipUnchanged(result.sequenceId, result.clipId)) {
      ++summary.failed;
      summary.message = kSourceChangedText;
      continue;
    }
    accepted.push_back({result.clipId, std::move(result.transcript)});
    sequenceId = result.sequenceId;
  }
  FinishTranscriptionRun(std::move(accepted), sequenceId, summary.aborted);
}

void EditorContext::FinishTranscriptionRun(std::vector<commands::RecognizedTranscript> accepted,
                                           std::uint64_t sequenceId, bool aborted) {
  TranscriptionSummary& summary = transcriptionSummary_;
  if (!accepted.empty()) {
    const auto count = static_cast<std::int32_t>(accepted.size());
    summary.hadFailures = summary.failed > 0;
    const Sequence* sequence = project_.FindSequence(sequenceId);
    const bool intact =
        sequence != nullptr &&
        std::all_of(transcriptionTargetCopies_.begin(), transcriptionTargetCopies_.end(),
                    [sequence](const auto& entry) {
                      const project::Clip* clip = sequence->FindClip(entry.first);
                      return clip != nullptr && ClipMatchesCopy(*clip, entry.second);
                    });
    bool prepare = aborted || !intact || summary.hadFailures;
    if (!prepare && transcriptionCallback_) {
      const std::u16string answer = transcriptionCallback_(accepted);
      if (answer.empty()) {
        summary.handedToDraft = count;
      } else {
        summary.failed += count;
        summary.message = answer;
      }
    } else if (!prepare) {
      auto created = std::make_shared<std::vector<commands::CaptionEffectTarget>>();
      const std::int32_t outcome = ExecuteCommand(commands::ApplyTranscriptionResults(
          sequenceId, accepted, transcriptionTargets_, created));
      if (outcome == crl::kCommandRefused) {
        prepare = true;
      } else {
        summary.applied = count;
        summary.captionTargets = *created;
        summary.transcriptClipIds = TranscriptClipsOfResults(accepted, sequenceId);
      }
    }
    if (prepare) {
      if (aborted) {
        // The user stopped the run or it grew too large: what finished waits to be applied.
        if (summary.message.empty()) {
          summary.message =
              u"Transcription stopped. The finished transcripts are kept: apply them to add them "
              u"to the project.";
        }
      } else if (!summary.hadFailures) {
        summary.failed += count;
        summary.message =
            intact ? u"The transcription could not be applied. Check source and target track "
                     u"locks."
                   : u"A caption target changed during transcription. Choose target video clips "
                     u"before retrying.";
      }
      prepared_ = PreparedTranscription{std::move(accepted),     std::move(transcriptionCallback_),
                                        transcriptionDraft_,      transcriptionTargets_,
                                        sequenceId,               generation_,
                                        TranscriptionNow() + kPreparedTranscriptionSeconds};
      summary.prepared = count;
    }
  }

  transcriptionRunning_ = false;
  transcriptionCallback_ = {};
  transcriptionDraft_.reset();
  if (!prepared_) transcriptionSnapshots_.clear();
  transcriptionTargets_.clear();
  if (!prepared_) transcriptionTargetCopies_.clear();
  summary.finished = true;
  transcriptionActive_ = false;

  if (const Sequence* active = ActiveSequence()) {
    for (const std::uint64_t id : summary.transcriptClipIds) {
      const project::Clip* clip = active->FindClip(id);
      const project::Track* track = active->FindTrackOfClip(id);
      if (clip == nullptr || track == nullptr) continue;
      summary.cues += static_cast<std::int32_t>(project::BuildDefaultTranscriptCues(clip->transcript).size());
      const std::u16string& name = (*track)->name;
      if (summary.trackNames.empty()) {
        summary.trackNames = name;
      } else if (summary.trackNames.find(name) == std::u16string::npos) {
        summary.trackNames += u", " + name;
      }
    }
  }
  ShowTranscriptionSummary();

  if (summary.transcriptClipIds.empty()) return;
  const bool userChoseOthers =
      !selectedClipIds_.empty() &&
      std::none_of(selectedClipIds_.begin(), selectedClipIds_.end(), [this](std::uint64_t id) {
        return std::find(transcriptionClipIds_.begin(), transcriptionClipIds_.end(), id) !=
               transcriptionClipIds_.end();
      });
  if (!userChoseOthers) {
    SetSelection(summary.transcriptClipIds);
    const Sequence* active = ActiveSequence();
    const project::Clip* first =
        active != nullptr ? active->FindClip(summary.transcriptClipIds.front()) : nullptr;
    if (!programPlaying_ && first != nullptr && !first->transcript.words.empty()) {
      const project::TranscriptWord& word = first->transcript.words.front();
      const std::int64_t start = first->TimelineTimeOfSource(word.sourceStart);
      const std::int64_t end = first->TimelineTimeOfSource(word.sourceEnd);
      SetPlayhead(start + std::min((std::max(end, start) - start) / 2, kWordLandingLimit));
    }
  }
  focusedTranscriptClip_ = summary.transcriptClipIds.front();
}

void EditorContext::ShowTranscriptionSummary() {
  TranscriptionSummary& summary = transcriptionSummary_;
  std::u16string line;
  if (summary.handedToDraft >= 1) {
    line = u"Transcript ready in the caption draft. Apply to add it to the project.";
    transcriptionActive_ = true;
  } else if (summary.applied >= 1) {
    line = u"Transcribed " + Count(summary.applied) + u" of " +
           Count(summary.applied + summary.skipped + summary.failed) + u" clips";
    if (!summary.message.empty()) {
      line += u". " + summary.message;
    } else if (summary.skipped > 0) {
      line += u". Skipped " + Count(summary.skipped) + u" edited transcripts.";
    } else {
      line += u".";
    }
  } else if (!summary.message.empty()) {
    line = summary.message;
  } else if (summary.skipped > 0) {
    line = u"Skipped edited transcripts.";
  }
  if (summary.applied >= 1) {
    if (!summary.trackNames.empty()) {
      line += u" " + Count(summary.cues) + (summary.cues == 1 ? u" cue on " : u" cues on ") +
              summary.trackNames + u".";
    }
    if (!transcriptionHintShown_) {
      transcriptionHintShown_ = true;
      if (!line.empty()) line += u" ";
      line += summary.captionTargets.empty()
                  ? u"Edit the words on the Transcript track. Add Captions to a video clip to "
                    u"display them."
                  : u"Captions were added to the selected video clips.";
    }
  }
  if (!line.empty()) SetAlertStatus(std::move(line), summary.applied >= 1);
}

void EditorContext::DiscardPreparedTranscription() {
  prepared_.reset();
  transcriptionSummary_.prepared = 0;
  if (!transcriptionRunning_ && !(transcription_ && transcription_->IsBusy())) {
    transcriptionSnapshots_.clear();
    transcriptionTargetCopies_.clear();
  }
}

bool EditorContext::ApplyPreparedTranscription() {
  return ApplyTranscriptionResult(false, {});
}

void EditorContext::ResetTranscription() {
  if (transcription_) transcription_->Reset();
  prepared_.reset();
  transcriptionRunning_ = false;
  transcriptionClipIds_.clear();
  transcriptionCallback_ = {};
  transcriptionDraft_.reset();
  transcriptionTargets_.clear();
  transcriptionTargetCopies_.clear();
  transcriptionSnapshots_.clear();
  collected_.clear();
  collectedBytes_ = 0;
  transcriptionSummary_.prepared = 0;
  transcriptionActive_ = false;
}

}  // namespace rhv::app
