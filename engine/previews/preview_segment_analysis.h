#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "engine/previews/plan_hasher.h"
#include "engine/previews/render_plan_key.h"
#include "media/previews/playback_preview_index.h"
#include "project/clips/clip.h"
#include "project/model/project.h"
#include "project/sequences/sequence.h"

namespace rhv::media {

// How previews are rendered; part of every key, so changing them never reuses a file.
struct TimelinePreviewRenderOptions {
  bool renderEverywhere = false;  // render ranges that play live too
  bool hardwareDecode = true;
  std::int32_t encoding = 0;  // 0 automatic, 1 gpu, 2 cpu_lossless

  friend bool operator==(const TimelinePreviewRenderOptions&,
                         const TimelinePreviewRenderOptions&) = default;
};

// Ten seconds: no segment is longer, so a long unchanging stretch still renders piecewise.
inline constexpr std::int64_t kTimelinePreviewCutStep = 2540160000000;

struct TimelinePreviewAnalysisOptions {
  TimelinePreviewRenderOptions renderOptions;
  std::int64_t cutStep = kTimelinePreviewCutStep;  // below 1 counts as 1
  std::function<bool()> cancel;
  std::int32_t width = 0;  // 0 or less: the sequence's own size
  std::int32_t height = 0;
  // Generated clips baked into the preview take part in cuts, cost and keys; otherwise they are
  // drawn live over it and left out of all three.
  bool graphicsBaked = false;
};

// The clips drawn live over a preview file unless its graphics are baked in: titles,
// graphics, backdrops, particles and captions.
bool IsPreviewGeneratedClipKind(rhv::project::ClipKind kind);

// What every preview file is written as: limited-range BT.709 at 8 bits.
rhv::project::ColorInfo PreviewFileColor();

// The render-plan key a segment's file is named after.
RenderPlanKey SegmentKey(const PlaybackPreviewSegment& segment);
void SetSegmentKey(PlaybackPreviewSegment& segment, const RenderPlanKey& key);

// Cuts the sequence into segments, keys each and marks those worth rendering. A canceled build
// returns a plan without segments, to be thrown away.
PlaybackPreviewIndex BuildTimelinePreviewMap(const rhv::project::Project& project,
                                             std::uint64_t sequenceId,
                                             const TimelinePreviewAnalysisOptions& options);

struct FrameCostEstimate {
  bool heavy = false;  // needs compositing work live playback handles poorly
  std::uint32_t mediaLayers = 0;
  double units = 0.0;  // times the cost factor: milliseconds to render
};

// The frame of the sequence at the tick. `visiting` holds the sequences being estimated, so a
// sequence nested in itself is skipped.
FrameCostEstimate EstimateFrameCost(const rhv::project::Project& project,
                                    const rhv::project::Sequence& sequence, std::int64_t tick,
                                    VisitingSet& visiting, std::int32_t depth, std::int32_t width,
                                    std::int32_t height, bool graphicsBaked);

// Where the clip's picture may jump: its ends and every key of its motion, opacity, crop and
// effect parameter curves, on the sequence, kept within [0, duration].
void CollectClipCutPoints(std::vector<std::int64_t>& cuts, const rhv::project::Clip& clip,
                          std::int64_t duration);
void CollectCurveCutPoints(std::vector<std::int64_t>& cuts, const rhv::project::Curve& curve,
                           const rhv::project::Clip& clip, std::int64_t duration);

// Cost units per megapixel of the clip's effects (and the masks limiting them) at a clip-local
// tick.
double EffectsCost(const rhv::project::Clip& clip, std::int64_t localTick);
double MaskCost(const rhv::project::Clip& clip, std::uint64_t maskId);
// The pixels decoded for the clip at the render size, capped by its media's own size.
double ClipMegapixels(const rhv::project::Project& project, const rhv::project::Clip& clip,
                      std::int32_t width, std::int32_t height);
double DecodeCost(const rhv::project::Project& project, const rhv::project::Clip& clip);
double GeneratedContentCost(const rhv::project::Project& project, const rhv::project::Clip& clip,
                            std::int64_t localTick);
bool HasActiveEffects(const rhv::project::Clip& clip, std::int64_t localTick);

}  // namespace rhv::media
