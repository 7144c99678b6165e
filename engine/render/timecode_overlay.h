#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "engine/plans/program_frame_plan.h"
#include "gpu/compositor/composite_layer.h"
#include "graphics/titles/title_rasterizer.h"
#include "platform/time/rational.h"

// The Timecode effect's text burnt into its clip's layer.
namespace rhv::engine {

// A title raster kept between frames under a key of its content.
struct TitleRasterEntry {
  std::uint64_t key = 0;
  std::uint64_t lastUse = 0;
  rhv::gfx::TitleSurface surface;
  std::uint64_t bytes = 0;
};
using TitleRasterCache = std::map<std::uint64_t, TitleRasterEntry>;

// What a Timecode overlay is drawn from.
struct TimecodeFrame {
  std::int64_t sourceTime = 0;
  std::int64_t clipTime = 0;
  std::int64_t planTime = 0;
  crl::Rational planRate{24, 1};
  std::uint64_t frameSerial = 0;
  // A final-quality or export frame: an overlay that cannot be drawn fails the frame rather than
  // leaving the picture without its burn-in.
  bool exact = false;
};

// The text the Timecode effect shows at this frame, with the effect's own field, offset and
// format.
std::u16string TimecodeText(const rhv::project::Effect& effect, const ProgramLayer& layer,
                            const TimecodeFrame& frame);

// Sets the layer's overlay from the clip's first enabled Timecode effect; nothing without one.
void AttachTimecodeOverlay(rhv::gfx::CompositeLayer& layer, const ProgramLayer& planLayer,
                           const TimecodeFrame& frame, rhv::gfx::TitleRasterizer& titles,
                           TitleRasterCache& cache);

}  // namespace rhv::engine
