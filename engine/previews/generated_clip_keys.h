#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "gpu/generated_clips/generated_clip_queue.h"
#include "project/clips/clip.h"
#include "project/model/project.h"
#include "project/records/effect.h"
#include "project/records/graphic_definition.h"
#include "project/sequences/sequence.h"

namespace rhv::media {

// The timeline's thumbnails of generated clips are 80 pixels high.
inline constexpr std::int32_t kGeneratedClipThumbnailHeight = 80;

// The kind's part of a generated clip's render key: a 64-bit FNV-1a digest of exactly the
// values that change its picture, so equal-looking clips share one thumbnail.
std::uint64_t HashGeneratedClip(const rhv::project::Clip& clip,
                                const rhv::project::Project& project);

// The key the timeline painter looks a thumbnail up by; computed for every generated clip on
// every paint, so it folds plain values and touches no file.
GeneratedClipKey MakeGeneratedClipKey(const rhv::project::Clip& clip,
                                      const rhv::project::Project& project,
                                      const rhv::project::Sequence* sequence);

// The key with a self-contained copy of everything the worker needs to draw the thumbnail.
GeneratedClipJob MakeGeneratedClipJob(const rhv::project::Clip& clip,
                                      const rhv::project::Project& project,
                                      const rhv::project::Sequence* sequence);

// The moment a graphic's thumbnail shows. `packageThumbnailSeconds` is the thumbnail time of
// the built-in graphic package the definition comes from, when it comes from one.
std::int64_t GraphicThumbnailTime(const rhv::project::GraphicDefinition& definition,
                                  std::optional<double> packageThumbnailSeconds = std::nullopt);
// The colour of the first visible node with a solid fill or gradient stops, at the time.
std::array<float, 4> GraphicThumbnailColor(const rhv::project::GraphicDefinition& definition,
                                           std::int64_t tick);
// The first gradient parameter's colour at 0.45 along its ramp, at time 0.
std::array<float, 4> BackdropThumbnailColor(const std::vector<rhv::project::EffectParam>& params);

}  // namespace rhv::media
