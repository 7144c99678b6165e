#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/colors/color.h"
#include "project/animation/blend_mode.h"
#include "project/animation/motion.h"
#include "project/commands/common/mergeable_edit.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// Commands that set one attribute on a list of clips. Every one walks the list in order and
// passes over ids that name no clip, clips on locked tracks and clips of a kind the attribute
// does not apply to; it changes nothing, and enters no history, when every clip already has the
// value. No command for an empty list.
namespace rhv::project::commands {

// Where a freeze frame holds the source.
enum class FreezeHold : std::int32_t {
  Playhead = 0,    // the source under a sequence time
  ClipIn = 1,      // the clip's first shown tick
  ClipOut = 2,     // its last shown tick
  SourceTime = 3,  // a source tick given as it is
};

// Video and nested clips: the clips a freeze frame applies to.
bool IsMediaOrNested(const Clip& clip);
// The source tick a freeze of the clip would hold, whatever freeze it has now.
std::int64_t FreezeHoldSourceTick(const Clip& clip, FreezeHold hold, std::int64_t time);

std::unique_ptr<crl::Command<Project>> SetBlendMode(std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds,
                                                    BlendMode mode);
std::unique_ptr<crl::Command<Project>> SetClipLabel(std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds,
                                                    int labelColor);
std::unique_ptr<crl::Command<Project>> SetClipName(std::uint64_t sequenceId,
                                                   std::vector<std::uint64_t> clipIds,
                                                   std::u16string name);
// Refused when every named clip that exists lies on a locked track.
std::unique_ptr<crl::Command<Project>> SetClipEnabled(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      bool enabled);
// Audio clips only; what plays does not change.
std::unique_ptr<crl::Command<Project>> SetClipShowBeats(std::uint64_t sequenceId,
                                                        std::vector<std::uint64_t> clipIds,
                                                        bool show);
// Every kind but titles.
std::unique_ptr<crl::Command<Project>> SetScaleFilter(std::uint64_t sequenceId,
                                                      std::vector<std::uint64_t> clipIds,
                                                      ScaleFilter filter);
std::unique_ptr<crl::Command<Project>> SetScaleMode(std::uint64_t sequenceId,
                                                    std::vector<std::uint64_t> clipIds,
                                                    ScaleMode mode);
// Unlinking gives an unkeyed width the value the linked scale shows at the sequence time.
std::unique_ptr<crl::Command<Project>> SetUniformScale(std::uint64_t sequenceId,
                                                       std::vector<std::uint64_t> clipIds,
                                                       bool uniform, std::int64_t time);
// Every kind but titles; edits of the same clips in a row merge. No command for a colour with a
// part that is not finite.
std::unique_ptr<crl::Command<Project>> SetClipBackground(std::uint64_t sequenceId,
                                                         std::vector<std::uint64_t> clipIds,
                                                         crl::Color color);
// Blank and visualization clips; edits of the same clips in a row merge. No command for a colour
// with a part that is not finite.
std::unique_ptr<crl::Command<Project>> SetBlankColor(std::uint64_t sequenceId,
                                                     std::vector<std::uint64_t> clipIds,
                                                     crl::Color color);
// Video and nested clips hold the source tick FreezeHoldSourceTick gives.
std::unique_ptr<crl::Command<Project>> SetClipFreeze(std::uint64_t sequenceId,
                                                     std::vector<std::uint64_t> clipIds,
                                                     FreezeHold hold, std::int64_t time);
// The held source tick stays stored.
std::unique_ptr<crl::Command<Project>> ClearClipFreeze(std::uint64_t sequenceId,
                                                       std::vector<std::uint64_t> clipIds);

}  // namespace rhv::project::commands

namespace rhv::project::command_detail {

// A colour edit that folds the next edit of its own kind on the same clips, in the same order,
// so a colour picker dragged over one selection leaves one undo step.
class ClipListColorEdit : public MergeableSequenceEdit {
 public:
  ClipListColorEdit(std::u16string label, std::uint64_t sequenceId,
                    std::vector<std::uint64_t> clipIds, Mutator mutator);

 protected:
  bool SameTarget(const MergeableSequenceEdit& next) const override;

 private:
  std::vector<std::uint64_t> clipIds_;
};

class BackgroundEdit : public ClipListColorEdit {
 public:
  using ClipListColorEdit::ClipListColorEdit;
};

class BlankColorEdit : public ClipListColorEdit {
 public:
  using ClipListColorEdit::ClipListColorEdit;
};

}  // namespace rhv::project::command_detail
