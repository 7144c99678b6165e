#include "engine/render/effect_results.h"

#include <algorithm>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/effect_types.h"
#include "engine/plans/plan_queries.h"
#include "engine/render/generated_effects.h"
#include "engine/render/layer_sources.h"
#include "engine/render/render_keys.h"

namespace rhv::engine {
namespace {

// Generated effects whose pictures follow the frame although none of their values does.
constexpr std::int32_t kEffectResultTimecodeType = 12;
constexpr std::int32_t kEffectResultVisualizationType = 40;

bool EffectResultAudioType(std::int32_t type) {
  return (type >= 42 && type <= 45) || type == 71;
}

std::int64_t EffectResultClipTime(const ProgramLayer& layer, std::int64_t planTime) {
  return std::clamp<std::int64_t>(planTime - layer.clip.timelineStart, 0,
                                   std::max<std::int64_t>(layer.clip.timelineDuration, 0));
}

bool PlainMediaClipLayer(const ProgramLayer& layer) {
  return layer.isTitle == 0 && layer.isGraphic == 0 && layer.isBackdrop == 0 &&
         layer.isParticle == 0 && layer.isFill == 0 && layer.isAdjustment == 0 && !layer.slate &&
         !layer.nestedPlan && layer.isColorMatte == 0 && layer.isVisualization == 0 &&
         layer.compositeKind != LayerCompositeKind::Generated && !layer.smartTransition &&
         layer.clip.id != 0 && layer.clip.kind == rhv::project::ClipKind::Video;
}

std::uint64_t MixCurve(std::uint64_t h, const rhv::project::Curve& curve, std::int64_t t) {
  return render_keys::Mix(h, render_keys::DoubleHash(curve.ValueAt(t)));
}

std::uint64_t MixGradient(std::uint64_t h, const rhv::project::Gradient& g, std::int64_t t) {
  using render_keys::Mix;
  h = Mix(h, static_cast<std::uint64_t>(g.shape));
  h = Mix(h, static_cast<std::uint64_t>(g.repeat));
  h = Mix(h, static_cast<std::uint64_t>(g.space));
  h = Mix(h, (g.reverse ? 1u : 0u) | (g.dither ? 2u : 0u));
  for (const rhv::project::Curve* c : {&g.angle, &g.centerX, &g.centerY, &g.scale, &g.aspect}) {
    h = MixCurve(h, *c, t);
  }
  h = Mix(h, g.colorStops.size());
  for (const rhv::project::GradientColorStop& stop : g.colorStops) {
    h = Mix(h, stop.id);
    for (const rhv::project::Curve* c :
         {&stop.offset, &stop.red, &stop.green, &stop.blue, &stop.midpoint}) {
      h = MixCurve(h, *c, t);
    }
    h = Mix(h, static_cast<std::uint64_t>(stop.interpolation));
  }
  h = Mix(h, g.opacityStops.size());
  for (const rhv::project::GradientOpacityStop& stop : g.opacityStops) {
    h = Mix(h, stop.id);
    for (const rhv::project::Curve* c : {&stop.offset, &stop.alpha, &stop.midpoint}) {
      h = MixCurve(h, *c, t);
    }
    h = Mix(h, static_cast<std::uint64_t>(stop.interpolation));
  }
  return h;
}

std::uint64_t MixEffect(std::uint64_t h, const rhv::project::Effect& effect, std::int64_t t) {
  using render_keys::Mix;
  h = Mix(h, effect.id);
  h = Mix(h, static_cast<std::uint64_t>(static_cast<std::int32_t>(effect.type)));
  h = Mix(h, effect.enabled ? 1 : 0);
  for (const rhv::project::EffectParam& param : effect.params) {
    h = Mix(h, render_keys::Fnv(param.name));
    h = Mix(h, static_cast<std::uint64_t>(param.kind));
    h = Mix(h, param.options.size());
    for (const std::u16string& option : param.options) h = Mix(h, render_keys::Fnv(option));
    h = MixCurve(h, param.value, t);
    if (param.kind == rhv::project::EffectParamKind::Gradient) h = MixGradient(h, param.gradient, t);
    if (param.kind == rhv::project::EffectParamKind::Text) h = Mix(h, render_keys::Fnv(param.text));
    if (param.kind == rhv::project::EffectParamKind::Reference) {
      h = Mix(h, param.reference);
      h = Mix(h, param.referenceScope);
    }
  }
  return h;
}

}  // namespace

bool IsActiveChainEffect(const rhv::project::Effect& effect, std::int64_t clipTime) {
  if (!effect.enabled) return false;
  if (EffectResultAudioType(static_cast<std::int32_t>(effect.type))) return false;
  if (rhv::project::EffectTypeCategory(effect.type) == rhv::project::EffectStage::Placement) {
    return false;
  }
  return !rhv::project::IsEffectNeutralAt(effect, clipTime);
}

bool EffectResultsApply(const ProgramFramePlan& plan, const ProgramLayer& layer, bool exact,
                        bool playing) {
  if (exact || plan.effectPreview) return false;
  if (playing && !layer.media.stillImage && !layer.clip.freezeFrame) return false;
  if (!PlainMediaClipLayer(layer)) return false;
  const std::int64_t clipTime = EffectResultClipTime(layer, plan.time);
  return std::any_of(layer.clip.effects.begin(), layer.clip.effects.end(),
                     [clipTime](const rhv::project::Effect& effect) {
                       return IsActiveChainEffect(effect, clipTime);
                     });
}

std::uint64_t EffectChainKey(const ProgramFramePlan& plan, const ProgramLayer& layer,
                             std::int32_t frameWidth, std::int32_t frameHeight) {
  using render_keys::Mix;
  const rhv::project::MediaItem& media = layer.media;
  std::uint64_t h = 0xcbf29ce484222325ull;
  h = Mix(h, layer.clip.id);
  h = Mix(h, media.id);
  h = Mix(h, media.identityHigh);
  h = Mix(h, media.identityLow);
  const DecoderConfig config = MakeDecoderConfig(media);
  h = Mix(h, config.identity);
  for (const std::uint64_t v : config.values) h = Mix(h, v);
  h = Mix(h, config.softwareOnly);
  for (const std::uint8_t b : config.overrides) h = Mix(h, b);
  h = Mix(h, config.overrideDepth);
  h = Mix(h, render_keys::Fnv(LayerMediaPath(media)));
  h = Mix(h, static_cast<std::uint64_t>(layer.clip.sourceIn));
  h = Mix(h, static_cast<std::uint64_t>(layer.clip.sourceOut));
  h = Mix(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(media.width)));
  h = Mix(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(media.height)));
  h = Mix(h, plan.outputTransferCode);
  h = Mix(h, plan.outputPrimariesCode);
  h = Mix(h, plan.blendSpace);
  h = Mix(h, static_cast<std::uint64_t>(plan.bitsPerComponent));
  for (const CaptionOverlay& overlay : layer.captionOverlays) {
    if (!overlay.text) continue;
    h = Mix(h, overlay.effectId);
    h = Mix(h, CaptionOverlayKey(overlay, frameWidth, frameHeight));
    h = Mix(h, render_keys::DoubleHash(overlay.opacityPercent));
  }
  const std::int64_t clipTime = EffectResultClipTime(layer, plan.time);
  bool perFrame = false;
  for (const rhv::project::Effect& effect : layer.clip.effects) {
    if (!IsActiveChainEffect(effect, clipTime)) continue;
    h = MixEffect(h, effect, clipTime);
    const auto type = static_cast<std::int32_t>(effect.type);
    // A burned-in timecode or a music visualization draws another picture every frame, also
    // over a still or a frozen source.
    perFrame = perFrame || rhv::project::IsEffectTimeVaryingAt(effect, clipTime) ||
               type == kEffectResultTimecodeType || type == kEffectResultVisualizationType;
  }
  if (perFrame) h = Mix(h, static_cast<std::uint64_t>(plan.time));
  return h;
}

std::uint64_t EffectResultKey(std::uint64_t chainKey, std::int64_t sourceTime, std::int32_t width,
                              std::int32_t height) {
  using render_keys::Mix;
  std::uint64_t h = Mix(chainKey, static_cast<std::uint64_t>(sourceTime));
  h = Mix(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(width)));
  return Mix(h, static_cast<std::uint64_t>(static_cast<std::uint32_t>(height)));
}

rhv::gfx::CompositeRequest EffectResultRequest(const rhv::gfx::CompositeRequest& frame,
                                               const rhv::gfx::CompositeLayer& layer) {
  rhv::gfx::CompositeRequest request;
  request.width = layer.sourceWidth;
  request.height = layer.sourceHeight;
  // Kept transparent: a keyed or cut-out result is drawn over other layers later.
  request.transparent = true;
  request.ditherSeed = frame.ditherSeed;
  request.outputTransfer = frame.outputTransfer;
  request.outputPrimaries = frame.outputPrimaries;
  request.blendSpace = frame.blendSpace;
  // Half floats: a chain's values beyond white must survive until the layer's opacity and
  // blend meet them, as they do when the chain runs inside the frame's own composition.
  request.outputDepth = 16;
  rhv::gfx::CompositeLayer chain;
  chain.error = layer.error;
  chain.source = layer.source;
  chain.frameBlendSource = layer.frameBlendSource;
  chain.frameBlendWeight = layer.frameBlendWeight;
  chain.slowShutterFrames = layer.slowShutterFrames;
  chain.slowShutterFrameCount = layer.slowShutterFrameCount;
  chain.slowShutterMix = layer.slowShutterMix;
  chain.slowShutterGain = layer.slowShutterGain;
  chain.stamp = layer.stamp;
  chain.stampWidth = layer.stampWidth;
  chain.stampHeight = layer.stampHeight;
  chain.plates = layer.plates;
  chain.plateCount = layer.plateCount;
  chain.sourceWidth = layer.sourceWidth;
  chain.sourceHeight = layer.sourceHeight;
  chain.sourceTransfer = layer.sourceTransfer;
  chain.sourcePrimaries = layer.sourcePrimaries;
  chain.premultiplied = layer.premultiplied;
  chain.ignoreAlpha = layer.ignoreAlpha;
  chain.fieldOrder = layer.fieldOrder;
  chain.sampling = layer.sampling;
  chain.backgroundColor = layer.backgroundColor;
  for (const rhv::gfx::CompositeEffect& effect : layer.effects) {
    if (effect.type != rhv::gfx::kEffectPlacement) chain.effects.push_back(effect);
  }
  const float w = static_cast<float>(layer.sourceWidth);
  const float h = static_cast<float>(layer.sourceHeight);
  chain.position = {w / 2.0f, h / 2.0f};
  chain.anchor = {w / 2.0f, h / 2.0f};
  request.layers.push_back(std::move(chain));
  return request;
}

void UseEffectResult(rhv::gfx::CompositeLayer& layer, const EffectResultEntry& entry,
                     std::uint32_t transfer, std::uint32_t primaries) {
  layer.source = rhv::gfx::LayerTexture(
      static_cast<crl::gpu::soft::Resource*>(entry.texture.get()), entry.texture);
  layer.sourceWidth = entry.width;
  layer.sourceHeight = entry.height;
  layer.sourceTransfer = transfer;
  layer.sourcePrimaries = primaries;
  layer.premultiplied = true;
  layer.ignoreAlpha = false;
  layer.fieldOrder = 0;
  layer.frameBlendSource = {};
  layer.frameBlendWeight = 0.0f;
  layer.slowShutterFrames = {};
  layer.slowShutterFrameCount = 0;
  layer.stamp = {};
  layer.plates = {};
  layer.plateCount = 0;
  std::erase_if(layer.effects, [](const rhv::gfx::CompositeEffect& effect) {
    return effect.type != rhv::gfx::kEffectPlacement;
  });
}

}  // namespace rhv::engine
