#include <algorithm>
#include <numeric>
#include <utility>

#include "app/context/editor_context.h"
#include "platform/time/saturating_ticks.h"
#include "project/commands/clips/clip_placement.h"
#include "project/commands/clips/media_placements.h"
#include "project/commands/marks/sequence_marks.h"
#include "project/commands/sequence_edits/sequence_commands.h"

namespace rhv::app {
namespace {

constexpr std::u16string_view kSourceEditsNoMediaText =
    u"Load source media and open a sequence first";
constexpr std::u16string_view kSourceEditsBadRangeText =
    u"Set a valid source In and Out range first";
constexpr std::u16string_view kSourceEditsNoClipText = u"No source clip is visible at the playhead";

// "Append" when a time was given, else the mode's name.
std::u16string SourceEditsLabel(project::EditMode mode, bool timed) {
  if (timed) return u"Append";
  return mode == project::EditMode::Insert ? u"Insert" : u"Overwrite";
}

// The first message that says something, in the order given.
std::u16string SourceEditsFirstMessage(std::initializer_list<const std::u16string*> messages) {
  for (const std::u16string* message : messages) {
    if (!message->empty()) return *message;
  }
  return {};
}

// The latest clip end on the targeted, unlocked tracks, or `end` when none passes it.
std::int64_t SourceEditsLastEnd(const std::vector<project::Track>& tracks, std::int64_t end) {
  for (const project::Track& track : tracks) {
    if (!track->targeted || track->locked) continue;
    for (const project::ClipHandle& clip : *track->clips) {
      end = std::max(end, crl::ticks::SaturatingAdd(clip->timelineStart, clip->timelineDuration));
    }
  }
  return end;
}

// Why the media could not be placed: the picture's target first when it has a picture, then
// the sound's when it has sound, then whichever says something.
std::u16string SourceEditsTargetMessage(const project::MediaItem& media,
                                        const EditorContext::EditTarget& video,
                                        const EditorContext::EditTarget& audio) {
  const std::u16string none;
  return SourceEditsFirstMessage({media.videoStreams >= 1 ? &video.message : &none,
                                  media.audioStreams >= 1 ? &audio.message : &none, &video.message,
                                  &audio.message});
}

// An edit of the source landed: the timeline flashes the selection, the playhead moves past
// what was placed and the status names the edit and its source.
bool SourceEditsLanded(EditorContext& context, const std::u16string& label,
                       const std::u16string& name, std::int64_t end) {
  context.HighlightClips(context.SelectedClips());
  context.SetPlayhead(end);
  context.SetStatus(label + u" " + name);
  return true;
}

bool SourceEditsIsUnder(const project::Clip& clip, std::int64_t tick) {
  return clip.timelineStart <= tick &&
         tick < crl::ticks::SaturatingAdd(clip.timelineStart, clip.timelineDuration);
}

}  // namespace

std::int64_t EditorContext::AppendPosition() const {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) return 0;
  std::int64_t end = SourceEditsLastEnd((*sequence)->videoTracks, 0);
  end = SourceEditsLastEnd((*sequence)->transcriptTracks, end);
  return SourceEditsLastEnd((*sequence)->audioTracks, end);
}

bool EditorContext::EditLoadedSource(project::EditMode mode, std::optional<std::int64_t> time) {
  const std::int64_t in = sourceIn_ != kNoTime ? sourceIn_ : 0;
  const std::int64_t out = sourceOut_ != kNoTime ? sourceOut_ : SourceDuration();
  if (const project::Sequence* source = SourceSequence()) {
    std::u16string reason;
    if (!CanEditSourceIntoSequence(&reason)) {
      SetStatus(std::move(reason));
      return false;
    }
    return EditSequenceIntoSequence((*source)->id, in, out, mode, time);
  }
  const project::MediaItem* media = SourceMediaItem();
  if (media != nullptr && ActiveSequence() != nullptr) {
    return EditMediaIntoSequence(media->id, in, out, mode, time);
  }
  SetStatus(std::u16string(kSourceEditsNoMediaText));
  return false;
}

bool EditorContext::EditSourceIntoSequence(project::EditMode mode) {
  return EditLoadedSource(mode, std::nullopt);
}

bool EditorContext::AppendSourceToSequence() {
  return EditLoadedSource(project::EditMode::Overwrite, AppendPosition());
}

bool EditorContext::AppendSequenceRange(std::uint64_t sequenceId, std::int64_t in,
                                        std::int64_t out) {
  return EditSequenceIntoSequence(sequenceId, in, out, project::EditMode::Overwrite,
                                  AppendPosition());
}

bool EditorContext::EditMediaIntoSequence(std::uint64_t mediaId, std::int64_t in, std::int64_t out,
                                          project::EditMode mode, std::optional<std::int64_t> time,
                                          std::int32_t stream, std::int32_t part, bool allStreams) {
  const project::Sequence* sequence = ActiveSequence();
  const project::MediaItem* media = project_.FindMedia(mediaId);
  if (sequence == nullptr || media == nullptr) {
    SetStatus(std::u16string(kSourceEditsNoMediaText));
    return false;
  }
  if (in >= out) {
    SetStatus(std::u16string(kSourceEditsBadRangeText));
    return false;
  }
  const EditTarget video = ResolveEditTarget(0, 0);
  const EditTarget audio = ResolveEditTarget(1, 0);
  const std::int64_t start = time.value_or(Playhead());
  const std::int64_t duration = project::commands::DefaultClipDuration(*media, in, out);
  std::vector<project::commands::ClipPlacement> placements =
      project::commands::BuildClipPlacements(*media, in, out, start, video.trackId, audio.trackId,
                                             false, false, std::nullopt, stream, part, allStreams);
  // All streams asks for the first sound stream on the audio target even when there is none.
  const bool placeable = std::none_of(placements.begin(), placements.end(), [](const auto& p) {
    return p.trackId == 0 && !p.onNewTrack;
  });
  if (placements.empty() || !placeable) {
    SetStatus(SourceEditsTargetMessage(*media, video, audio));
    return false;
  }
  // Every further sound stream gets an audio track of its own: two streams sharing one new
  // track at the same time would overwrite each other.
  std::optional<project::commands::NewTrackRequest> request;
  for (project::commands::ClipPlacement& placement : placements) {
    if (!placement.onNewTrack) continue;
    if (!request) request.emplace();
    placement.newTrackIndex = static_cast<std::int32_t>(request->tracks.size());
    request->tracks.emplace_back(project::TrackKind::Audio, -1);
  }
  const std::u16string label =
      allStreams ? std::u16string(u"Place All Streams") : SourceEditsLabel(mode, time.has_value());
  const std::u16string name = media->name;
  if (!RunEdit(project::commands::AddClips((*sequence)->id, std::move(placements), mode, true,
                                           std::move(request), label, allStreams),
               label + u" edit could not be applied")) {
    return false;
  }
  return SourceEditsLanded(*this, label, name, crl::ticks::SaturatingAdd(start, duration));
}

bool EditorContext::EditSequenceIntoSequence(std::uint64_t sourceId, std::int64_t in,
                                             std::int64_t out, project::EditMode mode,
                                             std::optional<std::int64_t> time) {
  const project::Sequence* sequence = ActiveSequence();
  const auto refuse = [this](std::u16string text) {
    SetStatus(std::move(text));
    return false;
  };
  if (sequence == nullptr) return refuse(u"Open a sequence first");
  const project::Sequence* source = project_.FindSequence(sourceId);
  if (source == nullptr) return refuse(u"Load a source and open a sequence first");
  if (sourceId == (*sequence)->id) return refuse(u"A sequence cannot be edited into itself");
  if (!project_.CanNestSequence((*sequence)->id, sourceId)) {
    return refuse(u"That sequence already contains this one, so nesting it here would loop");
  }
  const std::int64_t sourceDuration = source->Duration();
  if (sourceDuration <= 0) return refuse(u"The source sequence is empty");
  in = std::clamp<std::int64_t>(in, 0, sourceDuration);
  out = std::clamp<std::int64_t>(out, 0, sourceDuration);
  if (in >= out) return refuse(std::u16string(kSourceEditsBadRangeText));

  const EditTarget video = ResolveEditTarget(0, 0);
  const EditTarget audio = ResolveEditTarget(1, 0);
  const bool hasAudio = project_.SequenceHasAudio(sourceId, 0);
  if (video.trackId == 0 && !(hasAudio && audio.trackId != 0)) {
    return refuse(SourceEditsFirstMessage({&video.message, &audio.message}));
  }
  const project::SequenceSettings& settings = (*sequence)->settings;
  const std::int64_t start = time.value_or(Playhead());
  // Picture and sound show the same range of the source at the same place.
  project::Clip shared;
  shared.sourceId = sourceId;
  shared.sourceIn = in;
  shared.sourceOut = out;
  shared.timelineStart = start;
  shared.name = (*source)->settings.name;
  project::Clip nested = shared;
  nested.kind = project::ClipKind::Nested;
  nested.nestedSourceDuration = sourceDuration;
  nested.motion.Reset(settings.width, settings.height);
  nested.UpdateTimelineDuration(settings.frameRate);
  const std::int64_t duration = nested.timelineDuration;
  if (duration <= 0) return refuse(u"The marked source range is shorter than one frame");

  std::vector<project::commands::ClipPlacement> placements;
  const bool withSound = hasAudio && audio.trackId != 0;
  if (withSound) {
    project::Clip sound = std::move(shared);
    sound.kind = project::ClipKind::Audio;
    sound.timelineDuration = duration;
    placements.push_back({audio.trackId, std::move(sound), false, -1});
  }
  if (video.trackId != 0) {
    // The sound plays from its own track, not a second time from the picture.
    nested.nestedAudioOnTrack = withSound;
    placements.insert(placements.begin(), {video.trackId, std::move(nested), false, -1});
  }
  const std::u16string label = SourceEditsLabel(mode, time.has_value());
  const std::u16string name = (*source)->settings.name;
  if (!RunEdit(project::commands::AddClips((*sequence)->id, std::move(placements), mode, true,
                                           std::nullopt, label, false),
               label + u" edit could not be applied")) {
    return false;
  }
  return SourceEditsLanded(*this, label, name, crl::ticks::SaturatingAdd(start, duration));
}

bool EditorContext::PlaceAllStreams(std::uint64_t mediaId, project::EditMode mode) {
  const project::MediaItem* media = project_.FindMedia(mediaId);
  if (media == nullptr || media->audioStreams < 2) {
    SetStatus(u"Place All Streams needs a file with more than one audio stream");
    return false;
  }
  return EditMediaIntoSequence(mediaId, 0, media->duration, mode, std::nullopt, -1, 1, true);
}

bool EditorContext::FitToFill(std::uint64_t mediaId, std::int64_t in, std::int64_t out) {
  const project::Sequence* sequence = ActiveSequence();
  const auto refuse = [this](std::u16string text) {
    SetStatus(std::move(text));
    return false;
  };
  if (sequence == nullptr) return refuse(u"Open a sequence first");
  const std::int64_t markIn = (*sequence)->inPoint;
  const std::int64_t markOut = (*sequence)->outPoint;
  if (markIn == kNoTime || markOut == kNoTime || markIn >= markOut) {
    return refuse(u"Mark In and Out on the timeline first");
  }
  const project::MediaItem* media = project_.FindMedia(mediaId);
  if (media == nullptr) return refuse(std::u16string(kSourceEditsNoMediaText));
  if (in >= out) return refuse(std::u16string(kSourceEditsBadRangeText));

  const EditTarget video = ResolveEditTarget(0, 0);
  const EditTarget audio = ResolveEditTarget(1, 0);
  std::vector<project::commands::ClipPlacement> placements =
      project::commands::BuildClipPlacements(*media, in, out, markIn, video.trackId, audio.trackId,
                                             false, false, std::nullopt, -1, 1, false);
  if (placements.empty()) {
    return refuse(SourceEditsTargetMessage(*media, video, audio));
  }
  // The source range plays at the speed that makes it last exactly the marked span.
  const std::int64_t length = out - in;
  const std::int64_t span = markOut - markIn;
  const std::int64_t divisor = std::gcd(length, span);
  for (project::commands::ClipPlacement& placement : placements) {
    placement.clip.speed.rate = crl::Rational{length / divisor, span / divisor};
    placement.clip.timelineStart = markIn;
    placement.clip.timelineDuration = span;
  }
  const std::u16string name = media->name;
  if (!RunEdit(project::commands::AddClips((*sequence)->id, std::move(placements),
                                           project::EditMode::Overwrite, true, std::nullopt,
                                           u"Fit to Fill", false),
               u"Fit to Fill could not be applied")) {
    return false;
  }
  SetPlayhead(markOut);
  SetStatus(u"Fit to Fill " + name);
  return true;
}

bool EditorContext::FitToFillFromSource() {
  if (SourceSequence() != nullptr) {
    SetStatus(u"Fit to Fill needs source media. Use Insert or Overwrite for a sequence.");
    return false;
  }
  const project::MediaItem* media = SourceMediaItem();
  if (media == nullptr || ActiveSequence() == nullptr) {
    SetStatus(std::u16string(kSourceEditsNoMediaText));
    return false;
  }
  return FitToFill(media->id, sourceIn_ != kNoTime ? sourceIn_ : 0,
                   sourceOut_ != kNoTime ? sourceOut_ : media->duration);
}

bool EditorContext::MatchFrame() {
  const project::Sequence* sequence = ActiveSequence();
  if (sequence == nullptr) {
    SetStatus(u"Open a sequence first");
    return false;
  }
  const std::int64_t playhead = Playhead();
  const project::Clip* clip = nullptr;
  if (!selectedClipIds_.empty()) {
    const project::Clip* first = sequence->FindClip(selectedClipIds_.front());
    if (first != nullptr && SourceEditsIsUnder(*first, playhead) &&
        (first->kind == project::ClipKind::Video || first->kind == project::ClipKind::Audio)) {
      clip = first;
    }
  }
  // The picture on top first, then the sound in track order.
  const std::vector<project::Track>& video = (*sequence)->videoTracks;
  for (auto track = video.rbegin(); clip == nullptr && track != video.rend(); ++track) {
    if ((*track)->enabled) clip = track->ClipAtTime(playhead);
  }
  for (const project::Track& track : (*sequence)->audioTracks) {
    if (clip != nullptr) break;
    if (track->enabled) clip = track.ClipAtTime(playhead);
  }
  const project::MediaItem* media = clip != nullptr ? project_.FindMedia(clip->sourceId) : nullptr;
  if (media == nullptr || clip->kind == project::ClipKind::Nested ||
      clip->kind == project::ClipKind::Title) {
    SetStatus(std::u16string(kSourceEditsNoClipText));
    return false;
  }
  const std::int64_t sourceTime = clip->SourceTimeAt(playhead);
  const std::u16string name = media->name;
  LoadSourceMedia(media->id);
  SetSourcePosition(sourceTime);
  SetStatus(u"Match Frame: " + name);
  return true;
}

void EditorContext::HighlightClips(const std::vector<std::uint64_t>& ids) {
  if (ids.empty()) return;
  highlighted_.insert(highlighted_.end(), ids.begin(), ids.end());
  RaiseEvent(Event::TimelineViewChanged);
}

bool EditorContext::ClearSequenceIn() {
  const project::Sequence* sequence = ActiveSequence();
  return sequence != nullptr && ExecuteCommand(project::commands::SetSequenceMark(
                                    (*sequence)->id, project::commands::SequenceMarkEdit::ClearIn,
                                    kNoTime)) == crl::kCommandApplied;
}

bool EditorContext::ClearSequenceOut() {
  const project::Sequence* sequence = ActiveSequence();
  return sequence != nullptr && ExecuteCommand(project::commands::SetSequenceMark(
                                    (*sequence)->id, project::commands::SequenceMarkEdit::ClearOut,
                                    kNoTime)) == crl::kCommandApplied;
}

bool EditorContext::ClearSequenceInOut() {
  const project::Sequence* sequence = ActiveSequence();
  return sequence != nullptr &&
         ExecuteCommand(project::commands::SetSequenceMark(
             (*sequence)->id, project::commands::SequenceMarkEdit::ClearInAndOut, kNoTime)) ==
             crl::kCommandApplied;
}

void EditorContext::ClearSourceIn() {
  if (sourceIn_ == kNoTime) return;
  sourceIn_ = kNoTime;
  RaiseEvent(Event::SourceViewerChanged);
}

void EditorContext::ClearSourceOut() {
  if (sourceOut_ == kNoTime) return;
  sourceOut_ = kNoTime;
  RaiseEvent(Event::SourceViewerChanged);
}

bool EditorContext::ConvertEasySequence(std::uint64_t sequenceId) {
  if (!RunEdit(project::commands::ConvertEasySequenceToPro(sequenceId),
               u"That Easy Sequence could not be converted")) {
    return false;
  }
  SetStatus(u"Converted to Pro Sequence");
  return true;
}

}  // namespace rhv::app
