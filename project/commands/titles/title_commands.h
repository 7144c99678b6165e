#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "project/commands/clips/generated_clips.h"
#include "project/commands/common/mergeable_edit.h"
#include "project/model/project.h"
#include "project/titles/title_text.h"
#include "project/undo/command.h"

namespace rhv::project::command_detail {

// What part of a title an edit changes; edits of different parts never fold together.
enum class TitleEditKind : std::int32_t { Text = 0, Style = 1, Animation = 2 };

// A title edit that the next edit of the same title and part folds into, so a burst of typing or
// one slider drag leaves one undo step that keeps the first edit's label.
class TitleEdit : public MergeableSequenceEdit {
 public:
  TitleEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t titleClipId,
            TitleEditKind kind, Mutator mutator, std::int32_t animationField);
  ~TitleEdit() override;

 protected:
  bool SameTarget(const MergeableSequenceEdit& next) const override;

 private:
  std::uint64_t titleClipId_ = 0;
  TitleEditKind kind_ = TitleEditKind::Text;
  std::int32_t animationField_ = 0;
};

}  // namespace rhv::project::command_detail

namespace rhv::project::commands {

// Which part of a title's animation an edit changes, only as a key for folding edits together:
// callers that replace the whole animation pass 0, the Inspector the number of its row.
using TitleAnimationEditField = std::int32_t;

// A title clip of the text, `duration` long (5 seconds for 0 or less), starting on the frame that
// holds `start` (0 for a start before 0). On the track with the id, an unlocked video track, it
// overwrites what lies under it; without one (0) it goes on a video track free over its range,
// a new one when there is none. Named after its text, "Title" when that is empty. "Add Title".
std::unique_ptr<crl::Command<Project>> AddTitle(std::uint64_t sequenceId, std::uint64_t trackId,
                                                std::int64_t start, std::int64_t duration,
                                                TitleText title, NewClipId newClipId);
// As above, with the preset's layout for the sequence's frame size.
std::unique_ptr<crl::Command<Project>> AddTitle(std::uint64_t sequenceId, std::uint64_t trackId,
                                                std::int64_t start, std::int64_t duration,
                                                TitlePreset preset, std::u16string text,
                                                NewClipId newClipId);

// Gives each listed title the look of the sequence's caption style around its own words; the
// clip names stay. Clips that are not titles are passed over; ids of clips that are gone or on
// locked tracks refuse the edit only when no title changed.
std::unique_ptr<crl::Command<Project>> ApplyCaptionStyleToTitles(
    std::uint64_t sequenceId, std::vector<std::uint64_t> clipIds);

// Replaces a title's animation. Edits of one title and field fold into one undo step.
std::unique_ptr<crl::Command<Project>> SetTitleAnimation(std::uint64_t sequenceId,
                                                         std::uint64_t clipId,
                                                         TitleAnimation animation,
                                                         TitleAnimationEditField field);
// Replaces a title's look and animation; its words stay, whatever text the style carries.
std::unique_ptr<crl::Command<Project>> SetTitleStyle(std::uint64_t sequenceId, std::uint64_t clipId,
                                                     TitleText style);
// Replaces a title's words and renames the clip after them. Typing folds into one undo step.
std::unique_ptr<crl::Command<Project>> SetTitleText(std::uint64_t sequenceId, std::uint64_t clipId,
                                                    std::u16string text);
// Sets a title's words, look and length together; the length is floored to whole frames and
// the title then shows its source from the start. No command for a zero id or a length below 1.
std::unique_ptr<crl::Command<Project>> UpdateTitle(std::uint64_t sequenceId, std::uint64_t clipId,
                                                   std::int64_t duration, TitleText title);

}  // namespace rhv::project::commands
