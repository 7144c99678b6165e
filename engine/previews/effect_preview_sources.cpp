#include "engine/previews/effect_preview_sources.h"

#include "catalog/effects/effect_types.h"
#include "catalog/effects/make_effect.h"
#include "project/file/records/held_identifiers.h"

namespace rhv::media {

namespace {

constexpr std::uint64_t kPreviewSourcePrime = 1099511628211ull;
constexpr std::int64_t kPreviewClipTicks = 254016000000;

bool PreviewSourceUsable(const VideoFrame* frame) {
  return frame != nullptr && frame->texture != nullptr && frame->width > 0 && frame->height > 0;
}

bool PreviewIsBackdropType(std::int32_t type) {
  return (type >= 46 && type <= 69) || (type >= 72 && type <= 77) || (type >= 86 && type <= 92) ||
         (type >= 126 && type <= 171);
}

}  // namespace

bool IsEffectPreviewable(std::int32_t effectType) {
  const rhv::project::EffectType type = rhv::project::ToEffectType(static_cast<std::uint32_t>(effectType));
  if ((effectType >= 42 && effectType <= 45) || effectType == 71) return false;  // sound
  if (!rhv::project::IsEffectTypeOffered(type)) return false;
  if (rhv::project::EffectTypeCategory(type) == rhv::project::EffectStage::Placement) return false;
  switch (effectType) {
    case 0:   // Transform
    case 8:   // Stabilize
    case 39:  // Particle System
    case 40:  // Music Visualization
    case 78:  // Follow
      return false;
    default:
      break;
  }
  return !PreviewIsBackdropType(effectType);
}

std::uint64_t EffectPreviewSourceKey(std::uint64_t first, std::uint64_t second, std::uint64_t third,
                                     const VideoFrame* frame) {
  const std::uint64_t h =
      (((first * kPreviewSourcePrime) ^ second) * kPreviewSourcePrime ^ third) * kPreviewSourcePrime;
  const std::uint64_t key = h ^ (PreviewSourceUsable(frame) ? 1u : 0u);
  return key == 0 ? 1 : key;
}

std::uint64_t LookPreviewSourceKey(std::uint64_t first, std::uint64_t second, std::uint64_t third,
                                   const VideoFrame* frame, std::uint64_t fourth,
                                   std::uint64_t fifth) {
  const std::uint64_t v = PreviewSourceUsable(frame) ? 1u : 0u;
  std::uint64_t h = ((first * kPreviewSourcePrime) ^ second) * kPreviewSourcePrime;
  h = (h ^ third) * kPreviewSourcePrime;
  h = (h ^ v) * kPreviewSourcePrime;
  h = (h ^ fourth) * kPreviewSourcePrime;
  const std::uint64_t key = h ^ fifth;
  return key == 0 ? 1 : key;
}

rhv::project::Clip MakeEffectPreviewClip(std::int32_t effectType, std::int32_t width,
                                         std::int32_t height) {
  rhv::project::Clip clip;
  clip.id = 1;
  clip.kind = rhv::project::ClipKind::Video;
  clip.sourceOut = kPreviewClipTicks;
  clip.timelineDuration = kPreviewClipTicks;
  clip.motion.Reset(width, height);
  clip.effects.push_back(
      rhv::project::MakeEffect(rhv::project::ToEffectType(static_cast<std::uint32_t>(effectType)), 1));
  return clip;
}

}  // namespace rhv::media
