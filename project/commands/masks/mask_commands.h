#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "project/commands/edits.h"
#include "project/commands/effects/effect_parameters.h"
#include "project/model/project.h"
#include "project/undo/command.h"

// The masks of one clip added, replaced, removed and bound to the clip's alpha or to one of its
// picture effects, and one animatable mask value changed. A clip gone or on a locked track
// refuses every edit. Mask, contour and point ids come from the project's id counter.
namespace rhv::project::commands {

// A mask edit that also counts, in its memory cost, what the clip's masks hold in the undo
// snapshots and what its own argument holds. Built on a plain sequence edit, which never merges,
// or on an effect parameter edit, which folds the next edit of the same mask value.
template <typename Base>
class MaskEdit : public Base {
 public:
  template <typename... BaseArguments>
  MaskEdit(std::uint64_t sequenceId, std::uint64_t clipId, std::uint64_t extraCost,
           BaseArguments&&... base)
      : Base(std::forward<BaseArguments>(base)...),
        maskSequenceId_(sequenceId),
        maskClipId_(clipId),
        extraCost_(extraCost) {}
  ~MaskEdit() override = default;

  bool Apply(Project& project) override;
  bool MergeWith(const crl::Command<Project>& other) override;
  std::uint64_t MemoryCost() const override;

  // The most the clip's masks held before and after any one apply, together.
  std::uint64_t PeakMaskBytes() const { return peakMaskBytes_; }

 private:
  std::uint64_t ClipMaskBytes(const Project& project) const;

  std::uint64_t maskSequenceId_ = 0;
  std::uint64_t maskClipId_ = 0;
  std::uint64_t extraCost_ = 0;
  std::uint64_t peakMaskBytes_ = 0;
};

extern template class MaskEdit<command_detail::SequenceEdit>;
extern template class MaskEdit<command_detail::EffectParameterEdit>;

// Appends a copy with fresh mask, contour and point ids, optionally as the clip's alpha mask.
// Refused for sound and transcript clips, a clip holding 32 masks, or a mask that fails its
// check. "Add Mask".
std::unique_ptr<crl::Command<Project>> AddMask(std::uint64_t sequenceId, std::uint64_t clipId,
                                               Mask mask, bool bindAsAlpha);
// Effect id 0 binds the clip's alpha (mask id 0 unbinds, inverting is refused); any other effect
// id binds that picture effect, which may be neither Transform nor Cutout. "Bind Mask".
std::unique_ptr<crl::Command<Project>> BindMask(std::uint64_t sequenceId, std::uint64_t clipId,
                                                std::uint64_t maskId, std::uint64_t effectId,
                                                bool inverted);
// Removes the mask and every binding to it. "Remove Mask".
std::unique_ptr<crl::Command<Project>> RemoveMask(std::uint64_t sequenceId, std::uint64_t clipId,
                                                  std::uint64_t maskId);
// Replaces the mask of the given mask's id; contours and points the old mask had keep their
// ids, new ones get fresh ids. No command for a mask that fails its check. "Edit Mask".
std::unique_ptr<crl::Command<Project>> UpdateMask(std::uint64_t sequenceId, std::uint64_t clipId,
                                                  Mask mask);
// Replaces one named value's curve (a switch is made animatable first). Edits of one value in a
// row fold into one step. "Edit Mask " and the name.
std::unique_ptr<crl::Command<Project>> SetMaskCurve(std::uint64_t sequenceId, std::uint64_t clipId,
                                                    std::uint64_t maskId, std::u16string name,
                                                    Curve curve);

}  // namespace rhv::project::commands
