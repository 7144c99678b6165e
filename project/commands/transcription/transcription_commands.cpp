#include "project/commands/transcription/transcription_commands.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <utility>

#include "catalog/caption_styles/caption_style_presets.h"
#include "project/captions/caption_clip.h"
#include "project/captions/caption_effect_params.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/track_edits/track_edits.h"
#include "project/commands/transcription/transcript_steps.h"

namespace rhv::project::commands {

using command_detail::EditResult;
using command_detail::SequenceEdit;
using transcription_detail::TranscriptClipOf;

namespace {

using CommandPointer = std::unique_ptr<crl::Command<Project>>;

// Runs a step on the private copy: true when it applied, or (when allowed) had nothing to change.
bool RunStep(Project& work, CommandPointer step, bool nothingIsFine, bool* applied = nullptr) {
  if (!step) return false;
  if (step->Apply(work)) {
    if (applied != nullptr) *applied = true;
    return true;
  }
  return nothingIsFine && step->NoChange();
}

// The edited sequence and the ids drawn while editing it come back from the copy; everything
// else done there is dropped.
void TakeOver(Project& project, Sequence& sequence, const Project& work) {
  sequence = *work.FindSequence(sequence->id);
  project.AdoptId(work->lastIssuedId);
}

const Track* TrackOfTranscript(const Sequence& sequence, std::uint64_t clipId) {
  const std::uint64_t transcript = TranscriptClipOf(sequence, clipId);
  return transcript == 0 ? nullptr : sequence.FindTrackOfClip(transcript);
}

// A transcript clip made for a clip of a track joins the transcript track made earlier for
// another clip of that track when it fits there; the track made for it goes again.
struct TrackPair {
  std::uint64_t sourceTrack = 0;
  std::uint64_t transcriptTrack = 0;
};

bool ShareTranscriptTrack(Project& work, std::uint64_t sequenceId, std::uint64_t clipId,
                          std::vector<TrackPair>& pairs) {
  const Sequence& sequence = *work.FindSequence(sequenceId);
  const std::uint64_t transcriptId = TranscriptClipOf(sequence, clipId);
  const Track* made = transcriptId == 0 ? nullptr : sequence.FindTrackOfClip(transcriptId);
  const Track* source = sequence.FindTrackOfClip(clipId);
  if (made == nullptr || source == nullptr) return false;
  const Clip transcript = *sequence.FindClip(transcriptId);
  const std::uint64_t madeId = (*made)->id;
  const std::uint64_t sourceId = (*source)->id;
  for (const TrackPair& pair : pairs) {
    if (pair.sourceTrack != sourceId) continue;
    const Track* shared = sequence.FindTrack(pair.transcriptTrack);
    if (shared == nullptr ||
        !shared->IsRangeFree(transcript.timelineStart, transcript.timelineDuration, 0)) {
      continue;
    }
    Sequence& edited = *work.MutableSequence(sequenceId);
    if (!edited.MutableTrack(madeId)->RemoveClip(transcriptId) ||
        !edited.MutableTrack(pair.transcriptTrack)->InsertClip(transcript)) {
      return false;
    }
    return RunStep(work, RemoveTrack(sequenceId, madeId), false);
  }
  pairs.push_back({sourceId, madeId});
  return true;
}

bool ReadsTrack(const Effect& effect, const Sequence& sequence, std::uint64_t trackId) {
  if (effect.type != kCaptionsEffectType) return false;
  const EffectParam* source = effect.FindParam(u"Source Track");
  return source != nullptr && source->reference == trackId &&
         (source->referenceScope == 0 || source->referenceScope == sequence->id);
}

struct HostTrack {
  std::uint64_t host = 0;
  std::uint64_t track = 0;

  friend bool operator==(const HostTrack&, const HostTrack&) = default;
};

CaptionStyle StyleForHost(const std::vector<TranscriptionCaptionTarget>& targets,
                          const Sequence& sequence, const HostTrack& pair) {
  for (const TranscriptionCaptionTarget& target : targets) {
    if (target.hostClipId != pair.host || !target.style) continue;
    const Track* track = TrackOfTranscript(sequence, target.sourceClipId);
    if (track != nullptr && (*track)->id == pair.track) return *target.style;
  }
  return MakeCaptionStylePreset(CaptionStylePreset{0});
}

// Gives the host a Captions effect reading the track, unless one already does.
bool CaptionHost(Project& work, std::uint64_t sequenceId, const HostTrack& pair,
                 const std::vector<TranscriptionCaptionTarget>& targets,
                 std::vector<CaptionEffectTarget>& applied, bool& changed) {
  const Sequence& sequence = *work.FindSequence(sequenceId);
  const Clip* host = FindUnlockedClip(sequence, pair.host);
  if (host == nullptr || !CanHostCaptionEffect(*host)) return false;
  for (const Effect& effect : host->effects) {
    if (ReadsTrack(effect, sequence, pair.track)) {
      applied.push_back({pair.host, effect.id, false});
      return true;
    }
  }
  const TranscriptRules rules = sequence->readingRules.value_or(TranscriptRules{});
  auto made = std::make_shared<std::vector<CaptionEffectTarget>>();
  if (!RunStep(work,
               ApplyCaptionEffects(sequenceId, {{pair.host, 0, false}}, pair.track,
                                   StyleForHost(targets, sequence, pair), rules, made),
               false)) {
    return false;
  }
  applied.insert(applied.end(), made->begin(), made->end());
  changed = true;
  return true;
}

EditResult ApplyResults(Project& project, Sequence& sequence,
                        const std::vector<RecognizedTranscript>& recognized,
                        const std::vector<TranscriptionCaptionTarget>& targets,
                        const AppliedCaptionTargets& appliedOut) {
  const std::uint64_t sequenceId = sequence->id;
  Project work = project;
  bool changed = false;
  std::vector<TrackPair> pairs;
  for (const RecognizedTranscript& result : recognized) {
    const Sequence& current = *work.FindSequence(sequenceId);
    if (current.FindClip(result.clipId) == nullptr ||
        current.FindTrackOfClip(result.clipId) == nullptr) {
      return EditResult::Refused;
    }
    const bool hadTranscript = TranscriptClipOf(current, result.clipId) != 0;
    bool applied = false;
    if (!RunStep(work,
                 transcription_detail::WriteRecognizedTranscript(sequenceId, result.clipId,
                                                                 result.transcript),
                 true, &applied)) {
      return EditResult::Refused;
    }
    if (!hadTranscript && !ShareTranscriptTrack(work, sequenceId, result.clipId, pairs)) {
      return EditResult::Refused;
    }
    changed = changed || applied;
  }

  std::vector<HostTrack> hostTracks;
  for (const TranscriptionCaptionTarget& target : targets) {
    const bool transcribed = std::any_of(recognized.begin(), recognized.end(), [&](const auto& r) {
      return r.clipId == target.sourceClipId;
    });
    if (!transcribed) continue;
    const Track* track = TrackOfTranscript(*work.FindSequence(sequenceId), target.sourceClipId);
    if (track == nullptr) return EditResult::Refused;
    const HostTrack pair{target.hostClipId, (*track)->id};
    if (std::find(hostTracks.begin(), hostTracks.end(), pair) == hostTracks.end()) {
      hostTracks.push_back(pair);
    }
  }
  std::vector<CaptionEffectTarget> applied;
  for (const HostTrack& pair : hostTracks) {
    if (!CaptionHost(work, sequenceId, pair, targets, applied, changed)) {
      return EditResult::Refused;
    }
  }

  if (changed) TakeOver(project, sequence, work);
  if (appliedOut) *appliedOut = std::move(applied);
  return changed ? EditResult::Applied : EditResult::NothingToChange;
}

bool SameRate(crl::Rational a, crl::Rational b) {
  return static_cast<__int128>(a.num) * b.den == static_cast<__int128>(b.num) * a.den;
}

bool SameState(const RecognizedClipState& a, const RecognizedClipState& b) {
  return a.clipId == b.clipId && a.sourceId == b.sourceId && a.streamIndex == b.streamIndex &&
         a.sourceIn == b.sourceIn && a.sourceOut == b.sourceOut &&
         a.timelineStart == b.timelineStart && a.timelineDuration == b.timelineDuration &&
         SameRate(a.rate, b.rate) && a.reverse == b.reverse && a.preservePitch == b.preservePitch &&
         a.linkGroupId == b.linkGroupId;
}

// A result recorded before the user changed its clip would land on material it was not made
// from.
bool RecognizedSourcesCurrent(const Sequence& sequence,
                              const std::vector<CaptionRecognizedSource>& recognized,
                              const std::vector<CaptionTranscriptSource>& files) {
  std::vector<std::uint64_t> seen;
  for (const CaptionRecognizedSource& source : recognized) {
    const std::uint64_t clipId = source.result.clipId;
    const Clip* clip = sequence.FindClip(clipId);
    if (source.key == 0 || clip == nullptr || source.result.transcript.words.empty()) {
      return false;
    }
    if (!SameState(source.clip, RecognizedClipState::Of(*clip)) ||
        LinkedTranscriptsOf(sequence, clipId) != source.linkedTranscripts) {
      return false;
    }
    if (std::find(seen.begin(), seen.end(), clipId) != seen.end()) return false;
    seen.push_back(clipId);
    if (std::any_of(files.begin(), files.end(),
                    [&](const auto& f) { return f.key == source.key; })) {
      return false;
    }
  }
  return true;
}

std::u16string FileStem(const std::u16string& path) {
  return std::filesystem::path(path).stem().u16string();
}

EditResult ApplyWithSources(Project& project, Sequence& sequence,
                            const std::vector<CaptionEffectTarget>& targets,
                            std::uint64_t sourceTrackId, const CaptionStyle& style,
                            const TranscriptRules& rules,
                            const std::vector<CaptionTranscriptSource>& files,
                            const AppliedCaptionTargets& appliedOut,
                            const std::vector<CaptionRecognizedSource>& recognized) {
  if (!RecognizedSourcesCurrent(sequence, recognized, files)) return EditResult::Refused;
  const std::uint64_t sequenceId = sequence->id;
  Project work = project;
  std::uint64_t resolved = sourceTrackId;
  for (const CaptionTranscriptSource& file : files) {
    if (!RunStep(work,
                 transcription_detail::ImportTranscriptCues(sequenceId, 0, FileStem(file.path),
                                                            *file.cues),
                 false)) {
      return EditResult::Refused;
    }
    const std::vector<Track>& tracks =
        work.FindSequence(sequenceId)->TracksOfKind(TrackKind::Transcript);
    if (tracks.empty()) return EditResult::Refused;
    if (sourceTrackId == file.key) resolved = tracks.back()->id;
  }

  if (!recognized.empty()) {
    std::vector<RecognizedTranscript> results;
    for (const CaptionRecognizedSource& source : recognized)
      results.push_back(source.result);
    if (!RunStep(work, ApplyTranscriptionResults(sequenceId, std::move(results), {}, nullptr),
                 true)) {
      return EditResult::Refused;
    }
    std::map<std::uint64_t, std::uint64_t> trackOfKey;
    for (const CaptionRecognizedSource& source : recognized) {
      const Track* track = TrackOfTranscript(*work.FindSequence(sequenceId), source.result.clipId);
      if (track == nullptr) return EditResult::Refused;
      const auto [at, added] = trackOfKey.emplace(source.key, (*track)->id);
      // One placeholder cannot stand for two tracks.
      if (!added && at->second != (*track)->id) return EditResult::Refused;
      if (sourceTrackId == source.key) resolved = (*track)->id;
    }
  }

  auto applied = std::make_shared<std::vector<CaptionEffectTarget>>();
  if (!RunStep(work, ApplyCaptionEffects(sequenceId, targets, resolved, style, rules, applied),
               true)) {
    return EditResult::Refused;
  }
  TakeOver(project, sequence, work);
  if (appliedOut) *appliedOut = std::move(*applied);
  return EditResult::Applied;
}

std::uint64_t TranscriptBytes(const Transcript& transcript) {
  std::uint64_t bytes = sizeof(Transcript) + 2 * transcript.locale.size() +
                        transcript.breakTicks.size() * sizeof(std::int64_t) +
                        transcript.cueStyleOverrides.size() * sizeof(TranscriptCueStyleOverride);
  for (const TranscriptWord& word : transcript.words)
    bytes += sizeof(TranscriptWord) + 2 * word.text.size();
  return bytes;
}

}  // namespace

bool SameRecognizedClip(const RecognizedClipState& a, const RecognizedClipState& b) {
  return SameState(a, b);
}

RecognizedClipState RecognizedClipState::Of(const Clip& clip) {
  return {clip.id,
          clip.sourceId,
          clip.streamIndex,
          clip.sourceIn,
          clip.sourceOut,
          clip.timelineStart,
          clip.timelineDuration,
          clip.speed.rate,
          clip.speed.reverse,
          clip.speed.preservePitch,
          clip.linkGroupId};
}

std::vector<LinkedTranscript> LinkedTranscriptsOf(const Sequence& sequence, std::uint64_t clipId) {
  std::vector<LinkedTranscript> linked;
  for (const std::uint64_t id : sequence.ClipsGroupedWith(clipId)) {
    const Clip* clip = sequence.FindClip(id);
    if (id != clipId && clip != nullptr && clip->kind == ClipKind::Transcript) {
      linked.push_back({id, clip->transcript});
    }
  }
  return linked;
}

std::vector<TranscriptionCaptionTarget> BuildTranscriptionCaptionTargets(
    const Sequence& sequence, const std::vector<std::uint64_t>& transcribedClipIds,
    const std::vector<std::uint64_t>& hostClipIds) {
  std::vector<TranscriptionCaptionTarget> targets;
  for (const std::uint64_t hostId : hostClipIds) {
    const Clip* host = sequence.FindClip(hostId);
    if (host == nullptr) continue;
    const std::size_t before = targets.size();
    if (host->linkGroupId != 0) {
      for (const std::uint64_t id : transcribedClipIds) {
        const Clip* clip = sequence.FindClip(id);
        if (clip != nullptr && clip->linkGroupId == host->linkGroupId) {
          targets.push_back({id, hostId, nullptr});
        }
      }
    }
    if (targets.size() != before) continue;
    for (const std::uint64_t id : transcribedClipIds) {
      const Clip* clip = sequence.FindClip(id);
      if (clip != nullptr && clip->timelineStart < host->timelineStart + host->timelineDuration &&
          host->timelineStart < clip->timelineStart + clip->timelineDuration) {
        targets.push_back({id, hostId, nullptr});
      }
    }
  }
  return targets;
}

bool CaptionSourcesFitBudget(const std::vector<CaptionTranscriptSource>& transcriptSources,
                             const std::vector<CaptionRecognizedSource>& recognizedSources) {
  if (transcriptSources.size() > kMaxCaptionTranscriptSources ||
      recognizedSources.size() > kMaxCaptionRecognizedSources) {
    return false;
  }
  std::uint64_t bytes = 0;
  std::vector<std::uint64_t> keys;
  for (const CaptionTranscriptSource& source : transcriptSources) {
    if (source.key == 0 || !source.cues || source.cues->cues.empty()) return false;
    if (std::find(keys.begin(), keys.end(), source.key) != keys.end()) return false;
    keys.push_back(source.key);
    bytes += sizeof(CaptionTranscriptSource) + 2 * source.path.size();
    for (const exporting::CaptionCue& cue : source.cues->cues)
      bytes += sizeof(exporting::CaptionCue) + 2 * cue.text.size();
  }
  for (const CaptionRecognizedSource& source : recognizedSources) {
    bytes += sizeof(CaptionRecognizedSource) + TranscriptBytes(source.result.transcript);
    for (const LinkedTranscript& linked : source.linkedTranscripts)
      bytes += sizeof(LinkedTranscript) + TranscriptBytes(linked.transcript);
  }
  return bytes <= kMaxCaptionSourceBytes;
}

std::unique_ptr<crl::Command<Project>> ApplyTranscriptionResults(
    std::uint64_t sequenceId, std::vector<RecognizedTranscript> recognized,
    std::vector<TranscriptionCaptionTarget> captionTargets, AppliedCaptionTargets applied) {
  if (recognized.empty()) return nullptr;
  std::u16string label = captionTargets.empty() ? u"Transcribe" : u"Transcribe and Add Captions";
  return std::make_unique<SequenceEdit>(
      std::move(label), sequenceId,
      [recognized = std::move(recognized), targets = std::move(captionTargets),
       applied = std::move(applied)](Project& project, Sequence& sequence) {
        return ApplyResults(project, sequence, recognized, targets, applied);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> ApplyCaptionEffectsWithSources(
    std::uint64_t sequenceId, std::vector<CaptionEffectTarget> targets, std::uint64_t sourceTrackId,
    CaptionStyle style, TranscriptRules rules,
    std::vector<CaptionTranscriptSource> transcriptSources, AppliedCaptionTargets applied,
    std::vector<CaptionRecognizedSource> recognizedSources) {
  if (transcriptSources.empty() && recognizedSources.empty()) {
    return ApplyCaptionEffects(sequenceId, std::move(targets), sourceTrackId, std::move(style),
                               rules, std::move(applied));
  }
  if (sequenceId == 0 || targets.empty() ||
      !CaptionSourcesFitBudget(transcriptSources, recognizedSources)) {
    return nullptr;
  }
  return std::make_unique<SequenceEdit>(
      u"Apply Captions", sequenceId,
      [targets = std::move(targets), sourceTrackId, style = std::move(style), rules,
       files = std::move(transcriptSources), applied = std::move(applied),
       recognized = std::move(recognizedSources)](Project& project, Sequence& sequence) {
        return ApplyWithSources(project, sequence, targets, sourceTrackId, style, rules, files,
                                applied, recognized);
      },
      true);
}

}  // namespace rhv::project::commands
