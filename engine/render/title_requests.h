#pragma once

#include <cstdint>
#include <vector>

#include "engine/plans/program_frame_plan.h"
#include "graphics/titles/title_records.h"
#include "project/records/caption_word_timing.h"
#include "project/titles/title_text.h"

// Every title drawn by the program renderer (and whoever else draws titles like it) is asked of
// the title rasteriser through one flat request made here, so a title looks the same wherever it
// is drawn.
namespace rhv::engine {

// The request of a title at clip-local `tick` of a title `length` ticks long, for an output of
// width x height: the text shown at that time, the resolved box, normalised alignment codes and
// the per-unit runs. `words` are the caption words of a caption title, when it has them.
rhv::gfx::TitleRenderRequest MakeTitleRenderRequest(const rhv::project::TitleText& title,
                                                    std::int32_t width, std::int32_t height,
                                                    std::int64_t tick, std::int64_t length,
                                                    const rhv::project::CaptionWordTiming* words);

// The per-unit runs of the title at the tick: its unit program when it has an active one, else
// its per-unit animation split into the animation's units. Empty when nothing moves or when the
// animation's states do not match the text's units one for one (the title is then drawn still).
// Offsets, fractions of the output height in the title, become pixels.
std::vector<rhv::gfx::TitleTreatmentRun> BuildTitleUnitStates(
    const rhv::project::TitleText& title, std::int32_t width, std::int32_t height,
    std::int64_t tick, std::int64_t length, const rhv::project::CaptionWordTiming* words);

// The title that shows a slate's message (heading, then name and hint after blank lines) on a
// dark plate over the whole frame.
rhv::project::TitleText MakeDiagnosticSlateTitle(const MediaSlate& slate, std::int32_t width,
                                                 std::int32_t height);

}  // namespace rhv::engine
