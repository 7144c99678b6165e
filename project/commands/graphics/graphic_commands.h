#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "project/commands/clips/clip_placement.h"
#include "project/commands/clips/generated_clips.h"
#include "project/commands/common/mergeable_edit.h"
#include "project/commands/edits.h"
#include "project/model/project.h"
#include "project/records/graphic_definition.h"
#include "project/undo/command.h"

namespace rhv::project::commands {

// A parameter edit of one graphic kept with snapshots of its sequence; the next edit of the same
// graphic and parameter folds into it, so a slider drag leaves one undo step.
class GraphicParameterEdit : public command_detail::MergeableSequenceEdit {
 public:
  GraphicParameterEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t clipId,
                       std::string parameterId, Mutator mutator);
  ~GraphicParameterEdit() override;

 protected:
  bool SameTarget(const MergeableSequenceEdit& next) const override;

 private:
  std::uint64_t clipId_ = 0;
  std::string parameterId_;
};

// The same for a parameter that decides the graphic's sounds: re-creating its sound clips may add
// media items, so it keeps the whole project.
class GraphicSoundParameterEdit : public command_detail::ProjectEdit {
 public:
  GraphicSoundParameterEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t clipId,
                            std::string parameterId, Mutator mutator);
  ~GraphicSoundParameterEdit() override;

  bool MergeWith(const crl::Command<Project>& other) override;

 private:
  std::uint64_t sequenceId_ = 0;
  std::uint64_t clipId_ = 0;
  std::string parameterId_;
};

// A graphic parameter edit that learns only when it first applies whether the parameter decides
// the graphic's sounds, and then keeps the whole project or only the sequence accordingly.
class DeferredGraphicParameterEdit : public crl::Command<Project> {
 public:
  using SequenceMutator = command_detail::SequenceEdit::Mutator;

  DeferredGraphicParameterEdit(std::u16string label, std::uint64_t sequenceId, std::uint64_t clipId,
                               std::string parameterId, bool mergeable, SequenceMutator mutator);
  ~DeferredGraphicParameterEdit() override;

  const std::u16string& Label() const override { return label_; }
  bool Apply(Project& project) override;
  bool Revert(Project& project) override;
  bool NoChange() const override;
  bool AffectsPlayback() const override;
  bool MergeWith(const crl::Command<Project>& other) override;
  std::uint64_t MemoryCost() const override;

 private:
  std::unique_ptr<crl::Command<Project>> MakeInner(const Project& project) const;

  std::u16string label_;
  std::uint64_t sequenceId_ = 0;
  std::uint64_t clipId_ = 0;
  std::string parameterId_;
  bool mergeable_ = false;
  SequenceMutator mutator_;
  std::unique_ptr<crl::Command<Project>> inner_;
};

// What a media slot shows: a media item (0: nothing) and optionally a part of it.
struct MediaFill {
  std::uint64_t mediaId = 0;
  std::int64_t sourceIn = kUnsetSourceTime;
  std::int64_t sourceOut = kUnsetSourceTime;
};

// Places a graphic of the package, storing the package once per project (a package already
// stored under the same preset, version and source hash is shared). On a new video track (at the
// position; -1 last) with addTrack, on the given unlocked video track with the edit mode, or
// without either on a video track free over its range. It lasts `duration` floored to whole
// frames, or the package's own length for 0 or less, and gets the sound clips of its cues. No
// command for sequence id 0 or a package without a preset id. The label is the given one, else
// "Add Track and Graphic" or "Add Graphic".
std::unique_ptr<crl::Command<Project>> AddGraphic(std::uint64_t sequenceId, std::uint64_t trackId,
                                                  std::int64_t start, GraphicDefinition definition,
                                                  EditMode mode, NewClipId newClipId, bool addTrack,
                                                  std::int64_t duration, std::u16string label,
                                                  std::int32_t newTrackPosition);

// Sets the graphic's value of a parameter of its package. Refused for a value of another kind,
// one the package does not allow, or a sound change while one of the graphic's sound clips lies
// on a locked track. Edits of one parameter fold together. "Edit Graphic".
std::unique_ptr<crl::Command<Project>> SetGraphicParameter(std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::string parameterId,
                                                           GraphicParameterValue value);
// Returns the parameter to the package's default. "Reset Graphic Parameter".
std::unique_ptr<crl::Command<Project>> ResetGraphicParameter(std::uint64_t sequenceId,
                                                             std::uint64_t clipId,
                                                             std::string parameterId);

// Shows the media item, which must have a picture, in the media slot. "Fill Slot".
std::unique_ptr<crl::Command<Project>> FillSlot(std::uint64_t sequenceId, std::uint64_t clipId,
                                                std::string slotId, MediaFill fill);
// Empties the slot; the empty value stays as the graphic's own rather than the package's
// default. "Clear Slot".
std::unique_ptr<crl::Command<Project>> ClearSlot(std::uint64_t sequenceId, std::uint64_t clipId,
                                                 std::string slotId);

}  // namespace rhv::project::commands
