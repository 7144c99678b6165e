#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "app/context/clipboard_media_paste.h"
#include "app/context/command_origin.h"
#include "app/context/consolidate_media.h"
#include "app/context/editor_context_analyses.h"
#include "app/context/editor_context_captions.h"
#include "app/context/editor_context_hosted.h"
#include "app/context/editor_context_pictures.h"
#include "app/context/editor_denoise.h"
#include "app/context/editor_segment_preview.h"
#include "app/context/teleprompter.h"
#include "media/analyses/balance/auto_balance_queue.h"
#include "media/analyses/denoise/denoise_analysis_job.h"
#include "media/frame_timing/frame_timing.h"
#include "project/commands/layouts/frame_layouts.h"
#include "project/animation/curve.h"
#include "project/commands/changed_ranges.h"
#include "project/commands/clips/paste_clips.h"
#include "project/model/project.h"
#include "project/commands/attributes/clip_attribute_transfer.h"
#include "project/commands/transcription/transcription_commands.h"
#include "project/commands/undo_stack.h"
#include "project/watch/watch_folders.h"
#include "speech/transcription/transcription_queue.h"

namespace rhv::engine {
class AudioPlaybackEngine;
}
namespace rhv::media {
struct VideoFrame;
}

namespace rhv::app {

// The editor's events, each with its own listeners. kEditorEventCount means no event.
enum class EditorEvent : std::int32_t {
  ProjectChanged = 0,
  EditorToolChanged = 1,
  SourceViewerChanged = 2,
  ProgramViewerChanged = 3,
  SelectionChanged = 4,
  TimelineViewChanged = 5,
  TimelineSnappingChanged = 6,
  LookGalleryChanged = 7,
  LookPreviewChanged = 8,
  GraphicPreviewChanged = 9,
  TimelineDisplayChanged = 10,
  StatusChanged = 11,
  OptimizedMediaProgressChanged = 12,
  AudioMetersChanged = 13,
  PlaybackPreviewsChanged = 14,
  MonitorHoverChanged = 15,
  TimelineHoverChanged = 16,
  None = 17,
  // The short names the first callers use.
  Document = ProjectChanged,
  SourceViewer = SourceViewerChanged,
  ProgramViewer = ProgramViewerChanged,
  Selection = SelectionChanged,
};
inline constexpr std::int32_t kEditorEventCount = 17;

// One posted status text as the status line's history keeps it.
struct StatusEntry {
  std::u16string text;
  bool alert = false;

  friend bool operator==(const StatusEntry&, const StatusEntry&) = default;
};

// The status line: the text shown, its timer and the texts posted before it.
struct StatusRecord {
  static constexpr std::size_t kHistoryLimit = 32;
  static constexpr double kTimedSeconds = 6.0;

  std::u16string text = u"Ready";
  double secondsLeft = 0.0;
  bool timed = false;
  // The text is already in the interface language; otherwise the status line translates it.
  bool localized = false;
  std::vector<StatusEntry> history;
  std::u16string lastAlert;
};

// Which viewer keyboard transport and marks address.
enum class ViewerTarget : std::int32_t {
  Program = 0,
  Source = 1,
};

// What the user was looking at for one history position: undo, redo and history jumps put it
// back. Entries made when the list grows hold nothing until recorded.
struct SelectionState {
  std::uint64_t activeSequenceId = 0;
  std::vector<std::uint64_t> selectedClipIds;
  ViewerTarget viewerTarget = ViewerTarget::Program;
  bool recorded = false;
  std::vector<std::uint64_t> pickedAlone;
  std::uint64_t sourceMediaId = 0;
  std::int64_t sourcePosition = 0;
  std::int64_t sourceIn = project::kUnsetTick;
  std::int64_t sourceOut = project::kUnsetTick;
  std::int64_t timelineScroll = 0;
  double timelineZoom = 0.0;
  float timelineVerticalScroll = 0.0f;

  friend bool operator==(const SelectionState&, const SelectionState&) = default;
};

// The background work that holds the media pipeline.
enum class MediaWorkKind : std::int32_t {
  Export = 0,
  Playback = 1,
  PreviewRender = 2,
  OptimizeMedia = 4,
  Transcription = 5,
};

// The audio meters' latest report.
struct AudioMeterSnapshot {
  static constexpr std::int32_t kMaxChannels = 8;
  std::int32_t channels = 2;
  std::array<float, kMaxChannels> levels{};
  std::array<std::uint8_t, kMaxChannels> clipped{};
  bool reset = false;
  // Passed through for the meters panel.
  bool flag1 = true;
  bool flag2 = false;
  std::uint64_t updates = 0;
};

struct OptimizedMediaProgress {
  std::uint64_t jobKey = 0;
  float first = 0.0f;
  float second = 0.0f;
  std::vector<std::uint64_t> mediaIds;  // sorted, unique

  friend bool operator==(const OptimizedMediaProgress&, const OptimizedMediaProgress&) = default;
};

struct PlaybackPreviewProgress {
  std::int32_t state = 0;
  std::int64_t done = 0;
  std::int64_t total = 0;
  bool flag = false;

  friend bool operator==(const PlaybackPreviewProgress&, const PlaybackPreviewProgress&) = default;
};

struct MonitorHover {
  std::uint64_t clipId = 0;
  bool active = false;
  std::int32_t mode = 0;
  std::int32_t highlight = 0;
  // Seconds the clip has held the focus in mode 1; starts over with another clip or mode.
  float elapsed = 0.0f;
};

// What the timeline's pointer rests on, for the project browser.
struct TimelineHoverLink {
  std::uint64_t itemId = 0;
  float fraction = 0.0f;
  std::int64_t value = 0;

  friend bool operator==(const TimelineHoverLink&, const TimelineHoverLink&) = default;
};

// What the timeline shows and how its gestures behave; not saved with the project.
struct TimelineViewState {
  static constexpr double kMinZoom = 1000.0;
  static constexpr double kMaxZoom = 1e12;

  double zoom = 4233600000.0;  // ticks per pixel
  std::int64_t scroll = 0;
  float verticalScroll = 0.0f;

  struct ZoomAnimation {
    bool active = false;
    double from = 0.0;
    double to = 0.0;
    std::int64_t anchorTime = 0;
    double anchorFraction = 0.5;
    float viewWidth = 0.0f;
    float elapsed = 0.0f;
    float duration = 160.0f;
  } zoomAnimation;
  struct ScrollAnimation {
    bool active = false;
    std::int64_t from = 0;
    std::int64_t to = 0;
    float elapsed = 0.0f;
    float duration = 160.0f;
  } scrollAnimation;

  bool dragActive = false;
  bool dragSnapOverride = false;
  bool snapping = true;
  std::uint32_t snapTargets = 31;
  std::int32_t editorTool = 0;
  std::int32_t waveformStyle = 0;
  bool waveformFollowsVolume = false;
};

// A stretch of a sequence in ticks, end excluded.
struct TickRange {
  std::int64_t start = 0;
  std::int64_t end = 0;

  // Where playback at this rate goes on from the time: inside the range it stays; past the end
  // going forward it starts over at the start, before the start going backward at the end.
  std::int64_t Wrap(std::int64_t ticks, double rate) const;

  friend bool operator==(const TickRange&, const TickRange&) = default;
};

// A clip's audio values that waited for a free preview slot of the playback engine.
struct PendingAudioPreview {
  std::uint64_t clipId = 0;
  project::Curve gain;
  project::Curve pan;
  std::int64_t fadeIn = 0;
  std::int64_t fadeOut = 0;
  std::uint64_t revision = 0;
  bool pending = false;
};

// The trim monitor's side the transport reads and leaves: whether it shows, at which cut, and
// the two pictures either side of the cut.
struct TrimMonitorState {
  bool active = false;
  std::int64_t cut = 0;
  std::shared_ptr<const media::VideoFrame> outgoing;
  std::shared_ptr<const media::VideoFrame> incoming;
  // Where the cut is; pictures rendered for another place are dropped.
  std::uint64_t sequenceId = 0;
  std::uint64_t trackId = 0;
};

// The background speech recognition the editor runs its transcriptions on: by default the
// transcription queue, which recognises one clip at a time on a worker of its own.
class TranscriptionService {
 public:
  virtual ~TranscriptionService() = default;
  virtual bool IsReady() = 0;
  virtual std::u16string UnavailableReason() = 0;
  virtual media::SpeechLanguageMatch ResolveLanguage(std::u16string_view requested) = 0;
  virtual void Start(std::vector<media::TranscriptionRequest> requests) = 0;
  virtual void Cancel() = 0;
  // Cancels, waits and forgets everything.
  virtual void Reset() = 0;
  virtual bool IsBusy() const = 0;
  virtual std::vector<media::TranscriptionResult> TakeResults() = 0;
  virtual float Progress() const = 0;
  virtual std::u16string StatusText() const = 0;
};

// The queue over a recognizer; the process's recognizer and installation unless given.
std::unique_ptr<TranscriptionService> MakeQueueTranscriptionService();
std::unique_ptr<TranscriptionService> MakeQueueTranscriptionService(
    media::Recognizer& recognizer, media::SpeechInstallation installation);

// A Captions dialog's caption draft that asked for a run; it clears the flag when it closes.
struct TranscriptionDraftOwner {
  bool open = true;
};

// What the last transcription run came to; reset when a run starts.
struct TranscriptionSummary {
  bool finished = false;
  bool aborted = false;
  std::int32_t applied = 0;
  std::int32_t handedToDraft = 0;
  std::int32_t failed = 0;
  std::int32_t skipped = 0;
  std::int32_t cues = 0;
  std::int32_t prepared = 0;
  bool hadFailures = false;
  std::u16string trackNames;
  std::u16string message;
  std::vector<std::uint64_t> transcriptClipIds;
  std::vector<project::commands::CaptionEffectTarget> captionTargets;
};

// Results of the editor context's StartTranscription.
struct TranscriptionStart {
  std::int32_t code = 0;
  std::u16string requestedLanguage;
  std::u16string language;
  media::SpeechLanguageMatchKind match = media::SpeechLanguageMatchKind::None;
  bool valid = true;
  std::u16string message;
};

// Label classes of applied edits: an audio effect edit advances the audio-effect revision; an
// audio level edit pushes the clips' live gain, pan and fades to the playback engine again.
bool IsAudioEffectEditLabel(std::u16string_view label);
bool IsAudioLevelEditLabel(std::u16string_view label);

// The part of an edit's changes that concerns one sequence: its own ranges, and everything when
// a sequence nested in it (at any depth) changed. Walks of more than 128 sequences in the
// project, 64 visited, 256 tracks, 4096 clips or 64 pending nested ids give everything too.
project::ChangedRanges ChangedRangesForSequence(const project::Project& project,
                                                std::uint64_t sequenceId,
                                                const project::ChangedRanges& changes);

// Owns the open project and its undo history; the one road by which edits enter the history.
// UI thread only.
// One preview of a gallery: the entry's index in its catalogue and its picture, if rendered.
struct GalleryPreview {
  std::int32_t index = 0;
  std::shared_ptr<const media::VideoFrame> frame;
};
// What a gallery renderer reports went wrong.
struct GalleryProblem {
  std::int32_t code = 0;
  std::u16string text;
};
// A gallery's preview request: 1 requested, then 2 done, 3 done with a problem but previews,
// 5 a problem and no previews; a request in state 4 takes no completions.
struct GalleryPreviews {
  std::uint64_t requestId = 0;
  std::int32_t state = 0;
  std::int32_t value = 0;
  std::optional<GalleryProblem> problem;
  std::u16string message;
  std::vector<GalleryPreview> previews;
  // The effects gallery only: the hovered entry's preview shown large.
  std::optional<GalleryPreview> current;
  std::uint64_t revision = 0;
  // Raised by a retry; the host derives its request key from it.
  std::uint64_t requestCount = 0;
};

// The name Auto Balance shows for a clip: its own, else its media item's, else "Clip".
std::u16string AutoBalanceClipLabel(const project::Clip& clip, const project::MediaItem* media);
// The value with a fixed number of decimals, as the Auto Balance messages print it.
std::u16string FormatFixed(double value, int precision);
// One clip's share of a de-noise job of `count` clips at overall progress `overall`: 1 once
// done, its own fraction while it is the current clip, else −1 (waiting).
float DenoiseClipShare(float overall, std::size_t count, std::size_t index, bool current);

// The poster frame of one sequence: the time it shows, the render it waits for, and what that
// render gave.
struct SequencePoster {
  std::int64_t time = 0;
  std::uint64_t renderKey = 0;
  std::shared_ptr<const media::VideoFrame> frame;
  std::int32_t value = 0;
  std::u16string error;
};

// The clip the program monitor's gizmo overlay works on, the two frames prepared for it, and
// the clip it may move directly (0 when another picture covers it).
struct GizmoTarget {
  std::uint64_t clipId = 0;
  bool set = false;
  std::shared_ptr<const media::VideoFrame> first;
  std::shared_ptr<const media::VideoFrame> second;
  std::uint64_t directTarget = 0;
};

// The caption effect being edited in place, with the edit revision and project generation it
// was opened at, and the playhead's distance from the clip's start then.
struct CaptionEditingState {
  std::uint64_t clipId = 0;
  std::uint64_t effectId = 0;
  std::uint64_t sequenceId = 0;
  std::uint64_t editRevision = 0;
  std::uint64_t generation = 0;
  std::int64_t playheadOffset = 0;
};

// What StartAutoBalance answers: 0 started (with the number of clips submitted), else the
// refusal's code and the sentence also shown in the status line.
struct AutoBalanceStart {
  std::int32_t code = 0;
  std::u16string message;
  std::int64_t submitted = 0;
};

class EditorContext {
 public:
  using Event = EditorEvent;
  using HistoryViewState = SelectionState;

  // A listener's hold on one event, owned by the listener; ending it (or destroying it) removes
  // the listener. A subscription that outlives its context ends without touching it.
  class Subscription {
   public:
    Subscription() = default;
    Subscription(Subscription&& other) noexcept;
    Subscription& operator=(Subscription&& other) noexcept;
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    ~Subscription() { Reset(); }

    void Reset();
    Event Kind() const { return kind_; }
    std::int32_t Index() const { return index_; }
    std::uint64_t Generation() const { return generation_; }

   private:
    friend class EditorContext;
    EditorContext* context_ = nullptr;
    std::weak_ptr<const int> alive_;
    Event kind_ = Event::None;
    std::int32_t index_ = -1;
    std::uint64_t generation_ = 0;
  };

  static constexpr std::uint64_t kHistoryLimit = 200;
  // Marks and times that are not set.
  static constexpr std::int64_t kNoTime = project::kUnsetTick;

  // What builds the command of a transactional import from the project after the import and
  // the new media items; it may explain a refusal in the text.
  using ImportCommandBuilder = std::function<std::unique_ptr<crl::Command<project::Project>>(
      const project::Project&, const std::vector<std::uint64_t>&, std::u16string&)>;
  using ImportCompletion = std::function<void(std::vector<std::uint64_t>)>;
  // The application's import of files that then runs the built command in the same step.
  using TransactionalImportService =
      std::function<void(std::vector<std::u16string> files, std::uint64_t binId,
                         std::u16string label, ImportCommandBuilder build, ImportCompletion done,
                         std::u16string trailingText)>;
  // The application's plain import: the completion runs on the UI thread with the new ids.
  using MediaImportService = std::function<void(std::vector<std::u16string> files,
                                                std::uint64_t binId, ImportCompletion done)>;
  // The application's import that runs the placement it is given on the new media ids.
  using ImportAndPlaceService = std::function<void(std::vector<std::u16string> files,
                                                   std::uint64_t binId,
                                                   ImportCommandBuilder place)>;
  // The track an edit lands on, or why there is none.
  struct EditTarget {
    std::uint64_t trackId = 0;
    std::u16string message;
    bool preferredLocked = false;
  };
  // The host's one-line prompt: title, field label, initial text, what to do with the entered
  // text, an optional check that answers an error text, and an option passed to the dialog.
  using TextPromptService = std::function<void(
      std::u16string title, std::u16string label, std::u16string initial,
      std::function<void(std::u16string)> accept,
      std::function<std::optional<std::u16string>(const std::u16string&)> check, bool option)>;
  // Shows the media item's file in the system's file browser; false when it could not.
  using RevealService = std::function<bool(std::uint64_t mediaId)>;
  // Asks the user to confirm a change of playback resolution and answers through the callback.
  using DivisorConfirmation = std::function<void(std::function<void(bool)>)>;

  // The start-up project: one empty "Sequence 01" (25 fps, 1920 x 1080, 48 kHz), not modified.
  // `trace` replaces the process-wide command-origin trace (tests); null uses it.
  explicit EditorContext(CommandOriginTrace* trace = nullptr);
  // Closing keeps the files of discarded takes when the project has unsaved changes.
  ~EditorContext();
  EditorContext(const EditorContext&) = delete;
  EditorContext& operator=(const EditorContext&) = delete;

  const project::Project& Project() const { return project_; }
  project::Project& MutableProject() { return project_; }
  project::UndoStack& History() { return history_; }

  // Answers crl::kCommandApplied, kCommandNoChange or kCommandRefused.
  std::int32_t ExecuteCommand(std::unique_ptr<crl::Command<project::Project>> command,
                              std::u16string_view refusalText = {},
                              std::u16string_view noChangeText = {});

  void ReplaceProject(project::Project project);
  // Takes the clips stored with the active sequence's own selection that still exist as the
  // selection, dropping any gap or transition selection; the caller announces it.
  void AdoptSequenceSelection();

  SelectionState CaptureSelectionState() const;
  void RecordSelectionHistory(std::uint64_t oldPosition, std::uint64_t oldCount,
                              const SelectionState& state);
  void PruneSelection();
  // Drops what an undo or edit removed: selected clips, and a sequence open in Source.
  void PruneStaleReferences();
  // Turns the changed ranges (or everything) into the revisions that say what to draw again.
  void InvalidatePlayback(bool everything);
  void InvalidateChangedRanges(bool everything) { InvalidatePlayback(everything); }

  // Undo, redo and history jumps, each putting back the view of the position reached.
  bool Undo() { return StepHistory(false); }
  bool Redo() { return StepHistory(true); }
  bool RestoreHistoryState(std::uint64_t position);
  // The History panel's first row.
  std::u16string HistoryBaseLabel() const;
  // Empties the undo history at the user's request; false when it already was empty.
  bool ClearHistory();
  // Commands dropped from the front of the history at its limit since it was last cleared.
  std::uint64_t DroppedCount() const { return droppedCount_; }
  // Calls the event's listeners. Listeners may subscribe, unsubscribe and raise while called:
  // one removed or replaced before its turn is skipped, one added is first called next time.
  void RaiseEvent(EditorEvent event);
  [[nodiscard]] Subscription Subscribe(EditorEvent event, std::function<void()> callback);
  // Empties the slot when it still holds that generation of listener.
  void Unsubscribe(EditorEvent event, std::int32_t index, std::uint64_t generation);
  void NotifyProjectChanged() { RaiseEvent(Event::ProjectChanged); }
  void NotifySourceViewerChanged() { RaiseEvent(Event::SourceViewerChanged); }
  void NotifyProgramViewerChanged() { RaiseEvent(Event::ProgramViewerChanged); }
  void NotifyTimelineDisplayChanged() { RaiseEvent(Event::TimelineDisplayChanged); }
  // Stores the clip selection in the active sequence (outside the history), then tells the
  // selection's listeners.
  void NotifySelectionChanged();

  // A source-language text that gives way to "Ready" after six seconds.
  void SetStatus(std::u16string text) { PostStatus(std::move(text), false, false); }
  // An alert stays until replaced and is remembered as the last alert.
  void SetAlertStatus(std::u16string text, bool alert) {
    PostStatus(std::move(text), alert, false);
  }
  // A text that stays until replaced without being an alert, such as a cancel in progress.
  void SetProgressStatus(std::u16string text);
  void PostStatus(std::u16string text, bool alert, bool localized);
  // Counts a timed text down by the frame's elapsed seconds.
  void TickStatus(double elapsedSeconds);
  const StatusRecord& StatusLine() const { return status_; }
  void AfterEdit(const std::u16string& label);
  // Applies the command once, outside the undo history: for changes that background work and
  // panels make directly. Announced like any edit; no status text on failure.
  bool ApplyEdit(std::unique_ptr<crl::Command<project::Project>> command);
  // The audio clips among the ids in the active sequence, and for any other clip the audio
  // clips grouped or linked with it; each once, in first-seen order.
  std::vector<std::uint64_t> AudioClipsWithLinks(const std::vector<std::uint64_t>& ids) const;

  // Edits of the active sequence for menu commands, shortcuts and galleries. Each tells the user
  // why it could not run; true when the edit applied.
  bool AddMarker();
  bool AdjustAudioLevel(const std::vector<std::uint64_t>& clipIds, double deltaDb);
  bool AdjustSelectedAudioLevel(double deltaDb) {
    return AdjustAudioLevel(selectedClipIds_, deltaDb);
  }
  void ShowClipVolume(std::uint64_t clipId);
  static constexpr std::size_t kRecentLimit = 6;
  // Puts the effect type or look index first in its recent list (at most six kept).
  void RememberRecentEffect(std::int32_t type);
  void RememberRecentLook(std::int32_t index);
  const std::vector<std::int32_t>& RecentEffects() const { return recentEffects_; }
  const std::vector<std::int32_t>& RecentLooks() const { return recentLooks_; }
  std::uint64_t RecentEffectsRevision() const { return recentEffectsRevision_; }
  std::uint64_t RecentLooksRevision() const { return recentLooksRevision_; }
  bool ApplyRecentEffect();
  bool ApplyRecentLook();
  // The transition type and length in frames (at least 1) that ApplyDefaultTransition places.
  void SetDefaultTransition(std::int32_t type, std::int32_t frames) {
    defaultTransitionType_ = type;
    defaultTransitionFrames_ = std::max(frames, 1);
  }
  std::int32_t DefaultTransitionType() const { return defaultTransitionType_; }
  std::int64_t DefaultTransitionDuration() const;
  bool ApplyDefaultTransition();

  // One-step edits of the selected clips; true when the edit applied.
  bool DuplicateSelection();
  bool NudgeSelection(std::int32_t frames);
  // Positive directions move up in the timeline's display order.
  bool MoveSelectionToAdjacentTrack(std::int32_t direction);
  // Moves the track of the first selected clip (else the unlocked active video track) one row
  // up (−1) or down (+1) among the tracks of its kind; the status says where it went or why not.
  bool MoveTrackOfSelection(std::int32_t direction);
  // Interprets media items anew; needs no open sequence.
  bool InterpretFootage(const std::vector<std::uint64_t>& mediaIds,
                        const project::MediaInterpretation& interpretation,
                        const project::ColorInfo& colorInfo);
  bool SlideSelection(std::int32_t frames);
  bool SlipSelection(std::int32_t frames);
  bool ToggleSelectionEnabled();
  bool ToggleSelectionReverse();
  // Mute or solo of the clips' tracks, one undo step per track.
  bool ToggleTrackMute(const std::vector<std::uint64_t>& clipIds);
  bool ToggleTrackSolo(const std::vector<std::uint64_t>& clipIds);
  bool ToggleSelectedTracksMute() { return ToggleTrackMute(SelectedClips()); }
  bool ToggleSelectedTracksSolo() { return ToggleTrackSolo(SelectedClips()); }
  bool ResetClipVolume(const std::vector<std::uint64_t>& clipIds);
  bool ResetSelectedClipVolume() { return ResetClipVolume(SelectedClips()); }
  void ReportClipVolume(std::uint64_t clipId) { ShowClipVolume(clipId); }
  bool RemoveAttributes(const std::vector<std::uint64_t>& clipIds,
                        project::commands::ClipAttributeSet groups);
  bool RemoveSelectedAttributes(project::commands::ClipAttributeSet groups) {
    return RemoveAttributes(SelectedClips(), groups);
  }
  bool MarkSelection();
  bool SetWorkAreaFromInOut();
  bool SetWorkAreaFromSelection();
  bool HasSelectedVideoClip() const;
  // The locked-track sentence when every selected clip lies on a locked track, else empty.
  std::u16string LockedSelectionText() const;
  // Closes the selected gap (CloseGap first selects the gap under the playhead); deletes the
  // selected transition.
  bool DeleteGap();
  bool CloseGap();
  bool DeleteTransition();
  // Steps the selected transition's alignment through centred, start at cut and end at cut.
  bool CycleTransitionAlignment(std::int32_t step);
  std::uint64_t SelectedTransitionTrack() const { return selectedTransitionTrack_; }
  std::uint64_t SelectedTransitionId() const { return selectedTransitionId_; }
  bool CanEditSourceIntoSequence(std::u16string* message) const;

  // Project generation: 1 for the project the context starts with, one more for each project
  // put in its place. Takes and background jobs remember it to tell their project from the next.
  std::uint64_t ProjectGeneration() const { return generation_; }

  // Speech recognition over audio clips of the active sequence as one background run. Accepted
  // transcripts are written in one undo step when the run ends, handed to the caption draft that
  // asked for them, or kept as a prepared transcription for 30 minutes.
  using TranscriptionCallback =
      std::function<std::u16string(const std::vector<project::commands::RecognizedTranscript>&)>;
  struct PreparedTranscription {
    std::vector<project::commands::RecognizedTranscript> results;
    TranscriptionCallback callback;
    std::shared_ptr<TranscriptionDraftOwner> draftOwner;
    std::vector<project::commands::TranscriptionCaptionTarget> captionTargets;
    std::uint64_t sequenceId = 0;
    std::uint64_t generation = 0;
    double expiresAt = 0.0;  // seconds on the transcription clock
  };
  static constexpr double kPreparedTranscriptionSeconds = 30.0 * 60.0;
  static constexpr std::size_t kMaxCollectedTranscripts = 4096;
  static constexpr std::uint64_t kMaxCollectedTranscriptBytes = 32ull * 1024 * 1024;
  void SetTranscriptionService(std::unique_ptr<TranscriptionService> service);
  // The monotonic clock of prepared transcriptions' expiry, in seconds (tests move it).
  void SetTranscriptionClock(std::function<double()> clock) { transcriptionClock_ = std::move(clock); }
  TranscriptionStart StartTranscription(
      const std::vector<std::uint64_t>& clipIds, std::u16string language, bool skipEdited,
      std::vector<project::commands::TranscriptionCaptionTarget> captionTargets = {},
      TranscriptionCallback callback = {},
      std::shared_ptr<TranscriptionDraftOwner> draftOwner = {});
  bool IsTranscribing() const;
  float TranscriptionProgress() const;
  std::u16string TranscriptionStatusText() const;
  // Asks the run to stop; what finished before the cancel is gathered, not thrown away.
  void CancelTranscription();
  // The per-frame collector of a run's results.
  void DrainTranscriptionResults();
  void DiscardPreparedTranscription();
  const std::optional<PreparedTranscription>& Prepared() const { return prepared_; }
  const TranscriptionSummary& LastTranscription() const { return transcriptionSummary_; }
  std::uint64_t FocusedTranscriptClip() const { return focusedTranscriptClip_; }
  // Writes the prepared transcription into the project as one undo step (the caption draft's
  // receiver, when one is registered, takes it instead). True when written or handed over.
  bool ApplyPreparedTranscription();

  // Whether speech recognition can run here, and why not (empty when it can).
  bool IsSpeechRecognitionAvailable() { return SpeechRecognitionUnavailableReason().empty(); }
  std::u16string SpeechRecognitionUnavailableReason();
  // Caption targets: the Captions effect whose cue timing the caption editor works on; runs'
  // clips bound for a later retry and checked again before it; caption drafts that close.
  bool SelectCaptionEffect(std::uint64_t clipId, std::uint64_t effectId);
  void ClearCaptionTarget();
  const std::optional<CaptionEditTarget>& CaptionTarget() const { return captionTarget_; }
  std::uint64_t CaptionTargetRevision() const { return captionTargetRevision_; }
  // The line of the transcript clip under the chosen Captions effect's place, while that
  // effect's project, sequence and source track still hold.
  std::optional<TranscriptCueMatch> ResolveTranscriptCue(std::uint64_t transcriptClipId) const;
  using TranscriptionTargetBinding = app::TranscriptionTargetBinding;
  // Empty without an active sequence, for no clips, or when one is not an audio clip with sound.
  std::shared_ptr<const TranscriptionTargetBinding> BindTranscriptionTargets(
      const std::vector<std::uint64_t>& clipIds) const;
  // Same project and active sequence; deep: the sources and target clips are unchanged too.
  bool ValidateTranscriptionTarget(const std::shared_ptr<const TranscriptionTargetBinding>& binding,
                                   bool deep) const;
  // Asks for the last run's clips again; the main view takes the request on its next frame.
  bool RetryTranscription();
  void RetryTranscriptionForClips(std::vector<std::uint64_t> clipIds, bool severalClips);
  bool TakeTranscriptionRetry(std::vector<std::uint64_t>& clipIds, bool& severalClips);
  void CloseTranscriptionDraft(const std::shared_ptr<TranscriptionDraftOwner>& owner,
                               bool markClosed);
  // The prepared transcription written with Captions on the video clips (the prepared targets
  // when none are given) or without, or handed to the caption draft waiting for it.
  bool ApplyTranscriptionResult(bool withCaptions, const std::vector<std::uint64_t>& videoClipIds);

  // Auto Balance runs: a submitted batch starts a run; the per-frame collector writes all of
  // its clips in one undo step once the queue is idle, or nothing when a result is stale.
  void DrainAutoBalanceResults();
  const AutoBalanceRunState& AutoBalanceRun() const { return autoBalanceRun_; }
  // Bypasses the clips' enabled Denoise effects, or measures them when one has none.
  bool ToggleDenoise(const std::vector<std::uint64_t>& clipIds);
  // A stabilize analysis the user stopped is not started again by itself until the stop is
  // cleared or the item's file changes.
  bool StopStabilizeAnalysis(std::uint64_t mediaId);
  bool IsStabilizeAnalysisStopped(const project::MediaItem& media) const;
  void ClearStabilizeAnalysisStop(std::uint64_t mediaId);
  const std::vector<StoppedStabilizeAnalysis>& StoppedStabilizeAnalyses() const {
    return stoppedStabilize_;
  }
  // Gallery previews asked for again: the request counter moves, so the host renders anew.
  void RetryBackdropPreviews();
  void RetryPackagePreviews();
  void RetryLookPreviews();
  // Hosted audio editing of a clip (its linked audio when followLink is set on a video clip) or
  // of a media item, after the host's checks; one clip at a time.
  void SetAudioEditServices(AudioEditServices services) { audioEdit_ = std::move(services); }
  bool OpenClipAudioEditor(std::uint64_t clipId, bool followLink);
  bool OpenAudioEditor(std::uint64_t mediaId);
  // The project's watch folders as the host keeps them (may be none).
  void SetWatchFolders(const project::WatchFolders* folders) { watchFolders_ = folders; }
  // The paths a watch folder found that the project does not hold yet, in order.
  std::vector<std::u16string> WatchFolderFilesToImport(
      const std::vector<std::u16string>& paths) const;

 private:
  AudioEditServices audioEdit_;
  const project::WatchFolders* watchFolders_ = nullptr;
  void BeginAutoBalanceRun(std::uint64_t sequenceId);
  AutoBalanceRunState autoBalanceRun_;
  std::vector<StoppedStabilizeAnalysis> stoppedStabilize_;
  std::vector<std::uint64_t> TranscriptClipsOfResults(
      const std::vector<project::commands::RecognizedTranscript>& results,
      std::uint64_t sequenceId) const;
  std::optional<CaptionEditTarget> captionTarget_;
  std::uint64_t captionTargetRevision_ = 0;
  TranscriptionRetryRequest transcriptionRetry_;

 public:
  // Recorded takes. A take is known by the label of the command that placed it, the project
  // generation it was recorded in, the history position right after that command, the number
  // of commands then, its media items, files and folder.
  bool CanDiscardTake(std::u16string_view label, std::uint64_t generation,
                      std::uint64_t historyIndex, std::uint64_t historySize,
                      const std::vector<std::uint64_t>& mediaIds,
                      std::u16string* reason = nullptr) const;
  bool DiscardTake(std::u16string_view label, std::uint64_t generation, std::uint64_t historyIndex,
                   std::uint64_t historySize, const std::vector<std::uint64_t>& mediaIds,
                   const std::vector<std::u16string>& files, const std::u16string& folder,
                   std::u16string* reason = nullptr);
  // Removes the newest command when it carries the label and nothing can be redone.
  bool DropLastTakeCommand(std::u16string_view label);
  // Forgets the changed ranges, then drops the history from the position on.
  bool DiscardHistoryFrom(std::uint64_t position);
  // Removes the files, then the extra path (a folder) when it is empty. Failures are ignored.
  static void DeleteTakeFiles(const std::vector<std::u16string>& files,
                              const std::u16string& extraPath);

  // The editor's own clipboard, apart from the system's: copied clips, one effect and one
  // transition. A copy also marks the system clipboard as holding the editor's contents.
  struct CopiedTransition {
    bool present = false;
    std::int32_t type = 0;
    std::string package;
    std::int64_t duration = 0;
    std::int32_t alignment = 0;
  };
  bool CopyClips();
  bool CutClips();
  bool CopyEffect(std::uint64_t clipId, std::uint64_t effectId);
  bool CopyTransition();
  bool CanPasteEffectOnto(std::uint64_t clipId) const;
  std::shared_ptr<const project::commands::ClipboardContents> CopiedClips() const {
    return copiedClips_;
  }
  const std::optional<project::Effect>& CopiedEffect() const { return copiedEffect_; }
  const CopiedTransition& CopiedTransitionSlot() const { return copiedTransition_; }
  // Remembers the system clipboard's change counter as the editor's own copy.
  void MarkClipboardOwned();
  bool ClipboardHoldsOwnClips() const;

  // A frame count typed on the keyboard (Windows key numbering), applied with Enter as a nudge
  // of the selection, dropped with Escape.
  bool HandleFrameCountKey(std::int32_t key);
  std::int32_t TypedFrameCount() const;
  std::u16string FrameCountLabel() const;
  bool FrameCountActive() const { return frameCountActive_; }
  bool CancelFrameEntry();
  bool CommitFrameEntry();

  // Gallery previews rendered elsewhere and handed over on the UI thread; a completion for a
  // request that is not the current one is dropped.
  void BeginBackdropPreviews(std::uint64_t requestId);
  void BeginEffectPreviews(std::uint64_t requestId) { effectPreviews_.requestId = requestId; }
  void BeginPackagePreviews(std::uint64_t requestId);
  void BeginLookPreviews(std::uint64_t requestId);
  void CompleteBackdropPreviews(std::uint64_t requestId, std::vector<GalleryPreview> previews,
                                std::int32_t value, std::optional<GalleryProblem> problem,
                                std::u16string message);
  void CompleteEffectPreviews(std::uint64_t requestId, std::vector<GalleryPreview> previews);
  void CompletePackagePreviews(std::uint64_t requestId, std::vector<GalleryPreview> previews,
                               std::int32_t value, std::optional<GalleryProblem> problem,
                               std::u16string message);
  void CompleteLookPreviews(std::uint64_t requestId, std::vector<GalleryPreview> previews,
                            std::u16string message, bool replace);
  void ClearEffectPreviews();
  GalleryPreviews& BackdropPreviews() { return backdropPreviews_; }
  GalleryPreviews& EffectPreviews() { return effectPreviews_; }
  GalleryPreviews& PackagePreviews() { return packagePreviews_; }
  GalleryPreviews& LookPreviews() { return lookPreviews_; }

  // Background analyses of the open project. The Auto Balance queue is made on first use with
  // the analysis set here (empty: the real one); a submitted batch carries the project
  // generation, and results of another generation never come back out.
  void SetAutoBalanceAnalysis(AutoBalanceQueue::Analysis analysis) {
    autoBalanceAnalysis_ = std::move(analysis);
  }
  AutoBalanceQueue& AutoBalance();
  bool SubmitAutoBalance(std::vector<AutoBalanceRequest> requests);
  // The finished results of this project; the run ends once the queue is idle and drained.
  std::vector<AutoBalanceResult> TakeAutoBalanceResults();
  bool IsAutoBalanceRunning() const;
  float AutoBalanceProgress() const;
  std::u16string AutoBalanceStatusText() const;
  std::u16string AutoBalanceUnavailableReason(const project::Clip& clip) const;
  void CancelAutoBalance();
  // The de-noise run: one record whether the context started the job itself (StartDenoise)
  // or was handed one for the clips (in job order) of the active sequence; replacing or
  // releasing it tells the old job to stop.
  void AdoptDenoiseJob(std::shared_ptr<media::DenoiseAnalysisJob> job,
                       std::vector<std::uint64_t> clipIds);
  void ReleaseDenoiseJob() { denoise_ = DenoiseRunState(); }
  bool IsDenoiseRunning() const { return denoise_.job != nullptr; }
  const DenoiseRunState& DenoiseRun() const { return denoise_; }
  // Asks the run to stop; it still ends through the drain, which reports the cancel.
  void CancelDenoise();
  // 1 done, −1 waiting, the clip's own share while it is measured; none for a clip outside the
  // job or a job of another sequence or project.
  std::optional<float> DenoiseProgressForClip(std::uint64_t clipId) const;
  bool ClipsHaveDenoise(const std::vector<std::uint64_t>& clipIds) const;
  // Why an analysis of a media item failed, as the application recorded it.
  void SetAnalysisFailure(std::uint64_t mediaId, std::int32_t kind, bool failed,
                          std::u16string text);
  std::u16string AnalysisFailureText(std::uint64_t mediaId, std::int32_t kind) const;

  // Track kind 0 video, 1 audio, 2 transcript; the preferred track when it is there and unlocked,
  // else the first targeted unlocked track of the kind.
  EditTarget ResolveEditTarget(std::int32_t kind, std::uint64_t preferredTrackId) const;

  // Media pasted from the system clipboard: read and saved on a worker the context owns, then
  // imported (and placed at `time` in the active sequence when `place`) by the per-tick step.
  bool PasteClipboardMedia(bool place, std::int32_t editMode, std::int64_t time);
  void TickClipboardPaste();
  bool IsClipboardPasteRunning() const { return clipboardJob_ && !clipboardJob_->cancelled.load(); }
  // Drops the paste at once; its worker removes what it wrote and is joined later.
  void AbandonClipboardPaste();
  bool CancelClipboardPaste();
  // The clipboard as the paste sees it; by default the system clipboard.
  void SetClipboardReader(ClipboardReader read, std::function<std::uint32_t()> sequenceNumber) {
    clipboardReader_ = std::move(read);
    clipboardSequence_ = std::move(sequenceNumber);
  }
  void SetImportAndPlaceService(ImportAndPlaceService service) {
    importAndPlace_ = std::move(service);
  }
  // Where an unsaved project's pasted media go; by default the user's Videos folder.
  void SetVideosFolder(std::filesystem::path folder) { videosFolder_ = std::move(folder); }

  // Media import services the application installs; either may be empty.
  void SetTransactionalImportService(TransactionalImportService service) {
    transactionalImport_ = std::move(service);
  }
  void SetMediaImportService(MediaImportService service) { mediaImport_ = std::move(service); }
  // Imports the files and then runs the command built from their media items as an undo step;
  // `done` hears the ids only when that command applied. False when no import is installed.
  bool RequestTransactionalMediaImport(std::vector<std::u16string> files, std::uint64_t binId,
                                       std::u16string label, ImportCommandBuilder build,
                                       ImportCompletion done, std::u16string trailingText);

  // Consolidate Media: one job at a time, copying on its own thread; the per-frame drain relinks
  // what was copied in one undo step.
  project::ConsolidatePlan PlanConsolidateMedia(const project::ConsolidateRequest& request) const {
    return BuildConsolidatePlan(project_, request);
  }
  bool StartConsolidateMedia(const project::ConsolidateRequest& request);
  bool DrainConsolidateMedia();
  bool IsConsolidatingMedia() const { return consolidate_ && consolidate_->running.load(); }
  project::ConsolidateProgress ConsolidateProgress() const;
  void CancelConsolidateMedia() {
    if (consolidate_) consolidate_->cancel.store(true);
  }
  const project::ConsolidateResult& LastConsolidateResult() const { return lastConsolidate_; }

  // Timeline view. Zoom and scroll move animated while interface motion is on, stepped by the
  // per-frame AdvanceTimelineAnimation.
  void SetInterfaceMotion(bool enabled, float durationMs) {
    motionEnabled_ = enabled;
    motionDurationMs_ = std::max(durationMs, 1.0f);
  }
  void SetTimelineScroll(std::int64_t ticks);
  void ScrollTimelineTo(std::int64_t ticks);
  void EaseTimelineScrollToward(std::int64_t target, double elapsedSeconds);
  void SetTimelineZoom(double ticksPerPixel);
  void ZoomTimelineAround(double ticksPerPixel, std::int64_t anchor, float viewWidth,
                          bool immediate);
  void ZoomToSequence(float viewWidth);
  void ZoomToRange(std::int64_t start, std::int64_t end, float viewWidth);
  void SetTimelineVerticalScroll(float pixels);
  // True while an animation still runs.
  bool AdvanceTimelineAnimation(double elapsedSeconds);
  void SetTimelineGestureActive(bool active);
  void SetDragSnapOverride(bool on);
  void SetSnapping(bool on);
  void SetSnapTargets(std::uint32_t bits);
  void SetSnapTarget(std::uint32_t bits, bool on);
  void SetEditorTool(std::int32_t tool);
  void SetWaveformBands(std::int32_t style);
  void SetWaveformFollowsVolume(bool on);
  const TimelineViewState& TimelineView() const { return timelineView_; }

  // Small services that hand a checked request to the host.
  bool RequestTextPrompt(std::u16string title, std::u16string label, std::u16string initial,
                         std::function<void(std::u16string)> accept,
                         std::function<std::optional<std::u16string>(const std::u16string&)> check,
                         bool option);
  void SetTextPromptService(TextPromptService service) { textPrompt_ = std::move(service); }
  // Prompts for the marker's new name; the rename is refused if the project, the sequence or
  // the marker changed before the answer.
  bool RenameMarker(std::uint64_t markerId);
  std::u16string MissingFontNotice(const std::u16string& font, const std::u16string& substitute);
  bool RevealMedia(std::uint64_t mediaId);
  void SetRevealService(RevealService service) { reveal_ = std::move(service); }
  // Clears one channel's clip indicator, or all of them without a channel.
  bool ClearMeterClipIndicators(std::optional<std::int32_t> channel);
  // Replaces the status text without a timer and without a history entry.
  void ReplaceStatusText(std::u16string text);

  // Live reports of workers and panels: each is stored and announced only when it differs.
  void SetAudioMeterLevels(std::int32_t channels, const std::vector<float>& levels, bool reset,
                           std::uint32_t clipBits, bool flag1, bool flag2);
  // Accepts 24, 48, 60, 72, 96 or 120 dB.
  bool SetAudioMeterRange(std::int32_t decibels);
  void SetOptimizedMediaProgress(std::uint64_t jobKey, float first, float second,
                                 std::vector<std::uint64_t> mediaIds);
  void SetPlaybackPreviewProgress(std::int32_t state, std::int64_t done, std::int64_t total,
                                  bool flag);
  // Imports and pastes wait while probing has work left.
  void SetMediaProbeProgress(std::int64_t done, std::int64_t total);
  bool MediaProbing() const { return probeDone_ < probeTotal_; }
  void SetMonitorHover(std::uint64_t clipId, bool active, std::int32_t mode);
  void SetTimelineHover(std::uint64_t itemId, float fraction, std::int64_t value);
  const AudioMeterSnapshot& AudioMeters() const { return meters_; }
  std::int32_t AudioMeterRange() const { return meterRangeDb_; }
  const OptimizedMediaProgress& OptimizedProgress() const { return optimized_; }
  const PlaybackPreviewProgress& PreviewProgress() const { return previewProgress_; }
  const MonitorHover& MonitorHoverState() const { return monitorHover_; }
  const TimelineHoverLink& TimelineHover() const { return timelineHover_; }

  // Teleprompter: one script, pace and reading position for the panel, its window and automation.
  // Refuses a script over 1 MB (in UTF-16 units or in UTF-8 bytes) with a status text.
  bool SetTeleprompterScript(std::u16string text);
  // Refuses a name over 128 characters or holding a tab or line break.
  bool SetTeleprompterFontFamily(std::u16string name);
  // Words per minute kept within 30..400, text size within 20..120.
  void SetTeleprompterPace(double wordsPerMinute, double fontSize, bool mirrored);
  bool StartTeleprompter();
  void PauseTeleprompter();
  void RestartTeleprompter(bool keepRunning);
  void SetTeleprompterPosition(double words);
  double TeleprompterFraction() const;
  std::size_t TeleprompterWordCount() const { return teleprompter_.WordCount(); }
  // The per-frame scroll; reaching the last word stops it with "Teleprompter finished".
  void AdvanceTeleprompter(double seconds);
  const TeleprompterState& Teleprompter() const { return teleprompter_; }

  // The media work that holds the pipeline, if any.
  void SetMediaWork(bool held, MediaWorkKind kind) {
    mediaWorkHeld_ = held;
    mediaWorkKind_ = kind;
  }
  bool MediaWorkHeldByExport() const {
    return mediaWorkHeld_ && mediaWorkKind_ == MediaWorkKind::Export;
  }

  // Transport of the program viewer. Times are ticks; "none" is kNoTime.
  std::int64_t ActiveSequenceDuration() const;
  crl::Rational ActiveSequenceFrameRate() const;
  std::int32_t SequenceWidth() const;
  std::int32_t SequenceHeight() const;
  std::int64_t SequenceInPoint() const;
  std::int64_t SequenceOutPoint() const;
  std::int64_t SequenceOutFrameStart() const;
  std::int64_t Playhead() const;
  std::int64_t SnappedPlayhead() const;
  TickRange ProgramPlaybackRange() const;
  std::int64_t TrimCutTime() const;
  std::int64_t TrimCutPreviousFrame() const;
  std::uint64_t ProgramAudioMixKey();

  void SetPlayhead(std::int64_t ticks);
  void SetPlayheadQuietly(std::int64_t ticks);
  void SetProgramPlaying(bool on);
  void SetProgramPlaybackRate(double rate);
  void SetSourcePlaybackRate(double rate);
  void ProgramShuttleForward();
  void ProgramShuttleReverse();
  void ProgramSlowForward();
  void ProgramSlowReverse();
  void StopProgramShuttle();
  static std::u16string ShuttleLabel(double rate);
  void StepProgramFrames(std::int64_t frames);
  void GoToEditPoint(bool forward);
  void PlayFromWorkArea();
  bool PlayInToOut();
  bool MarkProgramIn(std::int64_t ticks);
  bool MarkProgramOut(std::int64_t ticks);
  bool MarkProgramOutAtPlayhead();
  void SetProgramLoopPlayback(bool on);
  void SetProgramEndMode(std::int32_t mode);
  void SetSkipSilence(bool on);
  void SetStopPlaybackWhenSeeking(bool on) { stopPlaybackWhenSeeking_ = on; }
  bool RequestProgramPlaybackResolutionDivisor(std::int32_t divisor);
  bool SetSequencePreviewDivisor(std::int32_t divisor);
  bool SetSequencePausedDivisor(std::int32_t divisor);
  bool SetDefaultPlaybackDivisor(std::int32_t divisor);
  bool SetDefaultPausedDivisor(std::int32_t divisor);
  static std::int64_t WrapIntoRange(TickRange range, std::int64_t ticks);
  static std::int64_t WrapIntoRangeBackward(TickRange range, std::int64_t ticks);
  void AttachAudioEngine(engine::AudioPlaybackEngine* engine) { audioEngine_ = engine; }
  void FlushPendingAudioPreview();
  static project::ChangedRanges WholeSequencePlaybackScope(std::uint64_t sequenceId);

  bool ProgramPlaying() const { return programPlaying_; }
  double ProgramRate() const { return programRate_; }
  bool ProgramLoopPlayback() const { return programEndMode_ == 2; }
  std::int32_t ProgramEndMode() const { return programEndMode_; }
  bool SkipSilence() const { return skipSilence_; }
  bool SourcePlaying() const { return sourcePlaying_; }
  double SourceRate() const { return sourceRate_; }
  // Stops the Source Viewer's playback; its own transport lives with the Source Viewer.
  void StopSourcePlayback();
  ViewerTarget Target() const { return viewerTarget_; }
  void SetViewerTarget(ViewerTarget target);
  // Advances whenever SetPlayhead moves the playhead: a seek.
  std::uint64_t SeekCount() const { return revisions_.playheadChanges; }
  std::int32_t DefaultPlaybackDivisor() const { return defaultPlaybackDivisor_; }
  std::int32_t DefaultPausedDivisor() const { return defaultPausedDivisor_; }
  bool DivisorPending() const { return divisorPending_; }
  std::int32_t PendingDivisor() const { return pendingDivisor_; }
  void SetDivisorConfirmation(DivisorConfirmation confirm) { divisorConfirm_ = std::move(confirm); }
  // Whether the timeline holds rendered playback previews, as the preview state reports it.
  void SetRenderedPlaybackPreviews(bool rendered) { renderedPlaybackPreviews_ = rendered; }
  void SetAutoEditPreview(bool on) { autoEditPreview_ = on; }
  TrimMonitorState& TrimMonitor() { return trimMonitor_; }
  PendingAudioPreview& PendingPreview() { return pendingAudioPreview_; }
  // Raised when nested or linked media change, for the program audio key.
  void NoteNestedMediaChange() { ++nestedMediaRevision_; }
  void NoteLiveAudioChange() { ++liveAudioRevision_; }

  void SetSelectedClipIds(std::vector<std::uint64_t> ids) { selectedClipIds_ = std::move(ids); }
  // Replaces the clip selection (none picked alone) and tells the selection's listeners.
  void SetSelection(std::vector<std::uint64_t> ids);
  const std::vector<std::uint64_t>& SelectedClipIds() const { return selectedClipIds_; }
  // How a click changes the selection: the clip (with its group unless alone) replaces it, is
  // toggled in or out, or is added.
  enum class SelectMode : std::int32_t { Replace = 0, Toggle = 1, Add = 2 };
  void SelectClip(std::uint64_t clipId, SelectMode mode, bool alone);
  // One clip without its group: toggled, or made the whole selection.
  void SetClipSelected(std::uint64_t clipId, bool toggle);
  void ClearSelection();
  // The selected clips that exist, each with its group and link mates unless picked alone.
  std::vector<std::uint64_t> SelectedClips() const;
  bool IsClipSelected(std::uint64_t clipId) const;
  const std::vector<std::uint64_t>& PickedAlone() const { return pickedAlone_; }
  bool SelectClipAtPlayhead();
  bool SelectAllOnTrack();
  // The next or previous clip on the selected clip's track (or the nearest targeted track), by
  // keyboard; the playhead follows it.
  bool SelectAdjacentClip(bool forward);
  // Adds the next or previous clip on the first selected clip's track.
  bool ExtendSelection(bool forward);
  // The clip under the selection's middle (or the playhead) on the nearest unlocked track above
  // or below in display order.
  bool SelectClipAboveBelow(bool above);
  // One empty span on a track, between two clips (or from the start to the first clip); it
  // replaces a clip or transition selection.
  bool SelectGap(std::uint64_t trackId, std::int64_t tick);
  bool SelectGapAtPlayhead();
  bool GapSelected() const { return gapSelected_; }
  std::uint64_t SelectedGapTrack() const { return gapTrack_; }
  TickRange SelectedGap() const { return gapSpan_; }
  // One transition; it replaces a clip or gap selection.
  bool SelectTransition(std::uint64_t trackId, std::uint64_t transitionId);
  bool TransitionSelected() const { return selectedTransitionId_ != 0; }
  // Targets (or untargets) every unlocked track, outside the history.
  bool SetAllTrackTargets(bool on);
  // Toggles the target of the selected clip's track (or the active video track); `only` makes it
  // the one targeted track of its kind.
  bool ToggleTrackTarget(bool only);
  // Moves the playhead to the selection's first frame, or to its last.
  bool GoToSelectionEdge(bool start);
  // The sequence open in the source viewer, 0 for none.
  void SetSourceSequenceId(std::uint64_t id) { sourceSequenceId_ = id; }

  // Source Viewer: one media item or one sequence apart from the timeline, with its own
  // position, marks and playback. Times snap to the item's real frames once its file's frame
  // times were measured, and to its declared rate until then.
  bool HasSource() const { return SourceMediaItem() != nullptr || SourceSequence() != nullptr; }
  const project::MediaItem* SourceMediaItem() const;
  const project::Sequence* SourceSequence() const;
  std::int64_t SourceDuration() const;
  crl::Rational SourceFrameRate() const;
  std::int32_t SourceWidth() const;
  std::int32_t SourceHeight() const;
  bool SourceHasVideo() const;
  bool SourceHasAudio() const;
  std::u16string SourceName() const;
  TickRange SourceMarkedRange() const;
  std::int64_t SourceOutFrameStart() const;
  std::int64_t SourceLastFrame() const { return ClampSourcePosition(SourceDuration()); }
  std::int64_t SourcePosition() const { return sourcePosition_; }
  std::int64_t SourceIn() const { return sourceIn_; }
  std::int64_t SourceOut() const { return sourceOut_; }
  bool SourceLoop() const { return sourceLoop_; }
  std::uint64_t SourceMediaId() const { return sourceMediaId_; }
  std::uint64_t SourceSequenceId() const { return sourceSequenceId_; }
  std::uint64_t SourcePositionRevision() const { return sourcePositionRevision_; }
  // What the frame timing service answered for the loaded media item's file, as it stands: none
  // before its scan answered, for a sequence or for an item without moving pictures; no times
  // for a constant-rate file or a failed scan (whose warning says why).
  std::shared_ptr<const media::FrameTimingIndex> SourceFrameTimingAnswer() const;
  // The loaded media item's measured frame starts; none while the declared rate rules.
  std::shared_ptr<const media::FrameTimingIndex> SourceFrameTiming() const;
  // Clamped at 0, the duration when at or past it, else the start of its frame.
  std::int64_t SnapSourceTime(std::int64_t ticks) const;
  // As SnapSourceTime, but the duration itself becomes the start of the last frame.
  std::int64_t ClampSourcePosition(std::int64_t ticks) const;
  void LoadSourceMedia(std::uint64_t mediaId);
  void LoadSourceSequence(std::uint64_t sequenceId);
  bool OpenMediaInSource(std::uint64_t mediaId);
  void ResetSourceViewer();
  void SetSourcePosition(std::int64_t ticks);
  void SetSourcePositionQuietly(std::int64_t ticks) { sourcePosition_ = ClampSourcePosition(ticks); }
  void StepSourceFrames(std::int64_t frames);
  void SetSourceIn(std::int64_t ticks);
  void SetSourceOut(std::int64_t ticks);
  void SetSourceInOut(std::int64_t in, std::int64_t out);
  // Out just after the frame under the position.
  void MarkSourceOut();
  void SetSourcePlaying(bool on);
  void SetSourceLoopPlayback(bool on);
  void SetSourceOpenedCallback(std::function<void()> callback) {
    sourceOpened_ = std::move(callback);
  }
  const std::u16string& Status() const { return status_.text; }
  const std::vector<SelectionState>& SelectionHistory() const { return selectionHistory_; }

  struct Revisions {
    std::uint64_t edit = 0;
    std::uint64_t historyEdit = 0;
    std::uint64_t trimmedCommands = 0;
    std::uint64_t playheadChanges = 0;
    std::uint64_t playbackChanges = 0;
    std::uint64_t activeSequence = 0;
    std::uint64_t frame = 0;
    std::uint64_t secondaryViewer = 0;
    std::uint64_t audioEffects = 0;
    // Edits applied outside the history; viewers add it into the keys of their frames.
    std::uint64_t directEdits = 0;
  };
  const Revisions& Counters() const { return revisions_; }
  // The clips whose audio levels the last edit asked to refresh.
  const std::vector<std::uint64_t>& LevelRefreshClipIds() const { return levelRefresh_; }

  // De-noise: measures the noise of 1 to 64 audio clips in the background and gives each a
  // Denoise effect with its profile, in one edit. True when the analysis started.
  bool StartDenoise(std::uint64_t sequenceId, const std::vector<std::uint64_t>& clipIds);
  // Once per frame: an edit or another project cancels the run; a finished run is written.
  void DrainDenoiseResult();

  // Audio previews during playback: a clip's gain, pan and fades handed straight to the
  // playback engine's preview slots instead of rebuilding the mix. False when no slot took
  // them; the latest refused values then wait as the pending preview.
  bool PreviewClipAudio(const project::Clip& clip);
  bool PreviewAudioValues(std::uint64_t clipId, const project::Curve& gain,
                          const project::Curve& pan, std::int64_t fadeIn, std::int64_t fadeOut);
  // Hands every clip that holds a slot its values as the document has them now.
  void RefreshAudioPreviews();

  // Skip preview: plays the program from just before the first segment and jumps over every
  // segment, as if they were cut; stopping returns the playhead where it was.
  using PlaybackRange = TickRange;
  void PreviewSkippingSegments(std::vector<SkipSegment> segments);
  void StopSegmentPreview();
  // Once per frame: the jumps, and the end of the preview when playback stops, the project is
  // edited, another sequence opens or the segments are behind.
  void AdvanceSegmentPreview();
  bool SegmentPreviewRunning() const { return autoEditPreview_; }
  const SegmentPreviewState& SegmentPreview() const { return segmentPreview_; }

  // Picture placement of the listed clips (the selection when none): a frame layout, or an
  // overlay placement with a corner width and inset in percent of the frame width. True when
  // the edit applied; its status says what was done and what it overwrote.
  bool ApplyClipLayout(project::commands::FrameLayout layout, std::vector<std::uint64_t> clipIds);
  bool PlaceClipsAsOverlay(project::commands::OverlayLayout layout,
                           std::vector<std::uint64_t> clipIds, double width = 32.0,
                           double inset = 4.0);

  // Sequences and nesting. The host's confirmation shows the question and calls back on yes.
  using ConfirmationService = std::function<void(std::u16string title, std::u16string message,
                                                 std::u16string confirmLabel,
                                                 std::function<void()> onConfirm)>;
  void SetConfirmationService(ConfirmationService service) { confirmation_ = std::move(service); }
  // False, dropping the callback, when no host can ask.
  bool RequestConfirmation(std::u16string title, std::u16string message,
                           std::u16string confirmLabel, std::function<void()> onConfirm);
  // "Nest 01", "Nest 02", ...: the first that no sequence is named exactly.
  std::u16string NextNestName() const;
  // Clips of the active sequence whose nested sequence changed length since they were made.
  std::vector<std::uint64_t> NestedClipsNeedingUpdate() const;
  // Brings the listed nested clips (all when none) up to date with their sequences.
  bool UpdateNestedClips(std::vector<std::uint64_t> clipIds);
  // Where the sequence is nested, for a delete confirmation; empty when nowhere.
  std::u16string DescribeSequenceUse(std::uint64_t sequenceId) const;
  std::u16string DeletionBlockerText(project::DeletionBlock kind, std::uint64_t sequenceId,
                                     std::uint64_t trackId) const;

  // ---- Deletions, Auto Balance starts, cancels, moves and viewer state (editor_deletions.cpp,
  // editor_auto_balance_start.cpp, editor_moves.cpp, editor_viewer_state.cpp) ----
  // Why the sequence cannot be deleted; empty when it may be.
  std::u16string SequenceDeletionBlocker(std::uint64_t sequenceId) const;
  // A sequence nested elsewhere goes only with removeNestingClips, taking those clips with it.
  bool DeleteSequence(std::uint64_t sequenceId, bool removeNestingClips);
  // Why the track cannot be deleted; empty when it may be.
  std::u16string TrackDeletionRefusal(std::uint64_t sequenceId, std::uint64_t trackId) const;
  // A track with content goes only on the host's confirmation, looked at again then; true when
  // deleted or handed to the confirmation.
  bool DeleteTrack(std::uint64_t trackId);
  // The first selected clip's track, else the active video track.
  bool DeleteSelectedTrack();
  // Deletes the history's actions from `index` (counted from 1) to the end; not undoable.
  bool DeleteHistoryActions(std::uint64_t index);
  // Auto Balance of the listed clips of the sequence (0: the active one): each video clip's frame
  // under the playhead, else its middle frame, is measured in the background.
  AutoBalanceStart StartAutoBalance(std::uint64_t sequenceId,
                                    const std::vector<std::uint64_t>& clipIds);
  // The application's image-sequence import and optimized-media generation: their cancels and
  // the progress the context mirrors to decide whether there is anything to cancel.
  void SetImportCancel(std::function<void()> cancel) { importCancel_ = std::move(cancel); }
  void SetImportProgress(std::int64_t done, std::int64_t total) {
    importDone_ = done;
    importTotal_ = total;
  }
  void SetOptimizeCancel(std::function<void()> cancel) { optimizeCancel_ = std::move(cancel); }
  void SetOptimizerQueue(std::uint64_t currentItem, std::size_t queued) {
    optimizerCurrent_ = currentItem;
    optimizerQueued_ = queued;
  }
  // Escape's cancels: the clipboard paste, else an import with work left; optimized media.
  bool CancelImport();
  bool CancelOptimizeMedia();
  // Ready-made moves on picture clips (none given: the selection). A kinetic move carries the
  // sound chosen in the Moves header when the build has it installed, else applies silently and
  // says why. The refusal text replaces the default sentence when not empty.
  bool ApplyApertureMove(std::int32_t move, std::vector<std::uint64_t> clipIds,
                         std::u16string_view refusalText = {});
  bool ApplyKineticMove(std::int32_t move, std::vector<std::uint64_t> clipIds,
                        std::u16string_view refusalText = {});
  // A graphic sound catalogue id; empty for no sound.
  void SetMoveSound(std::string soundId) { moveSound_ = std::move(soundId); }
  const std::string& MoveSound() const { return moveSound_; }
  // Sequence posters: a clear starts the poster over for a new render (the key), whose result
  // alone is taken; false for a late or unknown one.
  void ClearSequencePoster(std::uint64_t sequenceId, std::int64_t time, std::uint64_t renderKey);
  bool SetSequencePoster(std::uint64_t sequenceId, std::uint64_t renderKey,
                         std::shared_ptr<const media::VideoFrame> frame, std::int32_t value,
                         std::u16string error);
  const SequencePoster* FindSequencePoster(std::uint64_t sequenceId) const;
  std::uint64_t PosterRevision() const { return posterRevision_; }
  // The program monitor's clip focus (SetMonitorHover): time counted while in mode 1; cleared
  // whole.
  void AdvanceMonitorClipFocus(double seconds);
  void ClearMonitorClipFocus();
  // The clip under the gizmo overlay's pointer; it is the direct-manipulation target only while
  // it is an enabled video clip of the active sequence that nothing draws over at the playhead.
  void SetGizmoHoverClip(std::uint64_t clipId);
  // Frames prepared for the gizmo's clip; false for any other clip.
  bool SetGizmoFrames(std::uint64_t clipId, std::shared_ptr<const media::VideoFrame> first,
                      std::shared_ptr<const media::VideoFrame> second);
  const GizmoTarget& Gizmo() const { return gizmo_; }
  // In-place editing of a clip's captions effect in the active sequence; false when the clip or
  // effect is missing or the effect is not a captions effect.
  bool StartCaptionEditing(std::uint64_t clipId, std::uint64_t effectId);
  void ClearCaptionEditing();
  const CaptionEditingState& CaptionEditing() const { return captionEditing_; }
  std::uint64_t CaptionEditingRevision() const { return captionEditingRevision_; }
  // Source edits: what the Source Viewer holds (or a given media item or sequence and range)
  // into the active sequence on its targeted tracks, at the playhead (insert or overwrite), at a
  // given time (append) or fitted into the sequence's In to Out. Each refusal is one status
  // text; true when the edit applied.
  //
  // The end of the last clip on a targeted, unlocked track; 0 without one.
  std::int64_t AppendPosition() const;
  bool AppendSourceToSequence();
  // The sequence's range at AppendPosition, without the checks of a loaded source.
  bool AppendSequenceRange(std::uint64_t sequenceId, std::int64_t in, std::int64_t out);
  // `stream` −1 picks no particular stream; `part` then has no effect.
  bool EditMediaIntoSequence(std::uint64_t mediaId, std::int64_t in, std::int64_t out,
                             project::EditMode mode, std::optional<std::int64_t> time = {},
                             std::int32_t stream = -1, std::int32_t part = 1,
                             bool allStreams = false);
  bool EditSequenceIntoSequence(std::uint64_t sourceId, std::int64_t in, std::int64_t out,
                                project::EditMode mode, std::optional<std::int64_t> time = {});
  bool EditSourceIntoSequence(project::EditMode mode);
  // The whole file with every sound stream, each extra stream on a new audio track.
  bool PlaceAllStreams(std::uint64_t mediaId, project::EditMode mode);
  bool FitToFill(std::uint64_t mediaId, std::int64_t in, std::int64_t out);
  bool FitToFillFromSource();
  // Loads the media under the playhead into Source at the frame the program shows.
  bool MatchFrame();
  // Clips the timeline flashes briefly; it takes them with TakeHighlightedClips.
  void HighlightClips(const std::vector<std::uint64_t>& ids);
  std::vector<std::uint64_t> TakeHighlightedClips() { return std::exchange(highlighted_, {}); }
  const std::vector<std::uint64_t>& HighlightedClips() const { return highlighted_; }
  // Marks of the active sequence, as undo steps; true when applied.
  bool ClearSequenceIn();
  bool ClearSequenceOut();
  bool ClearSequenceInOut();
  // Marks of the Source Viewer; announced only when one was set.
  void ClearSourceIn();
  void ClearSourceOut();
  bool ConvertEasySequence(std::uint64_t sequenceId);

  // Pastes of the editor's own clipboards. Clips go to the time (insert or overwrite) and become
  // the selection; when another program wrote the system clipboard since the editor's copy,
  // its media are pasted instead. True when an edit applied.
  bool PasteClipsAt(project::EditMode mode, std::int64_t time);
  bool PasteAtPlayhead(project::EditMode mode) { return PasteClipsAt(mode, Playhead()); }
  bool PasteAttributes(const std::vector<std::uint64_t>& clipIds,
                       project::commands::ClipAttributeSet groups);
  bool PasteSelectedAttributes(project::commands::ClipAttributeSet groups) {
    return PasteAttributes(SelectedClips(), groups);
  }
  // The copied effect into each clip's stack, before the effect `before`, else after `after`
  // (0: neither), else at the end.
  bool PasteEffect(const std::vector<std::uint64_t>& clipIds, std::uint64_t before,
                   std::uint64_t after);
  // At the playhead, or onto the selected transition (type, alignment and length, each its own
  // undo step).
  bool PasteTransition();
  bool SetDefaultTransitionFromSelection();
  bool ToggleSelectedTransitionFreeze();
  bool NudgeSelectedTransitionDuration(std::int32_t frames);
  std::int32_t DefaultTransitionFrames() const { return defaultTransitionFrames_; }
  // Why a transition cannot go there, else the fallback.
  std::u16string TransitionPlacementError(std::uint64_t sequenceId, std::uint64_t trackId,
                                          std::int64_t time, std::int32_t type,
                                          std::int64_t duration,
                                          project::TransitionAlignment alignment,
                                          std::u16string fallback) const;
  // Advances each time the editor marks the system clipboard as its own.
  std::uint64_t ClipboardRevision() const { return clipboardRevision_; }

  // The sequence the timeline and program monitor show. Switching is no undo step; the view
  // state of the sequence left behind (selection, scroll, program picture, hover, trim) goes.
  void SetActiveSequence(std::uint64_t sequenceId);
  // Through the host's open, when it installed one (tabs, focus), else SetActiveSequence.
  void OpenSequence(std::uint64_t sequenceId);
  void SetOpenSequenceService(std::function<void(std::uint64_t)> open) {
    openSequence_ = std::move(open);
  }
  // A new sequence shaped after the media item, filed in the folder, then opened; its id, or 0
  // with a status text.
  std::uint64_t NewSequenceFromMedia(std::uint64_t mediaId, std::uint64_t folderId);
  // The same for cutting a video with sound by its words; its sound is transcribed at once
  // when the recognizer is ready.
  std::uint64_t NewTranscriptCutSequence(std::uint64_t mediaId, std::uint64_t folderId);

  // Viewer pictures as the workers hand them over on the UI thread. A delivery for what the
  // viewer no longer shows (another sequence, media item or cut) is released unseen.
  void SetProgramPicture(std::uint64_t sequenceId, std::int64_t time, ViewerFrame picture,
                         std::array<std::uint8_t, 3> rendererFlags);
  // A failure (or, with no text, no picture) at the time.
  void SetProgramError(std::int64_t time, std::u16string text);
  void SetProgramPictureStale(bool stale);
  // Hides and empties a shown failure text.
  void ClearProgramMessage();
  // Before a new frame is asked for: what is shown goes unless `frameKey` is the frame already
  // asked for, no picture or failure text is shown and no scope measurement is pending.
  void ResetProgramFrame(std::uint64_t frameKey);
  // Drops both isolation pictures drawn over the program picture.
  void ClearProgramOverlays();
  void StartClipIsolation(std::uint64_t clipId, std::uint64_t anchorClipId = 0);
  void SetIsolationPictureA(ViewerFrame picture);
  void SetIsolationPictureB(ViewerFrame picture);
  void EndClipIsolation();
  // Forgets the isolation and its pictures, without an event.
  void ClearClipIsolation();
  const ProgramPictureSlot& ProgramPicture() const { return programPicture_; }
  void SetSourceMediaPicture(std::uint64_t mediaId, std::int64_t time, ViewerFrame picture);
  void SetSourceSequencePicture(std::uint64_t sequenceId, std::int64_t time, ViewerFrame picture);
  void SetSourceError(std::u16string text);
  void ClearSourceFrame();
  const SourcePictureSlot& SourcePicture() const { return sourcePicture_; }
  // `outgoing` picks the side before the cut.
  void SetTrimPicture(bool outgoing, std::uint64_t sequenceId, std::uint64_t trackId,
                      std::int64_t cut, ViewerFrame picture);
  void SetPinnedSequences(std::vector<std::uint64_t> sequenceIds,
                          std::vector<PinnedSequenceView> entries);
  const PinnedSequenceView* FindPinnedEntry(std::uint64_t sequenceId) const;
  bool IsPinnedPictureCurrent(std::uint64_t sequenceId, std::int64_t time,
                              std::uint64_t request) const;
  void SetPinnedPicture(std::uint64_t sequenceId, std::int64_t time, std::uint64_t request,
                        ViewerFrame picture);
  void SetPinnedError(std::uint64_t sequenceId, std::int64_t time, std::uint64_t request,
                      std::u16string text);
  const std::vector<std::uint64_t>& PinnedSequences() const { return pinnedIds_; }
  std::uint64_t PinnedRevision() const { return pinnedRevision_; }
  void SetMeasurementActive(bool active);
  void SetMeasurementMode(std::int32_t mode);
  void SetMeasurementSubject(std::uint64_t first, std::uint64_t second);
  // The measuring job's result, its state and message.
  void SetMeasurement(std::shared_ptr<const crl::ui::ScopeMeasurement> data, std::int32_t state,
                      std::u16string message);
  // `kind` true: state 3, else 4.
  void SetMeasurementFailure(std::u16string text, bool kind);
  // A measurement of the frame at `target` was asked for; measured data stays shown meanwhile.
  void BeginScopeMeasurement(std::int64_t target);
  // The measuring job's record of the frame at `target`: state 2 shows it, 3 when its largest
  // colour count is below 2 (a blank or missing frame).
  void CompleteScopeMeasurement(std::shared_ptr<const crl::ui::ScopeMeasurement> data,
                                std::int64_t target);
  const PictureMeasurementState& Measurement() const { return measurement_; }

  // Catalogue favourites and recents, loaded from the settings and starred in the panels.
  bool IsFavoriteEffect(std::int32_t type) const;
  bool IsFavoriteLook(std::int32_t index) const;
  // Answers `on`; a look index outside the presets answers false.
  bool SetFavoriteEffect(std::int32_t type, bool on);
  bool SetFavoriteLook(std::int32_t index, bool on);
  void SetFavoriteEffects(std::vector<std::int32_t> types);
  void SetFavoriteLooks(std::vector<std::int32_t> indexes);
  // At most six of each are kept.
  void SetRecentEffects(std::vector<std::int32_t> types);
  void SetRecentLooks(std::vector<std::int32_t> indexes);
  const std::vector<std::int32_t>& FavoriteEffects() const { return favoriteEffects_; }
  const std::vector<std::int32_t>& FavoriteLooks() const { return favoriteLooks_; }
  // Advances when the favourites or the recent looks change.
  std::uint64_t CatalogueRevision() const { return catalogueRevision_; }
  // The built-in sound the next kinetic move places; empty for none.
  void SetNextMoveSound(std::string soundId) { nextMoveSound_ = std::move(soundId); }
  const std::string& NextMoveSound() const { return nextMoveSound_; }

  // What the gallery renderers are wanted for, and the entries hovered in the catalogues.
  void SetEffectsPreviewVisible(bool visible);
  bool EffectsPreviewVisible() const { return effectsPreviewVisible_; }
  // The hovered effect's preview, for the effects gallery's current request while it is shown.
  void SetCurrentEffectPreview(std::uint64_t requestId, GalleryPreview preview);
  void SetLooksGalleryWanted(bool wanted);
  bool LooksGalleryWanted() const { return looksGalleryWanted_; }
  // Valid look indexes only, each once.
  void SetWantedLookThumbnails(std::vector<std::int32_t> indexes);
  const std::vector<std::int32_t>& WantedLookThumbnails() const { return wantedLooks_; }
  void SetLookPreview(std::int32_t index);
  std::int32_t LookPreview() const { return lookHoverPreset_; }
  void SetCatalogueHover(std::int32_t kind, std::int32_t index);
  CatalogueHoverEntry CatalogueHover() const { return catalogueHover_; }
  // The effect the hovered entry previews on the program monitor; none for sound effects,
  // backdrops, particles and placement.
  std::optional<project::Effect> BuildHoverPreviewEffect() const;
  void ResetLookGalleryJob();
  void SetGraphicsGalleryWanted(bool wanted);
  void SetBackdropsGalleryWanted(bool wanted);
  void SetGraphicsHover(std::int32_t index, std::uint64_t key, bool flag);
  void SetBackdropsHover(std::int32_t index, std::uint64_t key, bool flag);
  void ResetGraphicsGalleryJob();
  void ResetBackdropsGalleryJob();
  const GalleryWants& GraphicsGallery() const { return graphicsWants_; }
  const GalleryWants& BackdropsGallery() const { return backdropsWants_; }
  // The hovered title animation preset of one owner (a panel); none without an owner.
  void SetTitleAnimationHover(const void* owner, std::optional<project::TitleAnimation> record);
  const std::optional<project::TitleAnimation>& TitleAnimationHover() const {
    return titleAnimationHover_;
  }
  // Drops the hovered graphic previewed on the program monitor.
  void ClearGraphicPreview();
  // The draft is open, asked for the run, and prepared transcripts wait for it.
  bool HasTranscriptionDraftFor(const std::shared_ptr<TranscriptionDraftOwner>& owner) const;
  // The run goes on and the clip is being recognised or waits for it.
  bool IsClipBeingTranscribed(std::uint64_t clipId) const;

 private:
  bool EditLoadedSource(project::EditMode mode, std::optional<std::int64_t> time);
  std::vector<std::uint64_t> highlighted_;
  const project::Transition* SelectedTransition(std::uint64_t* trackId) const;
  std::uint64_t clipboardRevision_ = 0;
  std::function<void(std::uint64_t)> openSequence_;
  // The program picture and the clip isolation go; no event.
  void ForgetProgramPicture();
  PinnedSequenceView& PinnedEntry(std::uint64_t sequenceId);
  ProgramPictureSlot programPicture_;
  SourcePictureSlot sourcePicture_;
  std::vector<std::uint64_t> pinnedIds_;
  std::vector<PinnedSequenceView> pinned_;
  std::uint64_t pinnedRevision_ = 0;
  PictureMeasurementState measurement_;
  std::vector<std::int32_t> favoriteEffects_;
  std::vector<std::int32_t> favoriteLooks_;
  std::uint64_t catalogueRevision_ = 0;
  std::string nextMoveSound_;
  bool effectsPreviewVisible_ = false;
  bool looksGalleryWanted_ = false;
  std::vector<std::int32_t> wantedLooks_;
  std::int32_t lookHoverPreset_ = -1;
  CatalogueHoverEntry catalogueHover_;
  GalleryWants graphicsWants_;
  GalleryWants backdropsWants_;
  const void* titleAnimationOwner_ = nullptr;
  std::optional<project::TitleAnimation> titleAnimationHover_;

 private:
  // ---- State of the deletions, Auto Balance starts, cancels, moves and viewer state ----
  AutoBalanceStart FailAutoBalanceStart(AutoBalanceStart& start, std::int32_t code,
                                        std::u16string message);
  std::function<void()> importCancel_;
  std::int64_t importDone_ = 0;
  std::int64_t importTotal_ = 0;
  std::function<void()> optimizeCancel_;
  std::uint64_t optimizerCurrent_ = 0;
  std::size_t optimizerQueued_ = 0;
  std::string moveSound_;
  std::map<std::uint64_t, SequencePoster> posters_;
  std::uint64_t posterRevision_ = 0;
  GizmoTarget gizmo_;
  bool GizmoCanTakeDirectly(std::uint64_t clipId) const;
  // Posters, the gizmo's clip and caption editing name the old project's sequences and clips,
  // whose ids the next project may reuse.
  void ForgetViewerState();
  CaptionEditingState captionEditing_;
  std::uint64_t captionEditingRevision_ = 0;
  // The clips a move goes on (the selection when none are given); false after saying why not.
  bool MoveTargets(std::vector<std::uint64_t>& clipIds);

  const project::Sequence* ActiveSequence() const;
  // ExecuteCommand for the context's own operations: a factory's missing command (nothing could
  // take the edit) is refused with the same words. True when applied.
  bool RunEdit(std::unique_ptr<crl::Command<project::Project>> command,
               std::u16string_view refusalText);
  // The selected clips that exist in the active sequence, in selection order, and the span from
  // the earliest start to the latest end (empty when none).
  std::vector<std::uint64_t> ExistingSelection() const;
  // The active sequence and the existing selection for an edit of it; null (after "Select a
  // clip first" when there is a sequence but no selection) when there is nothing to edit.
  const project::Sequence* SelectionEditTarget(std::vector<std::uint64_t>& ids);
  // The active sequence's track of the first clip of the raw selection, else its active video
  // track when that is unlocked; null after saying why when there is none.
  const project::Track* TrackOfSelection();
  // The span of the selected clips of the active sequence; empty, after asking the user to
  // select a clip first, when there is none.
  TickRange SelectionSpanOrRefuse();
  bool ToggleTrackFlag(const std::vector<std::uint64_t>& clipIds, project::TrackFlag flag,
                       std::u16string_view setText, std::u16string_view clearedText);
  // Empties the history when the project leaves; keeps a discarded take's files for a project
  // with unsaved changes.
  void DropHistory();
  // The history moved: count it, redraw what changed, restore the position's view, tell all.
  void AfterHistoryMove();
  bool StepHistory(bool forward);
  std::vector<std::uint64_t> GroupOf(std::uint64_t clipId, bool alone) const;
  void TargetProgramViewer();
  // The one tick frame grid of the active sequence: the frame start at or before the time.
  std::int64_t FloorToActiveFrame(std::int64_t ticks) const;
  void Shuttle(double rate);
  // What the user was looking at for the present history position.
  void CaptureHistoryViewState();
  void RestoreHistoryViewState(std::uint64_t position);
  void AnnounceHistoryChange();

  project::Project project_;
  project::UndoStack history_{kHistoryLimit};
  CommandOriginTrace* trace_;
  std::vector<std::uint64_t> selectedClipIds_;
  // Clips selected without their group and link mates; kept in selection order.
  std::vector<std::uint64_t> pickedAlone_;
  std::uint64_t sourceSequenceId_ = 0;
  std::uint64_t sourceMediaId_ = 0;
  std::int64_t sourcePosition_ = 0;
  std::int64_t sourceIn_ = kNoTime;
  std::int64_t sourceOut_ = kNoTime;
  bool sourceLoop_ = false;
  std::uint64_t sourcePositionRevision_ = 0;
  std::function<void()> sourceOpened_;
  // The start of the source frame holding the time: by the measured frame times, else at the
  // declared rate.
  std::int64_t SourceFrameStartAt(std::int64_t ticks) const;
  // Frame times of the files loaded into Source, measured on the cache's own worker, which its
  // destruction stops and joins. Lookups count as uses, hence mutable; the cache locks itself.
  mutable media::FrameTimingCache sourceFrameTimes_;
  std::vector<SelectionState> selectionHistory_;
  std::uint64_t droppedCount_ = 0;
  bool historyCleared_ = false;
  StatusRecord status_;
  Revisions revisions_;
  std::vector<std::uint64_t> levelRefresh_;
  struct ListenerSlot {
    std::function<void()> callback;
    std::uint64_t generation = 0;
  };
  // Slots are never removed, so a subscription's index stays valid for the context's life.
  std::array<std::vector<ListenerSlot>, kEditorEventCount> listeners_;
  // Released when the context goes, which tells outstanding subscriptions to leave it alone.
  std::shared_ptr<const int> alive_ = std::make_shared<const int>(0);
  std::uint64_t generation_ = 1;

  // Stops the paste worker and waits for it: a worker left running would outlive the reader
  // and the context it reads through.
  void JoinClipboardWorker();

  void StartZoomAnimation(double to, std::int64_t anchor, double fraction, float width);
  void StopTimelineAnimations() {
    timelineView_.zoomAnimation.active = false;
    timelineView_.scrollAnimation.active = false;
  }

  std::vector<std::int32_t> recentEffects_;
  std::vector<std::int32_t> recentLooks_;
  std::uint64_t recentEffectsRevision_ = 0;
  std::uint64_t recentLooksRevision_ = 0;
  std::int32_t defaultTransitionType_ = 0;
  std::int32_t defaultTransitionFrames_ = 30;
  std::uint64_t selectedTransitionTrack_ = 0;
  std::uint64_t selectedTransitionId_ = 0;
  bool gapSelected_ = false;
  std::uint64_t gapTrack_ = 0;
  TickRange gapSpan_;
  // Drops a gap or transition selection without announcing it.
  void ForgetGapAndTransition() {
    gapSelected_ = false;
    gapTrack_ = 0;
    gapSpan_ = {};
    selectedTransitionTrack_ = 0;
    selectedTransitionId_ = 0;
  }
  // Runs track edits outside the history in order; false at the first refused one.
  bool ApplyTrackEdits(std::vector<std::unique_ptr<crl::Command<project::Project>>> edits);

  // The transcription run: its clips as they were at the start, what has come back, and the
  // summary of the last run.
  struct TranscriptionSnapshot {
    project::commands::RecognizedClipState clip;
    std::vector<project::commands::LinkedTranscript> transcripts;
  };
  bool TranscriptionClipUnchanged(std::uint64_t sequenceId, std::uint64_t clipId) const;
  void FinishTranscriptionRun(std::vector<project::commands::RecognizedTranscript> accepted,
                              std::uint64_t sequenceId, bool aborted);
  void ShowTranscriptionSummary();
  void ResetTranscription();
  double TranscriptionNow() const;
  std::unique_ptr<TranscriptionService> transcription_;
  std::function<double()> transcriptionClock_;
  bool transcriptionRunning_ = false;
  std::vector<std::uint64_t> transcriptionClipIds_;
  std::vector<std::pair<std::uint64_t, TranscriptionSnapshot>> transcriptionSnapshots_;
  std::vector<project::commands::TranscriptionCaptionTarget> transcriptionTargets_;
  std::vector<std::pair<std::uint64_t, project::Clip>> transcriptionTargetCopies_;
  TranscriptionCallback transcriptionCallback_;
  std::shared_ptr<TranscriptionDraftOwner> transcriptionDraft_;
  std::vector<media::TranscriptionResult> collected_;
  std::uint64_t collectedBytes_ = 0;
  TranscriptionSummary transcriptionSummary_;
  bool transcriptionActive_ = false;
  bool transcriptionHintShown_ = false;
  std::uint64_t focusedTranscriptClip_ = 0;
  std::optional<PreparedTranscription> prepared_;

  TextPromptService textPrompt_;
  RevealService reveal_;
  TimelineViewState timelineView_;
  bool motionEnabled_ = true;
  float motionDurationMs_ = 160.0f;
  AudioMeterSnapshot meters_;
  std::int32_t meterRangeDb_ = 60;
  OptimizedMediaProgress optimized_;
  PlaybackPreviewProgress previewProgress_;
  std::int64_t probeDone_ = 0;
  std::int64_t probeTotal_ = 0;
  MonitorHover monitorHover_;
  TimelineHoverLink timelineHover_;
  TeleprompterState teleprompter_;
  std::shared_ptr<ClipboardPasteJob> clipboardJob_;
  // The job the worker thread runs, kept after an abandon until the thread is joined.
  std::shared_ptr<ClipboardPasteJob> clipboardWorkerJob_;
  std::thread clipboardWorker_;
  ClipboardReader clipboardReader_;
  std::function<std::uint32_t()> clipboardSequence_;
  ImportAndPlaceService importAndPlace_;
  std::optional<std::filesystem::path> videosFolder_;
  std::unique_ptr<ConsolidateJob> consolidate_;
  project::ConsolidateResult lastConsolidate_;

  TransactionalImportService transactionalImport_;
  MediaImportService mediaImport_;
  bool mediaWorkHeld_ = false;
  MediaWorkKind mediaWorkKind_ = MediaWorkKind::Export;

  bool programPlaying_ = false;
  double programRate_ = 1.0;
  bool sourcePlaying_ = false;
  double sourceRate_ = 1.0;
  std::int32_t programEndMode_ = 0;
  bool stopPlaybackWhenSeeking_ = false;
  bool skipSilence_ = false;
  ViewerTarget viewerTarget_ = ViewerTarget::Program;
  bool autoEditPreview_ = false;
  std::int32_t defaultPlaybackDivisor_ = 1;
  std::int32_t defaultPausedDivisor_ = 1;
  std::int32_t pendingDivisor_ = 0;
  bool divisorPending_ = false;
  DivisorConfirmation divisorConfirm_;
  bool renderedPlaybackPreviews_ = false;
  TrimMonitorState trimMonitor_;
  engine::AudioPlaybackEngine* audioEngine_ = nullptr;
  PendingAudioPreview pendingAudioPreview_;
  std::uint64_t nestedMediaRevision_ = 0;
  std::uint64_t liveAudioRevision_ = 0;
  // The nested-audio key and what it was computed from.
  std::optional<project::Sequence> nestedKeySequence_;
  std::uint64_t nestedKeyRevision_ = 0;
  std::uint64_t nestedAudioKey_ = 0;

  std::shared_ptr<const project::commands::ClipboardContents> copiedClips_ =
      std::make_shared<project::commands::ClipboardContents>();
  std::optional<project::Effect> copiedEffect_;
  CopiedTransition copiedTransition_;
  std::optional<std::uint32_t> ownedClipboardSequence_;

  bool frameCountActive_ = false;
  bool frameCountNegative_ = false;
  std::u16string frameCountDigits_;
  void ShowFrameCount();
  void EndFrameCount();

  GalleryPreviews backdropPreviews_;
  GalleryPreviews effectPreviews_;
  GalleryPreviews packagePreviews_;
  GalleryPreviews lookPreviews_;

  SegmentPreviewState segmentPreview_;
  ConfirmationService confirmation_;

  // Declared last, so that their workers stop before anything they were handed goes.
  AutoBalanceQueue::Analysis autoBalanceAnalysis_;
  std::unique_ptr<AutoBalanceQueue> autoBalance_;
  bool autoBalanceRunActive_ = false;
  DenoiseRunState denoise_;
  std::map<std::pair<std::uint64_t, std::int32_t>, std::pair<bool, std::u16string>>
      analysisFailures_;
};

}  // namespace rhv::app
