#include "engine/effects/effect_blocks.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/effect_slots.h"
#include "catalog/effects/effect_types.h"
#include "catalog/effects/time_effects.h"
#include "catalog/gradients/gradient_model.h"
#include "engine/effects/analysis_paths.h"
#include "engine/effects/texture_look_packing.h"
#include "platform/time/rational.h"

namespace rhv::engine {
namespace {

using rhv::gfx::EffectBlock;
using rhv::project::EffectSlot;

constexpr std::int32_t kLookType = 18;
constexpr std::int32_t kTimecodeType = 12;
constexpr std::int32_t kMusicVisualizationType = 40;
constexpr std::int32_t kCaptionsType = 125;
constexpr std::int32_t kMaxOverlaySlots = 4;

std::int32_t TypeOf(const rhv::project::Effect& effect) {
  return static_cast<std::int32_t>(effect.type);
}

bool IsPlacementEffect(std::int32_t type) { return type == 41 || type == 78; }

float SequenceSeconds(std::int64_t tick) {
  return static_cast<float>(static_cast<double>(tick) / static_cast<double>(crl::kTicksPerSecond));
}

// Fills the listed slots with the named parameters at the tick; a missing name reads as 0.
void FillSlots(EffectBlock& block, const rhv::project::Effect& effect,
               std::span<const EffectSlot> slots, std::int64_t tick) {
  for (const EffectSlot& slot : slots) {
    block.p[slot.slot] =
        static_cast<float>(rhv::project::EffectParamValueAt(effect, slot.param, tick));
  }
}

// Families whose programs take "Mix" from the effect alone: without one they mix nothing in.
EffectBlock FamilyBlock(std::int32_t kind, float familyIndex) {
  EffectBlock block;
  block.kind = kind;
  block.p[0] = familyIndex;
  block.p[rhv::project::kEffectSlotMix] = 0.0f;
  return block;
}

// The slot lists of the family members, in family-index order.
const std::array<std::span<const EffectSlot>, 5> kLensSlotLists{
    rhv::project::kAnamorphicSlots, rhv::project::kSwirlLensSlots,
    rhv::project::kMistFilterSlots, rhv::project::kOldGlassSlots, rhv::project::kTiltShiftSlots};
const std::array<std::span<const EffectSlot>, 5> kFilmLookSlotLists{
    rhv::project::kVhsSlots, rhv::project::kOldFilmSlots, rhv::project::kFilmBurnSlots,
    rhv::project::kNightScopeSlots, rhv::project::kToyCameraSlots};

// The effect list being packed, with an extra effect tried on it.
std::vector<rhv::project::Effect> EffectsToPack(
    const rhv::project::Clip& clip, const std::optional<rhv::project::Effect>& extra) {
  std::vector<rhv::project::Effect> effects = clip.effects;
  if (!extra) return effects;
  if (TypeOf(*extra) != kLookType) {
    effects.push_back(*extra);
    return effects;
  }
  rhv::project::Effect look = *extra;
  look.enabled = true;
  const auto firstLook = std::find_if(effects.begin(), effects.end(),
                                      [](const auto& e) { return TypeOf(e) == kLookType; });
  if (firstLook != effects.end()) look.id = firstLook->id;
  std::erase_if(effects, [](const auto& e) { return TypeOf(e) == kLookType; });
  // Looks stand before the placement and audio effects, which come later in the chain.
  const auto later = std::find_if(effects.begin(), effects.end(), [](const auto& e) {
    return IsPlacementEffect(TypeOf(e)) || rhv::project::IsAudioEffect(e.type);
  });
  effects.insert(later, std::move(look));
  return effects;
}

class EffectPacker {
 public:
  EffectPacker(std::uint64_t clipId, const rhv::project::MediaItem& media,
               const EffectBlockFrame& frame, const EffectBlockOptions& options)
      : clipId_(clipId), media_(media), frame_(frame), options_(options) {}

  // The effect's block, or nothing when its type has no rule here. `earlier` is the list before
  // it, which decides the timecode and overlay-slot rules.
  std::optional<EffectBlock> Pack(const rhv::project::Effect& effect,
                                   std::span<const rhv::project::Effect> earlier) const {
    const std::int32_t type = TypeOf(effect);
    const std::int64_t tick = frame_.clipTick;
    if (type >= 19 && type <= 30) {
      EffectBlock block = FamilyBlock(9, static_cast<float>(type - 19));
      FillSlots(block, effect, rhv::project::kStylizeSlots, tick);
      block.p[6] = WrappedEffectSeconds(frame_.sequenceTick);
      return block;
    }
    if (type >= 13 && type <= 17) return PackFilmLookEffect(effect, tick, frame_.sequenceTick);
    if ((type >= 31 && type <= 38) || type == 84 || type == 85) {
      return PackTextureEffect(effect, tick, frame_.sequenceTick, clipId_);
    }
    if (type == kLookType) return PackLookEffect(effect, tick, clipId_, frame_.sequenceTick);
    if (type >= 93 && type <= 122) {
      EffectBlock block = FamilyBlock(type - 76, 0.0f);
      FillSlots(block, effect, rhv::project::PostFxSlots(static_cast<std::size_t>(type - 93)),
                tick);
      if (type >= 114 && type <= 116) block.p[6] = SequenceSeconds(frame_.sequenceTick);
      return block;
    }
    if (type >= 79 && type <= 83) {
      EffectBlock block = FamilyBlock(16, static_cast<float>(type - 79));
      FillSlots(block, effect, kLensSlotLists[static_cast<std::size_t>(type - 79)], tick);
      return block;
    }
    return PackSingle(effect, earlier);
  }

 private:
  std::optional<EffectBlock> PackSingle(const rhv::project::Effect& effect,
                                        std::span<const rhv::project::Effect> earlier) const {
    const std::int64_t tick = frame_.clipTick;
    EffectBlock block;
    switch (TypeOf(effect)) {
      case 0:
        block.kind = 0;
        FillSlots(block, effect, rhv::project::kTransformSlots, tick);
        return block;
      case 8: {
        block.kind = 0;
        const auto [x, y] = SampleStabilizationOffset(
            media_, frame_.sourceTick, frame_.surfaceWidth, frame_.surfaceHeight,
            rhv::project::EffectParamValueAt(effect, u"Strength", tick),
            rhv::project::EffectParamValueAt(effect, u"Smoothness", tick));
        block.p[0] = x;
        block.p[1] = y;
        FillSlots(block, effect, rhv::project::kStabilizeSlots, tick);
        block.p[4] = 100.0f;
        return block;
      }
      case 1:
        return Simple(block, 1, effect, rhv::project::kGaussianBlurSlots);
      case 2:
        return Simple(block, 2, effect, rhv::project::kBrightnessContrastSlots);
      case 3:
        return Simple(block, 3, effect, rhv::project::kColorAdjustSlots);
      case 4:
        return Key(block, 4, effect, rhv::project::kLumaKeySlots);
      case 5:
        return Key(block, 5, effect, rhv::project::kChromaKeySlots);
      case 6:
        return Simple(block, 6, effect, rhv::project::kDropShadowSlots);
      case 7:
        return Simple(block, 7, effect, rhv::project::kSharpenSlots);
      case kTimecodeType:
        return Timecode(effect, earlier);
      case kMusicVisualizationType:
      case kCaptionsType:
        return OverlaySlot(earlier);
      case 123:
        return Aperture(effect);
      case 124: {
        EffectBlock analog = FamilyBlock(48, 0.0f);
        FillSlots(analog, effect, rhv::project::kAnalogTvSlots, tick);
        analog.p[15] = SequenceSeconds(frame_.sequenceTick);
        return analog;
      }
      default:
        return std::nullopt;
    }
  }

  EffectBlock Simple(EffectBlock& block, std::int32_t kind, const rhv::project::Effect& effect,
                     std::span<const EffectSlot> slots) const {
    block.kind = kind;
    FillSlots(block, effect, slots, frame_.clipTick);
    return block;
  }

  // A key shows its matte only where the playback path asked for it.
  EffectBlock Key(EffectBlock& block, std::int32_t kind, const rhv::project::Effect& effect,
                  std::span<const EffectSlot> slots) const {
    Simple(block, kind, effect, slots);
    if (options_.honourMatteView == 0) block.p[5] = 0.0f;
    return block;
  }

  std::optional<EffectBlock> Timecode(const rhv::project::Effect& effect,
                                      std::span<const rhv::project::Effect> earlier) const {
    for (const rhv::project::Effect& before : earlier) {
      if (before.enabled && TypeOf(before) == kTimecodeType) return std::nullopt;
    }
    EffectBlock block;
    block.kind = 12;
    const double position = rhv::project::EffectParamValueAt(effect, u"Position", frame_.clipTick);
    const double size = rhv::project::EffectParamValueAt(effect, u"Size", frame_.clipTick);
    rhv::project::TimecodeOverlayLayout(frame_.surfaceWidth, frame_.surfaceHeight,
                                        static_cast<int>(std::lround(position)), size, &block.p[0],
                                        &block.p[1], &block.p[2], &block.p[3], nullptr, nullptr);
    FillSlots(block, effect, rhv::project::kTimecodeSlots, frame_.clipTick);
    return block;
  }

  std::optional<EffectBlock> OverlaySlot(std::span<const rhv::project::Effect> earlier) const {
    const auto slot = std::count_if(earlier.begin(), earlier.end(), [](const auto& e) {
      return e.enabled && (TypeOf(e) == kMusicVisualizationType || TypeOf(e) == kCaptionsType);
    });
    if (slot >= kMaxOverlaySlots) return std::nullopt;
    EffectBlock block;
    block.kind = 13;
    block.p[0] = static_cast<float>(slot);
    return block;
  }

  EffectBlock Aperture(const rhv::project::Effect& effect) const {
    const std::int64_t tick = frame_.clipTick;
    EffectBlock block;
    block.kind = 47;
    block.p[rhv::project::kEffectSlotMix] = 0.0f;
    const double shape = rhv::project::EffectParamValueAt(effect, u"Shape", tick);
    const bool bars = rhv::project::EffectParamValueAt(effect, u"Bars", tick) >= 0.5;
    block.p[0] = static_cast<float>(std::trunc(std::clamp(shape, 0.0, 3.0)) + (bars ? 4 : 0));
    FillSlots(block, effect, rhv::project::kApertureSlots, tick);
    if (const rhv::project::EffectParam* color = effect.FindParam(u"Bar Color")) {
      const std::array<float, 4> rgba = SampleColorParameter(*color, tick, 0.5);
      std::copy_n(rgba.begin(), 3, block.p.begin() + 5);
    }
    return block;
  }

  const std::uint64_t clipId_;  // seeds the randoms of textures and looks
  const rhv::project::MediaItem& media_;  // with the analysis "Stabilize" follows
  const EffectBlockFrame& frame_;
  const EffectBlockOptions& options_;
};

}  // namespace

std::vector<rhv::gfx::EffectBlock> BuildEffectBlocks(
    const rhv::project::Clip& clip, const ProgramLayer& layer, const EffectBlockFrame& frame,
    const std::optional<rhv::project::Effect>& extra, const EffectBlockOptions& options) {
  const std::vector<rhv::project::Effect> effects = EffectsToPack(clip, extra);
  const EffectPacker packer(clip.id, layer.media, frame, options);
  std::vector<rhv::gfx::EffectBlock> blocks;
  for (std::size_t i = 0; i < effects.size(); ++i) {
    const rhv::project::Effect& effect = effects[i];
    if (!effect.enabled || rhv::project::IsAudioEffect(effect.type) ||
        IsPlacementEffect(TypeOf(effect)) ||
        (effect.id != 0 && effect.id == options.omittedEffectId)) {
      continue;
    }
    std::optional<EffectBlock> block =
        packer.Pack(effect, std::span<const rhv::project::Effect>(effects.data(), i));
    if (!block) continue;
    if (const rhv::project::EffectParam* mix = effect.FindParam(u"Mix")) {
      block->p[rhv::project::kEffectSlotMix] =
          static_cast<float>(std::clamp(mix->value.ValueAt(frame.clipTick), 0.0, 100.0));
    }
    blocks.push_back(*block);
  }
  return blocks;
}

rhv::gfx::EffectBlock PackFilmLookEffect(const rhv::project::Effect& effect,
                                         std::int64_t clipTick, std::int64_t animationTick) {
  const std::int32_t index = std::clamp(TypeOf(effect) - 13, 0, 4);
  EffectBlock block = FamilyBlock(11, static_cast<float>(index));
  FillSlots(block, effect, kFilmLookSlotLists[static_cast<std::size_t>(index)], clipTick);
  const double speed = rhv::project::EffectParamValueAt(effect, u"Speed", clipTick);
  block.p[6] = WrappedEffectSeconds(animationTick) * static_cast<float>(std::max(speed / 100, 0.0));
  return block;
}

std::array<float, 4> SampleColorParameter(const rhv::project::EffectParam& param,
                                          std::int64_t tick, double position) {
  const std::array<double, 4> color = rhv::project::GradientParamColorAt(param, tick, position);
  return {static_cast<float>(color[0]), static_cast<float>(color[1]),
          static_cast<float>(color[2]), static_cast<float>(color[3])};
}

float WrappedEffectSeconds(std::int64_t tick) {
  const std::int64_t milliseconds = tick / 254016000;
  return static_cast<float>(milliseconds % 4096) / 1000.0f;
}

}  // namespace rhv::engine
