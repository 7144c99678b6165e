#include <atomic>
#include <system_error>
#include <utility>

#include "app/context/editor_context.h"
#include "platform/identity/app_folders.h"
#include "platform/threads/thread_start.h"
#include "project/commands/clips/clip_placement.h"
#include "project/commands/clips/media_placements.h"

namespace rhv::app {
namespace {

// Set while any paste worker of the process runs, whichever context started it.
std::atomic<bool> clipboardPasteRunning{false};

// The placement of the pasted media one after another from the job's time, as the import's
// command builder.
EditorContext::ImportCommandBuilder PastePlacement(std::shared_ptr<const ClipboardPasteJob> job) {
  return [job = std::move(job)](const project::Project& project,
                                const std::vector<std::uint64_t>& mediaIds,
                                std::u16string& error) -> std::unique_ptr<crl::Command<project::Project>> {
    if (project.FindSequence(job->sequenceId) == nullptr) {
      error = u"The paste destination was closed";
      return nullptr;
    }
    std::vector<project::commands::ClipPlacement> placements;
    std::int64_t time = job->time;
    for (const std::uint64_t id : mediaIds) {
      const project::MediaItem* media = project.FindMedia(id);
      if (media == nullptr) continue;
      const std::int64_t length =
          media->stillImage ? project::commands::kDefaultClipLength : media->duration;
      std::vector<project::commands::ClipPlacement> placed = project::commands::BuildClipPlacements(
          *media, 0, length, time, job->videoTrackId, job->audioTrackId, false, false,
          std::nullopt, -1, 0, false);
      if (placed.empty()) {
        error = u"Enable an unlocked target track before pasting media";
        return nullptr;
      }
      placements.insert(placements.end(), std::make_move_iterator(placed.begin()),
                        std::make_move_iterator(placed.end()));
      time += project::commands::DefaultClipDuration(*media, 0, length);
    }
    return project::commands::AddClips(job->sequenceId, std::move(placements),
                                       static_cast<project::EditMode>(job->editMode),
                                       true, std::nullopt, u"Paste Media", false);
  };
}

}  // namespace

EditorContext::EditTarget EditorContext::ResolveEditTarget(std::int32_t kind,
                                                           std::uint64_t preferredTrackId) const {
  EditTarget target;
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) {
    target.message = u"Open a sequence first";
    return target;
  }
  const std::vector<project::Track>& tracks = kind == 1   ? (*sequence)->audioTracks
                                              : kind == 2 ? (*sequence)->transcriptTracks
                                                          : (*sequence)->videoTracks;
  if (preferredTrackId != 0) {
    for (const project::Track& track : tracks) {
      if (track->id != preferredTrackId) continue;
      if (!track->locked) {
        target.trackId = track->id;
        return target;
      }
      target.preferredLocked = true;
    }
  }
  for (const project::Track& track : tracks) {
    if (track->targeted && !track->locked) {
      target.trackId = track->id;
      return target;
    }
  }
  const std::u16string word = kind == 1 ? u"audio" : kind == 2 ? u"transcript" : u"video";
  const bool someUnlocked = std::any_of(tracks.begin(), tracks.end(),
                                        [](const project::Track& t) { return !t->locked; });
  if (tracks.empty()) {
    target.message = u"Add " + std::u16string(kind == 1 ? u"an " : u"a ") + word + u" track first";
  } else if (someUnlocked) {
    target.message = u"Target an unlocked " + word + u" track first";
  } else {
    target.message = u"Every " + word + u" track is locked. Unlock one to edit onto it.";
  }
  return target;
}

void EditorContext::JoinClipboardWorker() {
  if (clipboardWorkerJob_) clipboardWorkerJob_->cancelled.store(true);
  if (clipboardWorker_.joinable()) clipboardWorker_.join();
  clipboardWorkerJob_.reset();
}

bool EditorContext::PasteClipboardMedia(bool place, std::int32_t editMode, std::int64_t time) {
  if (!importAndPlace_ && !transactionalImport_) {
    SetStatus(u"Clipboard media import is unavailable");
    return false;
  }
  if (IsClipboardPasteRunning() || MediaProbing() || clipboardPasteRunning.exchange(true)) {
    SetStatus(u"A clipboard paste is already running");
    return false;
  }
  // The flag was clear, so a worker of an earlier paste has ended: this join does not wait.
  JoinClipboardWorker();
  const project::Sequence* active = ActiveSequence();
  if (place && active == nullptr) {
    clipboardPasteRunning.store(false);
    SetStatus(u"Open a sequence before pasting media");
    return false;
  }
  auto job = std::make_shared<ClipboardPasteJob>();
  job->projectGeneration = generation_;
  job->clipboardSequence =
      clipboardSequence_ ? clipboardSequence_() : crl::platform::ClipboardSequenceNumber();
  job->sequenceId = place ? (*active)->id : 0;
  job->videoTrackId = ResolveEditTarget(0, 0).trackId;
  job->audioTrackId = ResolveEditTarget(1, 0).trackId;
  job->time = time;
  job->editMode = editMode;
  ClipboardReader read = clipboardReader_;
  if (!read) read = [] { return crl::platform::ReadClipboardMedia(); };
  try {
    clipboardWorker_ = crl::platform::StartThread(
        {"clipboard paste", crl::platform::ThreadPriority::BelowNormal},
        [job, projectPath = project_->filePath, read = std::move(read), videos = videosFolder_] {
          RunClipboardPaste(*job, projectPath, read,
                            videos ? *videos : crl::platform::VideosFolder());
          clipboardPasteRunning.store(false);
        });
  } catch (const std::system_error&) {
    clipboardPasteRunning.store(false);
    SetStatus(u"Could not start clipboard paste. Try again.");
    return false;
  }
  clipboardJob_ = job;
  clipboardWorkerJob_ = std::move(job);
  SetStatus(u"Reading clipboard media...");
  return true;
}

void EditorContext::TickClipboardPaste() {
  if (clipboardWorkerJob_ && clipboardWorkerJob_->finished.load() && clipboardWorker_.joinable()) {
    clipboardWorker_.join();
    clipboardWorkerJob_.reset();
  }
  if (!clipboardJob_ || !clipboardJob_->finished.load()) return;
  const std::shared_ptr<ClipboardPasteJob> job = std::move(clipboardJob_);
  clipboardJob_.reset();
  if (job->cancelled.load() || job->projectGeneration != generation_) return;
  if (!job->message.empty()) {
    SetStatus(job->message);
    return;
  }
  ImportCommandBuilder place;
  if (job->sequenceId != 0) place = PastePlacement(job);
  if (importAndPlace_) {
    importAndPlace_(std::move(job->files), job->binId, std::move(place));
  } else {
    RequestTransactionalMediaImport(std::move(job->files), job->binId, u"Paste Media",
                                    std::move(place), {}, u"");
  }
}

void EditorContext::AbandonClipboardPaste() {
  if (!clipboardJob_) return;
  clipboardJob_->cancelled.store(true);
  clipboardJob_.reset();
}

bool EditorContext::CancelClipboardPaste() {
  if (!IsClipboardPasteRunning()) return false;
  AbandonClipboardPaste();
  SetStatus(u"Clipboard paste canceled");
  return true;
}

}  // namespace rhv::app
