#include <algorithm>
#include <cstdio>
#include <unordered_set>

#include "app/context/editor_context.h"
#include "catalog/effects/effect_types.h"
#include "catalog/looks/look_presets.h"
#include "platform/time/rational.h"
#include "project/commands/effects/effect_stack.h"
#include "project/commands/effects/look_preset.h"
#include "project/commands/markers/marker_edits.h"
#include "project/commands/timeline/remove_clips.h"
#include "project/commands/transitions/add_transition.h"
#include "project/commands/transitions/transition_fit.h"
#include "project/commands/transitions/transition_properties.h"
#include "project/commands/volume/clip_volume.h"

namespace rhv::app {
namespace {

using project::ChangedRanges;
using project::Sequence;

// Limits of one walk through nested sequences: a project deep or wide enough to pass them is
// redrawn whole rather than walked further.
constexpr std::size_t kNestedWalkProjectLimit = 128;
constexpr std::size_t kNestedWalkVisitLimit = 64;
constexpr std::size_t kNestedWalkTrackLimit = 256;
constexpr std::size_t kNestedWalkClipLimit = 4096;
constexpr std::size_t kNestedWalkPendingLimit = 64;

constexpr std::u16string_view kNoCutText = u"No cut accepts a default transition";

// Collects the sequences one sequence's tracks refer to; the counters run over the whole walk.
struct NestedSequenceVisitor {
  const project::Project& project;
  std::vector<std::uint64_t>& pending;
  std::size_t tracks = 0;
  std::size_t clips = 0;

  // False when a limit was passed.
  bool Visit(const std::vector<project::Track>& group) {
    for (const project::Track& track : group) {
      if (++tracks > kNestedWalkTrackLimit) return false;
      const std::shared_ptr<const project::ClipList> list = track->clips;
      for (const project::ClipHandle& clip : *list) {
        if (++clips > kNestedWalkClipLimit) return false;
        if (clip->sourceId == 0) continue;
        const bool refers =
            clip->kind == project::ClipKind::Nested ||
            (clip->kind == project::ClipKind::Audio && project.FindSequence(clip->sourceId));
        if (!refers) continue;
        if (pending.size() >= kNestedWalkPendingLimit) return false;
        pending.push_back(clip->sourceId);
      }
    }
    return true;
  }
};

std::u16string AsciiText(const char* text) {
  std::u16string out;
  for (const char* c = text; *c != '\0'; ++c)
    out.push_back(static_cast<char16_t>(static_cast<unsigned char>(*c)));
  return out;
}

// Moves the value to the front of a recent list; false when it was first already.
bool MoveToFront(std::vector<std::int32_t>& list, std::int32_t value) {
  if (!list.empty() && list.front() == value) return false;
  std::erase(list, value);
  list.insert(list.begin(), value);
  if (list.size() > EditorContext::kRecentLimit) list.resize(EditorContext::kRecentLimit);
  return true;
}

}  // namespace

bool EditorContext::RunEdit(std::unique_ptr<crl::Command<project::Project>> command,
                            std::u16string_view refusalText) {
  // Factories give no command where nothing could take the edit (no clips, say).
  if (!command) {
    if (!refusalText.empty()) SetStatus(std::u16string(refusalText));
    return false;
  }
  return ExecuteCommand(std::move(command), refusalText) == crl::kCommandApplied;
}

ChangedRanges ChangedRangesForSequence(const project::Project& project, std::uint64_t sequenceId,
                                       const ChangedRanges& changes) {
  if (sequenceId == 0) return {};
  if (changes.all) return ChangedRanges::Everything();
  if (std::all_of(changes.ranges.begin(), changes.ranges.end(),
                  [sequenceId](const project::ChangedRange& r) { return r.objectId == sequenceId; })) {
    return changes;
  }
  if (project.sequences().size() > kNestedWalkProjectLimit) return ChangedRanges::Everything();

  ChangedRanges kept;
  std::vector<std::uint64_t> stack{sequenceId};
  std::unordered_set<std::uint64_t> visited;
  NestedSequenceVisitor visitor{project, stack};
  while (!stack.empty()) {
    const std::uint64_t id = stack.back();
    stack.pop_back();
    if (!visited.insert(id).second) continue;
    const Sequence* sequence = project.FindSequence(id);
    if (visited.size() > kNestedWalkVisitLimit || sequence == nullptr) {
      return ChangedRanges::Everything();
    }
    for (const project::ChangedRange& range : changes.ranges) {
      if (range.objectId != id) continue;
      if (id != sequenceId) return ChangedRanges::Everything();
      kept.ranges.push_back(range);
    }
    if (!visitor.Visit((*sequence)->videoTracks) || !visitor.Visit((*sequence)->audioTracks) ||
        !visitor.Visit((*sequence)->transcriptTracks)) {
      return ChangedRanges::Everything();
    }
  }
  return kept;
}

bool EditorContext::ApplyEdit(std::unique_ptr<crl::Command<project::Project>> command) {
  if (!command) return false;
  const bool applied = command->Apply(project_);
  command.reset();
  if (!applied) return false;
  ++revisions_.edit;
  ++revisions_.directEdits;
  InvalidatePlayback(true);
  PruneStaleReferences();
  RaiseEvent(Event::ProjectChanged);
  NotifySelectionChanged();
  RaiseEvent(Event::SourceViewerChanged);
  RaiseEvent(Event::ProgramViewerChanged);
  return true;
}

std::vector<std::uint64_t> EditorContext::AudioClipsWithLinks(
    const std::vector<std::uint64_t>& ids) const {
  std::vector<std::uint64_t> result;
  const Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return result;
  const auto add = [&result, sequence](std::uint64_t id) {
    const project::Clip* clip = sequence->FindClip(id);
    if (clip != nullptr && clip->kind == project::ClipKind::Audio &&
        std::find(result.begin(), result.end(), id) == result.end()) {
      result.push_back(id);
    }
  };
  for (const std::uint64_t id : ids) {
    const project::Clip* clip = sequence->FindClip(id);
    if (clip == nullptr) continue;
    if (clip->kind == project::ClipKind::Audio) {
      add(id);
      continue;
    }
    for (const std::uint64_t member : sequence->ClipsGroupedWith(id))
      add(member);
  }
  return result;
}

bool EditorContext::AddMarker() {
  const Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  project::Marker marker;
  marker.time = Playhead();
  return ExecuteCommand(project::commands::AddMarker((*sequence)->id, marker),
                        u"There is already a marker on this frame") == crl::kCommandApplied;
}

bool EditorContext::AdjustAudioLevel(const std::vector<std::uint64_t>& clipIds, double deltaDb) {
  const Sequence* sequence = ActiveSequence();
  if (sequence == nullptr || deltaDb == 0.0) return false;
  const std::vector<std::uint64_t> targets = AudioClipsWithLinks(clipIds);
  if (targets.empty()) {
    SetStatus(u"Select a clip with audio first");
    return false;
  }
  if (!RunEdit(project::commands::AdjustClipGain((*sequence)->id, targets, deltaDb),
               u"The level is already at its limit")) {
    return false;
  }
  ShowClipVolume(targets.front());
  return true;
}

void EditorContext::ShowClipVolume(std::uint64_t clipId) {
  const Sequence* sequence = ActiveSequence();
  const project::Clip* clip = sequence != nullptr ? sequence->FindClip(clipId) : nullptr;
  if (clip == nullptr) return;
  char text[64];
  std::snprintf(text, sizeof text, "Clip volume %+.1f dB", clip->audio.gainDb.ValueAt(0));
  SetStatus(AsciiText(text));
}

void EditorContext::RememberRecentEffect(std::int32_t type) {
  if (MoveToFront(recentEffects_, type)) ++recentEffectsRevision_;
}

void EditorContext::RememberRecentLook(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= project::LookPresets().size()) return;
  if (MoveToFront(recentLooks_, index)) ++recentLooksRevision_;
}

bool EditorContext::ApplyRecentEffect() {
  if (recentEffects_.empty()) {
    SetStatus(u"No effect has been applied yet");
    return false;
  }
  const Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const auto type = static_cast<project::EffectType>(recentEffects_.front());
  if (!RunEdit(project::commands::AddEffect((*sequence)->id, SelectedClips(), type),
               u"Select a clip on an unlocked track first")) {
    return false;
  }
  RememberRecentEffect(recentEffects_.front());
  SetStatus(u"Applied " + std::u16string(project::EffectTypeName(type)));
  return true;
}

bool EditorContext::ApplyRecentLook() {
  const std::vector<project::LookPreset>& presets = project::LookPresets();
  if (recentLooks_.empty() || recentLooks_.front() < 0 ||
      static_cast<std::size_t>(recentLooks_.front()) >= presets.size()) {
    SetStatus(u"No look has been applied yet");
    return false;
  }
  const Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const std::int32_t index = recentLooks_.front();
  if (!RunEdit(project::commands::ApplyLookPreset((*sequence)->id, SelectedClips(), index),
               u"Select a video clip on an unlocked track first")) {
    return false;
  }
  RememberRecentLook(index);
  SetStatus(u"Applied look " + std::u16string(presets[static_cast<std::size_t>(index)].name));
  return true;
}

std::int64_t EditorContext::DefaultTransitionDuration() const {
  const Sequence* sequence = ActiveSequence();
  const crl::Rational rate =
      sequence != nullptr ? (*sequence)->settings.frameRate : crl::Rational{30, 1};
  if (rate.num <= 0 || rate.den <= 0) return crl::kTicksPerSecond;
  const __int128 frame = static_cast<__int128>(crl::kTicksPerSecond) * rate.den / rate.num;
  if (frame <= 0) return crl::kTicksPerSecond;
  return static_cast<std::int64_t>(frame) * std::max(defaultTransitionFrames_, 1);
}

bool EditorContext::ApplyDefaultTransition() {
  const Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const std::uint64_t sequenceId = (*sequence)->id;
  const std::int64_t length = DefaultTransitionDuration();
  std::vector<std::int64_t> cuts;
  for (const std::uint64_t id : selectedClipIds_) {
    if (const project::Clip* clip = sequence->FindClip(id)) {
      cuts.push_back(clip->timelineStart);
      cuts.push_back(clip->timelineStart + clip->timelineDuration);
    }
  }
  if (cuts.empty()) cuts.push_back(Playhead());

  bool any = false;
  std::u16string refusal;
  for (const std::int64_t cut : cuts) {
    // Each command changes the sequence the next plan reads.
    const Sequence* now = project_.FindSequence(sequenceId);
    if (now == nullptr) break;
    const project::commands::TransitionPlacement plan = project::commands::PlanTransition(
        project_, *now, 0, cut, defaultTransitionType_, length,
        project::TransitionAlignment::Centered);
    const std::u16string_view reason = project::commands::TransitionRefusalText(plan.refusal);
    refusal = plan.refusal == project::commands::TransitionRefusal::NoEditPoint || reason.empty()
                  ? std::u16string(kNoCutText)
                  : std::u16string(reason);
    if (ExecuteCommand(project::commands::AddTransition(
                           sequenceId, 0, cut, defaultTransitionType_, length,
                           project::TransitionAlignment::Centered, {}, {}, std::nullopt,
                           std::nullopt),
                       refusal) == crl::kCommandApplied) {
      any = true;
    }
  }
  if (any) {
    SetStatus(u"Applied default transition");
    return true;
  }
  SetStatus(refusal.empty() ? std::u16string(kNoCutText) : refusal);
  return false;
}

bool EditorContext::DeleteGap() {
  const Sequence* sequence = ActiveSequence();
  if (!gapSelected_ || sequence == nullptr) {
    SetStatus(u"Select a gap first");
    return false;
  }
  if (!RunEdit(project::commands::DeleteGap((*sequence)->id, gapTrack_, gapSpan_.start,
                                            gapSpan_.end),
               u"That gap is no longer empty.")) {
    return false;
  }
  SetStatus(u"Gap deleted. Tracks with media in that range were left in place.");
  return true;
}

bool EditorContext::CloseGap() {
  return SelectGapAtPlayhead() && DeleteGap();
}

bool EditorContext::DeleteTransition() {
  const Sequence* sequence = ActiveSequence();
  if (selectedTransitionId_ == 0 || sequence == nullptr) {
    SetStatus(u"Select a transition first");
    return false;
  }
  if (!RunEdit(project::commands::RemoveTransition((*sequence)->id, selectedTransitionTrack_,
                                                   selectedTransitionId_),
               u"The transition could not be deleted")) {
    return false;
  }
  selectedTransitionTrack_ = 0;
  selectedTransitionId_ = 0;
  NotifySelectionChanged();
  SetStatus(u"Transition deleted");
  return true;
}

bool EditorContext::CycleTransitionAlignment(std::int32_t step) {
  const Sequence* sequence = ActiveSequence();
  if (step == 0 || sequence == nullptr || selectedTransitionId_ == 0) return false;
  const project::Track* track = sequence->FindTrack(selectedTransitionTrack_);
  const project::Transition* transition =
      track != nullptr ? track->FindTransition(selectedTransitionId_) : nullptr;
  if (transition == nullptr) return false;
  const std::int32_t current = static_cast<std::int32_t>(transition->alignment);
  const std::int32_t next = ((current + step) % 3 + 3) % 3;
  return ExecuteCommand(project::commands::SetTransitionAlignment(
             (*sequence)->id, selectedTransitionTrack_, selectedTransitionId_,
             static_cast<project::TransitionAlignment>(next))) == crl::kCommandApplied;
}

}  // namespace rhv::app
