#include <algorithm>

#include "app/context/editor_context.h"
#include "app/context/frame_math.h"
#include "project/commands/attributes/clip_attributes.h"
#include "project/commands/marks/sequence_marks.h"
#include "project/commands/speed/clip_speed.h"
#include "project/commands/timeline/move_clips.h"
#include "project/commands/tracks/track_flags.h"
#include "project/commands/trim/slip_slide.h"
#include "project/commands/volume/clip_volume.h"

namespace rhv::app {
namespace {

namespace commands = project::commands;
constexpr std::u16string_view kSelectClipFirst = u"Select a clip first";

}  // namespace

std::vector<std::uint64_t> EditorContext::ExistingSelection() const {
  std::vector<std::uint64_t> ids;
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return ids;
  for (const std::uint64_t id : SelectedClips()) {
    if (sequence->FindClip(id) != nullptr) ids.push_back(id);
  }
  return ids;
}

const project::Sequence* EditorContext::SelectionEditTarget(std::vector<std::uint64_t>& ids) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return nullptr;
  ids = ExistingSelection();
  if (ids.empty()) {
    SetStatus(std::u16string(kSelectClipFirst));
    return nullptr;
  }
  return sequence;
}

TickRange EditorContext::SelectionSpanOrRefuse() {
  const project::Sequence* sequence = ActiveSequence();
  TickRange span;
  bool any = false;
  for (const std::uint64_t id : ExistingSelection()) {
    const project::Clip* clip = sequence->FindClip(id);
    const std::int64_t end = project::ClipEnd(*clip);
    span.start = any ? std::min(span.start, clip->timelineStart) : clip->timelineStart;
    span.end = any ? std::max(span.end, end) : end;
    any = true;
  }
  if (any && span.start < span.end) return span;
  SetStatus(std::u16string(kSelectClipFirst));
  return TickRange{};
}

bool EditorContext::DuplicateSelection() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const TickRange span = SelectionSpanOrRefuse();
  if (span.start >= span.end) return false;
  std::vector<commands::ClipMove> moves;
  for (const std::uint64_t id : ExistingSelection())
    moves.push_back({id, 0, false});
  const commands::MoveMode mode = (*sequence)->kind == project::SequenceKind::Easy
                                      ? commands::MoveMode::Insert
                                      : commands::MoveMode::Refuse;
  return RunEdit(commands::DuplicateClipsTo((*sequence)->id, std::move(moves),
                                            span.end - span.start, mode, std::nullopt),
                 u"No room to duplicate");
}

bool EditorContext::NudgeSelection(std::int32_t frames) {
  if (frames == 0) return false;
  std::vector<std::uint64_t> ids;
  const project::Sequence* sequence = SelectionEditTarget(ids);
  if (sequence == nullptr) return false;
  std::vector<commands::ClipMove> moves;
  for (const std::uint64_t id : ids)
    moves.push_back({id, 0, false});
  const std::int64_t delta = frames * FrameLength((*sequence)->settings.frameRate);
  // No frame (an unset rate) means no command, refused without words.
  return ExecuteCommand(commands::MoveClipsTo((*sequence)->id, std::move(moves), delta,
                                              commands::MoveMode::Refuse, std::nullopt, false,
                                              u"Nudge"),
                        u"No room to nudge") == crl::kCommandApplied;
}

bool EditorContext::MoveSelectionToAdjacentTrack(std::int32_t direction) {
  if (direction == 0) return false;
  std::vector<std::uint64_t> ids;
  const project::Sequence* sequence = SelectionEditTarget(ids);
  if (sequence == nullptr) return false;
  std::vector<commands::ClipMove> moves;
  for (const std::uint64_t id : ids) {
    const project::Track* track = sequence->FindTrackOfClip(id);
    const std::vector<project::Track>& group = sequence->TracksOfKind((*track)->kind);
    std::ptrdiff_t index = 0;
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (group[i]->id == (*track)->id) index = static_cast<std::ptrdiff_t>(i);
    }
    // Audio tracks are drawn downwards from the first; picture tracks upwards.
    const std::ptrdiff_t target =
        (*track)->kind == project::TrackKind::Audio ? index - direction : index + direction;
    if (target >= 0 && target < static_cast<std::ptrdiff_t>(group.size())) {
      moves.push_back({id, group[static_cast<std::size_t>(target)]->id, false});
    }
  }
  const bool up = direction > 0;
  if (moves.empty()) {
    SetStatus(up ? u"There is no track above this one" : u"There is no track below this one");
    return false;
  }
  const bool partial = moves.size() < ids.size();
  if (ExecuteCommand(commands::MoveClipsTo((*sequence)->id, std::move(moves), 0,
                                           commands::MoveMode::Refuse, std::nullopt, false, {}),
                     u"That track is occupied here") != crl::kCommandApplied) {
    return false;
  }
  if (partial) {
    SetStatus(up ? u"Moved up. Part of the selection had no track above it."
                 : u"Moved down. Part of the selection had no track below it.");
  }
  return true;
}

bool EditorContext::SlideSelection(std::int32_t frames) {
  if (frames == 0) return false;
  std::vector<std::uint64_t> ids;
  const project::Sequence* sequence = SelectionEditTarget(ids);
  if (sequence == nullptr) return false;
  return ExecuteCommand(commands::SlideClips((*sequence)->id, ids,
                                             frames * FrameLength((*sequence)->settings.frameRate)),
                        u"Neighbors cannot absorb that slide") == crl::kCommandApplied;
}

bool EditorContext::SlipSelection(std::int32_t frames) {
  if (frames == 0) return false;
  std::vector<std::uint64_t> ids;
  const project::Sequence* sequence = SelectionEditTarget(ids);
  if (sequence == nullptr) return false;
  return ExecuteCommand(
             commands::SlipClipsImpl((*sequence)->id, ids,
                                     frames * FrameLength((*sequence)->settings.frameRate), true),
             u"No more source to slip") == crl::kCommandApplied;
}

bool EditorContext::ToggleSelectionEnabled() {
  std::vector<std::uint64_t> ids;
  const project::Sequence* sequence = SelectionEditTarget(ids);
  if (sequence == nullptr) return false;
  const bool allEnabled = std::all_of(ids.begin(), ids.end(), [sequence](std::uint64_t id) {
    return sequence->FindClip(id)->enabled;
  });
  return RunEdit(commands::SetClipEnabled((*sequence)->id, ids, !allEnabled),
                 u"Could not change clip enable");
}

bool EditorContext::ToggleSelectionReverse() {
  std::vector<std::uint64_t> ids;
  const project::Sequence* sequence = SelectionEditTarget(ids);
  if (sequence == nullptr) return false;
  const project::Clip* first = sequence->FindClip(selectedClipIds_.front());
  if (first == nullptr) first = sequence->FindClip(ids.front());
  return RunEdit(commands::SetClipReverse((*sequence)->id, ids, !first->speed.reverse, false),
                 u"Could not reverse the selection");
}

bool EditorContext::ToggleTrackFlag(const std::vector<std::uint64_t>& clipIds,
                                    project::TrackFlag flag, std::u16string_view setText,
                                    std::u16string_view clearedText) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  if (clipIds.empty()) {
    SetStatus(std::u16string(kSelectClipFirst));
    return false;
  }
  const std::uint64_t sequenceId = (*sequence)->id;
  std::vector<std::uint64_t> tracks;
  bool anySet = false;
  for (const std::uint64_t id : clipIds) {
    const project::Track* track = sequence->FindTrackOfClip(id);
    if (track == nullptr || std::find(tracks.begin(), tracks.end(), (*track)->id) != tracks.end()) {
      continue;
    }
    tracks.push_back((*track)->id);
    anySet = anySet || (flag == project::TrackFlag::Muted ? (*track)->muted : (*track)->soloed);
  }
  // Decided once: a mixed set is cleared rather than flipped track by track.
  bool applied = false;
  for (const std::uint64_t trackId : tracks) {
    if (RunEdit(commands::SetTrackFlag(sequenceId, trackId, flag, !anySet), {})) applied = true;
  }
  if (applied) SetStatus(std::u16string(anySet ? clearedText : setText));
  return applied;
}

bool EditorContext::ToggleTrackMute(const std::vector<std::uint64_t>& clipIds) {
  return ToggleTrackFlag(clipIds, project::TrackFlag::Muted, u"Tracks muted", u"Tracks unmuted");
}

bool EditorContext::ToggleTrackSolo(const std::vector<std::uint64_t>& clipIds) {
  return ToggleTrackFlag(clipIds, project::TrackFlag::Soloed, u"Tracks soloed", u"Solo cleared");
}

bool EditorContext::ResetClipVolume(const std::vector<std::uint64_t>& clipIds) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const std::vector<std::uint64_t> targets = AudioClipsWithLinks(clipIds);
  if (targets.empty()) {
    SetStatus(u"Select a clip with audio first");
    return false;
  }
  if (!RunEdit(commands::SetClipGain((*sequence)->id, targets, 0.0),
               u"The level is already 0.0 dB")) {
    return false;
  }
  ShowClipVolume(targets.front());
  return true;
}

bool EditorContext::RemoveAttributes(const std::vector<std::uint64_t>& clipIds,
                                     commands::ClipAttributeSet groups) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  if (clipIds.empty()) {
    SetStatus(std::u16string(kSelectClipFirst));
    return false;
  }
  return RunEdit(commands::RemoveClipAttributes((*sequence)->id, clipIds, groups),
                 u"Those clips have no attributes to remove");
}

bool EditorContext::MarkSelection() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const TickRange span = SelectionSpanOrRefuse();
  if (span.start >= span.end) return false;
  return RunEdit(commands::SetSequenceInOut((*sequence)->id, span.start, span.end),
                 u"Could not mark the selection");
}

bool EditorContext::SetWorkAreaFromInOut() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const std::int64_t in = (*sequence)->inPoint;
  const std::int64_t out = (*sequence)->outPoint;
  if (in == kNoTime || out == kNoTime || in >= out) {
    SetStatus(u"Set sequence In and Out first");
    return false;
  }
  return RunEdit(commands::SetWorkArea((*sequence)->id, in, out), u"Could not set the work area");
}

bool EditorContext::SetWorkAreaFromSelection() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const TickRange span = SelectionSpanOrRefuse();
  if (span.start >= span.end) return false;
  return RunEdit(commands::SetWorkArea((*sequence)->id, span.start, span.end),
                 u"Could not set the work area");
}

bool EditorContext::HasSelectedVideoClip() const {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const std::vector<std::uint64_t> ids = ExistingSelection();
  return std::any_of(ids.begin(), ids.end(), [sequence](std::uint64_t id) {
    return sequence->FindClip(id)->kind == project::ClipKind::Video;
  });
}

}  // namespace rhv::app
