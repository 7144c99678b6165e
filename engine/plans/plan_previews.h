#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/plans/program_frame_plan.h"

// What the frame worker does to a finished plan before drawing it.
namespace rhv::engine {

// The preview reduction: the output becomes the canvas divided by the divisor (at least 1),
// each side at least 1 pixel; nested plans get private copies, reduced the same way.
void ScaleProgramFramePlan(ProgramFramePlan& plan, std::int32_t divisor);

// Stores an effect on trial with its clips, and a title animation on trial with its clip, each
// unless the plan already has one; true when anything was stored.
bool ApplyPlanPreviews(ProgramFramePlan& plan,
                       const std::optional<rhv::project::Effect>& effect,
                       const std::vector<std::uint64_t>& effectClipIds,
                       const std::optional<rhv::project::TitleAnimation>& titleAnimation,
                       std::uint64_t titleClipId);

// Gives the title layer of the stored clip the stored title animation; false when there is no
// such layer.
bool ApplyTitlePreview(ProgramFramePlan& plan);

}  // namespace rhv::engine
