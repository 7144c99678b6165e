#include "project/commands/transcription/transcript_steps.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"
#include "project/transcripts/transcript_lines.h"

namespace rhv::project::commands::transcription_detail {

using command_detail::EditResult;
using command_detail::SequenceEdit;

namespace {

// A transcript clip over the same stretch of the same source as the audio clip.
Clip TranscriptClipFor(const Clip& audio, std::uint64_t id, Transcript transcript,
                       crl::Rational rate) {
  Clip clip;
  clip.id = id;
  clip.kind = ClipKind::Transcript;
  clip.timelineStart = audio.timelineStart;
  clip.timelineDuration = audio.timelineDuration;
  clip.sourceIn = audio.sourceIn;
  clip.sourceOut = audio.sourceOut;
  clip.speed = audio.speed;
  clip.UpdateTimelineDuration(rate);
  clip.linkGroupId = audio.linkGroupId;
  clip.transcript = std::move(transcript);
  clip.name = audio.name.empty() ? u"Transcript" : audio.name;
  return clip;
}

EditResult WriteTranscript(Project& project, Sequence& sequence, std::uint64_t audioClipId,
                           const Transcript& transcript) {
  const Clip* audio = FindUnlockedClip(sequence, audioClipId);
  if (audio == nullptr || audio->kind != ClipKind::Audio) return EditResult::Refused;

  if (const std::uint64_t existing = TranscriptClipOf(sequence, audioClipId)) {
    const Clip* current = FindUnlockedClip(sequence, existing);
    if (current == nullptr) return EditResult::Refused;
    if (sequence->transcriptLocale == transcript.locale && current->transcript == transcript &&
        !current->transcript.userEdited) {
      return EditResult::NothingToChange;
    }
    FindEditableClip(sequence, existing).clip->transcript = transcript;
    sequence.Detach().transcriptLocale = transcript.locale;
    return EditResult::Applied;
  }

  if (audio->linkGroupId == 0) {
    FindEditableClip(sequence, audioClipId).clip->linkGroupId = project.NextId();
  }
  const Clip source = *sequence.FindClip(audioClipId);
  Track* track = AppendTrack(project, sequence, TrackKind::Transcript);
  if (track == nullptr || (*track)->locked) return EditResult::Refused;
  if (!track->InsertClip(
          TranscriptClipFor(source, project.NextId(), transcript, sequence->settings.frameRate))) {
    return EditResult::Refused;
  }
  sequence.Detach().transcriptLocale = transcript.locale;
  return EditResult::Applied;
}

// The cues that say when they show: a start that is not negative and an end not before it, in
// start order.
std::vector<exporting::CaptionCue> UsableCues(std::vector<exporting::CaptionCue> cues) {
  std::erase_if(
      cues, [](const exporting::CaptionCue& cue) { return cue.start < 0 || cue.end < cue.start; });
  std::stable_sort(cues.begin(), cues.end(),
                   [](const auto& a, const auto& b) { return a.start < b.start; });
  return cues;
}

Transcript CueTranscript(const std::vector<exporting::CaptionCue>& cues, std::int64_t start,
                         std::int64_t length) {
  Transcript transcript;
  transcript.origin = TranscriptOrigin::Imported;
  transcript.userEdited = true;
  std::vector<TranscriptWord> words;
  for (const exporting::CaptionCue& cue : cues) {
    words.push_back({cue.start - start, cue.end - start, cue.text, 1.0f, true});
    transcript.breakTicks.push_back(cue.start - start);
  }
  transcript.words = NormalizeTranscriptWords(words);
  transcript.breakTicks.push_back(length);
  // Readers of the break list look breaks up by bisection.
  std::sort(transcript.breakTicks.begin(), transcript.breakTicks.end());
  transcript.breakTicks.erase(
      std::unique(transcript.breakTicks.begin(), transcript.breakTicks.end()),
      transcript.breakTicks.end());
  return transcript;
}

EditResult ImportCues(Project& project, Sequence& sequence, std::uint64_t trackId,
                      const std::u16string& name, const std::vector<exporting::CaptionCue>& cues) {
  Track* track = sequence.MutableTrack(trackId);
  if (track == nullptr) track = AppendTrack(project, sequence, TrackKind::Transcript);
  if (track == nullptr || (*track)->kind != TrackKind::Transcript || (*track)->locked) {
    return EditResult::Refused;
  }
  const std::vector<exporting::CaptionCue> usable = UsableCues(cues);
  if (usable.empty()) return EditResult::Refused;
  std::int64_t first = usable.front().start;
  std::int64_t last = usable.front().end;
  for (const exporting::CaptionCue& cue : usable)
    last = std::max(last, cue.end);

  const crl::Rational rate = sequence->settings.frameRate;
  const std::int64_t start = FrameFloor(first, rate);
  const std::optional<std::int64_t> end = CeilToFrame(last, rate);
  if (!end || start >= *end) return EditResult::Refused;
  const std::int64_t length = *end - start;
  if (!track->IsRangeFree(start, length, 0)) return EditResult::Refused;

  Clip clip;
  clip.id = project.NextId();
  clip.kind = ClipKind::Transcript;
  clip.timelineStart = start;
  clip.timelineDuration = length;
  clip.sourceIn = 0;
  clip.sourceOut = length;
  clip.transcript = CueTranscript(usable, start, length);
  clip.name = name;
  return track->InsertClip(std::move(clip)) ? EditResult::Applied : EditResult::Refused;
}

}  // namespace

std::uint64_t TranscriptClipOf(const Sequence& sequence, std::uint64_t clipId) {
  const Clip* audio = sequence.FindClip(clipId);
  if (audio == nullptr) return 0;
  for (const std::uint64_t id : sequence.ClipsGroupedWith(clipId)) {
    const Clip* other = sequence.FindClip(id);
    if (other != nullptr && other->IsTranscriptOf(*audio)) return id;
  }
  return 0;
}

std::unique_ptr<crl::Command<Project>> WriteRecognizedTranscript(std::uint64_t sequenceId,
                                                                 std::uint64_t audioClipId,
                                                                 Transcript transcript) {
  NormalizeWordTimes(transcript.words);
  transcript.userEdited = false;
  return std::make_unique<SequenceEdit>(
      u"Transcribe", sequenceId,
      [audioClipId, transcript = std::move(transcript)](Project& project, Sequence& sequence) {
        return WriteTranscript(project, sequence, audioClipId, transcript);
      },
      true);
}

std::unique_ptr<crl::Command<Project>> ImportTranscriptCues(std::uint64_t sequenceId,
                                                            std::uint64_t trackId,
                                                            std::u16string name,
                                                            exporting::CaptionTrack cues) {
  if (cues.cues.empty()) return nullptr;
  return std::make_unique<SequenceEdit>(
      u"Import Transcript", sequenceId,
      [trackId, name = std::move(name), cues = std::move(cues.cues)](Project& project,
                                                                     Sequence& sequence) {
        return ImportCues(project, sequence, trackId, name, cues);
      },
      true);
}

}  // namespace rhv::project::commands::transcription_detail
