#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/previews/plan_hasher.h"
#include "platform/files/file_identity.h"
#include "project/clips/clip.h"
#include "project/clips/media_item.h"
#include "project/model/project.h"
#include "project/records/caption_style.h"
#include "project/records/effect.h"
#include "project/records/mask.h"
#include "project/records/transition.h"
#include "project/sequences/sequence.h"
#include "project/tracks/track.h"

namespace rhv::media {

// Tables shared by every key of one analysis run, then dropped: a file's identity is read once
// per run, and a nested range walked once however many segments show it.
struct NestedRange {
  std::uint64_t sequenceId = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
  friend bool operator==(const NestedRange&, const NestedRange&) = default;
};
struct NestedRangeHash {
  std::size_t operator()(const NestedRange& range) const;
};
using FileIdentityCache = std::unordered_map<std::u16string, crl::platform::FileIdentity>;
using NestedKeyMemo = std::unordered_map<NestedRange, RenderPlanKey, NestedRangeHash>;
using VisitingSet = std::unordered_set<std::uint64_t>;

// What every record hasher of one key needs besides the record: the project the records point
// into, the run's tables, the sequences being walked (a sequence nesting itself is walked once)
// and whether generated clips are baked into the preview.
struct PlanKeyContext {
  const rhv::project::Project& project;
  FileIdentityCache& identities;
  NestedKeyMemo& nested;
  VisitingSet visiting;
  bool graphicsBaked = false;
};

// Per video track (same order as the tracks), the index range [first, last) of its transitions
// that touch the segment.
using TransitionRanges = std::vector<std::pair<std::int32_t, std::int32_t>>;

// The key of [start, end) of the sequence rendered at width × height (0 or the sequence's own
// size: its own size). (0, 0) when `canceled` answers true on the way.
RenderPlanKey ComputeSegmentKey(const rhv::project::Project& project,
                                const rhv::project::Sequence& sequence, std::int64_t start,
                                std::int64_t end,
                                const std::vector<rhv::project::Track>& videoTracks,
                                const TransitionRanges& transitionRanges,
                                FileIdentityCache& identities, NestedKeyMemo& nested,
                                const std::function<bool()>& canceled, std::int32_t renderWidth,
                                std::int32_t renderHeight, bool graphicsBaked);

// Previews rendered with other decode or encoding settings never share a file with those made
// with the defaults (hardware decoding on, automatic encoding), which keep the plain key.
RenderPlanKey ApplyPreviewRenderOptions(const RenderPlanKey& key, bool hardwareDecode,
                                        std::int32_t encoding);

void HashSequenceRange(PlanHasher& state, PlanKeyContext& context,
                       const rhv::project::Sequence& sequence, TickWindow window,
                       std::int32_t depth);
void HashClip(PlanHasher& state, PlanKeyContext& context, const rhv::project::Sequence& sequence,
              const rhv::project::Clip& clip, TickWindow window, std::int32_t depth);

void HashMediaItem(PlanHasher& state, const rhv::project::MediaItem* item,
                   FileIdentityCache& identities);
void HashFileIdentity(PlanHasher& state, std::u16string_view path, FileIdentityCache& identities);
void HashEffect(PlanHasher& state, const rhv::project::Effect& effect, TickWindow window);
void HashEffectParameters(PlanHasher& state, const std::vector<rhv::project::EffectParam>& params,
                          TickWindow window);
void HashGradient(PlanHasher& state, const rhv::project::Gradient& gradient, TickWindow window);
void HashMask(PlanHasher& state, const rhv::project::Mask& mask, TickWindow window);
void HashMotion(PlanHasher& state, const rhv::project::Motion& motion, TickWindow window);
void HashTransition(PlanHasher& state, const rhv::project::Transition& transition,
                    TickWindow window);
void HashTitle(PlanHasher& state, const rhv::project::TitleText& title);
void HashCaptionStyle(PlanHasher& state, const rhv::project::CaptionStyle& style);
void HashGraphicClip(PlanHasher& state, PlanKeyContext& context, const rhv::project::Clip& clip);
// What a generated clip draws (title, graphic, backdrop, particles, captions), for previews in
// which generated clips are baked.
void HashGeneratedContent(PlanHasher& state, PlanKeyContext& context,
                          const rhv::project::Sequence& sequence, const rhv::project::Clip& clip,
                          TickWindow local);

// Whether the effect can change the picture anywhere in [start, end): visible at the start, the
// end or the middle, or keyed inside. A disabled or audio effect never does.
bool EffectMattersIn(const rhv::project::Effect& effect, std::int64_t start, std::int64_t end);

}  // namespace rhv::media
