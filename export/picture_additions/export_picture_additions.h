#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "engine/plans/program_frame_plan.h"
#include "export/captions/caption_track.h"
#include "export/settings/render_settings.h"
#include "platform/colors/cube_lut.h"
#include "platform/time/rational.h"
#include "project/clips/media_item.h"

// What an export adds to every frame plan beyond the sequence: the output colour stage, which
// grades the layers present when it is applied, and overlays appended above it (an image, a
// name label, a timecode, burned-in captions), which it never grades. Geometry is worked out in
// output pixels (the plan's output size, else its canvas) and placed in canvas units.
namespace rhv::exporting {

// The layer ids of the overlays, as source and clip ids.
inline constexpr std::int64_t kImageOverlayLayerId = -4;
inline constexpr std::int64_t kNameOverlayLayerId = -3;
inline constexpr std::int64_t kTimecodeOverlayLayerId = -2;

// Methods 1 and 2 pass; any other becomes 0.
void ApplyExportToneMapping(engine::ProgramFramePlan& plan, const RenderSettings& settings);
// Kind 1 takes the loaded LUT; otherwise the built-in look of that name, when there is one. The
// output stage moves in both cases.
void ApplyExportLook(engine::ProgramFramePlan& plan, const RenderSettings& settings,
                     const std::shared_ptr<const crl::color::CubeLut>& loadedLut);
void ApplyExportSdrConform(engine::ProgramFramePlan& plan, const RenderSettings& settings);

// The overlay image touching the frame edge its anchor names (no margin), scaled by the size
// percent in canvas space, or pixel for pixel in the output with the pixel-exact flag.
void AddImageOverlayLayer(engine::ProgramFramePlan& plan, const RenderSettings& settings,
                          const project::MediaItem* overlayItem);
// Prefix, a name taken from the job label or the output path by the format, and suffix, in a
// label that wraps onto more lines when it does not fit one.
void AddNameOverlayLayer(engine::ProgramFramePlan& plan, const RenderSettings& settings,
                         const std::u16string& jobLabel, const std::u16string& outputPath);
// The timecode of the frame: the sequence's own (source 0), or one generated from its own
// start and rate counted from the range start (source 1), moved by the frame offset.
void AddTimecodeOverlayLayer(engine::ProgramFramePlan& plan, const RenderSettings& settings,
                             std::int64_t frameTick, std::int64_t rangeStart,
                             crl::Rational sequenceRate, crl::Rational outputRate);
// With caption mode 1, the cues showing at the tick, one line each in cue order, over the span
// they share, as a caption layer in the default caption style. Nothing when the plan already
// carries the sequence's own captions.
void AddBurnedInCaptionLayer(engine::ProgramFramePlan& plan, std::int32_t captionMode,
                             const CaptionTrack& track, std::int64_t frameTick);

// A white text on a black box with rounded corners, placed at the anchor with a margin; nothing
// for an empty text or a plan without sizes.
std::optional<engine::ProgramLayer> BuildOverlayLabel(const engine::ProgramFramePlan& plan,
                                                      const std::u16string& text,
                                                      std::int32_t anchor, std::int32_t x,
                                                      std::int32_t y, double sizePercent,
                                                      double labelOpacityPercent,
                                                      double layerOpacityPercent,
                                                      std::int64_t layerId);

// The lines a text takes at `perLine` characters: paragraphs at line feeds, words at blanks, a
// word longer than a line broken over ceil(length ÷ perLine) lines. At least 1.
std::int64_t WrappedLineCount(const std::u16string& text, std::int64_t perLine);

}  // namespace rhv::exporting
