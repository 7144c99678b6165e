#include <algorithm>
#include <utility>

#include "app/context/editor_context.h"
#include "catalog/effects/effect_types.h"
#include "catalog/transitions/transition_catalog.h"
#include "platform/clipboard/clipboard.h"
#include "platform/text/text_conversion.h"
#include "project/commands/timeline/remove_clips.h"

namespace rhv::app {
namespace {

// Effect families that never paste onto another clip: particle systems, backdrops, generators
// and the other kinds that belong to the clip they were made for.
bool EditorCopiesEffectIsPinned(std::int32_t type) {
  return type == 39 || (type >= 46 && type <= 69) || (type >= 72 && type <= 77) ||
         (type >= 86 && type <= 92) || (type >= 126 && type <= 171);
}

bool EditorCopiesIsAudioEffect(std::int32_t type) {
  return (type >= 42 && type <= 45) || type == 71;
}

}  // namespace

void EditorContext::MarkClipboardOwned() {
  ownedClipboardSequence_ =
      clipboardSequence_ ? clipboardSequence_() : crl::platform::ClipboardSequenceNumber();
  ++clipboardRevision_;
  // A media paste still reading the system clipboard would paste what the user just replaced.
  AbandonClipboardPaste();
}

bool EditorContext::ClipboardHoldsOwnClips() const {
  if (!ownedClipboardSequence_) return false;
  const std::uint32_t now =
      clipboardSequence_ ? clipboardSequence_() : crl::platform::ClipboardSequenceNumber();
  return now == *ownedClipboardSequence_;
}

bool EditorContext::CopyClips() {
  std::vector<std::uint64_t> ids;
  const project::Sequence* sequence = SelectionEditTarget(ids);
  if (sequence == nullptr) return false;
  auto contents = std::make_shared<project::commands::ClipboardContents>();
  contents->sourceSequenceId = (*sequence)->id;
  bool first = true;
  for (const std::uint64_t id : ids) {
    const project::Track* track = sequence->FindTrackOfClip(id);
    const project::Clip* clip = track != nullptr ? track->FindClip(id) : nullptr;
    if (clip == nullptr) continue;
    project::commands::ClipboardEntry entry;
    entry.clip = *clip;
    entry.trackKind = (*track)->kind;
    entry.trackIndex = std::max(sequence->TrackIndex(*track), 0);
    entry.sourceTrackId = (*track)->id;
    if (first || clip->timelineStart < contents->origin) contents->origin = clip->timelineStart;
    first = false;
    contents->clips.push_back(std::move(entry));
  }
  if (contents->clips.empty()) return false;
  const std::size_t count = contents->clips.size();
  copiedClips_ = std::move(contents);
  MarkClipboardOwned();
  SetStatus(count == 1 ? std::u16string(u"Copied 1 clip")
                       : u"Copied " + crl::platform::WidenText(std::to_string(count)) + u" clips");
  return true;
}

bool EditorContext::CutClips() {
  if (!CopyClips()) return false;
  const project::Sequence* sequence = ActiveSequence();
  return RunEdit(project::commands::RemoveClips((*sequence)->id, ExistingSelection(),
                                                project::DeleteMode::LeaveGap),
                 u"Nothing to cut");
}

bool EditorContext::CopyEffect(std::uint64_t clipId, std::uint64_t effectId) {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return false;
  const project::Clip* clip = sequence->FindClip(clipId);
  const project::Effect* effect = nullptr;
  if (clip != nullptr) {
    const auto found = std::find_if(clip->effects.begin(), clip->effects.end(),
                                    [effectId](const project::Effect& e) { return e.id == effectId; });
    if (found != clip->effects.end()) effect = &*found;
  }
  if (effect == nullptr) {
    SetStatus(u"Select an effect first");
    return false;
  }
  copiedEffect_ = *effect;
  MarkClipboardOwned();
  SetStatus(u"Copied " + std::u16string(project::EffectTypeName(effect->type)));
  return true;
}

bool EditorContext::CopyTransition() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr || selectedTransitionId_ == 0) return false;
  const project::Track* track = sequence->FindTrack(selectedTransitionTrack_);
  const project::Transition* transition =
      track != nullptr ? track->FindTransition(selectedTransitionId_) : nullptr;
  if (transition == nullptr) {
    SetStatus(u"Select a transition first");
    return false;
  }
  copiedTransition_.present = true;
  copiedTransition_.type = transition->type;
  copiedTransition_.package = transition->package;
  copiedTransition_.duration = transition->duration;
  copiedTransition_.alignment = static_cast<std::int32_t>(transition->alignment);
  MarkClipboardOwned();
  SetStatus(u"Copied " + project::TransitionDisplayName(*transition));
  return true;
}

bool EditorContext::CanPasteEffectOnto(std::uint64_t clipId) const {
  if (!copiedEffect_) return false;
  const auto type = static_cast<std::int32_t>(copiedEffect_->type);
  if (EditorCopiesEffectIsPinned(type)) return false;
  const project::Sequence* sequence = ActiveSequence();
  const project::Clip* clip = sequence != nullptr ? sequence->FindClip(clipId) : nullptr;
  const bool audioClip = clip != nullptr && clip->kind == project::ClipKind::Audio;
  return EditorCopiesIsAudioEffect(type) == audioClip;
}

}  // namespace rhv::app
