#include "engine/previews/render_plan_key.h"

#include <algorithm>
#include <filesystem>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/effect_types.h"
#include "graphics/model/graphic_instance_values.h"
#include "platform/files/paths.h"
#include "project/captions/caption_style_resolution.h"
#include "project/records/transition_timing.h"

namespace rhv::media {

using rhv::project::Clip;
using rhv::project::ClipKind;
using rhv::project::Curve;

std::size_t NestedRangeHash::operator()(const NestedRange& range) const {
  PlanHasher state;
  state.Feed(range.sequenceId);
  state.Feed(range.start);
  state.Feed(range.end);
  return static_cast<std::size_t>(state.a ^ state.b);
}

namespace {

bool RenderPlanKeyIsGeneratedKind(ClipKind kind) {
  return kind == ClipKind::Title || kind == ClipKind::Graphic || kind == ClipKind::Backdrop ||
         kind == ClipKind::Particle || kind == ClipKind::Caption;
}

bool RenderPlanKeyClipIntersects(const Clip& clip, TickWindow window) {
  if (window.Unbounded()) return true;
  return window.start < rhv::project::ClipEnd(clip) && clip.timelineStart < window.end;
}

// Clip curves are keyed in clip-local ticks.
TickWindow RenderPlanKeyClipLocalWindow(const Clip& clip, TickWindow window) {
  if (window.Unbounded()) return window;
  return {std::max<std::int64_t>(window.start - clip.timelineStart, 0),
          std::max<std::int64_t>(window.end - clip.timelineStart, 0)};
}

void RenderPlanKeyCurve(PlanHasher& state, const Curve& curve, TickWindow window) {
  if (window.Unbounded()) {
    HashCurve(state, curve);
  } else {
    HashCurveWindow(state, curve, window);
  }
}

void RenderPlanKeyCount(PlanHasher& state, std::size_t count) {
  state.Feed(static_cast<std::uint64_t>(count));
}

void RenderPlanKeyOptionCurves(PlanHasher& state, const std::map<std::u16string, Curve>& curves,
                               TickWindow window) {
  // std::map orders by char16_t, that is by UTF-16 code unit.
  RenderPlanKeyCount(state, curves.size());
  for (const auto& [name, curve] : curves) {
    HashText(state, name);
    RenderPlanKeyCurve(state, curve, window);
  }
}

bool RenderPlanKeyTrackTakesPart(const rhv::project::Track& track, TickWindow window,
                                 bool graphicsBaked, bool hasTransitions) {
  if (hasTransitions) return true;
  const auto [first, last] = window.Unbounded()
                                 ? std::pair<std::int32_t, std::int32_t>(
                                       0, static_cast<std::int32_t>(track->clips->size()))
                                 : track.ClipRangeBetween(window.start, window.end);
  for (std::int32_t i = first; i < last; ++i) {
    const Clip& clip = *(*track->clips)[static_cast<std::size_t>(i)];
    if (clip.enabled && RenderPlanKeyClipIntersects(clip, window) &&
        (graphicsBaked || !RenderPlanKeyIsGeneratedKind(clip.kind))) {
      return true;
    }
  }
  return false;
}

void RenderPlanKeySequenceHeader(PlanHasher& state, const rhv::project::Sequence& sequence) {
  const auto& settings = sequence->settings;
  state.Feed(sequence->id);
  HashRational(state, settings.frameRate);
  state.Feed(settings.width);
  state.Feed(settings.height);
  HashRational(state, settings.pixelAspect);
  state.Feed(settings.blendSpace);
}

}  // namespace

void HashFileIdentity(PlanHasher& state, std::u16string_view path, FileIdentityCache& identities) {
  const std::u16string normal = crl::platform::LexicallyNormalForm(path);
  auto found = identities.find(normal);
  if (found == identities.end()) {
    found =
        identities.emplace(normal, crl::platform::QueryFileIdentity(std::filesystem::path(normal)))
            .first;
  }
  const crl::platform::FileIdentity& identity = found->second;
  state.Feed(identity.valid);
  state.Feed(identity.volume_serial);
  state.Feed(identity.size);
  HashText(state, identity.file_id);
  state.Feed(identity.last_write_time);
  state.Feed(identity.change_time);
}

void HashMediaItem(PlanHasher& state, const rhv::project::MediaItem* item,
                   FileIdentityCache& identities) {
  if (item == nullptr) {
    state.Feed(std::uint64_t{0});
    return;
  }
  state.Feed(std::uint64_t{1});
  state.Feed(item->identityHigh);
  state.Feed(item->identityLow);
  state.Feed(item->fileSize);
  state.Feed(item->sourceWriteStamp);
  state.Feed(item->sourceChangeStamp);
  HashPath(state, item->path);
  HashText(state, item->name);
  state.Feed(item->duration);
  state.Feed(item->videoDuration);
  HashRational(state, item->frameRate);
  state.Feed(item->width);
  state.Feed(item->height);
  state.Feed(item->videoStreams);
  state.Feed(item->videoBitDepth);
  HashRational(state, item->pixelAspect);
  state.Feed(item->fieldOrder);
  state.Feed(item->alphaMode);
  state.Feed(item->rotationDegrees);
  HashColorDescription(state, item->color);
  HashColorDescription(state, item->colorOverride);
  HashRational(state, item->interpretation.frameRate);
  HashRational(state, item->interpretation.pixelAspect);
  state.Feed(item->interpretation.fieldOrder);
  state.Feed(item->interpretation.alpha);
  state.Feed(item->interpretation.rotation);
  state.Feed(item->offline);
  state.Feed(item->optimizedState);
  HashPath(state, item->optimizedPath);
  state.Feed(item->optimizedWidth);
  state.Feed(item->optimizedHeight);
  HashText(state, item->optimizedCodec);
  HashFileIdentity(state, item->path, identities);
  const bool optimized = item->optimizedState == rhv::project::OptimizedMediaState::Ready &&
                         !item->optimizedPath.empty();
  const std::u16string& decodeFile = optimized ? item->optimizedPath : item->path;
  const bool differs = std::filesystem::path(decodeFile) != std::filesystem::path(item->path);
  state.Feed(differs);
  if (differs) HashFileIdentity(state, decodeFile, identities);
}

void HashGradient(PlanHasher& state, const rhv::project::Gradient& gradient, TickWindow window) {
  state.Feed(gradient.shape);
  state.Feed(gradient.repeat);
  state.Feed(gradient.space);
  state.Feed(gradient.reverse);
  state.Feed(gradient.dither);
  for (const Curve* curve :
       {&gradient.angle, &gradient.centerX, &gradient.centerY, &gradient.scale, &gradient.aspect}) {
    RenderPlanKeyCurve(state, *curve, window);
  }
  RenderPlanKeyCount(state, gradient.colorStops.size());
  for (const auto& stop : gradient.colorStops) {
    for (const Curve* curve : {&stop.offset, &stop.red, &stop.green, &stop.blue, &stop.midpoint}) {
      RenderPlanKeyCurve(state, *curve, window);
    }
    state.Feed(stop.interpolation);
  }
  RenderPlanKeyCount(state, gradient.opacityStops.size());
  for (const auto& stop : gradient.opacityStops) {
    for (const Curve* curve : {&stop.offset, &stop.alpha, &stop.midpoint}) {
      RenderPlanKeyCurve(state, *curve, window);
    }
    state.Feed(stop.interpolation);
  }
}

void HashEffectParameters(PlanHasher& state, const std::vector<rhv::project::EffectParam>& params,
                          TickWindow window) {
  RenderPlanKeyCount(state, params.size());
  for (const auto& param : params) {
    HashText(state, param.name);
    RenderPlanKeyCurve(state, param.value, window);
    if (param.kind == rhv::project::EffectParamKind::Gradient) {
      HashGradient(state, param.gradient, window);
    }
  }
}

void HashEffect(PlanHasher& state, const rhv::project::Effect& effect, TickWindow window) {
  state.Feed(effect.id);
  state.Feed(effect.type);
  state.Feed(effect.enabled);
  if (effect.denoiseProfile) {
    state.Feed(effect.denoiseProfile->sampleRate);
    for (float magnitude : effect.denoiseProfile->magnitude) {
      state.Mix(std::bit_cast<std::uint32_t>(magnitude));
    }
  }
  HashEffectParameters(state, effect.params, window);
}

void HashMask(PlanHasher& state, const rhv::project::Mask& mask, TickWindow window) {
  state.Feed(mask.enabled);
  state.Feed(mask.antialias);
  state.Feed(mask.invert);
  state.Feed(mask.falloff);
  state.Feed(mask.direction);
  for (const Curve* curve : {&mask.feather, &mask.expand, &mask.opacity, &mask.threshold}) {
    RenderPlanKeyCurve(state, *curve, window);
  }
  RenderPlanKeyOptionCurves(state, mask.optionCurves, window);
  RenderPlanKeyCount(state, mask.contours.size());
  for (const auto& contour : mask.contours) {
    state.Feed(contour.id);
    state.Feed(contour.enabled);
    state.Feed(contour.tracking ? contour.tracking->fingerprint : std::uint64_t{0});
    state.Feed(contour.tracking ? contour.tracking->start : std::int64_t{0});
    state.Feed(contour.tracking ? contour.tracking->end : std::int64_t{0});
    state.Feed(contour.shape);
    state.Feed(contour.combine);
    for (const Curve* curve :
         {&contour.x, &contour.y, &contour.width, &contour.height, &contour.rotation,
          &contour.brushSize, &contour.opacity, &contour.blur}) {
      RenderPlanKeyCurve(state, *curve, window);
    }
    RenderPlanKeyOptionCurves(state, contour.optionCurves, window);
    RenderPlanKeyCount(state, contour.points.size());
    for (const auto& point : contour.points) {
      state.Feed(point.id);
      for (const Curve* curve :
           {&point.x, &point.y, &point.inX, &point.inY, &point.outX, &point.outY}) {
        RenderPlanKeyCurve(state, *curve, window);
      }
    }
    state.Feed(contour.scoreWidth);
    state.Feed(contour.scoreHeight);
    RenderPlanKeyCount(state, contour.scores.size());
    for (std::uint8_t score : contour.scores)
      state.Feed(score);
  }
}

void HashMotion(PlanHasher& state, const rhv::project::Motion& motion, TickWindow window) {
  state.Feed(motion.scaleMode);
  state.Feed(motion.scaleFilter);
  HashColor(state, motion.background);
  RenderPlanKeyCurve(state, motion.positionX, window);
  RenderPlanKeyCurve(state, motion.positionY, window);
  KeyRange spatial{0, motion.positionSpatial.size()};
  if (!window.Unbounded() && !motion.positionSpatial.empty() && window.start < window.end) {
    spatial = GoverningKeys(motion.positionSpatial, window);
  }
  RenderPlanKeyCount(state, spatial.last - spatial.first);
  for (std::size_t i = spatial.first; i < spatial.last; ++i) {
    const auto& key = motion.positionSpatial[i];
    state.Feed(key.time);
    state.Feed(key.interpolation);
    state.Feed(key.outTangentX);
    state.Feed(key.outTangentY);
    state.Feed(key.inTangentX);
    state.Feed(key.inTangentY);
  }
  RenderPlanKeyCurve(state, motion.scale, window);
  RenderPlanKeyCurve(state, motion.scaleWidth, window);
  state.Feed(motion.uniformScale);
  for (const Curve* curve : {&motion.rotation, &motion.anchorX, &motion.anchorY}) {
    RenderPlanKeyCurve(state, *curve, window);
  }
  const auto& uv = motion.uv;
  if (uv.IsIdentity()) return;
  state.Feed(uv.enabled);
  state.Feed(uv.wrap);
  for (const Curve* curve : {&uv.offsetU, &uv.offsetV, &uv.velocityU, &uv.velocityV, &uv.tileU,
                             &uv.tileV, &uv.rotation}) {
    RenderPlanKeyCurve(state, *curve, window);
  }
}

void HashTransition(PlanHasher& state, const rhv::project::Transition& transition,
                    TickWindow window) {
  state.Feed(transition.id);
  state.Feed(transition.type);
  state.Feed(transition.cutPoint);
  state.Feed(transition.duration);
  state.Feed(transition.alignment);
  state.Feed(transition.outgoingClipId);
  state.Feed(transition.incomingClipId);
  RenderPlanKeyCount(state, transition.package.size());
  for (char byte : transition.package)
    state.Feed(static_cast<std::uint8_t>(byte));
  state.Feed(static_cast<std::uint32_t>(transition.packageVersion));
  state.Feed(transition.packageSeed);
  state.Feed(transition.freeze);
  if (transition.freeze) state.Feed(transition.freezePhase);
  HashEffectParameters(state, transition.params, window);
}

bool EffectMattersIn(const rhv::project::Effect& effect, std::int64_t start, std::int64_t end) {
  if (!effect.enabled || rhv::project::IsAudioEffect(effect.type)) return false;
  start = std::max<std::int64_t>(start, 0);
  if (end == kUnboundedTick || start >= end) {
    end = start;
  } else {
    end = end - 1;
  }
  if (!rhv::project::IsEffectNeutralAt(effect, start) ||
      !rhv::project::IsEffectNeutralAt(effect, end)) {
    return true;
  }
  if (start < end && !rhv::project::IsEffectNeutralAt(effect, start + (end - start) / 2)) {
    return true;
  }
  const auto keyedInside = [&](const Curve& curve) {
    for (const auto& key : curve.keys) {
      if (key.time >= start && key.time <= end) return true;
    }
    return false;
  };
  for (const auto& param : effect.params) {
    if (keyedInside(param.value)) return true;
    if (param.kind != rhv::project::EffectParamKind::Gradient) continue;
    const auto& g = param.gradient;
    for (const Curve* curve : {&g.angle, &g.centerX, &g.centerY, &g.scale, &g.aspect}) {
      if (keyedInside(*curve)) return true;
    }
    for (const auto& stop : g.colorStops) {
      for (const Curve* curve : {&stop.offset, &stop.red, &stop.green, &stop.blue}) {
        if (keyedInside(*curve)) return true;
      }
    }
    for (const auto& stop : g.opacityStops) {
      if (keyedInside(stop.offset) || keyedInside(stop.alpha)) return true;
    }
  }
  return false;
}

void HashClip(PlanHasher& state, PlanKeyContext& context, const rhv::project::Sequence& sequence,
              const Clip& clip, TickWindow window, std::int32_t depth) {
  const bool generated = RenderPlanKeyIsGeneratedKind(clip.kind);
  if (!context.graphicsBaked && generated) return;
  state.Feed(clip.id);
  state.Feed(clip.kind);
  state.Feed(clip.sourceId);
  state.Feed(clip.streamIndex);
  state.Feed(clip.sourceIn);
  state.Feed(clip.sourceOut);
  state.Feed(clip.timelineStart);
  state.Feed(clip.timelineDuration);
  HashRational(state, clip.speed.rate);
  state.Feed(clip.speed.reverse);
  state.Feed(clip.enabled);
  HashText(state, clip.name);
  if (clip.freezeFrame) {
    state.Feed(std::uint64_t{1});
    state.Feed(clip.freezeSourceTick);
  }
  const TickWindow local = RenderPlanKeyClipLocalWindow(clip, window);
  const bool nested = clip.kind == ClipKind::Nested;
  if (nested) {
    state.Feed(clip.opacity.blendMode);
  } else {
    state.Feed(clip.fadeIn);
    state.Feed(clip.fadeOut);
    HashMotion(state, clip.motion, local);
    RenderPlanKeyCurve(state, clip.opacity.opacity, local);
    state.Feed(clip.opacity.blendMode);
    for (const Curve* curve :
         {&clip.crop.left, &clip.crop.top, &clip.crop.right, &clip.crop.bottom}) {
      RenderPlanKeyCurve(state, *curve, local);
    }
  }
  state.Feed(clip.alphaMaskId);
  if (const auto* mask = clip.FindMask(clip.alphaMaskId)) HashMask(state, *mask, local);
  for (const auto& effect : clip.effects) {
    if (!effect.enabled || effect.maskId == 0) continue;
    state.Feed(effect.maskId);
    state.Feed(effect.maskInverted);
    if (const auto* mask = clip.FindMask(effect.maskId)) HashMask(state, *mask, local);
  }
  std::uint64_t mattering = 0;
  for (const auto& effect : clip.effects) {
    if (!EffectMattersIn(effect, local.Unbounded() ? 0 : local.start,
                         local.Unbounded() ? kUnboundedTick : local.end)) {
      continue;
    }
    HashEffect(state, effect, local);
    ++mattering;
  }
  state.Feed(mattering);
  if (context.graphicsBaked && generated)
    HashGeneratedContent(state, context, sequence, clip, local);
  if (clip.kind == ClipKind::Blank) HashColor(state, clip.blankColor);
  if (nested) {
    if (depth >= 8 || context.visiting.contains(clip.sourceId)) return;
    context.visiting.insert(clip.sourceId);
    if (const auto* source = context.project.FindSequence(clip.sourceId)) {
      NestedRange range{clip.sourceId, kUnboundedTick, kUnboundedTick};
      if (!window.Unbounded()) {
        const std::int64_t from = std::max(window.start, clip.timelineStart);
        const std::int64_t to = std::min(window.end, rhv::project::ClipEnd(clip));
        if (to <= from) {
          range.start = 0;
          range.end = 0;
        } else {
          const std::int64_t s1 = clip.SourceTimeAt(from);
          const std::int64_t s2 = clip.SourceTimeAt(to - 1);
          range.start = std::min(s1, s2);
          range.end = std::max(s1, s2) + 1;
        }
      }
      auto found = context.nested.find(range);
      if (found == context.nested.end()) {
        PlanHasher inner;
        HashSequenceRange(inner, context, *source, {range.start, range.end}, depth + 1);
        found = context.nested.emplace(range, inner.Finish()).first;
      }
      state.Feed(found->second.low);
      state.Feed(found->second.high);
    }
    context.visiting.erase(clip.sourceId);
    return;
  }
  if (clip.kind == ClipKind::Video) {
    HashMediaItem(state, context.project.FindMedia(clip.sourceId), context.identities);
  }
}

void HashSequenceRange(PlanHasher& state, PlanKeyContext& context,
                       const rhv::project::Sequence& sequence, TickWindow window,
                       std::int32_t depth) {
  RenderPlanKeySequenceHeader(state, sequence);
  std::int64_t counter = 0;
  for (const auto& track : sequence.TracksOfKind(rhv::project::TrackKind::Video)) {
    if (!track->enabled) continue;
    std::vector<const rhv::project::Transition*> transitions;
    for (const auto& transition : *track->transitions) {
      const std::int64_t start = rhv::project::TransitionStart(transition);
      if (window.Unbounded() ||
          (window.start < start + transition.duration && start < window.end)) {
        transitions.push_back(&transition);
      }
    }
    if (!RenderPlanKeyTrackTakesPart(track, window, context.graphicsBaked, !transitions.empty())) {
      continue;
    }
    state.Feed(counter);
    state.Feed(track->id);
    state.Feed(track->kind);
    for (const auto& handle : *track->clips) {
      if (handle->enabled && RenderPlanKeyClipIntersects(*handle, window)) {
        HashClip(state, context, sequence, *handle, window, depth);
      }
    }
    for (const auto* transition : transitions)
      HashTransition(state, *transition, window);
    ++counter;
  }
}

RenderPlanKey ComputeSegmentKey(const rhv::project::Project& project,
                                const rhv::project::Sequence& sequence, std::int64_t start,
                                std::int64_t end,
                                const std::vector<rhv::project::Track>& videoTracks,
                                const TransitionRanges& transitionRanges,
                                FileIdentityCache& identities, NestedKeyMemo& nested,
                                const std::function<bool()>& canceled, std::int32_t renderWidth,
                                std::int32_t renderHeight, bool graphicsBaked) {
  const auto isCanceled = [&] { return canceled && canceled(); };
  PlanHasher state;
  const auto& settings = sequence->settings;
  state.Feed(sequence->id);
  state.Feed(start);
  state.Feed(end);
  HashRational(state, settings.frameRate);
  state.Feed(settings.width);
  state.Feed(settings.height);
  HashRational(state, settings.pixelAspect);
  state.Feed(settings.blendSpace);
  if (renderWidth > 0 && renderHeight > 0 &&
      (renderWidth != settings.width || renderHeight != settings.height)) {
    state.Feed(renderWidth);
    state.Feed(renderHeight);
  }
  if (graphicsBaked) state.Feed(std::uint64_t{1});
  PlanKeyContext context{project, identities, nested, {sequence->id}, graphicsBaked};
  const TickWindow window{start, end};
  std::int64_t counter = 0;
  for (std::size_t t = 0; t < videoTracks.size(); ++t) {
    if (isCanceled()) return {};
    const auto& track = videoTracks[t];
    if (!track->enabled) continue;
    const auto transitions =
        t < transitionRanges.size() ? transitionRanges[t] : std::pair<std::int32_t, std::int32_t>{};
    const bool hasTransitions = transitions.second > transitions.first;
    if (!RenderPlanKeyTrackTakesPart(track, window, graphicsBaked, hasTransitions)) continue;
    state.Feed(counter);
    state.Feed(track->id);
    state.Feed(track->kind);
    const auto [first, last] = track.ClipRangeBetween(start, end);
    for (std::int32_t i = first; i < last; ++i) {
      if (isCanceled()) return {};
      const Clip& clip = *(*track->clips)[static_cast<std::size_t>(i)];
      if (clip.enabled && RenderPlanKeyClipIntersects(clip, window)) {
        HashClip(state, context, sequence, clip, window, 0);
      }
    }
    const auto& list = *track->transitions;
    for (std::int32_t i = std::max(transitions.first, 0);
         i < transitions.second && static_cast<std::size_t>(i) < list.size(); ++i) {
      HashTransition(state, list[static_cast<std::size_t>(i)], window);
    }
    ++counter;
  }
  return state.Finish();
}

RenderPlanKey ApplyPreviewRenderOptions(const RenderPlanKey& key, bool hardwareDecode,
                                        std::int32_t encoding) {
  if (hardwareDecode && encoding == 0) return key;
  PlanHasher state;
  state.Feed(key.low);
  state.Feed(key.high);
  state.Feed(hardwareDecode);
  state.Feed(encoding);
  return state.Finish();
}

void HashTitle(PlanHasher& state, const rhv::project::TitleText& title) {
  HashText(state, title.text);
  HashText(state, title.fontFamily);
  state.Feed(title.fontMediaId);
  state.Feed(title.fontSize);
  state.Feed(title.bold);
  state.Feed(title.italic);
  state.Feed(title.tracking);
  state.Feed(title.lineHeight);
  state.Feed(title.multiline);
  state.Feed(title.wordWrap);
  for (double value : {title.boxX, title.boxY, title.boxWidth, title.boxHeight})
    state.Feed(value);
  state.Feed(title.align);
  state.Feed(title.verticalAlign);
  for (double value :
       {title.paddingLeft, title.paddingTop, title.paddingRight, title.paddingBottom}) {
    state.Feed(value);
  }
  HashColor(state, title.fill);
  state.Feed(title.strokeEnabled);
  state.Feed(title.strokeWidth);
  HashColor(state, title.strokeColor);
  state.Feed(title.shadowEnabled);
  for (double value :
       {title.shadowOffsetX, title.shadowOffsetY, title.shadowBlur, title.shadowOpacity}) {
    state.Feed(value);
  }
  HashColor(state, title.shadowColor);
  state.Feed(title.backgroundEnabled);
  HashColor(state, title.backgroundColor);
  state.Feed(title.backgroundRadius);
  state.Feed(title.backgroundFit);
  // The per-group programs are left out: they are worked out from what is fed here.
  const auto& animation = title.animation;
  state.Feed(animation.enabled);
  state.Feed(animation.preset);
  state.Feed(animation.unit);
  state.Feed(animation.entranceDuration);
  state.Feed(animation.begin);
  state.Feed(animation.end);
  state.Feed(animation.timing);
  RenderPlanKeyCount(state, animation.marks.size());
  for (std::int64_t mark : animation.marks)
    state.Feed(mark);
  const auto& motion = animation.motion;
  state.Feed(motion.ease);
  state.Feed(motion.preState);
  state.Feed(motion.order);
  state.Feed(motion.seed);
  state.Feed(motion.overlap);
  state.Feed(motion.syncOffset);
  state.Feed(motion.unitDuration);
  for (double value :
       {motion.offsetX, motion.offsetY, motion.scaleX, motion.scaleY, motion.rotation, motion.skewX,
        motion.skewY, motion.opacity, motion.colorMix}) {
    state.Feed(value);
  }
  HashColor(state, motion.color);
  const auto& marquee = animation.marquee;
  state.Feed(marquee.direction);
  state.Feed(marquee.cadence);
  state.Feed(marquee.alignment);
  state.Feed(marquee.speed);
  state.Feed(marquee.pauseSeconds);
  state.Feed(marquee.rotation);
}

void HashCaptionStyle(PlanHasher& state, const rhv::project::CaptionStyle& style) {
  // Neither the id nor the name: a renamed style keeps its previews.
  HashTitle(state, style.look);
  state.Feed(style.fontSizeFraction);
  state.Feed(style.opacity);
  const auto& placement = style.placement;
  state.Feed(placement.anchor);
  for (double value :
       {placement.marginFraction, placement.sideMarginFraction, placement.widthFraction,
        placement.heightFraction, placement.customX, placement.customY}) {
    state.Feed(value);
  }
  const auto& highlight = style.highlight;
  state.Feed(highlight.enabled);
  HashColor(state, highlight.spokenFill);
  HashColor(state, highlight.saidFill);
  state.Feed(highlight.comingOpacity);
  state.Feed(highlight.spokenScale);
  state.Feed(highlight.attack);
  state.Feed(style.window);
  state.Feed(style.runWords);
  state.Feed(style.textCase);
}

void HashGraphicClip(PlanHasher& state, PlanKeyContext& context, const Clip& clip) {
  const auto* definition = context.project.FindGraphicDefinition(clip.graphic.definitionId);
  if (definition == nullptr) {
    state.Feed(std::uint64_t{0});
    return;
  }
  state.Feed(std::uint64_t{1});
  HashUtf8Text(state, definition->sourceHash);
  state.Feed(definition->presetVersion);
  state.Feed(clip.graphic.syncOffset);
  RenderPlanKeyCount(state, clip.graphic.overrides.size());
  for (const auto& override : clip.graphic.overrides) {
    const auto& value = override.value;
    HashUtf8Text(state, override.parameterId);
    state.Feed(value.type);
    HashText(state, value.text);
    HashCurve(state, value.number);
    for (const Curve* curve :
         {&value.color.red, &value.color.green, &value.color.blue, &value.color.alpha}) {
      HashCurve(state, *curve);
    }
    state.Feed(value.toggle);
    state.Feed(value.choice);
    HashCurve(state, value.x);
    HashCurve(state, value.y);
    HashUtf8Text(state, value.sound);
    state.Feed(value.mediaId);
    state.Feed(value.sourceIn);
    state.Feed(value.sourceOut);
  }
  for (const auto& slot : rhv::project::CollectGraphicMediaSlots(*definition, clip.graphic)) {
    if (slot.mediaId == 0) {
      state.Feed(std::uint64_t{0});
      continue;
    }
    state.Feed(std::uint64_t{1});
    HashMediaItem(state, context.project.FindMedia(slot.mediaId), context.identities);
  }
}

void HashGeneratedContent(PlanHasher& state, PlanKeyContext& context,
                          const rhv::project::Sequence& sequence, const Clip& clip,
                          TickWindow local) {
  switch (clip.kind) {
    case ClipKind::Title:
      HashTitle(state, clip.title);
      break;
    case ClipKind::Graphic:
      HashGraphicClip(state, context, clip);
      break;
    case ClipKind::Backdrop:
      state.Feed(clip.backdrop.type);
      HashEffectParameters(state, clip.backdrop.params, local);
      break;
    case ClipKind::Particle:
      HashEffectParameters(state, clip.particle.params, local);
      break;
    case ClipKind::Caption: {
      state.Feed(clip.caption.transcriptClip);
      state.Feed(clip.caption.style);
      const auto* style = context.project.FindCaptionStyle(clip.caption.style);
      HashCaptionStyle(state, style != nullptr
                                  ? *style
                                  : rhv::project::ResolveCaptionStyle(context.project, sequence));
      const Clip* words = sequence.FindClip(clip.caption.transcriptClip);
      const auto* track = sequence.FindTrackOfClip(clip.caption.transcriptClip);
      if (words == nullptr || words->kind != ClipKind::Transcript || !words->enabled ||
          track == nullptr || !(*track)->enabled) {
        state.Feed(std::uint64_t{0});
        break;
      }
      state.Feed(std::uint64_t{1});
      state.Feed(words->timelineStart);
      state.Feed(words->timelineDuration);
      state.Feed(words->sourceIn);
      state.Feed(words->sourceOut);
      const auto& transcript = words->transcript;
      HashText(state, transcript.locale);
      state.Feed(transcript.origin);
      RenderPlanKeyCount(state, transcript.words.size());
      for (const auto& word : transcript.words) {
        state.Feed(word.sourceStart);
        state.Feed(word.sourceEnd);
        HashText(state, word.text);
      }
      RenderPlanKeyCount(state, transcript.breakTicks.size());
      for (std::int64_t tick : transcript.breakTicks)
        state.Feed(tick);
      RenderPlanKeyCount(state, transcript.cueStyleOverrides.size());
      for (const auto& entry : transcript.cueStyleOverrides) {
        state.Feed(entry.sourceStart);
        state.Feed(entry.preset);
        state.Feed(entry.hasBold);
        state.Feed(entry.bold);
        state.Feed(entry.hasItalic);
        state.Feed(entry.italic);
        state.Feed(entry.align);
      }
      break;
    }
    default:
      break;
  }
}

}  // namespace rhv::media
