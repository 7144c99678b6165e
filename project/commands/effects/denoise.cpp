#include "project/commands/effects/denoise.h"

#include <utility>

#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

constexpr EffectType kDenoise{71};

// De-noises or bypasses one clip; true when anything changed.
bool SetDenoise(Project& project, Clip& clip, bool enabled,
                const std::shared_ptr<const crl::dsp::DenoiseProfile>* profile) {
  bool changed = false;
  Effect* first = nullptr;
  Effect* lastEnabled = nullptr;
  for (Effect& effect : clip.effects) {
    if (effect.type != kDenoise) continue;
    if (first == nullptr) first = &effect;
    if (effect.enabled) lastEnabled = &effect;
    if (!enabled && effect.enabled) {
      effect.enabled = false;
      changed = true;
    }
  }
  if (!enabled) return changed;
  Effect* target = lastEnabled != nullptr ? lastEnabled : first;
  if (target == nullptr) {
    const std::size_t at =
        InsertEffectInStageOrder(clip.effects, MakeEffect(kDenoise, project.NextId()));
    target = &clip.effects[at];
    changed = true;
  }
  if (!target->enabled) {
    target->enabled = true;
    changed = true;
  }
  // The same analysed profile object means the same profile; an equal copy is a new analysis.
  if (profile != nullptr && target->denoiseProfile != *profile) {
    target->denoiseProfile = *profile;
    changed = true;
  }
  return changed;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> SetClipsDenoise(std::uint64_t sequenceId,
                                                       std::vector<std::uint64_t> clipIds,
                                                       bool enabled, DenoiseProfiles profiles) {
  if (clipIds.empty() || (!profiles.empty() && profiles.size() != clipIds.size())) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      enabled ? u"De-noise" : u"Bypass De-noise", sequenceId,
      [clipIds = std::move(clipIds), enabled, profiles = std::move(profiles)](Project& project,
                                                                              Sequence& sequence) {
        for (const std::uint64_t id : clipIds) {
          const Clip* clip = FindUnlockedClip(sequence, id);
          if (clip == nullptr || clip->kind != ClipKind::Audio) return EditResult::Refused;
        }
        bool changed = false;
        for (std::size_t i = 0; i < clipIds.size(); ++i) {
          Clip& clip = *FindEditableClip(sequence, clipIds[i]).clip;
          changed = SetDenoise(project, clip, enabled, profiles.empty() ? nullptr : &profiles[i]) ||
                    changed;
        }
        return changed ? EditResult::Applied : EditResult::NothingToChange;
      },
      true);
}

}  // namespace rhv::project::commands
