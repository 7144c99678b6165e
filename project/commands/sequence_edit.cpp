#include <algorithm>
#include <utility>

#include "platform/time/saturating_ticks.h"
#include "project/commands/edit_support.h"
#include "project/records/transition_timing.h"
#include "project/sequences/clip_group_pruner.h"
#include "project/sequences/sequence_validator.h"

namespace rhv::project::command_detail {
namespace {

using crl::ticks::SaturatingAdd;

// A track with more transitions than this reports its whole sequence: widening the range by
// every transition of the clip would cost more than it saves.
constexpr std::size_t kMaxScopedTransitions = 256;

// Edits mostly follow one another on the same timeline and change few of its clips, so the
// tracks of the last state are kept to prune and check the next state by its changed clips.
void PruneEditedSequence(Sequence& sequence) {
  thread_local ClipGroupPruner pruner;
  pruner.Prune(sequence);
}

bool ValidateEditedSequence(const Sequence& sequence) {
  thread_local SequenceValidator validator;
  return validator.Validate(sequence);
}

void RestoreSequence(Sequence& sequence, const SequenceSnapshot& snapshot) {
  Sequence::Data& data = sequence.Detach();
  data.videoTracks = snapshot.videoTracks;
  data.transcriptTracks = snapshot.transcriptTracks;
  data.audioTracks = snapshot.audioTracks;
  data.markers = snapshot.markers;
  data.transcriptGroups = snapshot.transcriptGroups;
  data.activeTracks = snapshot.activeTracks;
  data.transcriptLocale = snapshot.transcriptLocale;
  data.captions = snapshot.captions;
  data.readingRules = snapshot.readingRules;
  data.inPoint = snapshot.inPoint;
  data.outPoint = snapshot.outPoint;
  data.workAreaIn = std::max<std::int64_t>(snapshot.workAreaIn, 0);
  data.workAreaOut = std::max(data.workAreaIn, snapshot.workAreaOut);
}

std::vector<Track>& ListOf(Sequence::Data& data, std::size_t kind) {
  return kind == 0 ? data.videoTracks : kind == 1 ? data.transcriptTracks : data.audioTracks;
}
const std::vector<Track>& ListOf(const SequenceSnapshot& snapshot, std::size_t kind) {
  return kind == 0   ? snapshot.videoTracks
         : kind == 1 ? snapshot.transcriptTracks
                     : snapshot.audioTracks;
}
// Installs `target` and keeps the targeting and active tracks of the present state that the
// edit itself did not change.
void SwapSequence(Sequence& sequence, const SequenceSnapshot& target,
                  const SequenceSnapshot& other) {
  const SequenceSnapshot current = SequenceSnapshot::Of(sequence);
  RestoreSequence(sequence, target);
  Sequence::Data& data = sequence.Detach();
  for (std::size_t kind = 0; kind < 3; ++kind) {
    std::vector<Track>& list = ListOf(data, kind);
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::uint64_t id = list[i]->id;
      const Track* inOther = FindTrackNear(ListOf(other, kind), i, id);
      const Track* inCurrent = FindTrackNear(ListOf(current, kind), i, id);
      if (inOther == nullptr || inCurrent == nullptr) continue;
      const bool targeted = list[i]->targeted;
      if (targeted == (*inOther)->targeted && (*inCurrent)->targeted != targeted) {
        list[i].Detach().targeted = (*inCurrent)->targeted;
      }
    }
    const std::uint64_t wanted = ActiveOf(current.activeTracks, kind);
    const std::uint64_t restored = ActiveOf(target.activeTracks, kind);
    if (restored != ActiveOf(other.activeTracks, kind) || wanted == restored) continue;
    const bool exists = std::any_of(list.begin(), list.end(),
                                    [wanted](const Track& track) { return track->id == wanted; });
    if (wanted == 0 || exists) ActiveOf(data.activeTracks, kind) = wanted;
  }
}

}  // namespace

SequenceSnapshot SequenceSnapshot::Of(const Sequence& sequence) {
  const Sequence::Data& data = *sequence;
  SequenceSnapshot snapshot;
  snapshot.videoTracks = data.videoTracks;
  snapshot.transcriptTracks = data.transcriptTracks;
  snapshot.audioTracks = data.audioTracks;
  snapshot.markers = data.markers;
  snapshot.transcriptGroups = data.transcriptGroups;
  snapshot.activeTracks = data.activeTracks;
  snapshot.transcriptLocale = data.transcriptLocale;
  snapshot.captions = data.captions;
  snapshot.readingRules = data.readingRules;
  snapshot.inPoint = data.inPoint;
  snapshot.outPoint = data.outPoint;
  snapshot.workAreaIn = data.workAreaIn;
  snapshot.workAreaOut = data.workAreaOut;
  return snapshot;
}

SequenceEdit::SequenceEdit(std::u16string label, std::uint64_t sequenceId, Mutator mutator,
                           bool affectsPlayback)
    : label_(std::move(label)),
      sequenceId_(sequenceId),
      mutator_(std::move(mutator)),
      affectsPlayback_(affectsPlayback) {}

std::uint64_t SequenceEdit::MemoryCost() const {
  return sizeof(SequenceEdit) + 24 * std::uint64_t{scope.ranges.capacity()};
}

ChangedRanges SequenceEdit::ComputeScope(const Sequence& sequence) const {
  const std::uint64_t clipId = ScopedClipId();
  if (clipId == 0) return ChangedRanges::Everything();
  const Track* track = sequence.FindTrackOfClip(clipId);
  const Clip* clip = track != nullptr ? track->FindClip(clipId) : nullptr;
  if (clip != nullptr && (*track)->transitions->size() <= kMaxScopedTransitions) {
    std::int64_t start = clip->timelineStart;
    // A clip at the end of the tick range must not wrap round to before its start.
    std::int64_t end = SaturatingAdd(start, clip->timelineDuration);
    for (const Transition& transition : *(*track)->transitions) {
      if (transition.outgoingClipId != clipId && transition.incomingClipId != clipId) continue;
      const std::int64_t transitionStart = TransitionStart(transition);
      start = std::min(start, transitionStart);
      end = std::max(end, SaturatingAdd(transitionStart, transition.duration));
    }
    if (start < end) {
      ChangedRanges scoped;
      scoped.ranges.push_back({sequenceId_, start, end});
      return scoped;
    }
  }
  return ChangedRanges::WholeSequence(sequenceId_);
}

bool SequenceEdit::Apply(Project& project) {
  noChange_ = false;
  if (project.FindSequence(sequenceId_) == nullptr) return false;
  if (appliedOnce_) {
    SwapSequence(*project.MutableSequence(sequenceId_), after_, before_);
    return true;
  }

  // The mutator receives the whole project, so a refusal puts back the whole project.
  const Project start = project;
  Sequence* sequence = project.MutableSequence(sequenceId_);
  sequence->Detach();
  before_ = SequenceSnapshot::Of(*sequence);
  scope = ComputeScope(*sequence);

  const EditResult result = mutator_ ? mutator_(project, *sequence) : EditResult::Refused;
  const auto refuse = [&](bool nothingToChange) {
    RestoreProject(project, start);
    before_ = SequenceSnapshot();
    scope = ChangedRanges::Everything();
    noChange_ = nothingToChange;
    return false;
  };
  if (result != EditResult::Applied) return refuse(result == EditResult::NothingToChange);

  // The mutator may have added sequences, which moves the record the reference pointed at.
  sequence = project.MutableSequence(sequenceId_);
  if (sequence == nullptr) return refuse(false);
  for (Track* track : sequence->MutableTracks()) {
    track->RepairTransitions();
  }
  PruneEditedSequence(*sequence);
  if (!ValidateEditedSequence(*sequence)) return refuse(false);
  // A nested clip that loops or a clip whose source is gone would leave a project that can no
  // longer be saved or opened.
  if (!SequenceEditKeepsProjectSound(start, project, sequenceId_, before_)) return refuse(false);

  scope.Merge(ComputeScope(*sequence));
  after_ = SequenceSnapshot::Of(*sequence);
  appliedOnce_ = true;
  return true;
}

bool SequenceEdit::Revert(Project& project) {
  if (!appliedOnce_ || project.FindSequence(sequenceId_) == nullptr) return false;
  SwapSequence(*project.MutableSequence(sequenceId_), before_, after_);
  return true;
}

}  // namespace rhv::project::command_detail
