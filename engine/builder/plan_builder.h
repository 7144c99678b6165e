#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <unordered_set>

#include "engine/plans/program_frame_plan.h"
#include "project/model/project.h"
#include "project/sequences/sequence.h"

namespace rhv::media {
class AudioAnalysisStore;
}

// A sequence of a project snapshot at one time, turned into a frame plan. Reads only the
// snapshot, so any thread may build plans at once.
namespace rhv::engine {

// Handed down unchanged to nested sequences.
struct PlanBuildOptions {
  // Media layers decode the media file itself, never its optimized copy.
  bool ignoreOptimizedMedia = false;
  // A media layer whose optimized copy is ready decodes it in software.
  bool softwareDecodeOptimized = false;
  std::uint64_t excludedClipId = 0;  // this clip is not drawn; 0 none
  bool includeCaptions = true;
  rhv::media::AudioAnalysisStore* audioAnalysis = nullptr;
  // Nested sequences are always drawn as plans of their own, never merged.
  bool forceNestedSubPlans = false;
};

// What the clip layers need while one plan is filled.
struct PlanBuildContext {
  std::int64_t time = 0;
  const PlanBuildOptions& options;
  const rhv::project::Sequence& sequence;
  const rhv::project::Project& project;
  ProgramFramePlan& plan;
  std::int32_t depth = 0;  // 0 for the requested sequence
  // The sequences being built further up; a nested clip naming one of them closes a cycle.
  std::unordered_set<std::uint64_t>& visitedSequences;
};

// Nesting deeper than this shows a slate.
inline constexpr std::int32_t kMaxPlanNestingDepth = 8;

ProgramFramePlan BuildProgramFramePlan(const rhv::project::Project& project,
                                       const rhv::project::Sequence& sequence, std::int64_t time,
                                       const PlanBuildOptions& options);

// The recursive core, for nested sequences.
ProgramFramePlan BuildProgramFramePlanAt(const rhv::project::Project& project,
                                         const rhv::project::Sequence& sequence,
                                         std::int64_t time, const PlanBuildOptions& options,
                                         std::unordered_set<std::uint64_t>& visitedSequences,
                                         std::int32_t depth);

// A solid layer standing in for a missing transition side; nothing at opacity 0 or below.
void AddFillLayer(ProgramFramePlan& plan, crl::Color color, float opacity,
                  LayerTransitionMode mode, float progress);

// The plan of one clip alone (a side of a smart transition), at `time` or the context's time;
// empty when the clip draws nothing.
std::shared_ptr<ProgramFramePlan> BuildClipSubPlan(PlanBuildContext& context,
                                                   const rhv::project::Clip* clip,
                                                   std::optional<std::int64_t> time);

// Appends the layer (or layers) of a clip at the opacity, transition mode and progress its
// caller decided; nothing for a clip that draws nothing.
void AddClipLayer(PlanBuildContext& context, const rhv::project::Clip* clip, float opacity,
                  LayerTransitionMode mode, float progress,
                  std::optional<std::int64_t> time = std::nullopt);

// Appends what a track shows during a transition: the two sides as layers, or one
// smart-transition layer.
void AddTransitionLayers(PlanBuildContext& context, const rhv::project::Track& track,
                         const rhv::project::Transition& transition, bool layersBelow);

}  // namespace rhv::engine
