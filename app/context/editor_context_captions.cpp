#include <algorithm>

#include "app/context/editor_context.h"
#include "catalog/music_visualization/visualization_params.h"
#include "project/captions/caption_clip.h"
#include "project/captions/caption_effect_params.h"
#include "project/captions/effect_param_equality.h"
#include "platform/time/timecode.h"
#include "project/transcripts/transcript_cues.h"
#include "project/transcripts/transcript_lines.h"

namespace rhv::app {
namespace {

namespace commands = project::commands;

constexpr std::size_t kCaptionsMaxGeneratedEffects = 4;

bool CaptionsSameRate(crl::Rational a, crl::Rational b) {
  return static_cast<__int128>(a.num) * b.den == static_cast<__int128>(b.num) * a.den;
}

bool CaptionsSameEffect(const project::Effect& a, const project::Effect& b) {
  return a.id == b.id && a.type == b.type && a.enabled == b.enabled && a.maskId == b.maskId &&
         a.maskInverted == b.maskInverted && a.denoiseProfile == b.denoiseProfile &&
         std::equal(a.params.begin(), a.params.end(), b.params.begin(), b.params.end(),
                    project::EffectParamsEqual);
}

TranscriptionSourceEntry CaptionsSourceEntry(const project::Clip& clip,
                                             const project::MediaItem& media) {
  TranscriptionSourceEntry entry;
  entry.clipId = clip.id;
  entry.mediaId = clip.sourceId;
  entry.sourceIn = clip.sourceIn;
  entry.sourceOut = clip.sourceOut;
  entry.streamIndex = clip.streamIndex;
  entry.rate = clip.speed.rate;
  entry.reverse = clip.speed.reverse;
  entry.preservePitch = clip.speed.preservePitch;
  entry.mediaPath = media.path;
  entry.readPath = TranscriptionReadPath(media);
  entry.identityHigh = media.identityHigh;
  entry.identityLow = media.identityLow;
  entry.fileSize = media.fileSize;
  entry.writeStamp = media.sourceWriteStamp;
  entry.changeStamp = media.sourceChangeStamp;
  return entry;
}

bool CaptionsSameSource(const TranscriptionSourceEntry& a, const TranscriptionSourceEntry& b) {
  return a.mediaId == b.mediaId && a.sourceIn == b.sourceIn && a.sourceOut == b.sourceOut &&
         a.streamIndex == b.streamIndex && CaptionsSameRate(a.rate, b.rate) &&
         a.reverse == b.reverse && a.preservePitch == b.preservePitch &&
         a.mediaPath == b.mediaPath && a.readPath == b.readPath &&
         a.identityHigh == b.identityHigh && a.identityLow == b.identityLow &&
         a.fileSize == b.fileSize && a.writeStamp == b.writeStamp &&
         a.changeStamp == b.changeStamp;
}

}  // namespace

bool ClipMatchesCopy(const project::Clip& clip, const project::Clip& copy) {
  return clip.kind == copy.kind && clip.sourceId == copy.sourceId &&
         clip.sourceIn == copy.sourceIn && clip.sourceOut == copy.sourceOut &&
         CaptionsSameRate(clip.speed.rate, copy.speed.rate) &&
         clip.speed.reverse == copy.speed.reverse &&
         clip.speed.preservePitch == copy.speed.preservePitch &&
         clip.timelineStart == copy.timelineStart &&
         clip.timelineDuration == copy.timelineDuration &&
         std::equal(clip.effects.begin(), clip.effects.end(), copy.effects.begin(),
                    copy.effects.end(), CaptionsSameEffect);
}

std::u16string TranscriptionReadPath(const project::MediaItem& media) {
  if (media.optimizedState == project::OptimizedMediaState::Ready && !media.optimizedPath.empty())
    return media.optimizedPath;
  return media.path;
}

bool CaptionTargetHasRoom(const project::Sequence& sequence, const project::Clip& host,
                          std::uint64_t sourceClipId) {
  const auto generated =
      std::count_if(host.effects.begin(), host.effects.end(), [](const project::Effect& e) {
        return e.type == project::kCaptionsEffectType ||
               e.type == project::kMusicVisualizationEffectType;
      });
  if (static_cast<std::size_t>(generated) < kCaptionsMaxGeneratedEffects) return true;
  // A full host still passes when it already shows this transcript: the apply reuses that effect.
  std::vector<std::uint64_t> transcriptTracks;
  for (const commands::LinkedTranscript& linked : commands::LinkedTranscriptsOf(sequence, sourceClipId)) {
    if (const project::Track* track = sequence.FindTrackOfClip(linked.clipId))
      transcriptTracks.push_back((*track)->id);
  }
  return std::any_of(host.effects.begin(), host.effects.end(), [&](const project::Effect& e) {
    if (e.type != project::kCaptionsEffectType) return false;
    const project::EffectParam* source = e.FindParam(u"Source Track");
    const std::uint64_t scope = source != nullptr ? source->referenceScope : 0;
    const std::uint64_t track = project::CaptionSourceTrack(e);
    return track != 0 && (scope == 0 || scope == sequence->id) &&
           std::find(transcriptTracks.begin(), transcriptTracks.end(), track) !=
               transcriptTracks.end();
  });
}

std::u16string EditorContext::SpeechRecognitionUnavailableReason() {
  if (!transcription_) transcription_ = MakeQueueTranscriptionService();
  return transcription_->IsReady() ? std::u16string() : transcription_->UnavailableReason();
}

bool EditorContext::SelectCaptionEffect(std::uint64_t clipId, std::uint64_t effectId) {
  const project::Sequence* sequence = ActiveSequence();
  const project::Clip* clip = sequence != nullptr ? sequence->FindClip(clipId) : nullptr;
  const project::Effect* effect = clip != nullptr ? clip->FindEffect(effectId) : nullptr;
  if (effect == nullptr || effect->type != project::kCaptionsEffectType) return false;
  captionTarget_ = CaptionEditTarget{clipId,
                                     effectId,
                                     (*sequence)->id,
                                     project::CaptionSourceTrack(*effect),
                                     generation_,
                                     Playhead() - clip->timelineStart};
  ++captionTargetRevision_;
  NotifySelectionChanged();
  return true;
}

void EditorContext::ClearCaptionTarget() {
  if (!captionTarget_) return;
  captionTarget_.reset();
  ++captionTargetRevision_;
}

std::optional<TranscriptCueMatch> EditorContext::ResolveTranscriptCue(
    std::uint64_t transcriptClipId) const {
  const project::Sequence* sequence = ActiveSequence();
  if (!captionTarget_ || sequence == nullptr || (*sequence)->id != captionTarget_->sequenceId ||
      captionTarget_->generation != generation_) {
    return std::nullopt;
  }
  const project::Track* track = sequence->FindTrackOfClip(transcriptClipId);
  const project::Clip* transcript = sequence->FindClip(transcriptClipId);
  const project::Clip* captions = sequence->FindClip(captionTarget_->clipId);
  if (track == nullptr || transcript == nullptr || captions == nullptr ||
      (*track)->id != captionTarget_->sourceTrackId) {
    return std::nullopt;
  }
  // The lines as the effect cuts them: its own reading rules at that place, when it is still there.
  const project::Effect* effect = captions->FindEffect(captionTarget_->effectId);
  const project::TranscriptLayout layout =
      effect != nullptr
          ? project::BuildTranscriptLines(
                transcript->transcript,
                project::CaptionStyleFromEffect(*effect, captionTarget_->offset).rules)
          : project::BuildDefaultTranscriptLines(transcript->transcript);
  const std::int64_t time = captions->timelineStart + captionTarget_->offset;
  project::ActiveCaptionLine cue = project::CaptionCueAt(*transcript, layout, time);
  if (!cue.found) return std::nullopt;
  return TranscriptCueMatch{
      std::move(cue), captions->name + u" (" +
                          crl::FormatTimecode(crl::TimecodeFromTicks(time, (*sequence)->settings.frameRate)) +
                          u")"};
}

std::shared_ptr<const TranscriptionTargetBinding> EditorContext::BindTranscriptionTargets(
    const std::vector<std::uint64_t>& clipIds) const {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr || clipIds.empty()) return nullptr;
  auto binding = std::make_shared<TranscriptionTargetBinding>();
  binding->generation = generation_;
  binding->sequenceId = (*sequence)->id;
  for (const std::uint64_t id : clipIds) {
    const project::Clip* clip = sequence->FindClip(id);
    const project::MediaItem* media =
        clip != nullptr ? project_.FindMedia(clip->sourceId) : nullptr;
    if (clip == nullptr || clip->kind != project::ClipKind::Audio || media == nullptr ||
        media->audioStreams <= 0) {
      return nullptr;
    }
    binding->sources.push_back(CaptionsSourceEntry(*clip, *media));
  }
  // The hosts that were to show these clips' captions, from the run or its prepared result.
  const std::vector<commands::TranscriptionCaptionTarget>& targets =
      prepared_ && transcriptionTargets_.empty() ? prepared_->captionTargets
                                                 : transcriptionTargets_;
  for (const commands::TranscriptionCaptionTarget& target : targets) {
    const bool bound = std::find(clipIds.begin(), clipIds.end(), target.sourceClipId) != clipIds.end();
    const project::Clip* host = sequence->FindClip(target.hostClipId);
    const bool known = std::any_of(binding->targets.begin(), binding->targets.end(),
                                   [&](const project::Clip& c) { return c.id == target.hostClipId; });
    if (bound && host != nullptr && !known) binding->targets.push_back(*host);
  }
  return binding;
}

bool EditorContext::ValidateTranscriptionTarget(
    const std::shared_ptr<const TranscriptionTargetBinding>& binding, bool deep) const {
  if (!binding || binding->generation != generation_) return false;
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr || (*sequence)->id != binding->sequenceId) return false;
  if (!deep) return true;
  for (const project::Clip& copy : binding->targets) {
    const project::Clip* clip = sequence->FindClip(copy.id);
    const project::Track* track = sequence->FindTrackOfClip(copy.id);
    if (clip == nullptr || track == nullptr || (*track)->locked ||
        !project::CanHostCaptionEffect(*clip) || !ClipMatchesCopy(*clip, copy)) {
      return false;
    }
  }
  for (const TranscriptionSourceEntry& entry : binding->sources) {
    const project::Clip* clip = sequence->FindClip(entry.clipId);
    if (clip == nullptr || clip->kind != project::ClipKind::Audio) return false;
    const project::MediaItem* media = project_.FindMedia(clip->sourceId);
    if (media == nullptr || media->audioStreams <= 0 ||
        !CaptionsSameSource(CaptionsSourceEntry(*clip, *media), entry)) {
      return false;
    }
  }
  return true;
}

bool EditorContext::RetryTranscription() {
  if (IsTranscribing() || transcriptionClipIds_.empty()) return false;
  if (prepared_ && prepared_->callback) {
    SetAlertStatus(u"Retry transcription from the open Captions dialog.", true);
    return false;
  }
  RetryTranscriptionForClips(transcriptionClipIds_, transcriptionClipIds_.size() > 1);
  return true;
}

void EditorContext::RetryTranscriptionForClips(std::vector<std::uint64_t> clipIds,
                                               bool severalClips) {
  transcriptionRetry_.binding = BindTranscriptionTargets(clipIds);
  transcriptionRetry_.clipIds = std::move(clipIds);
  transcriptionRetry_.severalClips = severalClips;
  transcriptionRetry_.pending = true;
}

bool EditorContext::TakeTranscriptionRetry(std::vector<std::uint64_t>& clipIds,
                                           bool& severalClips) {
  if (!transcriptionRetry_.pending) return false;
  TranscriptionRetryRequest request = std::exchange(transcriptionRetry_, {});
  if (!ValidateTranscriptionTarget(request.binding, true)) {
    SetAlertStatus(u"The project, sequence, or source audio changed. Select the clips and "
                   u"generate captions again.",
                   true);
    return false;
  }
  clipIds = std::move(request.clipIds);
  severalClips = request.severalClips;
  return true;
}

void EditorContext::CloseTranscriptionDraft(const std::shared_ptr<TranscriptionDraftOwner>& owner,
                                            bool markClosed) {
  if (!owner) return;
  if (markClosed) owner->open = false;
  if (owner == transcriptionDraft_) CancelTranscription();
  if (prepared_ && prepared_->draftOwner == owner) DiscardPreparedTranscription();
}

std::vector<std::uint64_t> EditorContext::TranscriptClipsOfResults(
    const std::vector<commands::RecognizedTranscript>& results, std::uint64_t sequenceId) const {
  std::vector<std::uint64_t> ids;
  const project::Sequence* sequence = project_.FindSequence(sequenceId);
  if (sequence == nullptr) return ids;
  for (const commands::RecognizedTranscript& result : results) {
    const project::Clip* audio = sequence->FindClip(result.clipId);
    if (audio == nullptr) continue;
    for (const std::uint64_t id : sequence->ClipsGroupedWith(result.clipId)) {
      const project::Clip* clip = sequence->FindClip(id);
      if (clip != nullptr && clip->kind == project::ClipKind::Transcript &&
          clip->linkGroupId == audio->linkGroupId) {
        ids.push_back(id);
      }
    }
  }
  return ids;
}

bool EditorContext::ApplyTranscriptionResult(bool withCaptions,
                                             const std::vector<std::uint64_t>& videoClipIds) {
  if (IsTranscribing() || !prepared_ || prepared_->results.empty()) return false;
  const auto fail = [this](std::u16string_view text, bool discard) {
    if (discard) DiscardPreparedTranscription();
    SetAlertStatus(std::u16string(text), true);
    return false;
  };
  if (prepared_->draftOwner && !prepared_->draftOwner->open) {
    return fail(u"The caption draft was closed. Transcribe again.", true);
  }
  if (prepared_->generation != generation_ || TranscriptionNow() >= prepared_->expiresAt) {
    return fail(u"Prepared transcription expired. Transcribe again.", true);
  }
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr || (*sequence)->id != prepared_->sequenceId) {
    return fail(u"Return to the sequence that was transcribed.", false);
  }
  TranscriptionSummary& summary = transcriptionSummary_;
  if (withCaptions && summary.hadFailures) {
    return fail(u"Some audio could not be recognized. Retry transcription or keep the successful "
                u"transcripts only.",
                false);
  }
  for (const commands::RecognizedTranscript& result : prepared_->results) {
    if (!TranscriptionClipUnchanged(prepared_->sequenceId, result.clipId)) {
      return fail(u"A source or corrected transcript changed. Transcribe again to keep those edits.",
                  false);
    }
  }
  const auto count = static_cast<std::int32_t>(prepared_->results.size());
  if (prepared_->callback) {
    if (withCaptions) {
      return fail(u"Review the transcript in Captions, then apply the caption draft.", false);
    }
    const std::u16string answer = prepared_->callback(prepared_->results);
    if (!answer.empty()) return fail(answer, false);
    summary.handedToDraft = count;
    summary.failed = 0;
    summary.message.clear();
    DiscardPreparedTranscription();
    SetAlertStatus(u"Successful words are ready in the caption draft. Apply to add them to the "
                   u"project.",
                   true);
    return true;
  }

  std::vector<commands::TranscriptionCaptionTarget> targets;
  if (withCaptions && videoClipIds.empty()) {
    const bool intact =
        std::all_of(transcriptionTargetCopies_.begin(), transcriptionTargetCopies_.end(),
                    [sequence](const auto& entry) {
                      const project::Clip* clip = sequence->FindClip(entry.first);
                      return clip != nullptr && ClipMatchesCopy(*clip, entry.second);
                    });
    if (!intact) {
      return fail(u"Select the video clips to receive Captions, then apply the prepared result.",
                  false);
    }
    targets = prepared_->captionTargets;
  } else if (withCaptions) {
    std::vector<std::uint64_t> sources;
    for (const commands::RecognizedTranscript& result : prepared_->results)
      sources.push_back(result.clipId);
    targets = commands::BuildTranscriptionCaptionTargets(*sequence, sources, videoClipIds);
    // A host the draft had already styled keeps that style for the same source, else its first.
    const std::vector<commands::TranscriptionCaptionTarget>& before = prepared_->captionTargets;
    for (commands::TranscriptionCaptionTarget& target : targets) {
      auto same = std::find_if(before.begin(), before.end(), [&](const auto& b) {
        return b.hostClipId == target.hostClipId && b.sourceClipId == target.sourceClipId;
      });
      if (same == before.end()) {
        same = std::find_if(before.begin(), before.end(),
                            [&](const auto& b) { return b.hostClipId == target.hostClipId; });
      }
      if (same != before.end()) target.style = same->style;
    }
  }
  if (withCaptions && targets.empty()) return fail(u"Choose video clips for Captions.", false);

  auto created = std::make_shared<std::vector<commands::CaptionEffectTarget>>();
  if (ExecuteCommand(commands::ApplyTranscriptionResults(prepared_->sequenceId, prepared_->results,
                                                         std::move(targets), created)) ==
      crl::kCommandRefused) {
    return fail(
        u"The prepared result could not be applied. Check track locks and the caption target "
        u"clips.",
        false);
  }
  summary.applied = count;
  summary.captionTargets = *created;
  summary.transcriptClipIds = TranscriptClipsOfResults(prepared_->results, prepared_->sequenceId);
  if (const project::Sequence* now = project_.FindSequence(prepared_->sequenceId)) {
    for (const std::uint64_t id : summary.transcriptClipIds) {
      summary.cues += static_cast<std::int32_t>(
          project::BuildDefaultTranscriptCues(now->FindClip(id)->transcript).size());
    }
  }
  if (!summary.hadFailures) {
    summary.failed = 0;
    summary.message.clear();
  }
  DiscardPreparedTranscription();
  SetAlertStatus(withCaptions ? u"Transcript and Captions applied."
                              : u"Transcript kept without caption effects.",
                 true);
  return true;
}

}  // namespace rhv::app
