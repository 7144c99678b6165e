#include "project/commands/masks/mask_commands.h"

#include <algorithm>
#include <functional>
#include <set>

#include "catalog/effects/effect_types.h"
#include "project/commands/common/command_support.h"

namespace rhv::project::commands {

template <typename Base>
std::uint64_t MaskEdit<Base>::ClipMaskBytes(const Project& project) const {
  const Sequence* sequence = project.FindSequence(maskSequenceId_);
  const Clip* clip = sequence != nullptr ? sequence->FindClip(maskClipId_) : nullptr;
  std::uint64_t bytes = 0;
  if (clip != nullptr) {
    for (const Mask& mask : clip->masks)
      bytes += mask.MemoryCost();
  }
  return bytes;
}

template <typename Base>
bool MaskEdit<Base>::Apply(Project& project) {
  // Both snapshots hold the clip's masks, so both count against the history's budget.
  const std::uint64_t before = ClipMaskBytes(project);
  const bool applied = Base::Apply(project);
  peakMaskBytes_ = std::max(peakMaskBytes_, before + ClipMaskBytes(project));
  return applied;
}

template <typename Base>
bool MaskEdit<Base>::MergeWith(const crl::Command<Project>& other) {
  // A plain sequence edit never merges; an effect parameter edit folds the same mask value.
  if (!Base::MergeWith(other)) return false;
  if (const auto* next = dynamic_cast<const MaskEdit*>(&other)) {
    peakMaskBytes_ = std::max(peakMaskBytes_, next->peakMaskBytes_);
  }
  return true;
}

template <typename Base>
std::uint64_t MaskEdit<Base>::MemoryCost() const {
  return Base::MemoryCost() + peakMaskBytes_ + extraCost_;
}

template class MaskEdit<command_detail::SequenceEdit>;
template class MaskEdit<command_detail::EffectParameterEdit>;

namespace {

using command_detail::EditResult;
using SequenceMaskEdit = MaskEdit<command_detail::SequenceEdit>;
using CurveMaskEdit = MaskEdit<command_detail::EffectParameterEdit>;
using ClipMutator = std::function<EditResult(Project&, Clip&)>;

constexpr EffectType kTransformType = ToEffectType(0);
constexpr EffectType kCutoutType = ToEffectType(70);

// Runs the mutator on the clip when an edit may change it.
command_detail::SequenceEdit::Mutator OnClip(std::uint64_t clipId, ClipMutator mutator) {
  return [clipId, mutator = std::move(mutator)](Project& project, Sequence& sequence) {
    const EditableClip found = FindEditableClip(sequence, clipId);
    if (!found) return EditResult::Refused;
    return mutator(project, *found.clip);
  };
}

std::unique_ptr<crl::Command<Project>> SequenceMaskCommand(std::u16string label,
                                                           std::uint64_t sequenceId,
                                                           std::uint64_t clipId,
                                                           std::uint64_t extraCost,
                                                           ClipMutator mutator) {
  return std::make_unique<SequenceMaskEdit>(sequenceId, clipId, extraCost, std::move(label),
                                            sequenceId, OnClip(clipId, std::move(mutator)), true);
}

bool IsVisual(const Clip& clip) {
  return clip.kind != ClipKind::Audio && clip.kind != ClipKind::Transcript;
}

Mask* FindMaskIn(Clip& clip, std::uint64_t maskId) {
  return maskId == 0 ? nullptr : clip.FindMask(maskId);
}

}  // namespace

std::unique_ptr<crl::Command<Project>> AddMask(std::uint64_t sequenceId, std::uint64_t clipId,
                                               Mask mask, bool bindAsAlpha) {
  const std::uint64_t extra = mask.MemoryCost();
  return SequenceMaskCommand(u"Add Mask", sequenceId, clipId, extra,
                             [mask = std::move(mask), bindAsAlpha](Project& project, Clip& clip) {
                               if (!IsVisual(clip) || clip.masks.size() >= kMaxMasksPerClip)
                                 return EditResult::Refused;
                               Mask added = mask;
                               added.id = project.NextId();
                               for (MaskContour& contour : added.contours) {
                                 contour.id = project.NextId();
                                 for (MaskPoint& point : contour.points)
                                   point.id = project.NextId();
                               }
                               if (!added.Validate()) return EditResult::Refused;
                               if (bindAsAlpha) clip.alphaMaskId = added.id;
                               clip.masks.push_back(std::move(added));
                               return EditResult::Applied;
                             });
}

std::unique_ptr<crl::Command<Project>> BindMask(std::uint64_t sequenceId, std::uint64_t clipId,
                                                std::uint64_t maskId, std::uint64_t effectId,
                                                bool inverted) {
  return SequenceMaskCommand(
      u"Bind Mask", sequenceId, clipId, 0, [maskId, effectId, inverted](Project&, Clip& clip) {
        if (!IsVisual(clip) || (maskId != 0 && FindMaskIn(clip, maskId) == nullptr)) {
          return EditResult::Refused;
        }
        if (effectId == 0) {
          // The alpha mask cuts the picture out; it has no inverted form.
          if (inverted) return EditResult::Refused;
          if (clip.alphaMaskId == maskId) return EditResult::NothingToChange;
          clip.alphaMaskId = maskId;
          return EditResult::Applied;
        }
        Effect* effect = clip.FindEffect(effectId);
        if (effect == nullptr || EffectTypeCategory(effect->type) != EffectStage::VideoPixels ||
            effect->type == kTransformType || effect->type == kCutoutType) {
          return EditResult::Refused;
        }
        const bool invert = maskId != 0 && inverted;
        if (effect->maskId == maskId && effect->maskInverted == invert) {
          return EditResult::NothingToChange;
        }
        effect->maskId = maskId;
        effect->maskInverted = invert;
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> RemoveMask(std::uint64_t sequenceId, std::uint64_t clipId,
                                                  std::uint64_t maskId) {
  return SequenceMaskCommand(u"Remove Mask", sequenceId, clipId, 0, [maskId](Project&, Clip& clip) {
    if (FindMaskIn(clip, maskId) == nullptr) {
      return EditResult::Refused;
    }
    std::erase_if(clip.masks, [maskId](const Mask& m) { return m.id == maskId; });
    if (clip.alphaMaskId == maskId) clip.alphaMaskId = 0;
    for (Effect& effect : clip.effects) {
      if (effect.maskId != maskId) continue;
      effect.maskId = 0;
      effect.maskInverted = false;
    }
    return EditResult::Applied;
  });
}

std::unique_ptr<crl::Command<Project>> UpdateMask(std::uint64_t sequenceId, std::uint64_t clipId,
                                                  Mask mask) {
  if (!mask.Validate()) return nullptr;
  const std::uint64_t extra = mask.MemoryCost();
  return SequenceMaskCommand(u"Edit Mask", sequenceId, clipId, extra,
                             [mask = std::move(mask)](Project& project, Clip& clip) {
                               Mask* old = FindMaskIn(clip, mask.id);
                               if (old == nullptr) return EditResult::Refused;
                               if (*old == mask) return EditResult::NothingToChange;
                               std::set<std::uint64_t> kept;
                               for (const MaskContour& contour : old->contours) {
                                 kept.insert(contour.id);
                                 for (const MaskPoint& point : contour.points)
                                   kept.insert(point.id);
                               }
                               Mask updated = mask;
                               // Contours and points the mask already had keep their ids, so
                               // bindings, tracking and names built on them survive the edit.
                               for (MaskContour& contour : updated.contours) {
                                 if (!kept.contains(contour.id)) contour.id = project.NextId();
                               }
                               for (MaskContour& contour : updated.contours) {
                                 for (MaskPoint& point : contour.points) {
                                   if (!kept.contains(point.id)) point.id = project.NextId();
                                 }
                               }
                               *old = std::move(updated);
                               return EditResult::Applied;
                             });
}

std::unique_ptr<crl::Command<Project>> SetMaskCurve(std::uint64_t sequenceId, std::uint64_t clipId,
                                                    std::uint64_t maskId, std::u16string name,
                                                    Curve curve) {
  const std::uint64_t extra = sizeof(CurveKey) * curve.keys.size();
  std::u16string label = u"Edit Mask " + name;
  ClipMutator mutator = [maskId, name, curve = std::move(curve)](Project&, Clip& clip) {
    Mask* mask = FindMaskIn(clip, maskId);
    if (mask == nullptr) return EditResult::Refused;
    Mask changed = *mask;
    changed.KeyOption(name);
    Curve* present = changed.FindCurve(name);
    if (present == nullptr) return EditResult::Refused;
    if (*present == curve) return EditResult::NothingToChange;
    *present = curve;
    if (!changed.Validate()) return EditResult::Refused;
    *mask = std::move(changed);
    return EditResult::Applied;
  };
  return std::make_unique<CurveMaskEdit>(sequenceId, clipId, extra, std::move(label), sequenceId,
                                         clipId, maskId, std::move(name), std::int64_t{0},
                                         OnClip(clipId, std::move(mutator)));
}

}  // namespace rhv::project::commands
