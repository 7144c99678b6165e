#include "engine/effects/texture_look_packing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <numbers>
#include <optional>
#include <span>
#include <tuple>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/effect_slots.h"
#include "catalog/effects/effect_types.h"
#include "catalog/gradients/gradient_model.h"
#include "engine/effects/effect_blocks.h"
#include "graphics/particles/particle_settings.h"
#include "platform/time/rational.h"

namespace rhv::engine {
namespace {

using rhv::project::EffectSlot;

// The texture rows in texture-index order.
const std::array<std::span<const EffectSlot>, 10> kTextureSlotLists{
    rhv::project::kFilmGrainSlots,    rhv::project::kDitherSlots,
    rhv::project::kHalftoneSlots,     rhv::project::kBokehSlots,
    rhv::project::kDustAndScratchesSlots, rhv::project::kLightLeakSlots,
    rhv::project::kGradientWashSlots, rhv::project::kSoftNoiseSlots,
    rhv::project::kPaperTextureSlots, rhv::project::kShadowPatternSlots};

constexpr std::int32_t kBokeh = 3;
constexpr std::int32_t kDustAndScratches = 4;
constexpr std::int32_t kLightLeak = 5;
constexpr std::int32_t kShadowPattern = 9;

// The texture's index, or nothing for a type without a texture row (a backdrop).
std::optional<std::int32_t> TextureIndex(std::int32_t type) {
  if (type == 84) return 8;
  if (type == 85) return 9;
  if (type >= 31 && type <= 38) return type - 31;
  return std::nullopt;
}

double Read(const rhv::project::Effect& effect, std::u16string_view name, std::int64_t tick) {
  return rhv::project::EffectParamValueAt(effect, name, tick);
}

double Read(const EffectParamList& params, std::u16string_view name, std::int64_t tick) {
  return params.ValueAt(name, tick);
}

EffectParamList ListOf(const rhv::project::Effect& effect) {
  return EffectParamList{effect.type, effect.params};
}

// The backdrops with values of their own, by backdrop index.
std::span<const EffectSlot> BackdropSlots(int index) {
  static const std::array<std::span<const EffectSlot>, 13> own{
      rhv::project::kFieldRecorderSlots, rhv::project::kLongRangeScopeSlots,
      rhv::project::kWatchtowerSlots,    rhv::project::kNeonCircuitSlots,
      rhv::project::kInkNotesSlots,      rhv::project::kGildedGardenSlots,
      rhv::project::kLightwellSlots,     rhv::project::kBulletinLayersSlots,
      rhv::project::kElasticBlocksSlots, rhv::project::kPaperHillsSlots,
      rhv::project::kOffsetPrintSlots,   rhv::project::kSignalLedgerSlots,
      rhv::project::kMorningLinenSlots};
  constexpr int kFieldRecorder = 24;
  if (index >= kFieldRecorder && index < kFieldRecorder + static_cast<int>(own.size())) {
    return own[static_cast<std::size_t>(index - kFieldRecorder)];
  }
  return rhv::project::kBackdropSlots;
}

double ClipSeconds(std::int64_t clipTick) {
  return static_cast<double>(clipTick) / static_cast<double>(crl::kTicksPerSecond);
}

// Textures whose motion runs on the clip's own clock rather than the wrapped sequence clock.
bool RunsOnClipClock(std::int32_t index, const EffectParamList& effect, std::int64_t tick) {
  switch (index) {
    case kBokeh:
    case kDustAndScratches:
      return true;
    case kLightLeak:
      return std::trunc(std::clamp(Read(effect, u"Shape", tick), 0.0, 3.0)) != 0.0;
    case kShadowPattern:
      return Read(effect, u"Sway", tick) > 0.0;
    default:
      return false;
  }
}

// The leak drifts and breathes along the clip's clock.
void MoveLightLeak(rhv::gfx::EffectBlock& block, const EffectParamList& effect,
                   std::int64_t tick) {
  const double amount = Read(effect, u"Motion Amount", tick) / 100.0;
  const double breathing = Read(effect, u"Light Breathing", tick) / 100.0;
  const double period = std::max(Read(effect, u"Motion Period", tick), 2.0);
  const double theta = ClipSeconds(tick) * 2.0 * std::numbers::pi / period +
                       Read(effect, u"Motion Phase", tick) * std::numbers::pi / 180.0;
  auto add = [&](std::size_t slot, double delta) {
    block.p[slot] = static_cast<float>(block.p[slot] + delta);
  };
  add(6, amount * 12.0 * std::sin(theta));
  add(7, amount * 8.0 * std::sin(0.7 * theta));
  add(13, amount * 6.0 * std::sin(0.7 * theta));
  add(14, amount * 4.0 * std::sin(0.9 * theta));
  block.p[2] = static_cast<float>(block.p[2] *
                                  (1.0 - (0.5 * std::sin(theta) + 0.5) * breathing * 0.15));
}

// The stops with the smallest offsets, equal offsets in document order.
template <typename Stop>
std::vector<Stop> First16ByOffset(std::vector<Stop> stops) {
  std::stable_sort(stops.begin(), stops.end(),
                   [](const Stop& a, const Stop& b) { return a.offset < b.offset; });
  if (stops.size() > 16) stops.resize(16);
  return stops;
}

void PackGradient(rhv::gfx::EffectGradientArea& area, const rhv::project::Gradient& gradient,
                  std::int64_t tick) {
  const crl::color::GradientRamp ramp = rhv::project::SampleGradient(gradient, tick);
  area.shape = static_cast<std::int32_t>(ramp.shape);
  area.repeat = static_cast<std::int32_t>(ramp.repeat);
  area.space = static_cast<std::int32_t>(ramp.space);
  area.reverse = ramp.reverse ? 1 : 0;
  area.dither = ramp.dither ? 1 : 0;
  area.angle = static_cast<float>(ramp.angle);
  area.centerX = static_cast<float>(ramp.centerX);
  area.centerY = static_cast<float>(ramp.centerY);
  area.scale = static_cast<float>(ramp.scale);
  area.aspect = static_cast<float>(ramp.aspect);
  const auto colors = First16ByOffset(ramp.colorStops);
  for (std::size_t i = 0; i < colors.size(); ++i) {
    const auto& stop = colors[i];
    const crl::color::GradientSpaceColor color =
        crl::color::ToGradientSpace(ramp.space, stop.red, stop.green, stop.blue);
    area.colorStops[i] = {static_cast<float>(stop.offset / 100.0),
                          {static_cast<float>(color[0]), static_cast<float>(color[1]),
                           static_cast<float>(color[2])},
                          static_cast<float>(stop.midpoint),
                          static_cast<std::int32_t>(stop.interpolation)};
  }
  const auto opacities = First16ByOffset(ramp.opacityStops);
  for (std::size_t i = 0; i < opacities.size(); ++i) {
    const auto& stop = opacities[i];
    area.opacityStops[i] = {static_cast<float>(stop.offset / 100.0),
                            static_cast<float>(stop.alpha / 100.0),
                            static_cast<float>(stop.midpoint),
                            static_cast<std::int32_t>(stop.interpolation)};
  }
  area.colorStopCount = static_cast<std::int32_t>(colors.size());
  area.opacityStopCount = static_cast<std::int32_t>(opacities.size());
}

// Whether the look needs passes over neighbouring pixels (the blur pyramid), by the one rule the
// catalogue and the CPU grade share.
bool LookNeedsNeighbourhood(const rhv::project::Effect& effect, std::int64_t tick) {
  auto at = [&](std::u16string_view name) { return Read(effect, name, tick); };
  return rhv::project::LookValuesNeedNeighbourhood(
      at(u"Lens"), at(u"Diffusion"), at(u"Clarity"), at(u"Soften"), at(u"Halation"),
      at(u"Halation Amount"), at(u"Bloom"), at(u"Streaks"), at(u"Streak Amount"), at(u"Focus"),
      at(u"Focus Amount"));
}

}  // namespace

float MixEffectSeed(std::uint64_t seed, std::uint64_t value) {
  std::uint64_t h = seed ^ (value + 0x9E3779B97F4A7C15ull + (seed << 6) + (seed >> 2));
  h *= 0x9E3779B97F4A7C15ull;
  h ^= h >> 29;
  h *= 0xBF58476D1CE4E5B9ull;
  h ^= h >> 32;
  return static_cast<float>(h & 0xFFFF) / 65536.0f;
}

const rhv::project::EffectParam* EffectParamList::Find(std::u16string_view name) const {
  const auto found = std::find_if(params.begin(), params.end(),
                                  [&](const rhv::project::EffectParam& p) { return p.name == name; });
  return found != params.end() ? &*found : nullptr;
}

double EffectParamList::ValueAt(std::u16string_view name, std::int64_t tick) const {
  const rhv::project::EffectParam* param = Find(name);
  return param != nullptr ? param->value.ValueAt(tick) : 0.0;
}

rhv::gfx::EffectBlock PackTextureEffect(const rhv::project::Effect& effect,
                                        std::int64_t clipTick, std::int64_t animationTick,
                                        std::uint64_t seed) {
  return PackTextureEffect(ListOf(effect), clipTick, animationTick, seed);
}

rhv::gfx::EffectBlock PackTextureEffect(const EffectParamList& params, std::int64_t clipTick,
                                        std::int64_t animationTick, std::uint64_t seed) {
  const std::optional<std::int32_t> index = TextureIndex(static_cast<std::int32_t>(params.type));
  rhv::gfx::EffectBlock block;
  block.kind = 10;
  block.p[0] = static_cast<float>(index.value_or(0));
  block.p[1] = static_cast<float>(Read(params, u"Blend Mode", clipTick));
  block.p[2] = static_cast<float>(Read(params, u"Opacity", clipTick));
  block.p[3] = static_cast<float>(Read(params, u"Ramp Source", clipTick));
  if (index) {
    for (const EffectSlot& slot : kTextureSlotLists[static_cast<std::size_t>(*index)]) {
      block.p[slot.slot] = static_cast<float>(Read(params, slot.param, clipTick));
    }
  }
  block.p[4] = MixEffectSeed(static_cast<std::uint64_t>(animationTick), seed);
  block.p[5] = index && RunsOnClipClock(*index, params, clipTick)
                   ? static_cast<float>(ClipSeconds(clipTick))
                   : WrappedEffectSeconds(animationTick);
  if (index == kLightLeak) MoveLightLeak(block, params, clipTick);
  if (const rhv::project::EffectParam* gradient = params.Find(u"Gradient")) {
    PackGradient(block.gradient, gradient->gradient, clipTick);
  }
  return block;
}

rhv::gfx::EffectBlock PackBackdropEffect(const rhv::project::Effect& effect,
                                         std::int64_t clipTick, std::int64_t animationTick,
                                         std::uint64_t seed) {
  return PackBackdropEffect(ListOf(effect), clipTick, animationTick, seed);
}

rhv::gfx::EffectBlock PackBackdropEffect(const EffectParamList& params, std::int64_t clipTick,
                                         std::int64_t animationTick, std::uint64_t seed) {
  rhv::gfx::EffectBlock block = PackTextureEffect(params, clipTick, animationTick, seed);
  const int index = rhv::project::BackdropIndex(params.type);
  block.kind = 14;
  block.p[0] = static_cast<float>(index);
  block.p[3] = Read(params, u"Ramp Source", clipTick) < 0.5 ? 2.0f : 0.0f;
  block.p[4] = MixEffectSeed(seed, static_cast<std::uint64_t>(index));
  const double speed = Read(params, u"Speed", clipTick);
  block.p[5] = static_cast<float>(static_cast<double>(animationTick) /
                                  static_cast<double>(crl::kTicksPerSecond) * speed / 100.0);
  block.p[rhv::project::kEffectSlotHeldBackdrop] = speed == 0.0 ? 1.0f : 0.0f;
  PackBackdropExtras(params, clipTick, block.p);
  return block;
}

void PackBackdropExtras(const EffectParamList& params, std::int64_t clipTick,
                        std::array<float, 128>& slots) {
  for (const EffectSlot& slot : BackdropSlots(rhv::project::BackdropIndex(params.type))) {
    if (slot.slot >= 6) slots[slot.slot] = static_cast<float>(Read(params, slot.param, clipTick));
  }
}

rhv::gfx::EffectBlock PackLookEffect(const rhv::project::Effect& effect, std::int64_t clipTick,
                                     std::uint64_t clipId, std::int64_t animationTick) {
  rhv::gfx::EffectBlock block;
  block.kind = 8;
  for (const EffectSlot& slot : rhv::project::kLookParamSlots) {
    block.p[slot.slot] = static_cast<float>(Read(effect, slot.param, clipTick));
  }
  block.p[88] = MixEffectSeed(static_cast<std::uint64_t>(animationTick), clipId);
  block.p[89] = static_cast<float>((animationTick / 254016000) % 4096);
  block.p[rhv::project::kEffectSlotLookPyramid] = LookNeedsNeighbourhood(effect, clipTick) ? 1 : 0;
  return block;
}

rhv::gfx::EffectBlock PackParticleEffect(const std::vector<rhv::project::EffectParam>& params,
                                         std::int64_t clipTick, std::int64_t animationTick) {
  const rhv::project::ParticleSettings s = rhv::project::ResolveParticleSettings(params, clipTick);
  rhv::gfx::EffectBlock block;
  block.kind = 15;
  block.particles.choices = {s.count, s.emitMode, s.emitter, s.shape, s.blendMode};
  const double values[] = {static_cast<double>(animationTick) / 254016000000.0,
                           s.life, s.lifeVariation, s.seed, s.emitterX, s.emitterY,
                           s.emitterWidth, s.emitterHeight, s.emitterAngle, s.direction,
                           s.spread, s.speed, s.speedVariation, s.radial, s.gravity,
                           s.gravityAngle, s.windX, s.windY, s.drag, s.turbulence,
                           s.turbulenceScale, s.turbulenceSpeed, s.orbit, s.size,
                           s.sizeVariation, s.grow, s.softness, s.aspect, s.rotation, s.spin,
                           s.spinVariation, s.alignToMotion ? 1.0 : 0.0, s.stretch, s.opacity,
                           s.fadeIn, s.fadeOut, s.colorVariation};
  static_assert(std::size(values) == std::tuple_size_v<decltype(block.particles.values)>);
  for (std::size_t i = 0; i < std::size(values); ++i) {
    block.particles.values[i] = static_cast<float>(values[i]);
  }
  for (std::size_t i = 0; i < block.particleColors.size(); ++i) {
    block.particleColors[i] = s.color.ColorAtF(s.color.ApplyExtend(static_cast<double>(i) / 15.0));
  }
  return block;
}

}  // namespace rhv::engine
