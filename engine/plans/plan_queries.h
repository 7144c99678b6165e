#pragma once

#include <cstdint>
#include <vector>

#include "engine/plans/program_frame_plan.h"

// Pure questions and rewrites of finished frame plans, run on the caller's thread.
namespace rhv::engine {

// A title, graphic, backdrop or particle layer, or any layer marked generated.
bool IsGeneratedLayer(const ProgramLayer& layer);
// A layer that decodes media of a clip: no fill, matte, adjustment, generated content, slate,
// nested plan or smart transition.
bool IsDecodableMediaLayer(const ProgramLayer& layer);

// Whether the frame is one media layer shown as decoded (0), one media layer that needs
// processing (1), or needs general compositing (2).
CompositionClass ClassifyPlan(const ProgramFramePlan& plan);

// No media-like layer lies above a generated one.
bool GeneratedLayersOnTop(const ProgramFramePlan& plan);
// Has layers, and its media part needs no general compositing.
bool IsSimplePlan(const ProgramFramePlan& plan);

// Whether the layer can be drawn at width x height without compositing work (for merging a
// nested sequence into its outer plan).
bool CanDrawLayerDirectly(const ProgramLayer& layer, std::int32_t width, std::int32_t height);

// Puts the live plan's generated layers over a plan whose only layer shows a cached preview
// frame, stretched to the live frame.
void OverlayGeneratedLayers(ProgramFramePlan& base, const ProgramFramePlan& live);

// One media clip that a coming frame decodes, for opening its decoder ahead of time.
struct DecodeSource {
  rhv::project::MediaItem media;
  std::uint64_t clipId = 0;
  std::int64_t planTime = 0;
  std::int64_t sourceTime = 0;
  std::int64_t clipEnd = 0;
  rhv::project::Motion motion;
  std::int64_t clipTime = 0;  // of the plan, clamped to the clip
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint64_t> planClipIds;  // every decoded clip of that plan
};

// Adds a source for every decodable media layer with a file to decode whose clip has none in
// `sources` yet, through nested plans and both sides of smart transitions.
void CollectDecodeSources(const ProgramFramePlan& plan, std::int64_t time,
                          const std::vector<std::uint64_t>& clipIds,
                          std::vector<DecodeSource>& sources);

// Drops every generated layer, also from private copies of the nested plans (a nested plan that
// another plan shares stays as it was); sets and returns the new class.
CompositionClass RemoveGeneratedLayers(ProgramFramePlan& plan);

// Adds the clip id of every decodable media layer, through nested plans and both sides of smart
// transitions, each id once.
void CollectMediaClipIds(const ProgramFramePlan& plan, std::vector<std::uint64_t>& clipIds);

// Export's render settings, applied to a plan and every nested plan; each nested plan is first
// replaced by a private copy. Frame blending changes the class, the compositor switch does not.
void SetPlanFrameBlending(ProgramFramePlan& plan, bool frameBlending);
void SetPlanCompositorSwitch(ProgramFramePlan& plan, std::uint8_t compositorSwitch);

}  // namespace rhv::engine
