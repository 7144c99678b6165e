#include "engine/previews/preview_segment_analysis.h"

#include <algorithm>
#include <cstring>

#include "catalog/effect_families/particle_effects.h"
#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/effect_types.h"
#include "media/cutout/cutout_effect.h"
#include "media/previews/effect_cost_factor.h"
#include "platform/time/tick_math.h"
#include "project/records/transition_timing.h"

namespace rhv::media {

using rhv::project::Clip;
using rhv::project::ClipKind;
using rhv::project::Curve;

namespace {

constexpr std::int32_t kMaxNestedCostDepth = 8;

// Any kind number outside the named ones is a video clip.
bool SegmentAnalysisIsVideo(ClipKind kind) {
  const auto value = static_cast<std::int32_t>(kind);
  return value < 1 || value > 11;
}

bool SegmentAnalysisHasOptimizedCopy(const rhv::project::MediaItem& item) {
  return item.optimizedState == rhv::project::OptimizedMediaState::Ready &&
         !item.optimizedPath.empty();
}

bool SegmentAnalysisOptionKeyed(const std::map<std::u16string, Curve>& curves) {
  return std::any_of(curves.begin(), curves.end(),
                     [](const auto& entry) { return !entry.second.keys.empty(); });
}

bool SegmentAnalysisMaskAnimated(const rhv::project::Mask& mask) {
  for (const Curve* curve : {&mask.feather, &mask.expand, &mask.opacity, &mask.threshold}) {
    if (!curve->keys.empty()) return true;
  }
  if (SegmentAnalysisOptionKeyed(mask.optionCurves)) return true;
  for (const auto& contour : mask.contours) {
    if (contour.IsTracked() || SegmentAnalysisOptionKeyed(contour.optionCurves)) return true;
    for (const Curve* curve : {&contour.x, &contour.y, &contour.width, &contour.height,
                               &contour.rotation, &contour.brushSize, &contour.opacity,
                               &contour.blur}) {
      if (!curve->keys.empty()) return true;
    }
    for (const auto& point : contour.points) {
      for (const Curve* curve :
           {&point.x, &point.y, &point.inX, &point.inY, &point.outX, &point.outY}) {
        if (!curve->keys.empty()) return true;
      }
    }
  }
  return false;
}

std::int64_t SegmentAnalysisClamp(std::int64_t tick, std::int64_t duration) {
  return std::clamp<std::int64_t>(tick, 0, duration);
}

}  // namespace

bool IsPreviewGeneratedClipKind(ClipKind kind) {
  return kind == ClipKind::Title || kind == ClipKind::Graphic || kind == ClipKind::Backdrop ||
         kind == ClipKind::Particle || kind == ClipKind::Caption;
}

rhv::project::ColorInfo PreviewFileColor() {
  rhv::project::ColorInfo color;
  color.matrix = rhv::project::ColorMatrix::Bt709;
  color.range = rhv::project::ColorRange::Limited;
  color.transfer = rhv::project::ColorTransfer::Bt1886;
  color.primaries = rhv::project::ColorPrimaries::Bt709;
  color.bitDepth = 8;
  return color;
}

RenderPlanKey SegmentKey(const PlaybackPreviewSegment& segment) {
  RenderPlanKey key;
  std::memcpy(&key.low, segment.identity.data(), 8);
  std::memcpy(&key.high, segment.identity.data() + 8, 8);
  return key;
}

void SetSegmentKey(PlaybackPreviewSegment& segment, const RenderPlanKey& key) {
  std::memcpy(segment.identity.data(), &key.low, 8);
  std::memcpy(segment.identity.data() + 8, &key.high, 8);
}

void CollectCurveCutPoints(std::vector<std::int64_t>& cuts, const Curve& curve, const Clip& clip,
                           std::int64_t duration) {
  for (const auto& key : curve.keys) {
    const std::int64_t t = crl::ticks::SaturatingAdd(clip.timelineStart, key.time);
    if (t > 0 && t < duration) cuts.push_back(t);
  }
}

void CollectClipCutPoints(std::vector<std::int64_t>& cuts, const Clip& clip,
                          std::int64_t duration) {
  cuts.push_back(SegmentAnalysisClamp(clip.timelineStart, duration));
  cuts.push_back(SegmentAnalysisClamp(rhv::project::ClipEnd(clip), duration));
  const auto& motion = clip.motion;
  for (const Curve* curve :
       {&motion.positionX, &motion.positionY, &motion.scale, &motion.scaleWidth, &motion.rotation,
        &motion.anchorX, &motion.anchorY, &clip.opacity.opacity, &clip.crop.left, &clip.crop.top,
        &clip.crop.right, &clip.crop.bottom}) {
    CollectCurveCutPoints(cuts, *curve, clip, duration);
  }
  for (const auto& effect : clip.effects) {
    for (const auto& param : effect.params) CollectCurveCutPoints(cuts, param.value, clip, duration);
  }
}

double MaskCost(const Clip& clip, std::uint64_t maskId) {
  const rhv::project::Mask* mask = clip.FindMask(maskId);
  if (mask == nullptr || (!mask->enabled && !mask->optionCurves.contains(u"Enabled"))) {
    return 0.0;
  }
  return SegmentAnalysisMaskAnimated(*mask) ? 0.035 : 0.008;
}

double EffectsCost(const Clip& clip, std::int64_t localTick) {
  double units = 0.0;
  for (const auto& effect : clip.effects) {
    const double cost = rhv::project::EffectRenderCostAt(effect, localTick);
    units += cost;
    if (cost > 0.0 && effect.maskId != 0) units += MaskCost(clip, effect.maskId);
  }
  if (clip.alphaMaskId != 0) units += MaskCost(clip, clip.alphaMaskId);
  return units;
}

double ClipMegapixels(const rhv::project::Project& project, const Clip& clip, std::int32_t width,
                      std::int32_t height) {
  if (width <= 0 || height <= 0) return 0.0;
  double pixels = static_cast<double>(width) * static_cast<double>(height);
  if (const rhv::project::MediaItem* item = project.FindMedia(clip.sourceId)) {
    if (SegmentAnalysisHasOptimizedCopy(*item) && item->optimizedWidth > 0 &&
        item->optimizedHeight > 0) {
      pixels = std::min(pixels, static_cast<double>(item->optimizedWidth) *
                                    static_cast<double>(item->optimizedHeight));
    } else if (item->width > 0 && item->height > 0) {
      pixels = std::min(pixels,
                        static_cast<double>(item->width) * static_cast<double>(item->height));
    }
  }
  return pixels / 1000000.0;
}

double DecodeCost(const rhv::project::Project& project, const Clip& clip) {
  if (!SegmentAnalysisIsVideo(clip.kind)) return 0.0;
  double units = rhv::project::FindCutoutEffect(clip) != nullptr ? 60.0 : 0.0;
  // Reverse playback decodes whole groups of pictures to step backwards through them.
  if (clip.speed.reverse && !clip.freezeFrame) {
    const rhv::project::MediaItem* item = project.FindMedia(clip.sourceId);
    if (item != nullptr && !SegmentAnalysisHasOptimizedCopy(*item) && !item->stillImage) {
      units += 5.0;
    }
  }
  return units;
}

double GeneratedContentCost(const rhv::project::Project& project, const Clip& clip,
                            std::int64_t localTick) {
  switch (clip.kind) {
    case ClipKind::Title: {
      const auto& animation = clip.title.animation;
      std::int64_t end = clip.timelineDuration;
      if (animation.end > animation.begin) {
        end = animation.end;
      } else if (animation.entranceDuration >= 1) {
        end = crl::ticks::SaturatingAdd(animation.begin, animation.entranceDuration);
      }
      return animation.enabled && animation.begin <= localTick && localTick < end ? 0.6 : 0.008;
    }
    case ClipKind::Graphic:
      return 0.6;
    case ClipKind::Caption: {
      const rhv::project::CaptionStyle* style = project.FindCaptionStyle(clip.caption.style);
      return style != nullptr && style->highlight.enabled ? 0.6 : 0.008;
    }
    case ClipKind::Backdrop: {
      rhv::project::Effect effect;
      effect.type = clip.backdrop.type;
      effect.params = clip.backdrop.params;
      return rhv::project::EffectRenderCostAt(effect, localTick);
    }
    case ClipKind::Particle: {
      rhv::project::Effect effect;
      effect.type = rhv::project::kParticleSystemEffectType;
      effect.params = clip.particle.params;
      return rhv::project::EffectRenderCostAt(effect, localTick);
    }
    default:
      return 0.0;
  }
}

bool HasActiveEffects(const Clip& clip, std::int64_t localTick) {
  if (clip.alphaMaskId != 0) return true;
  return std::any_of(clip.effects.begin(), clip.effects.end(), [&](const auto& effect) {
    return effect.enabled && !rhv::project::IsAudioEffect(effect.type) &&
           !rhv::project::IsEffectNeutralAt(effect, localTick);
  });
}

FrameCostEstimate EstimateFrameCost(const rhv::project::Project& project,
                                    const rhv::project::Sequence& sequence, std::int64_t tick,
                                    VisitingSet& visiting, std::int32_t depth, std::int32_t width,
                                    std::int32_t height, bool graphicsBaked) {
  FrameCostEstimate estimate;
  if (depth > kMaxNestedCostDepth) return estimate;
  for (const auto& track : sequence.TracksOfKind(rhv::project::TrackKind::Video)) {
    if (!track->enabled) continue;
    for (const auto& transition : *track->transitions) {
      const std::int64_t start = rhv::project::TransitionStart(transition);
      if (!rhv::project::IsAudioCrossfadeTransition(transition.type) && start <= tick &&
          tick < crl::ticks::SaturatingAdd(start, transition.duration)) {
        estimate.heavy = true;
      }
    }
    const Clip* clip = track.ClipAtTime(tick);
    if (clip == nullptr || !clip->enabled) continue;
    const std::int64_t local =
        std::clamp<std::int64_t>(tick - clip->timelineStart, 0, clip->timelineDuration);
    const double megapixels = ClipMegapixels(project, *clip, width, height);
    if (IsPreviewGeneratedClipKind(clip->kind)) {
      if (graphicsBaked) {
        estimate.units +=
            (GeneratedContentCost(project, *clip, local) + EffectsCost(*clip, local)) * megapixels;
      }
    } else if (clip->kind == ClipKind::Adjustment) {
      estimate.heavy = true;
    } else if (clip->kind == ClipKind::Nested) {
      const rhv::project::Sequence* nested = project.FindSequence(clip->sourceId);
      if (nested == nullptr || visiting.contains(clip->sourceId)) continue;
      visiting.insert(clip->sourceId);
      const FrameCostEstimate inner =
          EstimateFrameCost(project, *nested, std::max<std::int64_t>(clip->SourceTimeAt(tick), 0),
                            visiting, depth + 1, width, height, graphicsBaked);
      visiting.erase(clip->sourceId);
      estimate.mediaLayers += inner.mediaLayers;
      estimate.units += inner.units;
      estimate.heavy = estimate.heavy || inner.heavy || HasActiveEffects(*clip, local);
      estimate.units += (EffectsCost(*clip, local) + DecodeCost(project, *clip)) * megapixels;
    } else {
      ++estimate.mediaLayers;
      estimate.units += (EffectsCost(*clip, local) + DecodeCost(project, *clip)) * megapixels;
    }
  }
  // Two stacked media layers need compositing.
  estimate.heavy = estimate.heavy || estimate.mediaLayers > 1;
  return estimate;
}

PlaybackPreviewIndex BuildTimelinePreviewMap(const rhv::project::Project& project,
                                             std::uint64_t sequenceId,
                                             const TimelinePreviewAnalysisOptions& options) {
  PlaybackPreviewIndex map;
  map.sequenceId = sequenceId;
  map.ownFlag = options.renderOptions.renderEverywhere ? 1 : 0;
  const auto canceled = [&] { return options.cancel && options.cancel(); };
  const auto voided = [&] {
    map.segments.clear();
    return map;
  };
  const rhv::project::Sequence* sequence = project.FindSequence(sequenceId);
  if (sequence == nullptr) return map;
  const std::int64_t duration = sequence->Duration();
  if (duration <= 0) return map;
  const auto& settings = (*sequence)->settings;

  std::vector<std::int64_t> cuts{0, duration};
  const std::int64_t step = std::max<std::int64_t>(1, options.cutStep);
  for (std::int64_t t = step; t < duration; t = crl::ticks::SaturatingAdd(t, step)) {
    if (canceled()) return voided();
    cuts.push_back(t);
  }
  const auto& tracks = sequence->TracksOfKind(rhv::project::TrackKind::Video);
  for (const auto& track : tracks) {
    if (canceled()) return voided();
    for (const auto& clip : *track->clips) {
      if (options.graphicsBaked || !IsPreviewGeneratedClipKind(clip->kind)) {
        CollectClipCutPoints(cuts, *clip, duration);
      }
    }
    for (const auto& transition : *track->transitions) {
      const std::int64_t start = rhv::project::TransitionStart(transition);
      cuts.push_back(SegmentAnalysisClamp(start, duration));
      cuts.push_back(
          SegmentAnalysisClamp(crl::ticks::SaturatingAdd(start, transition.duration), duration));
    }
  }
  for (std::int64_t& cut : cuts) {
    if (cut > 0 && cut < duration) {
      cut = SegmentAnalysisClamp(crl::SnapToFrame(cut, settings.frameRate), duration);
    }
  }
  std::sort(cuts.begin(), cuts.end());
  cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());

  FileIdentityCache identities;
  NestedKeyMemo nested;
  std::vector<std::size_t> cursors(tracks.size(), 0);
  const std::int32_t width = options.width > 0 ? options.width : settings.width;
  const std::int32_t height = options.height > 0 ? options.height : settings.height;
  const double fps = settings.frameRate.den == 0
                         ? 0.0
                         : static_cast<double>(settings.frameRate.num) /
                               static_cast<double>(settings.frameRate.den);
  const double budgetMs = fps > 0.0 ? (1000.0 / fps) * 0.5 : 0.0;
  for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
    if (canceled()) return voided();
    const std::int64_t s = cuts[i];
    const std::int64_t e = cuts[i + 1];
    TransitionRanges ranges(tracks.size(), {0, 0});
    for (std::size_t t = 0; t < tracks.size(); ++t) {
      if (!tracks[t]->enabled) continue;
      const auto& transitions = *tracks[t]->transitions;
      std::size_t& cursor = cursors[t];
      while (cursor < transitions.size() &&
             crl::ticks::SaturatingAdd(rhv::project::TransitionStart(transitions[cursor]),
                                       transitions[cursor].duration) <= s) {
        ++cursor;
      }
      std::size_t last = cursor;
      while (last < transitions.size() &&
             rhv::project::TransitionStart(transitions[last]) < e) {
        ++last;
      }
      ranges[t] = {static_cast<std::int32_t>(cursor), static_cast<std::int32_t>(last)};
    }
    const std::int64_t middle = s + (e - s) / 2;
    VisitingSet visiting{sequenceId};
    const FrameCostEstimate estimate = EstimateFrameCost(project, *sequence, middle, visiting, 0,
                                                         width, height, options.graphicsBaked);
    const bool recommended =
        options.renderOptions.renderEverywhere || estimate.heavy ||
        (estimate.units > 0.0 && fps > 0.0 && EffectCostFactor() * estimate.units > budgetMs);
    RenderPlanKey key = ComputeSegmentKey(project, *sequence, s, e, tracks, ranges, identities,
                                          nested, options.cancel, width, height,
                                          options.graphicsBaked);
    if (canceled()) return voided();
    key = ApplyPreviewRenderOptions(key, options.renderOptions.hardwareDecode,
                                    options.renderOptions.encoding);
    PlaybackPreviewSegment& segment = map.segments.emplace_back();
    segment.sequenceId = sequenceId;
    segment.start = s;
    segment.end = e;
    SetSegmentKey(segment, key);
    segment.state = static_cast<std::int32_t>(recommended
                                                  ? TimelinePreviewSegmentState::Recommended
                                                  : TimelinePreviewSegmentState::NotNeeded);
    segment.width = width;
    segment.height = height;
    segment.frameRate = settings.frameRate;
    segment.color = PreviewFileColor();
    segment.blendSpace = static_cast<std::uint8_t>(settings.blendSpace);
    segment.ownFlag = options.graphicsBaked ? 1 : 0;
  }
  return map;
}

}  // namespace rhv::media
