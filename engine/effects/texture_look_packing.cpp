#include "engine/effects/texture_look_packing.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <span>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/effect_slots.h"
#include "catalog/gradients/gradient_model.h"
#include "engine/effects/effect_blocks.h"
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

std::int32_t TextureIndex(std::int32_t type) {
  if (type == 84) return 8;
  if (type == 85) return 9;
  return std::clamp(type - 31, 0, 7);
}

double Read(const rhv::project::Effect& effect, std::u16string_view name, std::int64_t tick) {
  return rhv::project::EffectParamValueAt(effect, name, tick);
}

double ClipSeconds(std::int64_t clipTick) {
  return static_cast<double>(clipTick) / static_cast<double>(crl::kTicksPerSecond);
}

// Textures whose motion runs on the clip's own clock rather than the wrapped sequence clock.
bool RunsOnClipClock(std::int32_t index, const rhv::project::Effect& effect, std::int64_t tick) {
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
void MoveLightLeak(rhv::gfx::EffectBlock& block, const rhv::project::Effect& effect,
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

// Whether the look needs passes over neighbouring pixels (the blur pyramid).
bool LookNeedsNeighbourhood(const rhv::project::Effect& effect, std::int64_t tick) {
  auto on = [&](std::u16string_view section) { return Read(effect, section, tick) > 0.5; };
  auto value = [&](std::u16string_view name) { return Read(effect, name, tick); };
  return (on(u"Lens") &&
          (value(u"Diffusion") > 0 || value(u"Clarity") != 0 || value(u"Soften") > 0)) ||
         (on(u"Halation") && (value(u"Halation Amount") > 0 || value(u"Bloom") > 0)) ||
         (on(u"Streaks") && value(u"Streak Amount") > 0) ||
         (on(u"Focus") && value(u"Focus Amount") > 0);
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

rhv::gfx::EffectBlock PackTextureEffect(const rhv::project::Effect& effect,
                                        std::int64_t clipTick, std::int64_t animationTick,
                                        std::uint64_t seed) {
  const std::int32_t index = TextureIndex(static_cast<std::int32_t>(effect.type));
  rhv::gfx::EffectBlock block;
  block.kind = 10;
  block.p[0] = static_cast<float>(index);
  for (const EffectSlot& slot : kTextureSlotLists[static_cast<std::size_t>(index)]) {
    block.p[slot.slot] = static_cast<float>(Read(effect, slot.param, clipTick));
  }
  block.p[4] = MixEffectSeed(static_cast<std::uint64_t>(animationTick), seed);
  block.p[5] = RunsOnClipClock(index, effect, clipTick)
                   ? static_cast<float>(ClipSeconds(clipTick))
                   : WrappedEffectSeconds(animationTick);
  if (index == kLightLeak) MoveLightLeak(block, effect, clipTick);
  if (const rhv::project::EffectParam* gradient = effect.FindParam(u"Gradient")) {
    PackGradient(block.gradient, gradient->gradient, clipTick);
  }
  return block;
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

}  // namespace rhv::engine
