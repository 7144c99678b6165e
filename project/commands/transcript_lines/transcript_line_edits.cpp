#include "project/commands/transcript_lines/transcript_line_edits.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

#include "project/commands/edits.h"
#include "project/commands/transcript_lines/transcript_line_ops.h"
#include "project/sequences/effective_transcript_rules.h"
#include "project/transcripts/transcript_document.h"
#include "project/transcripts/transcript_line_edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

// Changes the copy of the document; false refuses the edit.
using LineMutator = std::function<bool(const Sequence&, Transcript&)>;

std::unique_ptr<crl::Command<Project>> TranscriptDocumentEdit(std::uint64_t sequenceId,
                                                              std::uint64_t clipId,
                                                              std::u16string label,
                                                              LineMutator mutator) {
  if (clipId == 0 || !mutator) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      std::move(label), sequenceId,
      [clipId, mutator = std::move(mutator)](Project&, Sequence& sequence) {
        const std::vector<Track>& tracks = sequence->transcriptTracks;
        const auto holder = std::find_if(tracks.begin(), tracks.end(), [clipId](const Track& t) {
          const Clip* clip = t.FindClip(clipId);
          return clip != nullptr && clip->kind == ClipKind::Transcript;
        });
        // A locked track keeps its transcript as it is, as it keeps its clips.
        if (holder == tracks.end() || (*holder)->locked) return EditResult::Refused;
        const Transcript& stored = holder->FindClip(clipId)->transcript;
        Transcript edited = stored;
        if (!mutator(sequence, edited)) return EditResult::Refused;
        SortTranscriptBreaks(edited);
        if (edited == stored) return EditResult::NothingToChange;
        edited.userEdited = true;
        NormalizeWordTimes(edited.words);
        sequence.MutableClip(clipId)->transcript = std::move(edited);
        return EditResult::Applied;
      },
      true);
}

}  // namespace

std::unique_ptr<crl::Command<Project>> InsertTranscriptLine(std::uint64_t sequenceId,
                                                            std::uint64_t clipId,
                                                            std::int64_t start, std::int64_t end,
                                                            std::u16string text) {
  if (start >= end) return nullptr;
  return TranscriptDocumentEdit(
      sequenceId, clipId, u"Add Line",
      [start, end, text = std::move(text)](const Sequence&, Transcript& transcript) {
        InsertTranscriptLineWords(transcript, start, end, text, kMinTranscriptLineLength);
        return true;
      });
}

std::unique_ptr<crl::Command<Project>> MergeTranscriptLineUp(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             std::int64_t time) {
  return TranscriptDocumentEdit(
      sequenceId, clipId, u"Merge Line", [time](const Sequence&, Transcript& transcript) {
        SortTranscriptBreaks(transcript);
        std::vector<std::int64_t>& breaks = transcript.breakTicks;
        const auto after = std::upper_bound(breaks.begin(), breaks.end(), time);
        if (after == breaks.begin()) return false;
        breaks.erase(after - 1);
        return true;
      });
}

std::unique_ptr<crl::Command<Project>> SplitTranscriptLine(std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::int64_t time) {
  return TranscriptDocumentEdit(sequenceId, clipId, u"Split Line",
                                [time](const Sequence&, Transcript& transcript) {
                                  transcript.breakTicks.push_back(time);
                                  return true;
                                });
}

std::unique_ptr<crl::Command<Project>> SetTranscriptLineText(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             std::int64_t time,
                                                             std::u16string text) {
  return TranscriptDocumentEdit(
      sequenceId, clipId, u"Edit Line",
      [time, text = std::move(text)](const Sequence& sequence, Transcript& transcript) {
        // A transcript without words has no line to find: its text starts at the source's 0.
        const auto line = FindNearestTranscriptLine(sequence, transcript, time);
        return ReplaceTranscriptLineText(transcript, EffectiveTranscriptRules(sequence, transcript),
                                         line ? line->index : 0, text, kMinTranscriptLineLength,
                                         0, 0);
      });
}

std::unique_ptr<crl::Command<Project>> SetTranscriptLineTimes(std::uint64_t sequenceId,
                                                              std::uint64_t clipId,
                                                              std::int64_t time, std::int64_t start,
                                                              std::int64_t end) {
  if (start >= end) return nullptr;
  return TranscriptDocumentEdit(
      sequenceId, clipId, u"Retime Line",
      [time, start, end](const Sequence& sequence, Transcript& transcript) {
        const auto line = FindNearestTranscriptLine(sequence, transcript, time);
        return line &&
               RetimeTranscriptLine(transcript, EffectiveTranscriptRules(sequence, transcript),
                                    line->index, start, end, kMinTranscriptLineLength);
      });
}

}  // namespace rhv::project::commands
