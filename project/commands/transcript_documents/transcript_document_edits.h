#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "export/captions/caption_track.h"
#include "platform/time/rational.h"
#include "project/commands/common/mergeable_edit.h"
#include "project/model/project.h"
#include "project/undo/command.h"

namespace rhv::project::command_detail {

// A change of one transcript clip's document that folds into the next change of the same clip,
// so a burst of typing leaves one undo step.
class TranscriptEdit : public MergeableSequenceEdit {
 public:
  TranscriptEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t clipId,
                 Mutator mutator);
  ~TranscriptEdit() override;

  std::uint64_t ClipId() const { return clipId_; }

 protected:
  bool SameTarget(const MergeableSequenceEdit& next) const override;

 private:
  std::uint64_t clipId_ = 0;
};

// A recognizer's result stored on a clip; results of one run share a key and fold into one undo
// step. Key 0 never folds.
class TranscribeEdit : public MergeableSequenceEdit {
 public:
  TranscribeEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t mergeKey,
                 Mutator mutator);
  ~TranscribeEdit() override;

  std::uint64_t MergeKey() const { return mergeKey_; }

 protected:
  bool SameTarget(const MergeableSequenceEdit& next) const override;

 private:
  std::uint64_t mergeKey_ = 0;
};

}  // namespace rhv::project::command_detail

// Commands that replace or create a transcript clip's document as a whole. A document is only
// changed on a transcript clip whose track exists and is unlocked; every change plays
// differently (captions read the words), so all of them carry the playback flag.
namespace rhv::project::commands {


// Replaces the whole document. A document that differs only in its user-edited mark changes
// nothing; a stored one is always marked as user-edited. Label "Edit Transcript" when empty.
std::unique_ptr<crl::Command<Project>> SetTranscriptDocument(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             Transcript transcript,
                                                             std::u16string label, bool mergeable);
std::unique_ptr<crl::Command<Project>> SetTranscriptWords(std::uint64_t sequenceId,
                                                          std::uint64_t clipId,
                                                          std::vector<TranscriptWord> words,
                                                          std::u16string label);
// The breaks are stored ascending and without repeats, as every reader of them expects.
std::unique_ptr<crl::Command<Project>> SetTranscriptBreaks(std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::vector<std::int64_t> breakTicks,
                                                           std::u16string label);
// Clip id 0 sets the sequence's transcript language instead of one clip's.
std::unique_ptr<crl::Command<Project>> SetTranscriptLocale(std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::u16string locale);

// Stores a recognizer's result on the transcript clip linked to the audio clip, or on a new one
// on a new transcript track, and sets the sequence's transcript language; with `captions` the
// caption display is switched on for that track.
std::unique_ptr<crl::Command<Project>> ApplyTranscript(std::uint64_t sequenceId,
                                                       std::uint64_t audioClipId,
                                                       Transcript transcript,
                                                       std::uint64_t mergeKey, bool captions);

// An empty transcript clip on the frame grid, at least one frame long; an unknown track id adds
// a transcript track.
std::unique_ptr<crl::Command<Project>> AddTranscriptClip(std::uint64_t sequenceId,
                                                         std::uint64_t trackId, std::int64_t start,
                                                         std::int64_t duration);

// A transcript clip made from SubRip cues, named after the file and spanning the cues on the
// frame grid, one word per token and one line per cue. Cues that start before 0 or end before
// they start are passed over. Why the import failed is written to the cell, which the command
// shares, so the caller may let go of it at any time; nothing is written on success. No command,
// and a sentence in the cell, when there are no cues at all.
std::unique_ptr<crl::Command<Project>> ImportTranscriptSrt(std::uint64_t sequenceId,
                                                           std::uint64_t trackId,
                                                           const std::filesystem::path& path,
                                                           exporting::CaptionTrack cues,
                                                           std::shared_ptr<std::string> error);

}  // namespace rhv::project::commands
