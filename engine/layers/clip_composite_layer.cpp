#include "engine/layers/clip_composite_layer.h"

#include <algorithm>
#include <cmath>

#include "catalog/effects/effect_judgements.h"
#include "engine/effects/effect_blocks.h"
#include "engine/effects/texture_look_packing.h"
#include "engine/plans/clip_placement.h"
#include "media/cutout/cutout_effect.h"

namespace rhv::engine {
namespace {

using rhv::project::Clip;
using rhv::project::Effect;

constexpr std::int32_t kBorderEffect = 41;

std::int64_t ClipTickAt(const Clip& clip, std::int64_t sequenceTick) {
  return std::clamp<std::int64_t>(sequenceTick - clip.timelineStart, 0,
                                  std::max<std::int64_t>(clip.timelineDuration, 0));
}

// The compositor's transfer code of a surface's transfer tag.
std::uint32_t TransferCode(rhv::project::ColorTransfer transfer) {
  const auto code = static_cast<std::uint32_t>(transfer);
  return code >= 2 && code <= 6 ? code - 1 : 0;
}

std::uint32_t PrimariesCode(rhv::project::ColorPrimaries primaries) {
  switch (primaries) {
    case rhv::project::ColorPrimaries::Bt601:
      return 1;
    case rhv::project::ColorPrimaries::Bt2020:
      return 2;
    case rhv::project::ColorPrimaries::Dcip3:
      return 3;
    default:
      return 0;
  }
}

bool IsGeneratedSurface(const ProgramLayer& layer) {
  return layer.isTitle != 0 || layer.isGraphic != 0 || layer.isColorMatte != 0 ||
         layer.isBackdrop != 0 || layer.isParticle != 0;
}

// The nested frame's placement in the outer canvas, laid over the layer's own.
void ComposeNestedPlacement(LayerPlacement& p, const LayerPlacement& outer,
                            const LayerFrameSizes& sizes) {
  const double ex = static_cast<double>(sizes.outputWidth) / std::max(sizes.canvasWidth, 1);
  const double ey = static_cast<double>(sizes.outputHeight) / std::max(sizes.canvasHeight, 1);
  const double hx = ex * outer.scaleX;
  const double hy = ey * outer.scaleY;
  const double theta = outer.rotationDegrees * 3.14159265358979323846 / 180.0;
  const double dx = hx * (p.positionX - outer.anchorX);
  const double dy = hy * (p.positionY - outer.anchorY);
  p.positionX = static_cast<float>(ex * outer.positionX + std::cos(theta) * dx -
                                   std::sin(theta) * dy);
  p.positionY = static_cast<float>(ey * outer.positionY + std::sin(theta) * dx +
                                   std::cos(theta) * dy);
  p.scaleX = static_cast<float>(p.scaleX * hx);
  p.scaleY = static_cast<float>(p.scaleY * hy);
  p.rotationDegrees += outer.rotationDegrees;
}

LayerPlacement PlaceSurface(const ProgramLayer& layer, const rhv::media::VideoFrame& surface,
                            const LayerFrameSizes& sizes, std::int64_t clipTick) {
  const std::int32_t naturalWidth = surface.displayWidth > 0 ? surface.displayWidth : surface.width;
  const std::int32_t naturalHeight =
      surface.displayHeight > 0 ? surface.displayHeight : surface.height;
  const bool generated = IsGeneratedSurface(layer);
  const bool plainMedia = !generated && !layer.slate && !layer.nestedPlan;
  const bool nested = layer.nestedOwnerClipId != 0 && layer.nestedCanvasWidth >= 1 &&
                      layer.nestedCanvasHeight >= 1;
  PlacementSizes placementSizes{naturalWidth, naturalHeight, sizes.canvasWidth,
                                sizes.canvasHeight, sizes.outputWidth, sizes.outputHeight};
  if (nested) {
    placementSizes.canvasWidth = placementSizes.outputWidth = layer.nestedCanvasWidth;
    placementSizes.canvasHeight = placementSizes.outputHeight = layer.nestedCanvasHeight;
  }
  LayerPlacement p = ComputeClipPlacement(layer.clip.motion, layer, placementSizes, clipTick,
                                          generated, plainMedia);
  if (nested) ComposeNestedPlacement(p, layer.nestedPlacement, sizes);
  // A surface drawn smaller than its natural size (a proxy) lands at the natural size.
  if (naturalWidth > 0 && naturalHeight > 0 && surface.width > 0 && surface.height > 0 &&
      (naturalWidth != surface.width || naturalHeight != surface.height)) {
    const double kx = static_cast<double>(surface.width) / naturalWidth;
    const double ky = static_cast<double>(surface.height) / naturalHeight;
    p.scaleX = static_cast<float>(p.scaleX / std::max(kx, 0.0001));
    p.scaleY = static_cast<float>(p.scaleY / std::max(ky, 0.0001));
    p.anchorX = static_cast<float>(p.anchorX * kx);
    p.anchorY = static_cast<float>(p.anchorY * ky);
  }
  return p;
}

// The last enabled border of the clip, in output pixels.
void ApplyBorders(rhv::gfx::CompositeLayer& out, const Clip& clip, std::int64_t tick,
                  const LayerFrameSizes& sizes) {
  const double g =
      sizes.canvasWidth < 1 ? 1.0 : static_cast<double>(sizes.outputWidth) / sizes.canvasWidth;
  for (const Effect& effect : clip.effects) {
    if (!effect.enabled || static_cast<std::int32_t>(effect.type) != kBorderEffect) continue;
    auto read = [&](std::u16string_view name) {
      return rhv::project::EffectParamValueAt(effect, name, tick);
    };
    const double thickness = std::max(read(u"Thickness"), 0.0) * g;
    out.border = true;
    out.borderThickness = static_cast<float>(thickness);
    out.borderInset = read(u"Mode") >= 0.5;
    out.cornerRadius = static_cast<float>(g * std::max(read(u"Corner Radius"), 0.0));
    out.borderFeather = static_cast<float>(g * std::max(read(u"Feather"), 0.0));
    out.borderOffset =
        static_cast<float>(thickness * std::clamp(read(u"Offset"), -100.0, 100.0) / 100.0 * 0.5);
    out.borderOpacity = static_cast<float>(std::clamp(read(u"Opacity"), 0.0, 100.0) / 100.0);
    if (const rhv::project::EffectParam* color = effect.FindParam(u"Color")) {
      const auto rgba = SampleColorParameter(*color, tick, 0.5);
      out.borderColor = {rgba[0], rgba[1], rgba[2]};
    }
    out.shadowInside = read(u"Shadow Inside") >= 0.5;
    out.shadowOpacity = read(u"Shadow") >= 0.5
                            ? static_cast<float>(
                                  std::clamp(read(u"Shadow Opacity"), 0.0, 100.0) / 100.0)
                            : 0.0f;
    out.shadowDistance = static_cast<float>(g * std::max(read(u"Shadow Distance"), 0.0));
    out.shadowAngle = static_cast<float>(read(u"Shadow Angle"));
    out.shadowBlur = static_cast<float>(g * std::max(read(u"Shadow Blur"), 0.0));
    out.shadowSpread = static_cast<float>(g * read(u"Shadow Spread"));
  }
}

// Crop, opacity, blend and the transition: what every clip layer shares with an adjustment.
void ApplyClipCommons(rhv::gfx::CompositeLayer& out, const ProgramLayer& layer,
                      std::int64_t tick) {
  const Clip& clip = layer.clip;
  out.crop = {static_cast<float>(clip.crop.left.ValueAt(tick) / 100.0),
              static_cast<float>(clip.crop.top.ValueAt(tick) / 100.0),
              static_cast<float>(clip.crop.right.ValueAt(tick) / 100.0),
              static_cast<float>(clip.crop.bottom.ValueAt(tick) / 100.0)};
  out.opacity = static_cast<float>(clip.opacity.opacity.ValueAt(tick) / 100.0) *
                layer.transitionOpacity * layer.inheritedOpacity;
  out.blendMode = static_cast<std::uint32_t>(clip.opacity.blendMode);
  out.revealMode = static_cast<std::uint32_t>(layer.transitionMode);
  out.revealProgress = layer.transitionProgress;
  out.revealVariant = layer.kineticVariant;
  out.revealParams = {layer.amount, layer.direction, layer.motionBlur};
}

std::vector<rhv::gfx::CompositeEffect> EffectChain(const ProgramLayer& layer,
                                                   const EffectBlockFrame& frame,
                                                   const std::optional<Effect>& extra) {
  std::vector<rhv::gfx::CompositeEffect> chain;
  const EffectBlockOptions options{layer.honourMatteView, layer.omittedEffectId};
  for (const rhv::gfx::EffectBlock& block :
       BuildEffectBlocks(layer.clip, layer, frame, extra, options)) {
    chain.push_back(ToCompositeEffect(block));
  }
  return chain;
}

// The particle area in the emitter's groups: the five choices, then the 37 values in order
// (time and life, emitter rectangle, angles, launch, forces and appearance).
void CopyParticleArea(const rhv::gfx::EffectBlock& block, rhv::gfx::CompositeParticles& out) {
  const auto& c = block.particles.choices;
  out.particleCount = c[0];
  out.emitterSettings = {c[1], c[2], c[3]};
  out.blendMode = c[4];
  const auto& v = block.particles.values;
  std::size_t next = 0;
  auto fill = [&](auto& group) {
    for (float& value : group) value = v[next++];
  };
  fill(out.timeLifeSeedAngle);
  fill(out.emitterRect);
  fill(out.seedAngle);
  fill(out.launch);
  fill(out.forcesAndAppearance);
  out.colorRamp = block.particleColors;
}

}  // namespace

rhv::gfx::CompositeEffect ToCompositeEffect(const rhv::gfx::EffectBlock& block) {
  rhv::gfx::CompositeEffect effect;
  effect.type = static_cast<std::uint32_t>(block.kind);
  effect.params = block.p;
  const rhv::gfx::EffectGradientArea& g = block.gradient;
  effect.extras.integers = {g.shape, g.repeat, g.space};
  effect.extras.flags = {g.reverse != 0, g.dither != 0};
  effect.extras.values = {g.angle, g.centerX, g.centerY, g.scale};
  effect.extras.single = g.aspect;
  effect.extras.colorStopCount = g.colorStopCount;
  effect.extras.opacityStopCount = g.opacityStopCount;
  for (std::size_t i = 0; i < g.colorStops.size(); ++i) {
    const rhv::gfx::EffectColorStop& stop = g.colorStops[i];
    effect.colorStops[i].values = {stop.position, stop.color[0], stop.color[1], stop.color[2],
                                   stop.midpoint};
    effect.colorStops[i].interpolation = stop.interpolation;
  }
  for (std::size_t i = 0; i < g.opacityStops.size(); ++i) {
    const rhv::gfx::EffectOpacityStop& stop = g.opacityStops[i];
    effect.opacityStops[i].values = {stop.position, stop.opacity, stop.midpoint,
                                     static_cast<float>(stop.interpolation)};
  }
  if (block.kind == 15) CopyParticleArea(block, effect.particles);
  return effect;
}

rhv::gfx::CompositeLayer BuildClipLayer(const ProgramLayer& layer,
                                        const rhv::media::VideoFrame& surface,
                                        const LayerFrameSizes& sizes, std::int64_t sequenceTick,
                                        const std::optional<Effect>& extra) {
  const Clip& clip = layer.clip;
  const std::int64_t tick = ClipTickAt(clip, sequenceTick);
  rhv::gfx::CompositeLayer out;
  out.source = rhv::gfx::LayerTexture(static_cast<crl::gpu::soft::Resource*>(surface.texture.get()),
                                      surface.texture);
  out.sourceWidth = surface.width;
  out.sourceHeight = surface.height;
  out.sourceTransfer = TransferCode(surface.color.transfer);
  out.sourcePrimaries = PrimariesCode(surface.color.primaries);
  if (layer.isTitle == 0 && layer.isGraphic == 0) {
    const crl::Color& background = clip.motion.background;
    out.backgroundColor = {background.r, background.g, background.b, background.a};
  }
  const auto filter = static_cast<std::uint32_t>(clip.motion.scaleFilter);
  if (filter == 1 || filter == 2) out.sampling = filter;

  const LayerPlacement p = PlaceSurface(layer, surface, sizes, tick);
  out.position = {p.positionX, p.positionY};
  out.anchor = {p.anchorX, p.anchorY};
  out.scale = {p.scaleX, p.scaleY};
  out.rotation = p.rotationDegrees;

  ApplyBorders(out, clip, tick, sizes);
  ApplyClipCommons(out, layer, tick);

  const rhv::project::MediaItem& media = layer.media;
  const rhv::project::AlphaMode alpha = media.interpretation.alpha != rhv::project::AlphaMode::Source
                                            ? media.interpretation.alpha
                                            : media.alphaMode;
  const rhv::project::FieldOrder order =
      media.interpretation.fieldOrder != rhv::project::FieldOrder::Source
          ? media.interpretation.fieldOrder
          : media.fieldOrder;
  out.premultiplied = IsGeneratedSurface(layer) || layer.slate || layer.nestedPlan ||
                      alpha == rhv::project::AlphaMode::Premultiplied;
  out.ignoreAlpha = alpha == rhv::project::AlphaMode::Ignore &&
                    rhv::project::FindCutoutEffect(clip) == nullptr;
  out.fieldOrder = order == rhv::project::FieldOrder::UpperFirst   ? 1
                   : order == rhv::project::FieldOrder::LowerFirst ? 2
                                                                   : 0;

  const EffectBlockFrame frame{layer.sourceTime, surface.width, surface.height, tick,
                               sequenceTick};
  out.effects = EffectChain(layer, frame, extra);
  if (layer.isBackdrop != 0) {
    // The generator draws the plate the clip's own effects then work on.
    const std::int64_t animationTick =
        clip.sourceOut - clip.sourceIn >= 1 ? clip.SourceTimeAt(sequenceTick) : tick;
    const EffectParamList params{clip.backdrop.type, clip.backdrop.params};
    out.effects.insert(out.effects.begin(),
                       ToCompositeEffect(PackBackdropEffect(params, tick, animationTick, clip.id)));
  }
  if (layer.isParticle != 0) {
    // The particle system draws onto the transparent plate before the clip's own effects.
    const std::int64_t animationTick =
        clip.sourceOut - clip.sourceIn >= 1 ? clip.SourceTimeAt(sequenceTick) : tick;
    out.effects.insert(out.effects.begin(),
                       ToCompositeEffect(PackParticleEffect(clip.particle.params, tick, animationTick)));
  }
  return out;
}

rhv::gfx::CompositeLayer BuildAdjustmentLayer(const ProgramLayer& layer,
                                              std::int32_t outputWidth,
                                              std::int32_t outputHeight,
                                              std::int64_t sequenceTick,
                                              const std::optional<Effect>& extra) {
  const std::int64_t tick = ClipTickAt(layer.clip, sequenceTick);
  rhv::gfx::CompositeLayer out;
  out.adjustment = true;
  out.sourceWidth = std::max(outputWidth, 1);
  out.sourceHeight = std::max(outputHeight, 1);
  out.sourceTransfer = 3;
  out.sourcePrimaries = 0;
  out.premultiplied = true;
  ApplyClipCommons(out, layer, tick);
  const EffectBlockFrame frame{layer.sourceTime, out.sourceWidth, out.sourceHeight, tick,
                               sequenceTick};
  out.effects = EffectChain(layer, frame, extra);
  return out;
}

}  // namespace rhv::engine
