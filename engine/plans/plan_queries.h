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
