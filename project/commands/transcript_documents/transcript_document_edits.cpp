#include "project/commands/transcript_documents/transcript_document_edits.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <typeinfo>
#include <utility>

#include "platform/time/tick_math.h"
#include "project/commands/clips/track_helpers.h"
#include "project/commands/common/command_support.h"
#include "project/transcripts/transcript_lines.h"

namespace rhv::project::command_detail {

TranscriptEdit::TranscriptEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t clipId,
                               Mutator mutator)
    : MergeableSequenceEdit(std::move(label), sequenceId, std::move(mutator), true),
      clipId_(clipId) {}

TranscriptEdit::~TranscriptEdit() = default;

bool TranscriptEdit::SameTarget(const MergeableSequenceEdit& next) const {
  if (typeid(next) != typeid(*this)) return false;
  return static_cast<const TranscriptEdit&>(next).clipId_ == clipId_;
}

TranscribeEdit::TranscribeEdit(std::u16string label, std::uint64_t sequenceId,
                               std::uint64_t mergeKey, Mutator mutator)
    : MergeableSequenceEdit(std::move(label), sequenceId, std::move(mutator), true),
      mergeKey_(mergeKey) {}

TranscribeEdit::~TranscribeEdit() = default;

bool TranscribeEdit::SameTarget(const MergeableSequenceEdit& next) const {
  if (mergeKey_ == 0 || typeid(next) != typeid(*this)) return false;
  return static_cast<const TranscribeEdit&>(next).mergeKey_ == mergeKey_;
}

}  // namespace rhv::project::command_detail

namespace rhv::project::commands {

using command_detail::EditResult;

namespace {

using Mutator = command_detail::SequenceEdit::Mutator;

std::unique_ptr<crl::Command<Project>> Edit(std::u16string label, std::uint64_t sequenceId,
                                            Mutator mutator) {
  return std::make_unique<command_detail::SequenceEdit>(std::move(label), sequenceId,
                                                        std::move(mutator), true);
}

std::u16string OrDefault(std::u16string label, const char16_t* fallback) {
  return label.empty() ? std::u16string(fallback) : std::move(label);
}

void SortUnique(std::vector<std::int64_t>& ticks) {
  std::sort(ticks.begin(), ticks.end());
  ticks.erase(std::unique(ticks.begin(), ticks.end()), ticks.end());
}

// The transcript track for a new clip: the one with the id, or a new one when no track has it.
// Null when neither is to be had.
Track* TranscriptDestination(Project& project, Sequence& sequence, std::uint64_t trackId) {
  if (Track* track = sequence.MutableTrack(trackId)) return track;
  return AppendTrack(project, sequence, TrackKind::Transcript);
}

Clip NewTranscriptClip(std::uint64_t id, std::int64_t start, std::int64_t duration) {
  Clip clip;
  clip.id = id;
  clip.kind = ClipKind::Transcript;
  clip.timelineStart = start;
  clip.timelineDuration = duration;
  clip.sourceIn = 0;
  clip.sourceOut = duration;
  clip.name = u"Transcript";
  return clip;
}

// After a result is stored on track `trackId`: the sequence speaks its language, and with
// captions asked for, the track is shown as the captions' source.
void ShowTranscript(Sequence& sequence, std::uint64_t trackId, const std::u16string& locale,
                    bool captions) {
  Sequence::Data& data = sequence.Detach();
  data.transcriptLocale = locale;
  if (!captions) return;
  data.captions.enabled = true;
  data.captions.sourceTrack = trackId;
  Track* track = sequence.MutableTrack(trackId);
  if (track != nullptr && !(*track)->enabled) track->Detach().enabled = true;
}

// Runs `change` on a copy of the transcript clip's document and stores the copy unless it came
// back equal; an applied change marks the document as the user's when asked to.
template <typename Change>
EditResult ChangeDocument(Sequence& sequence, std::uint64_t clipId, bool markUserEdited,
                          const Change& change) {
  const Clip* stored = FindUnlockedClip(sequence, clipId);
  if (stored == nullptr || stored->kind != ClipKind::Transcript) return EditResult::Refused;
  Transcript document = stored->transcript;
  change(document);
  if (document == stored->transcript) return EditResult::NothingToChange;
  if (markUserEdited) document.userEdited = true;
  FindEditableClip(sequence, clipId).clip->transcript = std::move(document);
  return EditResult::Applied;
}

EditResult Refuse(const std::shared_ptr<std::string>& error, const char* sentence) {
  if (error) *error = sentence;
  return EditResult::Refused;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> SetTranscriptDocument(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             Transcript transcript,
                                                             std::u16string label, bool mergeable) {
  NormalizeWordTimes(transcript.words);
  SortUnique(transcript.breakTicks);
  label = OrDefault(std::move(label), u"Edit Transcript");
  Mutator mutator = [clipId, transcript = std::move(transcript)](Project&, Sequence& sequence) {
    // Whether the user edited it is the stored document's to say, not the caller's.
    return ChangeDocument(sequence, clipId, true, [&transcript](Transcript& document) {
      const bool userEdited = document.userEdited;
      document = transcript;
      document.userEdited = userEdited;
    });
  };
  if (mergeable) {
    return std::make_unique<command_detail::TranscriptEdit>(std::move(label), sequenceId, clipId,
                                                            std::move(mutator));
  }
  return Edit(std::move(label), sequenceId, std::move(mutator));
}

std::unique_ptr<crl::Command<Project>> SetTranscriptWords(std::uint64_t sequenceId,
                                                          std::uint64_t clipId,
                                                          std::vector<TranscriptWord> words,
                                                          std::u16string label) {
  NormalizeWordTimes(words);
  return std::make_unique<command_detail::TranscriptEdit>(
      OrDefault(std::move(label), u"Edit Transcript"), sequenceId, clipId,
      [clipId, words = std::move(words)](Project&, Sequence& sequence) {
        return ChangeDocument(sequence, clipId, true,
                              [&words](Transcript& document) { document.words = words; });
      });
}

std::unique_ptr<crl::Command<Project>> SetTranscriptBreaks(std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::vector<std::int64_t> breakTicks,
                                                           std::u16string label) {
  SortUnique(breakTicks);
  return Edit(OrDefault(std::move(label), u"Split Cue"), sequenceId,
              [clipId, breakTicks = std::move(breakTicks)](Project&, Sequence& sequence) {
                return ChangeDocument(sequence, clipId, true, [&breakTicks](Transcript& document) {
                  document.breakTicks = breakTicks;
                });
              });
}

std::unique_ptr<crl::Command<Project>> SetTranscriptLocale(std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::u16string locale) {
  return Edit(u"Set Language", sequenceId,
              [clipId, locale = std::move(locale)](Project&, Sequence& sequence) {
                if (clipId != 0) {
                  return ChangeDocument(sequence, clipId, false, [&locale](Transcript& document) {
                    document.locale = locale;
                  });
                }
                if (sequence->transcriptLocale == locale) return EditResult::NothingToChange;
                sequence.Detach().transcriptLocale = locale;
                return EditResult::Applied;
              });
}

std::unique_ptr<crl::Command<Project>> ApplyTranscript(std::uint64_t sequenceId,
                                                       std::uint64_t audioClipId,
                                                       Transcript transcript,
                                                       std::uint64_t mergeKey, bool captions) {
  NormalizeWordTimes(transcript.words);
  SortUnique(transcript.breakTicks);
  transcript.userEdited = false;
  return std::make_unique<command_detail::TranscribeEdit>(
      captions ? u"Generate Captions" : u"Transcribe", sequenceId, mergeKey,
      [audioClipId, transcript = std::move(transcript), captions](Project& project,
                                                                  Sequence& sequence) {
        const Clip* audio = FindUnlockedClip(sequence, audioClipId);
        if (audio == nullptr || audio->kind != ClipKind::Audio) return EditResult::Refused;

        if (audio->linkGroupId != 0) {
          for (std::uint64_t id : sequence.ClipsGroupedWith(audioClipId)) {
            const Clip* linked = sequence.FindClip(id);
            if (linked == nullptr || !linked->IsTranscriptOf(*audio)) continue;
            const Track* track = sequence.FindTrackOfClip(id);
            if (track == nullptr || (*track)->locked) return EditResult::Refused;
            const std::uint64_t trackId = (*track)->id;
            const bool shown =
                !captions || (linked->enabled && (*track)->enabled && sequence->captions.enabled &&
                              sequence->captions.sourceTrack == trackId);
            if (shown && sequence->transcriptLocale == transcript.locale &&
                linked->transcript == transcript) {
              return EditResult::NothingToChange;
            }
            Clip* target = FindEditableClip(sequence, id).clip;
            target->transcript = transcript;
            if (captions) target->enabled = true;
            ShowTranscript(sequence, trackId, transcript.locale, captions);
            return EditResult::Applied;
          }
        }

        // No transcript yet: a linked one on a track of its own.
        const Clip source = *audio;
        std::uint64_t linkGroupId = source.linkGroupId;
        if (linkGroupId == 0) {
          linkGroupId = project.NextId();
          FindEditableClip(sequence, audioClipId).clip->linkGroupId = linkGroupId;
        }
        Track* track = AppendTrack(project, sequence, TrackKind::Transcript);
        if (track == nullptr || (*track)->locked) return EditResult::Refused;
        const std::uint64_t trackId = (*track)->id;
        Clip clip =
            NewTranscriptClip(project.NextId(), source.timelineStart, source.timelineDuration);
        clip.sourceIn = source.sourceIn;
        clip.sourceOut = source.sourceOut;
        clip.speed = source.speed;
        clip.UpdateTimelineDuration(sequence->settings.frameRate);
        clip.linkGroupId = linkGroupId;
        clip.transcript = transcript;
        if (!source.name.empty()) clip.name = source.name;
        if (!track->InsertClip(std::move(clip))) return EditResult::Refused;
        ShowTranscript(sequence, trackId, transcript.locale, captions);
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> AddTranscriptClip(std::uint64_t sequenceId,
                                                         std::uint64_t trackId, std::int64_t start,
                                                         std::int64_t duration) {
  return Edit(
      u"Add Transcript Clip", sequenceId,
      [trackId, start, duration](Project& project, Sequence& sequence) {
        Track* track = TranscriptDestination(project, sequence, trackId);
        if (track == nullptr || (*track)->kind != TrackKind::Transcript || (*track)->locked) {
          return EditResult::Refused;
        }
        const crl::Rational rate = sequence->settings.frameRate;
        const std::int64_t at = FrameFloor(start, rate);
        const std::int64_t length = std::max(FrameFloor(duration, rate), FrameTolerance(rate));
        if (!CheckedAdd(at, length) || !track->IsRangeFree(at, length, 0)) {
          return EditResult::Refused;
        }
        return track->InsertClip(NewTranscriptClip(project.NextId(), at, length))
                   ? EditResult::Applied
                   : EditResult::Refused;
      });
}

std::unique_ptr<crl::Command<Project>> ImportTranscriptSrt(std::uint64_t sequenceId,
                                                           std::uint64_t trackId,
                                                           const std::filesystem::path& path,
                                                           exporting::CaptionTrack cues,
                                                           std::shared_ptr<std::string> error) {
  if (cues.cues.empty()) {
    if (error) *error = "The SubRip file contains no caption cues.";
    return nullptr;
  }
  // A cue that starts before the timeline or ends before it starts has no place on it.
  std::erase_if(cues.cues, [](const exporting::CaptionCue& cue) {
    return cue.start < 0 || cue.end < cue.start;
  });
  std::u16string name = path.stem().u16string();
  return Edit(u"Import Transcript", sequenceId,
              [trackId, name = std::move(name),
               cues = std::make_shared<exporting::CaptionTrack>(std::move(cues)),
               error = std::move(error)](Project& project, Sequence& sequence) mutable {
                Track* track = TranscriptDestination(project, sequence, trackId);
                if (track == nullptr)
                  return Refuse(error, "The transcript destination is unavailable.");
                if ((*track)->kind != TrackKind::Transcript) {
                  return Refuse(error, "Import SRT needs a transcript track.");
                }
                if ((*track)->locked) return Refuse(error, "Unlock the transcript track first.");
                if (cues->cues.empty())
                  return Refuse(error, "The SubRip file has no usable cue times.");

                std::int64_t earliest = cues->cues.front().start;
                std::int64_t latest = cues->cues.front().end;
                for (const exporting::CaptionCue& cue : cues->cues) {
                  earliest = std::min(earliest, cue.start);
                  latest = std::max(latest, cue.end);
                }
                const crl::Rational rate = sequence->settings.frameRate;
                const std::int64_t start = FrameFloor(earliest, rate);
                const std::optional<std::int64_t> end = CeilToFrame(latest, rate);
                if (!end) {
                  return Refuse(error, "The SubRip cue times exceed the supported timeline range.");
                }
                if (start >= *end) return Refuse(error, "The SubRip file has no usable cue times.");
                const std::int64_t duration = *end - start;
                if (!track->IsRangeFree(start, duration, 0)) {
                  return Refuse(
                      error,
                      "That time range already has a transcript. Choose another track or a "
                      "different file.");
                }

                Transcript document;
                document.origin = TranscriptOrigin::Imported;
                document.userEdited = true;
                std::vector<TranscriptWord> cueWords;
                cueWords.reserve(cues->cues.size());
                for (const exporting::CaptionCue& cue : cues->cues) {
                  cueWords.push_back({cue.start - start, cue.end - start, cue.text, 1.0f, true});
                  document.breakTicks.push_back(cue.start - start);
                }
                document.breakTicks.push_back(duration);
                SortUnique(document.breakTicks);
                document.words = NormalizeTranscriptWords(cueWords);
                NormalizeWordTimes(document.words);

                Clip clip = NewTranscriptClip(project.NextId(), start, duration);
                clip.name = name;
                clip.transcript = std::move(document);
                if (!track->InsertClip(std::move(clip))) {
                  return Refuse(error, "The transcript clip could not be placed.");
                }
                // The history keeps the snapshots; the cues are not needed again.
                cues.reset();
                return EditResult::Applied;
              });
}

}  // namespace rhv::project::commands
