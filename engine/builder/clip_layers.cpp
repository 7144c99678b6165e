#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "catalog/effects/effect_judgements.h"
#include "catalog/effects/effect_types.h"
#include "catalog/music_visualization/visualization_sources.h"
#include "engine/builder/caption_layers.h"
#include "engine/builder/clip_time.h"
#include "engine/builder/plan_builder.h"
#include "engine/plans/clip_placement.h"
#include "engine/plans/media_slates.h"
#include "engine/plans/plan_queries.h"
#include "graphics/model/graphic_instance_values.h"
#include "media/cutout/cutout_effect.h"
#include "platform/time/tick_math.h"

namespace rhv::engine {
namespace {

using rhv::project::Clip;
using rhv::project::ClipKind;
using rhv::project::MediaItem;

constexpr std::int64_t kFallbackFrameTicks = 8467200000;

// One clip being turned into its layer.
class ClipLayerBuilder {
 public:
  ClipLayerBuilder(PlanBuildContext& context, const Clip& clip, std::int64_t time)
      : context_(context),
        clip_(clip),
        time_(time),
        retimed_(RetimeClipTime(clip, time, context.sequence->settings.frameRate)) {}

  void Add(float opacity, float fade, LayerTransitionMode mode, float progress) {
    layer_.clip = clip_;
    AttachVisualizationAudio();
    layer_.transitionOpacity = opacity * fade;
    layer_.transitionMode = mode;
    layer_.transitionProgress = progress;
    AddCaptionOverlays(context_, clip_, layer_);
    switch (clip_.kind) {
      case ClipKind::Caption:
        if (FillCaptionClipLayer(context_, time_, layer_)) Append();
        return;
      case ClipKind::Title:
        return AddTitle();
      case ClipKind::Adjustment:
        if (context_.plan.layers.empty()) return;  // nothing to adjust
        layer_.isAdjustment = 1;
        return Append();
      case ClipKind::Blank:
        layer_.isColorMatte = 1;
        layer_.color = clip_.blankColor;
        return Append();
      case ClipKind::Visualization:
        return AddVisualization();
      case ClipKind::Backdrop:
      case ClipKind::Particle:
        (clip_.kind == ClipKind::Backdrop ? layer_.isBackdrop : layer_.isParticle) = 1;
        layer_.sourceTime = clip_.SourceTimeAt(retimed_);
        return Append();
      case ClipKind::Graphic:
        return AddGraphic();
      case ClipKind::Nested:
        return AddNested();
      default:
        return AddMedia();
    }
  }

 private:
  void Append() { context_.plan.layers.push_back(std::move(layer_)); }

  void Slate(MediaSlateKind kind, const MediaItem* media, std::u16string heading,
             std::u16string hint, std::string detail = {}) {
    layer_.slate = BuildMediaSlate(kind, context_.sequence->id, clip_, time_, media,
                                   std::move(heading), std::move(hint));
    layer_.slate->detail = std::move(detail);
    Append();
  }

  void AddTitle() {
    layer_.isTitle = 1;
    const std::uint64_t fontId = clip_.title.fontMediaId;
    if (fontId != 0) {
      const MediaItem* font = context_.project.FindMedia(fontId);
      if (font == nullptr) {
        return Slate(MediaSlateKind::MediaMissing, nullptr, kMissingHeading, kMissingFontHint);
      }
      if (font->offline) {
        return Slate(MediaSlateKind::MediaOffline, font, kOfflineHeading, kOfflineHint);
      }
      layer_.media = *font;
    }
    Append();
  }

  void AddVisualization() {
    layer_.isColorMatte = 1;
    layer_.isVisualization = 1;
    layer_.color = clip_.blankColor;
    if (const MediaItem* media = context_.project.FindMedia(clip_.sourceId)) {
      layer_.media = *media;
      layer_.sourceTime = SourceTimeWithHandles(clip_, retimed_, media->duration, true);
    } else {
      layer_.sourceTime = clip_.SourceTimeAt(retimed_);
    }
    Append();
  }

  void AddMedia() {
    const MediaItem* found = context_.project.FindMedia(clip_.sourceId);
    if (found == nullptr) {
      return Slate(MediaSlateKind::MediaMissing, nullptr, kMissingHeading, kMissingHint);
    }
    layer_.media = *found;
    MediaItem& media = layer_.media;
    if (rhv::project::FindCutoutEffect(clip_) != nullptr) media.softwareDecodeOnly = true;
    if (media.offline) {
      return Slate(MediaSlateKind::MediaOffline, found, kOfflineHeading, kOfflineHint);
    }
    if (media.videoStreams <= 0) {
      return Slate(MediaSlateKind::NoVideoStream, found, kNoVideoHeading, kNoVideoHint);
    }
    if (context_.options.ignoreOptimizedMedia) {
      media.optimizedState = rhv::project::OptimizedMediaState::NotRequested;
      media.optimizedPath.clear();
    } else if (context_.options.softwareDecodeOptimized &&
               media.optimizedState == rhv::project::OptimizedMediaState::Ready &&
               !media.optimizedPath.empty()) {
      media.softwareDecodeOnly = true;
    }
    if (media.stillImage) {
      layer_.sourceTime = 0;
      return Append();
    }
    layer_.sourceTime = SourceTimeWithHandles(clip_, retimed_, media.duration, true);
    // Past the last frame of the video stream the clip shows nothing.
    const std::int64_t videoEnd = media.videoDuration > 0 ? media.videoDuration : media.duration;
    const crl::Rational rate = crl::IsUsableRate(media.interpretation.frameRate)
                                   ? media.interpretation.frameRate
                                   : media.frameRate;
    const std::int64_t frame =
        crl::FrameDuration(rate) > 0 ? crl::FrameDuration(rate) : kFallbackFrameTicks;
    if (videoEnd > 0 && layer_.sourceTime >= crl::ticks::SaturatingAdd(videoEnd, frame)) return;
    Append();
  }

  void AddGraphic() {
    const rhv::project::GraphicDefinition* definition =
        context_.project.FindGraphicDefinition(clip_.graphic.definitionId);
    std::string message;
    if (definition == nullptr) {
      return Slate(MediaSlateKind::GraphicUnavailable, nullptr, kGraphicHeading, kGraphicHint,
                   kGraphicSnapshotMissing);
    }
    if (!definition->ValidateInstance(clip_.graphic, &message)) {
      return Slate(MediaSlateKind::GraphicUnavailable, nullptr, kGraphicHeading, kGraphicHint,
                   std::move(message));
    }
    layer_.isGraphic = 1;
    const std::int64_t length = definition->defaultDuration;
    const std::int64_t base = SourceTimeWithHandles(clip_, retimed_, length, true);
    const double local = static_cast<double>(clip_.graphic.syncOffset) + static_cast<double>(base);
    const double last = static_cast<double>(std::max<std::int64_t>(length, 1) - 1);
    layer_.sourceTime = static_cast<std::int64_t>(std::clamp(local, 0.0, last));
    AddGraphicSlots(*definition);
    Append();
  }

  void AddGraphicSlots(const rhv::project::GraphicDefinition& definition) {
    for (const rhv::project::GraphicMediaSlot& slot :
         rhv::project::CollectGraphicMediaSlots(definition, clip_.graphic)) {
      if (slot.mediaId == 0 || slot.nodeId.empty()) continue;
      GraphicSlotSource& source = layer_.graphicSlotSources.emplace_back();
      source.slot = slot.parameterId;
      const MediaItem* media = context_.project.FindMedia(slot.mediaId);
      if (media == nullptr || media->offline || media->videoStreams <= 0) {
        source.missing = 1;
        continue;
      }
      source.media = *media;
      const std::int64_t length = std::max<std::int64_t>(media->duration, 0);
      std::int64_t in = slot.sourceIn == rhv::project::kUnsetSourceTime || slot.sourceIn < 0
                            ? 0
                            : slot.sourceIn;
      std::int64_t out = slot.sourceOut == rhv::project::kUnsetSourceTime ? length : slot.sourceOut;
      if (length > 0) {
        in = std::min(in, length);
        out = std::min(out, length);
      }
      std::int64_t at = crl::ticks::SaturatingAdd(layer_.sourceTime, in);
      if (out > in && at >= out) at = out - 1;
      source.sourceTime = std::max<std::int64_t>(at, 0);
    }
  }

  void AddNested() {
    const std::uint64_t nestedId = clip_.sourceId;
    const rhv::project::Sequence* nested = context_.project.FindSequence(nestedId);
    if (nested == nullptr || context_.depth >= kMaxPlanNestingDepth ||
        context_.visitedSequences.contains(nestedId)) {
      return Slate(MediaSlateKind::SequenceUnavailable, nullptr, kSequenceHeading, kSequenceHint);
    }
    const std::int64_t nestedDuration = nested->Duration();
    std::int64_t nestedTime = 0;
    if (time_ >= clip_.timelineStart && time_ < rhv::project::ClipEnd(clip_)) {
      nestedTime = clip_.SourceTimeAt(retimed_);
      if (nestedTime < 0 || nestedTime >= nestedDuration) return;
    } else {
      nestedTime = SourceTimeWithHandles(clip_, retimed_, nestedDuration, true);
    }
    // Only cycles are refused: the id leaves the set again once this level is built, so a
    // sequence may be nested in several places.
    context_.visitedSequences.insert(nestedId);
    PlanBuildOptions options = context_.options;
    options.includeCaptions = true;
    ProgramFramePlan sub = BuildProgramFramePlanAt(context_.project, *nested, nestedTime, options,
                                                   context_.visitedSequences, context_.depth + 1);
    context_.visitedSequences.erase(nestedId);
    const NestedFrame frame = PlaceNestedFrame(*nested);
    if (CanMerge(sub, frame)) return Merge(std::move(sub), frame);
    layer_.nestedPlan = std::make_shared<ProgramFramePlan>(std::move(sub));
    Append();
  }

  // The nested sequence's frame in the outer canvas.
  struct NestedFrame {
    std::int64_t clipTime = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    LayerPlacement placement;
    bool fillsCanvas = false;
  };

  NestedFrame PlaceNestedFrame(const rhv::project::Sequence& nested) const {
    const ProgramFramePlan& plan = context_.plan;
    NestedFrame frame;
    frame.clipTime = std::clamp<std::int64_t>(time_ - clip_.timelineStart, 0,
                                              std::max<std::int64_t>(clip_.timelineDuration, 0));
    frame.width = nested->settings.width;
    frame.height = nested->settings.height;
    const PlacementSizes sizes{frame.width,      frame.height,      plan.canvasWidth,
                               plan.canvasHeight, plan.canvasWidth, plan.canvasHeight};
    const LayerPlacement& p = frame.placement =
        ComputeClipPlacement(clip_.motion, layer_, sizes, frame.clipTime, false, false);
    frame.fillsCanvas = plan.canvasWidth > 0 && plan.canvasHeight > 0 && !clip_.motion.uv.enabled &&
                        std::fabs(p.rotationDegrees) < 0.001f &&
                        std::fabs(frame.width * p.scaleX - plan.canvasWidth) < 0.5f &&
                        std::fabs(frame.height * p.scaleY - plan.canvasHeight) < 0.5f &&
                        std::fabs(p.positionX - p.anchorX * p.scaleX) < 0.5f &&
                        std::fabs(p.positionY - p.anchorY * p.scaleY) < 0.5f;
    return frame;
  }

  // A nested frame that needs nothing of its own is drawn as its layers in the outer plan.
  bool CanMerge(const ProgramFramePlan& sub, const NestedFrame& frame) const {
    if (context_.options.forceNestedSubPlans || !clip_.masks.empty() ||
        clip_.opacity.blendMode != rhv::project::BlendMode::Normal || !clip_.crop.IsEmpty() ||
        layer_.transitionMode != LayerTransitionMode::Plain || layer_.transitionOpacity < 1.0f) {
      return false;
    }
    for (const rhv::project::Effect& effect : clip_.effects) {
      if (effect.enabled && !rhv::project::IsAudioEffect(effect.type) &&
          !rhv::project::IsEffectNeutralAt(effect, frame.clipTime)) {
        return false;
      }
    }
    bool direct = true;
    for (const ProgramLayer& layer : sub.layers) {
      if (layer.isAdjustment != 0 ||
          layer.clip.opacity.blendMode != rhv::project::BlendMode::Normal) {
        return false;
      }
      direct = direct && CanDrawLayerDirectly(layer, frame.width, frame.height);
    }
    return frame.fillsCanvas || direct;
  }

  void Merge(ProgramFramePlan sub, const NestedFrame& frame) {
    const ProgramFramePlan& plan = context_.plan;
    const float k = static_cast<float>(clip_.opacity.opacity.ValueAt(frame.clipTime) / 100.0) *
                    layer_.transitionOpacity;
    const bool identity = plan.canvasWidth > 0 && plan.canvasHeight > 0 &&
                          !clip_.motion.uv.enabled &&
                          clip_.motion.IsIdentity(plan.canvasWidth, plan.canvasHeight);
    for (ProgramLayer& layer : sub.layers) {
      // The layer's clip keeps its own local time at the outer frame.
      rhv::project::Clip& inner = layer.clip;
      inner.timelineStart =
          time_ - std::clamp<std::int64_t>(sub.time - inner.timelineStart, 0,
                                           std::max<std::int64_t>(inner.timelineDuration, 0));
      if (layer.nestedCanvasWidth == 0 && layer.nestedCanvasHeight == 0) {
        layer.nestedCanvasWidth = frame.width;
        layer.nestedCanvasHeight = frame.height;
        layer.nestedPlacement = frame.placement;
        layer.nestedMotion = clip_.motion;
        layer.nestedClipTime = frame.clipTime;
        layer.nestedMotionIsIdentity = identity ? 1 : 0;
      } else {
        layer.nestedPlacement = ComposePlacement(frame.placement, layer.nestedPlacement);
        layer.nestedMotionIsIdentity = layer.nestedMotionIsIdentity != 0 && identity ? 1 : 0;
        if (!identity) layer.nestedMotion = clip_.motion;
      }
      layer.nestedOwnerClipId = clip_.id;
      layer.inheritedOpacity *= k;
      layer.nestedCrop = clip_.crop;
      layer.nestedTransitionMode = layer_.transitionMode;
      layer.nestedTransitionProgress = layer_.transitionProgress;
      context_.plan.layers.push_back(std::move(layer));
    }
  }

  void AttachVisualizationAudio() {
    if (!rhv::project::HasMusicVisualization(clip_)) return;
    const MediaItem* media = context_.project.FindMedia(clip_.sourceId);
    if (media == nullptr || media->audioStreams <= 0) return;
    if (media->beats && media->beats->streamIndex == clip_.streamIndex && media->beats->bpm > 0) {
      layer_.beatsPerMinute = media->beats->bpm;
      layer_.beatConfidence = media->beats->confidence;
      for (const std::int64_t tick : media->beats->ticks) {
        layer_.beatSeconds.push_back(static_cast<double>(tick) /
                                     static_cast<double>(crl::kTicksPerSecond));
      }
    }
    // The analysis itself comes from the asset context's store once the frame worker has one.
    layer_.audioAnalysisPending = 1;
  }

  PlanBuildContext& context_;
  const Clip& clip_;
  const std::int64_t time_;
  const std::int64_t retimed_;
  ProgramLayer layer_;
};

}  // namespace

void AddClipLayer(PlanBuildContext& context, const rhv::project::Clip* clip, float opacity,
                  LayerTransitionMode mode, float progress, std::optional<std::int64_t> time) {
  const std::int64_t t = time.value_or(context.time);
  if (clip == nullptr || !clip->enabled) return;
  if (context.options.excludedClipId != 0 && clip->id == context.options.excludedClipId) return;
  const auto kind = static_cast<std::int32_t>(clip->kind);
  if (clip->kind == ClipKind::Audio || clip->kind == ClipKind::Transcript || kind > 11 ||
      kind < 0) {
    return;
  }
  if (!(opacity > 0.0f)) return;
  const double fade = clip->FadeGainAt(t - clip->timelineStart);
  if (!(fade > 0.0)) return;
  ClipLayerBuilder(context, *clip, t).Add(opacity, static_cast<float>(fade), mode, progress);
}

}  // namespace rhv::engine
