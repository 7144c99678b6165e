#include "project/commands/clips/nest_selection.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <set>
#include <utility>

#include "project/captions/caption_effect_params.h"
#include "project/commands/clips/clip_placement.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/commands/transitions/transition_placement.h"
#include "project/records/transition_timing.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;


struct Entry {
  TrackKind kind = TrackKind::Video;
  std::size_t index = 0;
  std::uint64_t trackId = 0;
  Clip clip;
};

std::u16string Trimmed(const std::u16string& text) {
  const auto space = [](char16_t c) { return c == u' ' || (c >= u'\t' && c <= u'\r'); };
  const auto first = std::find_if_not(text.begin(), text.end(), space);
  const auto last = std::find_if_not(text.rbegin(), text.rend(), space).base();
  return first < last ? std::u16string(first, last) : std::u16string();
}

std::vector<Entry> Collect(const Sequence& sequence, const std::set<std::uint64_t>& ids) {
  std::vector<Entry> entries;
  for (const TrackKind kind : {TrackKind::Video, TrackKind::Audio, TrackKind::Transcript}) {
    const std::vector<Track>& group = sequence.TracksOfKind(kind);
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (group[i]->locked) continue;
      for (const ClipHandle& clip : *group[i]->clips) {
        if (ids.contains(clip->id)) entries.push_back({kind, i, group[i]->id, *clip});
      }
    }
  }
  return entries;
}

// A captions effect may go along only with the whole transcript track it reads.
bool CaptionSourcesGoAlong(const Sequence& sequence, const std::vector<Entry>& entries,
                           const std::set<std::uint64_t>& ids) {
  for (const Entry& entry : entries) {
    for (const Effect& effect : entry.clip.effects) {
      if (effect.type != kCaptionsEffectType) continue;
      const EffectParam* source = FindEffectParam(effect.params, u"Source Track");
      if (source == nullptr || source->reference == 0) continue;
      if (source->referenceScope != 0 && source->referenceScope != sequence->id) return false;
      const Track* track = sequence.FindTrack(source->reference);
      if (track == nullptr || (*track)->kind != TrackKind::Transcript) return false;
      for (const ClipHandle& clip : *(*track)->clips) {
        if (!ids.contains(clip->id)) return false;
      }
    }
  }
  return true;
}

// The first bin that lists the sequence, or null.
const Bin* BinOf(const Project& project, std::uint64_t sequenceId) {
  for (const Bin& bin : project.bins()) {
    if (std::find(bin.sequenceIds.begin(), bin.sequenceIds.end(), sequenceId) !=
        bin.sequenceIds.end()) {
      return &bin;
    }
  }
  return nullptr;
}

EditResult Nest(Project& project, std::uint64_t sourceId, const std::vector<std::uint64_t>& ids,
                const std::u16string& name) {
  const Sequence* source = project.FindSequence(sourceId);
  if (source == nullptr) return EditResult::Refused;
  const std::set<std::uint64_t> wanted(ids.begin(), ids.end());
  const std::vector<Entry> entries = Collect(*source, wanted);
  if (entries.size() != ids.size() || !CaptionSourcesGoAlong(*source, entries, wanted)) {
    return EditResult::Refused;
  }
  std::int64_t u = std::numeric_limits<std::int64_t>::max();
  std::int64_t t = std::numeric_limits<std::int64_t>::min();
  for (const Entry& entry : entries) {
    const std::optional<std::int64_t> end =
        CheckedAdd(entry.clip.timelineStart, entry.clip.timelineDuration);
    if (!end) return EditResult::Refused;
    u = std::min(u, entry.clip.timelineStart);
    t = std::max(t, *end);
  }
  const std::optional<std::int64_t> span = CheckedSub(t, u);
  if (!span || *span < 1) return EditResult::Refused;

  const Entry* hostEntry = nullptr;
  const Entry* audioEntry = nullptr;
  for (const Entry& entry : entries) {
    if (entry.kind == TrackKind::Video && (hostEntry == nullptr || entry.index < hostEntry->index))
      hostEntry = &entry;
    if (entry.kind == TrackKind::Audio &&
        (audioEntry == nullptr || entry.index < audioEntry->index))
      audioEntry = &entry;
  }
  const std::vector<Track>& sourceVideo = source->TracksOfKind(TrackKind::Video);
  const std::uint64_t hostId =
      hostEntry != nullptr ? hostEntry->trackId : (sourceVideo.empty() ? 0 : sourceVideo[0]->id);
  const std::uint64_t preferredAudio = audioEntry != nullptr ? audioEntry->trackId : 0;
  const SequenceSettings settings = (*source)->settings;
  const Bin* bin = BinOf(project, sourceId);
  const bool fileInBin = bin != nullptr && bin != &project.bins().front();
  const std::uint64_t binId = fileInBin ? bin->id : 0;
  // Adding a sequence moves the records; `source` is not used past here.
  const std::uint64_t nestedId =
      project
          .AddSequence(name, settings.frameRate, settings.width, settings.height,
                       settings.sampleRate, SequenceKind::Timeline, 0)
          ->id;
  if (fileInBin && !project.MoveSequenceToBin(nestedId, binId)) return EditResult::Refused;

  Sequence& nested = *project.MutableSequence(nestedId);
  for (const Entry& entry : entries) {
    while (nested.TracksOfKind(entry.kind).size() <= entry.index) {
      if (AppendTrack(project, nested, entry.kind) == nullptr) return EditResult::Refused;
    }
  }
  const auto nestedTrack = [&](const Entry& entry) -> Track& {
    return nested.MutableTracksOfKind(entry.kind)[entry.index];
  };
  for (const Entry& entry : entries) {
    Clip clip = entry.clip;
    clip.id = project.NextId();
    for (Effect& effect : clip.effects) {
      if (effect.type != kCaptionsEffectType) continue;
      EffectParam* param = FindEffectParam(effect.params, u"Source Track");
      if (param == nullptr || param->reference == 0) continue;
      const auto transcript = std::find_if(entries.begin(), entries.end(), [&](const Entry& e) {
        return e.kind == TrackKind::Transcript && e.trackId == param->reference;
      });
      if (transcript == entries.end()) return EditResult::Refused;
      param->reference = nestedTrack(*transcript)->id;
      param->referenceScope = nestedId;
    }
    clip.timelineStart -= u;
    clip.linkGroupId = 0;
    if (!nestedTrack(entry).InsertClip(std::move(clip))) return EditResult::Refused;
  }

  Sequence& sourceSequence = *project.MutableSequence(sourceId);
  for (const Entry& entry : entries) {
    const Track* from = sourceSequence.FindTrack(entry.trackId);
    const std::vector<Transition> transitions = *(*from)->transitions;
    for (const Transition& transition : transitions) {
      const std::int64_t start = TransitionStart(transition);
      const std::optional<std::int64_t> end = CheckedAdd(start, transition.duration);
      if (start < u || !end || *end > t) continue;
      Track& to = nestedTrack(entry);
      const std::int64_t cut = transition.cutPoint - u;
      const auto& present = *to->transitions;
      if (std::any_of(present.begin(), present.end(),
                      [cut](const Transition& p) { return p.cutPoint == cut; })) {
        continue;
      }
      // A transition the new track does not take stays behind.
      AddTransitionAtCut(to, cut, transition.type, transition.duration, transition.alignment,
                         project.NextId());
    }
  }
  if (nested.Duration() > *span) return EditResult::Refused;

  for (const Entry& entry : entries) {
    Track* track = sourceSequence.MutableTrack(entry.trackId);
    if (track == nullptr || !track->RemoveClip(entry.clip.id)) return EditResult::Refused;
  }
  const Track* host = sourceSequence.FindTrack(hostId);
  if (host == nullptr || (*host)->locked) return EditResult::Refused;

  Clip clip;
  clip.id = project.NextId();
  clip.kind = ClipKind::Nested;
  clip.sourceId = nestedId;
  clip.sourceIn = 0;
  clip.sourceOut = *span;
  clip.nestedSourceDuration = *span;
  clip.timelineStart = FrameFloor(u, settings.frameRate);
  clip.timelineDuration = *span;
  clip.name = name;
  clip.motion.Reset(settings.width, settings.height);
  std::vector<ClipPlacement> placements;
  if (project.SequenceHasAudio(nestedId, 0)) {
    const Track* audioTrack = FindAudioTargetTrack(project, sourceSequence, preferredAudio);
    if (audioTrack == nullptr) return EditResult::Refused;
    clip.nestedAudioOnTrack = true;
    Clip sound;
    sound.id = project.NextId();
    sound.kind = ClipKind::Audio;
    sound.sourceId = nestedId;
    sound.sourceIn = clip.sourceIn;
    sound.sourceOut = clip.sourceOut;
    sound.timelineStart = clip.timelineStart;
    sound.timelineDuration = clip.timelineDuration;
    sound.name = name;
    placements.push_back({(*audioTrack)->id, std::move(sound), false});
  }
  placements.insert(placements.begin(), ClipPlacement{hostId, std::move(clip), false});
  if (!PlaceClips(project, sourceSequence, placements, EditMode::Overwrite, placements.size() == 2,
                  false)) {
    return EditResult::Refused;
  }
  project.MutableSequence(sourceId)->PruneClipGroups();
  project.MutableSequence(nestedId)->PruneClipGroups();
  return EditResult::Applied;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> CreateNestedSequence(std::uint64_t sequenceId,
                                                            std::vector<std::uint64_t> clipIds,
                                                            std::u16string name) {
  std::u16string trimmed = Trimmed(name);
  const std::set<std::uint64_t> distinct(clipIds.begin(), clipIds.end());
  if (trimmed.empty() || sequenceId == 0 || clipIds.empty() || distinct.contains(0) ||
      distinct.size() != clipIds.size()) {
    return nullptr;
  }
  return std::make_unique<command_detail::ProjectEdit>(
      u"Nest Clips",
      [sequenceId, clipIds = std::move(clipIds), name = std::move(trimmed)](Project& project) {
        return Nest(project, sequenceId, clipIds, name);
      },
      true);
}

}  // namespace rhv::project::commands
