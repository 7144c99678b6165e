#include "speech/planners/um_silence_planner.h"

#include <algorithm>
#include <set>

#include "platform/time/saturating_ticks.h"
#include "project/commands/timeline/beat_edits.h"
#include "project/records/transition_timing.h"
#include "speech/planners/silence_candidates.h"

namespace rhv::project::commands {
namespace {

bool Overlaps(const AutoEditRange& a, std::int64_t start, std::int64_t end) {
  return a.start < end && start < a.end;
}

// The parts of [start, end] that no candidate covers; empty pieces are left out.
void AddKeptIntervals(std::int64_t start, std::int64_t end,
                      const std::vector<AutoEditRange>& candidates,
                      std::vector<AutoEditRange>& kept) {
  std::int64_t cursor = start;
  for (const AutoEditRange& candidate : candidates) {
    if (candidate.start > cursor) kept.push_back({cursor, std::min(candidate.start, end), AutoEditRangeKind::Silence, {}});
    cursor = std::max(cursor, candidate.end);
  }
  if (cursor < end) kept.push_back({cursor, end, AutoEditRangeKind::Silence, {}});
  std::erase_if(kept, [](const AutoEditRange& r) { return r.start >= r.end; });
}

// Cuts the kept intervals out of every candidate; a candidate may fall into pieces.
std::vector<AutoEditRange> TrimByKept(const std::vector<AutoEditRange>& candidates,
                                      const std::vector<AutoEditRange>& kept, bool& overlapped) {
  std::vector<AutoEditRange> trimmed;
  for (const AutoEditRange& candidate : candidates) {
    std::int64_t cursor = candidate.start;
    for (const AutoEditRange& keep : kept) {
      if (keep.end <= cursor) continue;
      if (keep.start >= candidate.end) break;
      overlapped = true;
      if (keep.start > cursor) {
        AutoEditRange piece = candidate;
        piece.start = cursor;
        piece.end = keep.start;
        trimmed.push_back(std::move(piece));
      }
      cursor = std::max(cursor, keep.end);
    }
    if (cursor < candidate.end) {
      AutoEditRange piece = candidate;
      piece.start = cursor;
      trimmed.push_back(std::move(piece));
    }
  }
  return trimmed;
}

bool CrossesTransition(const Sequence& sequence, const std::set<std::uint64_t>& targetTracks,
                       const AutoEditRange& candidate) {
  for (const std::uint64_t id : targetTracks) {
    const Track* track = sequence.FindTrack(id);
    if (track == nullptr) continue;
    for (const Transition& transition : *(*track)->transitions) {
      const std::int64_t start = TransitionStart(transition);
      if (Overlaps(candidate, start, crl::ticks::SaturatingAdd(start, transition.duration)))
        return true;
    }
  }
  return false;
}

}  // namespace

AutoEditPlan PlanUmSilenceRemoval(const Sequence& sequence, const Project& project,
                                  const std::vector<std::uint64_t>& clipIds,
                                  const AutoEditSettings& settings, AudioEnvelopeSource& envelopes) {
  AutoEditPlan plan;
  plan.status = AutoEditStatus::NoSelection;
  plan.resultingDuration = sequence.Duration();
  if (clipIds.empty()) return plan;
  const std::vector<std::uint64_t> expanded = ExpandSelectionWithGroups(sequence, clipIds);
  if (expanded.empty()) return plan;

  for (const AutoEditClipGroup& group : GroupClipsByLinkAndGroup(sequence, expanded)) {
    if (group.locked) {
      plan.lockedClips += static_cast<std::int64_t>(group.clipIds.size());
    } else {
      plan.targetClipIds.insert(plan.targetClipIds.end(), group.clipIds.begin(), group.clipIds.end());
    }
  }
  std::sort(plan.targetClipIds.begin(), plan.targetClipIds.end());
  if (plan.targetClipIds.empty()) {
    plan.status = AutoEditStatus::Locked;
    return plan;
  }

  std::set<std::uint64_t> targetTracks;
  std::vector<const Clip*> audioClips;
  bool transcriptWithWords = false;
  for (const std::uint64_t id : plan.targetClipIds) {
    const Track* track = sequence.FindTrackOfClip(id);
    const Clip* clip = sequence.FindClip(id);
    if (track == nullptr || clip == nullptr) continue;
    targetTracks.insert((*track)->id);
    if (clip->kind == ClipKind::Audio) audioClips.push_back(clip);
    if (clip->kind == ClipKind::Transcript && !clip->transcript.words.empty())
      transcriptWithWords = true;
  }
  if (audioClips.empty()) {
    plan.status = AutoEditStatus::NoAudio;
    return plan;
  }
  const bool wantsWords = settings.removeFillers || settings.removeRepeats;
  plan.transcriptUnavailable = wantsWords && !transcriptWithWords;
  if (!settings.removeSilence && !wantsWords) {
    plan.status = AutoEditStatus::NothingToDo;
    return plan;
  }

  const crl::Rational rate = sequence->settings.frameRate;
  bool allSilent = settings.removeSilence;
  std::vector<AutoEditRange> candidates;
  std::vector<AutoEditRange> kept;
  for (const Clip* clip : audioClips) {
    const std::uint64_t mediaId = clip->sourceId;
    const std::int32_t stream = clip->streamIndex;
    const std::shared_ptr<const crl::audio::FeatureTrack> envelope =
        envelopes.LevelEnvelope(mediaId, stream);
    plan.mediaId = mediaId;
    plan.audioStream = static_cast<std::uint32_t>(stream);
    if (const MediaItem* media = project.FindMedia(mediaId)) {
      plan.mediaDurationSeconds =
          static_cast<double>(media->duration) / static_cast<double>(crl::kTicksPerSecond);
    }
    plan.analysisError = envelopes.AnalysisError(mediaId, stream);
    if (envelope == nullptr) {
      const bool pending = plan.analysisError.empty() && envelopes.IsAnalysisPending(mediaId, stream);
      plan.status = pending ? AutoEditStatus::Analyzing : AutoEditStatus::NoAnalysis;
      if (pending) plan.analysisSeconds = envelopes.AnalysisSeconds(mediaId, stream);
      return plan;
    }
    const std::shared_ptr<const crl::audio::VadTrack> voice = envelopes.VoiceActivity(mediaId, stream);
    if (settings.removeSilence && settings.detection == SilenceDetection::Speech && voice == nullptr &&
        (envelopes.IsVoiceAnalysisPending(mediaId, stream) || envelopes.IsAnalysisPending(mediaId, stream))) {
      plan.status = AutoEditStatus::Analyzing;
      plan.analysisSeconds = envelopes.AnalysisSeconds(mediaId, stream);
      return plan;
    }
    std::vector<AutoEditRange> clipCandidates;
    if (settings.removeSilence) {
      DetectSilenceRanges(*clip, *envelope, voice.get(), settings, clipCandidates, rate, allSilent);
    }
    if (wantsWords) {
      if (const Clip* transcript = FindLinkedTranscriptClip(sequence, *clip)) {
        DetectWordRanges(*clip, *transcript, *envelope, settings, plan, clipCandidates, rate);
      }
    }
    NormalizeAutoEditRanges(clipCandidates);
    AddKeptIntervals(clip->timelineStart,
                     crl::ticks::SaturatingAdd(clip->timelineStart, clip->timelineDuration),
                     clipCandidates, kept);
    candidates.insert(candidates.end(), clipCandidates.begin(), clipCandidates.end());
  }
  if (allSilent) {
    plan.status = AutoEditStatus::AllSilent;
    return plan;
  }

  NormalizeAutoEditRanges(candidates);
  NormalizeAutoEditRanges(kept);
  candidates = TrimByKept(candidates, kept, plan.overlappingAudioKept);
  std::vector<AutoEditRange> keep = settings.keepRanges;
  NormalizeAutoEditRanges(keep);
  std::erase_if(candidates, [&](const AutoEditRange& candidate) {
    return std::any_of(keep.begin(), keep.end(), [&](const AutoEditRange& k) {
      return Overlaps(candidate, k.start, k.end);
    });
  });
  std::erase_if(candidates, [&](const AutoEditRange& candidate) {
    if (!CrossesTransition(sequence, targetTracks, candidate)) return false;
    ++plan.transitions;
    return true;
  });
  for (const AutoEditRange& range : candidates)
    plan.totalRemoved = crl::ticks::SaturatingAdd(plan.totalRemoved, range.end - range.start);
  plan.ranges = std::move(candidates);
  if (plan.ranges.empty()) {
    plan.status = plan.transcriptUnavailable ? AutoEditStatus::NoTranscript : AutoEditStatus::NothingFound;
    return plan;
  }
  plan.resultingDuration = ResultingDurationAfterRemoval(sequence, targetTracks, plan.ranges);
  plan.status = AutoEditStatus::Ready;
  return plan;
}

}  // namespace rhv::project::commands
