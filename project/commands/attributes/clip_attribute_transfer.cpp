#include "project/commands/attributes/clip_attribute_transfer.h"

#include <algorithm>
#include <utility>

#include "project/captions/caption_clip.h"
#include "project/captions/effect_param_equality.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {
namespace {

using command_detail::EditResult;

constexpr std::int32_t kCaptions = 125;
constexpr std::int32_t kVisualization = 40;
constexpr std::size_t kMaxCaptionLikeEffects = 4;

bool IsAudioEffectType(EffectType type) {
  const auto value = static_cast<std::int32_t>(type);
  return (value >= 42 && value <= 45) || value == 71;
}

bool SameAudio(const ClipAudio& a, const ClipAudio& b) {
  return a.gainDb == b.gainDb && a.pan == b.pan && a.channelLevels == b.channelLevels;
}

bool SameCrop(const Crop& a, const Crop& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameEffects(const std::vector<Effect>& a, const std::vector<Effect>& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](const Effect& x, const Effect& y) {
    return x.type == y.type && x.enabled == y.enabled &&
           std::equal(x.params.begin(), x.params.end(), y.params.begin(), y.params.end(),
                      EffectParamsEqual);
  });
}

// Whether every target can take the source's effects; checked on all targets, locked or not.
bool EffectsFit(const Sequence& sequence, const Clip& source,
                const std::vector<std::uint64_t>& targetIds) {
  std::size_t captionLike = 0;
  bool captions = false;
  for (const Effect& effect : source.effects) {
    const auto type = static_cast<std::int32_t>(effect.type);
    if (type == kCaptions || type == kVisualization) ++captionLike;
    captions = captions || type == kCaptions;
  }
  for (const std::uint64_t id : targetIds) {
    const Clip* target = sequence.FindClip(id);
    if (target == nullptr || target->kind == ClipKind::Audio) continue;
    if (captionLike > kMaxCaptionLikeEffects) return false;
    if (captions && !CanHostCaptionEffect(*target)) return false;
  }
  return true;
}

bool PasteOnto(Project& project, const Clip& source, const ClipAttributeSet& groups,
               const Clip& target, const ClipEditor& edit) {
  bool changed = false;
  const bool sourceAudio = source.kind == ClipKind::Audio;
  const bool targetAudio = target.kind == ClipKind::Audio;
  if (!sourceAudio && !targetAudio) {
    if (groups.motion && !(target.motion == source.motion)) {
      edit().motion = source.motion;
      changed = true;
    }
    if (groups.opacity && (!(target.opacity.opacity == source.opacity.opacity) ||
                           target.opacity.blendMode != source.opacity.blendMode)) {
      edit().opacity = source.opacity;
      changed = true;
    }
    if (groups.crop && !SameCrop(target.crop, source.crop)) {
      edit().crop = source.crop;
      changed = true;
    }
  }
  if (groups.audioLevels && sourceAudio && targetAudio && !SameAudio(target.audio, source.audio)) {
    edit().audio = source.audio;
    changed = true;
  }
  if (groups.effects) {
    std::vector<Effect> taken;
    for (const Effect& effect : source.effects) {
      if (IsAudioEffectType(effect.type) == targetAudio) taken.push_back(effect);
    }
    if (!SameEffects(target.effects, taken)) {
      for (Effect& effect : taken)
        effect.id = project.NextId();
      edit().effects = std::move(taken);
      changed = true;
    }
  }
  if (groups.fades) {
    const std::int64_t length = std::max<std::int64_t>(target.timelineDuration, 0);
    const std::int64_t in = std::clamp<std::int64_t>(source.fadeIn, 0, length);
    const std::int64_t out = std::clamp<std::int64_t>(source.fadeOut, 0, length - in);
    if (target.fadeIn != in || target.fadeOut != out) {
      Clip& clip = edit();
      clip.fadeIn = in;
      clip.fadeOut = out;
      changed = true;
    }
  }
  return changed;
}

bool ResetOf(const Sequence& sequence, const ClipAttributeSet& groups, const Clip& clip,
             const ClipEditor& edit) {
  bool changed = false;
  if (clip.kind == ClipKind::Audio) {
    if (groups.audioLevels && !SameAudio(clip.audio, ClipAudio{})) {
      edit().audio = ClipAudio{};
      changed = true;
    }
  } else {
    Motion motion;
    motion.Reset(sequence->settings.width, sequence->settings.height);
    if (groups.motion && !(clip.motion == motion)) {
      edit().motion = motion;
      changed = true;
    }
    const ClipOpacity opacity;
    if (groups.opacity && (!(clip.opacity.opacity == opacity.opacity) ||
                           clip.opacity.blendMode != opacity.blendMode)) {
      edit().opacity = opacity;
      changed = true;
    }
    if (groups.crop && !SameCrop(clip.crop, Crop{})) {
      edit().crop = Crop{};
      changed = true;
    }
  }
  if (groups.effects && !clip.effects.empty()) {
    edit().effects.clear();
    changed = true;
  }
  if (groups.fades && (clip.fadeIn != 0 || clip.fadeOut != 0)) {
    Clip& changedClip = edit();
    changedClip.fadeIn = 0;
    changedClip.fadeOut = 0;
    changed = true;
  }
  return changed;
}

}  // namespace

std::unique_ptr<crl::Command<Project>> PasteClipAttributes(std::uint64_t sequenceId, Clip source,
                                                           std::vector<std::uint64_t> targetIds,
                                                           ClipAttributeSet groups) {
  if (targetIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Paste Attributes", sequenceId,
      [source = std::move(source), targetIds = std::move(targetIds), groups](Project& project,
                                                                             Sequence& sequence) {
        if (groups.effects && !EffectsFit(sequence, source, targetIds)) return EditResult::Refused;
        return WalkClips(sequence, targetIds, [&](const Clip& target, const ClipEditor& edit) {
          return target.id != source.id && PasteOnto(project, source, groups, target, edit);
        });
      },
      true);
}

std::unique_ptr<crl::Command<Project>> RemoveClipAttributes(std::uint64_t sequenceId,
                                                            std::vector<std::uint64_t> clipIds,
                                                            ClipAttributeSet groups) {
  if (clipIds.empty()) return nullptr;
  return std::make_unique<command_detail::SequenceEdit>(
      u"Remove Attributes", sequenceId,
      [clipIds = std::move(clipIds), groups](Project&, Sequence& sequence) {
        return WalkClips(sequence, clipIds, [&](const Clip& clip, const ClipEditor& edit) {
          return ResetOf(sequence, groups, clip, edit);
        });
      },
      true);
}

}  // namespace rhv::project::commands
