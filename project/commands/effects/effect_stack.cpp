#include "project/commands/effects/effect_stack.h"

#include <algorithm>
#include <iterator>
#include <utility>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "project/captions/caption_clip.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;
using command_detail::SequenceEdit;

constexpr std::int32_t kMaxCaptionLikeEffects = 4;

bool IsCaptionLike(EffectType type) {
  const auto value = static_cast<std::int32_t>(type);
  return value == 125 || value == 40;
}

// Particles and backdrops describe a generated clip; they never go into an effect list.
bool DescribesGeneratedClip(EffectType type) {
  return static_cast<std::int32_t>(type) == 39 || IsBackdropEffect(type);
}

bool IsFull(const Clip& clip) {
  return std::count_if(clip.effects.begin(), clip.effects.end(), [](const Effect& effect) {
           return IsCaptionLike(effect.type);
         }) >= kMaxCaptionLikeEffects;
}

// Whether the clip's kind takes the type at all; clips that do not are passed over.
bool KindTakes(const Clip& clip, EffectType type) {
  if (static_cast<std::int32_t>(type) == 125 && !CanHostCaptionEffect(clip)) return false;
  return (clip.kind == ClipKind::Audio) == IsAudioEffect(type);
}

// Captions and visualizations go on all the listed clips or on none: a caller adding them
// means every clip, and a partial result would be hard to see.
bool AllCanTakeCaptionLike(const Sequence& sequence, const std::vector<std::uint64_t>& clipIds,
                           EffectType type) {
  for (const std::uint64_t id : clipIds) {
    const Clip* clip = FindUnlockedClip(sequence, id);
    if (clip == nullptr || clip->kind == ClipKind::Audio || IsFull(*clip)) return false;
    if (static_cast<std::int32_t>(type) == 125 && !CanHostCaptionEffect(*clip)) return false;
  }
  return true;
}

// Puts a copy of `effect`, with a fresh id each, on every listed clip that takes it.
EditResult InsertOnClips(Project& project, Sequence& sequence,
                         const std::vector<std::uint64_t>& clipIds, const Effect& effect,
                         std::uint64_t beforeId, std::uint64_t afterId) {
  if (IsCaptionLike(effect.type) && !AllCanTakeCaptionLike(sequence, clipIds, effect.type)) {
    return EditResult::Refused;
  }
  bool any = false;
  for (const std::uint64_t id : clipIds) {
    const Clip* seen = FindUnlockedClip(sequence, id);
    if (seen == nullptr || !KindTakes(*seen, effect.type)) continue;
    Clip& clip = *FindEditableClip(sequence, id).clip;
    Effect copy = effect;
    copy.id = project.NextId();
    InsertEffectNextTo(clip.effects, std::move(copy), beforeId, afterId);
    any = true;
  }
  return any ? EditResult::Applied : EditResult::Refused;
}

// The clip for change and the index of its effect, or nothing.
struct FoundEffect {
  Clip* clip = nullptr;
  std::size_t index = 0;
};

std::optional<FoundEffect> FindEffectForChange(Sequence& sequence, std::uint64_t clipId,
                                               std::uint64_t effectId) {
  const Clip* seen = FindUnlockedClip(sequence, clipId);
  if (seen == nullptr || seen->FindEffect(effectId) == nullptr) return std::nullopt;
  Clip& clip = *FindEditableClip(sequence, clipId).clip;
  const auto at = std::find_if(clip.effects.begin(), clip.effects.end(),
                               [effectId](const Effect& e) { return e.id == effectId; });
  return FoundEffect{&clip, static_cast<std::size_t>(std::distance(clip.effects.begin(), at))};
}

std::unique_ptr<crl::Command<Project>> Edit(std::u16string label, std::uint64_t sequenceId,
                                            SequenceEdit::Mutator mutator) {
  return std::make_unique<SequenceEdit>(std::move(label), sequenceId, std::move(mutator), true);
}

}  // namespace

std::size_t InsertEffectNextTo(std::vector<Effect>& effects, Effect effect, std::uint64_t beforeId,
                               std::uint64_t afterId) {
  const std::uint64_t anchor = beforeId != 0 ? beforeId : afterId;
  const auto at = std::find_if(effects.begin(), effects.end(),
                               [anchor](const Effect& e) { return anchor != 0 && e.id == anchor; });
  if (at == effects.end() || EffectTypeCategory(at->type) != EffectTypeCategory(effect.type)) {
    return InsertEffectInStageOrder(effects, std::move(effect));
  }
  const auto position = beforeId != 0 ? at : std::next(at);
  const auto inserted = effects.insert(position, std::move(effect));
  return static_cast<std::size_t>(std::distance(effects.begin(), inserted));
}

std::unique_ptr<crl::Command<Project>> AddEffect(std::uint64_t sequenceId,
                                                 std::vector<std::uint64_t> clipIds,
                                                 EffectType type) {
  if (clipIds.empty() || DescribesGeneratedClip(type)) return nullptr;
  return Edit(u"Add " + std::u16string(EffectTypeName(type)), sequenceId,
              [clipIds = std::move(clipIds), type](Project& project, Sequence& sequence) {
                if (IsCaptionLike(type) && !AllCanTakeCaptionLike(sequence, clipIds, type)) {
                  return EditResult::Refused;
                }
                bool any = false;
                for (const std::uint64_t id : clipIds) {
                  const Clip* seen = FindUnlockedClip(sequence, id);
                  if (seen == nullptr || !KindTakes(*seen, type)) continue;
                  Clip& clip = *FindEditableClip(sequence, id).clip;
                  InsertEffectInStageOrder(clip.effects, MakeEffect(type, project.NextId()));
                  any = true;
                }
                return any ? EditResult::Applied : EditResult::Refused;
              });
}

std::unique_ptr<crl::Command<Project>> DuplicateEffect(std::uint64_t sequenceId,
                                                       std::uint64_t clipId,
                                                       std::uint64_t effectId) {
  if (clipId == 0 || effectId == 0) return nullptr;
  return Edit(
      u"Duplicate Effect", sequenceId, [clipId, effectId](Project& project, Sequence& sequence) {
        const std::optional<FoundEffect> found = FindEffectForChange(sequence, clipId, effectId);
        if (!found) return EditResult::Refused;
        std::vector<Effect>& effects = found->clip->effects;
        Effect copy = effects[found->index];
        if ((IsCaptionLike(copy.type) && IsFull(*found->clip)) ||
            DescribesGeneratedClip(copy.type)) {
          return EditResult::Refused;
        }
        copy.id = project.NextId();
        InsertEffectNextTo(effects, std::move(copy), 0, effectId);
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> InsertEffectCopy(std::u16string label,
                                                        std::uint64_t sequenceId, Effect effect,
                                                        std::vector<std::uint64_t> clipIds,
                                                        std::uint64_t beforeId,
                                                        std::uint64_t afterId) {
  if (clipIds.empty() || DescribesGeneratedClip(effect.type) || (beforeId != 0 && afterId != 0)) {
    return nullptr;
  }
  return Edit(std::move(label), sequenceId,
              [effect = std::move(effect), clipIds = std::move(clipIds), beforeId, afterId](
                  Project& project, Sequence& sequence) {
                return InsertOnClips(project, sequence, clipIds, effect, beforeId, afterId);
              });
}

std::unique_ptr<crl::Command<Project>> PasteEffect(std::uint64_t sequenceId, Effect effect,
                                                   std::vector<std::uint64_t> clipIds,
                                                   std::uint64_t beforeId, std::uint64_t afterId) {
  return InsertEffectCopy(u"Paste Effect", sequenceId, std::move(effect), std::move(clipIds),
                          beforeId, afterId);
}

std::unique_ptr<crl::Command<Project>> ApplyBuiltinLook(std::uint64_t sequenceId,
                                                        const BuiltinLook& look,
                                                        std::vector<std::uint64_t> clipIds) {
  return InsertEffectCopy(u"Apply " + std::u16string(look.name), sequenceId,
                          MakeBuiltinLookEffect(look, 0), std::move(clipIds), 0, 0);
}

std::unique_ptr<crl::Command<Project>> MoveEffect(std::uint64_t sequenceId, std::uint64_t clipId,
                                                  std::uint64_t effectId, int newIndex) {
  return Edit(
      u"Reorder Effect", sequenceId, [clipId, effectId, newIndex](Project&, Sequence& sequence) {
        const std::optional<FoundEffect> found = FindEffectForChange(sequence, clipId, effectId);
        if (!found) return EditResult::Refused;
        std::vector<Effect>& effects = found->clip->effects;
        if (newIndex < 0 || static_cast<std::size_t>(newIndex) >= effects.size()) {
          return EditResult::Refused;
        }
        const auto to = static_cast<std::size_t>(newIndex);
        if (to == found->index) return EditResult::NothingToChange;
        if (EffectTypeCategory(effects[to].type) !=
            EffectTypeCategory(effects[found->index].type)) {
          return EditResult::Refused;
        }
        Effect moved = std::move(effects[found->index]);
        effects.erase(effects.begin() + static_cast<std::ptrdiff_t>(found->index));
        effects.insert(effects.begin() + static_cast<std::ptrdiff_t>(to), std::move(moved));
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> RemoveEffect(std::uint64_t sequenceId, std::uint64_t clipId,
                                                    std::uint64_t effectId) {
  return Edit(u"Delete Effect", sequenceId, [clipId, effectId](Project&, Sequence& sequence) {
    const std::optional<FoundEffect> found = FindEffectForChange(sequence, clipId, effectId);
    if (!found) return EditResult::Refused;
    found->clip->effects.erase(found->clip->effects.begin() +
                               static_cast<std::ptrdiff_t>(found->index));
    return EditResult::Applied;
  });
}

std::unique_ptr<crl::Command<Project>> SetEffectEnabled(std::uint64_t sequenceId,
                                                        std::uint64_t clipId,
                                                        std::uint64_t effectId, bool enabled) {
  return Edit(enabled ? u"Enable Effect" : u"Disable Effect", sequenceId,
              [clipId, effectId, enabled](Project&, Sequence& sequence) {
                const Clip* seen = FindUnlockedClip(sequence, clipId);
                const Effect* effect = seen == nullptr ? nullptr : seen->FindEffect(effectId);
                if (effect == nullptr) return EditResult::Refused;
                if (effect->enabled == enabled) return EditResult::NothingToChange;
                FindEditableClip(sequence, clipId).clip->FindEffect(effectId)->enabled = enabled;
                return EditResult::Applied;
              });
}

}  // namespace rhv::project::commands
