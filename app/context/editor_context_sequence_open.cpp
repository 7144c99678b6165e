#include <memory>
#include <utility>

#include "app/context/editor_context.h"
#include "audio/engine/audio_playback_engine.h"
#include "project/commands/sequence_edits/sequence_commands.h"
#include "project/commands/transcript_lines/transcript_cut.h"

namespace rhv::app {

void EditorContext::SetActiveSequence(std::uint64_t sequenceId) {
  if (sequenceId == project_->activeSequenceId) return;
  // Nothing to show for a sequence the project does not hold.
  if (project_.FindSequence(sequenceId) == nullptr) return;
  // Live values of the clips left behind must not go on sounding.
  if (audioEngine_ != nullptr) audioEngine_->ClearLiveClipOverrides();
  pendingAudioPreview_ = PendingAudioPreview();
  project_.SetActiveSequenceId(sequenceId);
  ++revisions_.activeSequence;
  ++revisions_.frame;
  AdoptSequenceSelection();
  NotifySelectionChanged();
  timelineView_.scroll = 0;
  ForgetProgramPicture();
  if (monitorHover_.clipId != 0 || monitorHover_.active) {
    monitorHover_ = MonitorHover();
    RaiseEvent(Event::MonitorHoverChanged);
  }
  trimMonitor_ = TrimMonitorState();
  RaiseEvent(Event::ProjectChanged);
  RaiseEvent(Event::ProgramViewerChanged);
}

void EditorContext::OpenSequence(std::uint64_t sequenceId) {
  if (openSequence_) {
    openSequence_(sequenceId);
  } else {
    SetActiveSequence(sequenceId);
  }
}

std::uint64_t EditorContext::NewSequenceFromMedia(std::uint64_t mediaId, std::uint64_t folderId) {
  const project::MediaItem* media = project_.FindMedia(mediaId);
  if (media == nullptr || media->offline || (media->videoStreams < 1 && !media->stillImage)) {
    SetStatus(u"New Sequence from a clip needs a picture file");
    return 0;
  }
  const std::u16string mediaName = media->name;
  auto created = std::make_shared<std::uint64_t>(0);
  if (!RunEdit(project::commands::CreateSequenceFromMedia(mediaId, folderId, created),
               u"That clip could not open as a sequence")) {
    return 0;
  }
  ClearSelection();
  OpenSequence(*created);
  // Redo comes back to the new sequence, as the user was left looking at it.
  CaptureHistoryViewState();
  const project::Sequence* sequence = project_.FindSequence(*created);
  SetStatus(sequence != nullptr ? (*sequence)->settings.name + u" created from " + mediaName
                                : std::u16string(u"Sequence created"));
  return *created;
}

std::uint64_t EditorContext::NewTranscriptCutSequence(std::uint64_t mediaId,
                                                      std::uint64_t folderId) {
  const project::MediaItem* media = project_.FindMedia(mediaId);
  if (media == nullptr || media->videoStreams < 1 || media->audioStreams < 1 ||
      media->duration <= 0) {
    SetStatus(u"Transcript-Cut needs one video file that has sound");
    return 0;
  }
  auto created = std::make_shared<std::uint64_t>(0);
  if (!RunEdit(
          project::commands::CreateTranscriptCutSequence(mediaId, folderId, media->name, created),
          u"That file could not open as a Transcript-Cut sequence")) {
    return 0;
  }
  const std::uint64_t id = *created;
  OpenSequence(id);
  CaptureHistoryViewState();
  // Cutting by words needs the words: the sound is transcribed straight away when that needs
  // no setup first.
  if (!transcription_) transcription_ = MakeQueueTranscriptionService();
  const project::Sequence* sequence = project_.FindSequence(id);
  if (transcription_->IsReady() && sequence != nullptr) {
    std::vector<std::uint64_t> clipIds;
    for (const project::Track& track : (*sequence)->audioTracks) {
      for (const project::ClipHandle& clip : *track->clips)
        clipIds.push_back(clip->id);
    }
    if (!clipIds.empty()) StartTranscription(clipIds, {}, false);
  }
  return id;
}

}  // namespace rhv::app
