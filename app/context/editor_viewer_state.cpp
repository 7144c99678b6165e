#include <algorithm>
#include <utility>

#include "app/context/editor_context.h"
#include "project/captions/caption_effect_params.h"

namespace rhv::app {
namespace {

// Picture clips cover what lies on lower video tracks; sound and transcripts draw nothing there.
bool ViewerStateDrawsPicture(const project::Clip& clip) {
  return clip.enabled && clip.kind != project::ClipKind::Audio &&
         clip.kind != project::ClipKind::Transcript;
}

}  // namespace

void EditorContext::ClearSequencePoster(std::uint64_t sequenceId, std::int64_t time,
                                        std::uint64_t renderKey) {
  if (project_.FindSequence(sequenceId) == nullptr) return;
  SequencePoster& poster = posters_[sequenceId];
  poster.time = time;
  poster.renderKey = renderKey;
  poster.frame.reset();
  poster.value = 0;
  poster.error.clear();
  ++posterRevision_;
}

bool EditorContext::SetSequencePoster(std::uint64_t sequenceId, std::uint64_t renderKey,
                                      std::shared_ptr<const media::VideoFrame> frame,
                                      std::int32_t value, std::u16string error) {
  const auto found = posters_.find(sequenceId);
  // A render for a poster cleared for another render since is late: it is let go.
  if (found == posters_.end() || found->second.renderKey != renderKey ||
      project_.FindSequence(sequenceId) == nullptr) {
    return false;
  }
  found->second.frame = std::move(frame);
  found->second.value = value;
  found->second.error = std::move(error);
  ++posterRevision_;
  return true;
}

const SequencePoster* EditorContext::FindSequencePoster(std::uint64_t sequenceId) const {
  const auto found = posters_.find(sequenceId);
  return found == posters_.end() ? nullptr : &found->second;
}

void EditorContext::AdvanceMonitorClipFocus(double seconds) {
  if (monitorHover_.mode != 1 || monitorHover_.clipId == 0) return;
  monitorHover_.elapsed += static_cast<float>(std::max(seconds, 0.0));
}

void EditorContext::ClearMonitorClipFocus() {
  if (monitorHover_.clipId == 0 && monitorHover_.highlight == 0 && monitorHover_.mode == 0) return;
  monitorHover_ = MonitorHover();
  RaiseEvent(Event::MonitorHoverChanged);
}

void EditorContext::SetGizmoHoverClip(std::uint64_t clipId) {
  if (clipId == 0 || (gizmo_.set && clipId == gizmo_.clipId)) return;
  if (clipId != gizmo_.clipId) {
    gizmo_.first.reset();
    gizmo_.second.reset();
  }
  gizmo_.clipId = clipId;
  gizmo_.set = true;
  gizmo_.directTarget = GizmoCanTakeDirectly(clipId) ? clipId : 0;
  RaiseEvent(Event::ProgramViewerChanged);
}

bool EditorContext::SetGizmoFrames(std::uint64_t clipId,
                                   std::shared_ptr<const media::VideoFrame> first,
                                   std::shared_ptr<const media::VideoFrame> second) {
  if (!gizmo_.set || clipId != gizmo_.clipId) return false;
  gizmo_.first = std::move(first);
  gizmo_.second = std::move(second);
  return true;
}

bool EditorContext::GizmoCanTakeDirectly(std::uint64_t clipId) const {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const project::Clip* clip = sequence->FindClip(clipId);
  const project::Track* home = sequence->FindTrackOfClip(clipId);
  if (clip == nullptr || home == nullptr || !clip->enabled ||
      clip->kind != project::ClipKind::Video) {
    return false;
  }
  const std::int64_t at = SnappedPlayhead();
  // Video tracks later in the list lie above the clip's own and draw over it.
  const std::vector<project::Track>& video = (*sequence)->videoTracks;
  const std::int32_t own = sequence->TrackIndex(*home);
  if (own < 0) return false;
  for (std::size_t i = static_cast<std::size_t>(own) + 1; i < video.size(); ++i) {
    if (!video[i]->enabled) continue;
    const project::Clip* above = video[i].ClipAtTime(at);
    if (above != nullptr && ViewerStateDrawsPicture(*above)) return false;
  }
  const project::Track* transcripts = project::FindActiveTranscriptTrack(*sequence);
  return transcripts == nullptr || transcripts->ClipAtTime(at) == nullptr;
}

void EditorContext::ForgetViewerState() {
  posters_.clear();
  ++posterRevision_;
  gizmo_ = GizmoTarget();
  if (captionEditing_.clipId != 0) ++captionEditingRevision_;
  captionEditing_ = CaptionEditingState();
}

bool EditorContext::StartCaptionEditing(std::uint64_t clipId, std::uint64_t effectId) {
  const project::Sequence* sequence = ActiveSequence();
  const project::Clip* clip = sequence != nullptr ? sequence->FindClip(clipId) : nullptr;
  const project::Effect* effect = clip != nullptr ? clip->FindEffect(effectId) : nullptr;
  if (effect == nullptr || effect->type != project::kCaptionsEffectType) return false;
  captionEditing_.clipId = clipId;
  captionEditing_.effectId = effectId;
  captionEditing_.sequenceId = (*sequence)->id;
  captionEditing_.editRevision = revisions_.edit;
  captionEditing_.generation = generation_;
  captionEditing_.playheadOffset = (*sequence)->playhead - clip->timelineStart;
  ++captionEditingRevision_;
  NotifySelectionChanged();
  return true;
}

void EditorContext::ClearCaptionEditing() {
  captionEditing_ = CaptionEditingState();
  ++captionEditingRevision_;
  NotifySelectionChanged();
}

}  // namespace rhv::app
