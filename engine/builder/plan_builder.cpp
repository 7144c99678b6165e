#include "engine/builder/plan_builder.h"

#include <utility>

#include "engine/builder/caption_layers.h"
#include "engine/plans/plan_queries.h"

namespace rhv::engine {
namespace {

// Audio crossfades leave the picture alone.
bool IsAudioCrossfade(std::int32_t type) { return type == 55 || type == 56; }

LayerCompositeKind CompositeKindOf(const ProgramLayer& layer) {
  if (layer.isAdjustment != 0) return LayerCompositeKind::Adjustment;
  if (layer.isTitle != 0 || layer.isGraphic != 0 || layer.isBackdrop != 0 ||
      layer.isParticle != 0) {
    return LayerCompositeKind::Generated;
  }
  if (layer.nestedPlan) return LayerCompositeKind::NestedPlan;
  return LayerCompositeKind::Media;
}

}  // namespace

ProgramFramePlan BuildProgramFramePlan(const rhv::project::Project& project,
                                       const rhv::project::Sequence& sequence, std::int64_t time,
                                       const PlanBuildOptions& options) {
  std::unordered_set<std::uint64_t> visited{sequence->id};
  return BuildProgramFramePlanAt(project, sequence, time, options, visited, 0);
}

ProgramFramePlan BuildProgramFramePlanAt(const rhv::project::Project& project,
                                         const rhv::project::Sequence& sequence,
                                         std::int64_t time, const PlanBuildOptions& options,
                                         std::unordered_set<std::uint64_t>& visitedSequences,
                                         std::int32_t depth) {
  ProgramFramePlan plan;
  const rhv::project::SequenceSettings& settings = sequence->settings;
  plan.sequenceId = sequence->id;
  plan.time = time;
  plan.canvasWidth = plan.outputWidth = settings.width;
  plan.canvasHeight = plan.outputHeight = settings.height;
  plan.blendSpace = settings.blendSpace == rhv::project::BlendSpace::Gamma ? 1 : 0;
  plan.frameRate = settings.frameRate;
  plan.graphicDefinitions = project->graphicDefinitions;
  PlanBuildContext context{time, options, sequence, project, plan, depth, visitedSequences};
  for (const rhv::project::Track& track : sequence->videoTracks) {
    if (!track->enabled) continue;
    const bool layersBelow = !plan.layers.empty();
    const rhv::project::Transition* transition = track.TransitionAt(time);
    if (transition != nullptr && !IsAudioCrossfade(transition->type)) {
      AddTransitionLayers(context, track, *transition, layersBelow);
    } else {
      AddClipLayer(context, track.ClipAtTime(time), 1.0f, LayerTransitionMode::Plain, 1.0f);
    }
  }
  if (options.includeCaptions) AddSequenceCaptionLayer(plan, project, sequence, time);
  for (ProgramLayer& layer : plan.layers) layer.compositeKind = CompositeKindOf(layer);
  plan.compositionClass = ClassifyPlan(plan);
  return plan;
}

void AddFillLayer(ProgramFramePlan& plan, crl::Color color, float opacity,
                  LayerTransitionMode mode, float progress) {
  if (!(opacity > 0.0f)) return;
  ProgramLayer& layer = plan.layers.emplace_back();
  layer.isFill = 1;
  layer.color = color;
  layer.transitionOpacity = opacity;
  layer.transitionMode = mode;
  layer.transitionProgress = progress;
}

std::shared_ptr<ProgramFramePlan> BuildClipSubPlan(PlanBuildContext& context,
                                                   const rhv::project::Clip* clip,
                                                   std::optional<std::int64_t> time) {
  if (clip == nullptr) return nullptr;
  ProgramFramePlan& outer = context.plan;
  const std::size_t before = outer.layers.size();
  AddClipLayer(context, clip, 1.0f, LayerTransitionMode::Plain, 1.0f, time);
  if (outer.layers.size() == before) return nullptr;
  auto sub = std::make_shared<ProgramFramePlan>();
  sub->layers.assign(std::make_move_iterator(outer.layers.begin() +
                                             static_cast<std::ptrdiff_t>(before)),
                     std::make_move_iterator(outer.layers.end()));
  outer.layers.resize(before);
  for (ProgramLayer& layer : sub->layers) layer.compositeKind = LayerCompositeKind::Media;
  sub->outputWidth = outer.outputWidth;
  sub->outputHeight = outer.outputHeight;
  sub->canvasWidth = outer.canvasWidth;
  sub->canvasHeight = outer.canvasHeight;
  sub->frameRate = outer.frameRate;
  sub->sequenceId = outer.sequenceId;
  sub->graphicDefinitions = outer.graphicDefinitions;
  sub->time = time.value_or(outer.time);
  sub->outputTransferCode = 4;
  sub->outputPrimariesCode = 2;
  sub->bitsPerComponent = 16;
  sub->isSubPlan = 1;
  sub->compositionClass = ClassifyPlan(*sub);
  return sub;
}

}  // namespace rhv::engine
