#include "engine/builder/prefetch_sources.h"

#include <algorithm>

#include "engine/builder/plan_builder.h"
#include "platform/time/saturating_ticks.h"
#include "project/records/transition_timing.h"

namespace rhv::engine {
namespace {

struct Window {
  std::int64_t from = 0;
  std::int64_t to = 0;
  // The window that starts again at the loop start (or, backward, ends at the loop end).
  bool wrapped = false;
};

std::vector<Window> PrefetchWindows(std::int64_t time, std::int64_t lookAhead,
                                    const PrefetchPlayback& playback) {
  const bool looping = playback.loop && playback.loopStart < playback.loopEnd;
  const std::int64_t a = playback.loopStart;
  const std::int64_t b = playback.loopEnd;
  using crl::ticks::SaturatingAdd;
  using crl::ticks::SaturatingSub;
  if (playback.speed >= 0.0) {
    const std::int64_t end = SaturatingAdd(time, lookAhead);
    if (looping && b >= time && b < end) {
      return {{time, b, false}, {a, std::min(SaturatingSub(SaturatingAdd(end, a), b), b), true}};
    }
    return {{time, end, false}};
  }
  const std::int64_t start = SaturatingSub(time, lookAhead);
  if (looping && time >= a && a > start) {
    return {{a, time, false},
            {std::max(a, SaturatingAdd(SaturatingSub(start, a), b)), b, true}};
  }
  return {{start, time, false}};
}

// The times at which what the tracks show changes within the window, in playing order.
std::vector<std::int64_t> EditTimes(const rhv::project::Sequence& sequence, const Window& window,
                                    const PrefetchPlayback& playback) {
  const bool forward = playback.speed >= 0.0;
  std::vector<std::int64_t> edits;
  auto consider = [&](std::int64_t edit) {
    if (window.from < edit && edit <= window.to) edits.push_back(edit);
  };
  for (const rhv::project::Track& track : sequence->videoTracks) {
    if (!track->enabled) continue;
    for (const auto& clip : *track->clips) {
      const std::int64_t end = rhv::project::ClipEnd(*clip);
      if (clip->timelineStart > window.to || end < window.from) continue;
      consider(forward ? clip->timelineStart : end);
    }
    for (const rhv::project::Transition& transition : *track->transitions) {
      const std::int64_t start = rhv::project::TransitionStart(transition);
      consider(forward ? start : crl::ticks::SaturatingAdd(start, transition.duration));
    }
  }
  if (window.wrapped) edits.push_back(forward ? playback.loopStart : playback.loopEnd);
  std::sort(edits.begin(), edits.end());
  if (!forward) {
    std::reverse(edits.begin(), edits.end());
    for (std::int64_t& edit : edits) edit = edit < 2 ? 0 : edit - 1;
  }
  return edits;
}

}  // namespace

std::vector<DecodeSource> PlanPrefetchSources(const rhv::project::Project& project,
                                              const rhv::project::Sequence& sequence,
                                              std::int64_t time, std::int64_t lookAhead,
                                              const PrefetchPlayback& playback,
                                              bool ignoreOptimizedMedia,
                                              bool softwareDecodeOptimized) {
  std::vector<DecodeSource> sources;
  if (lookAhead <= 0) return sources;
  std::vector<std::int64_t> times;
  for (const Window& window : PrefetchWindows(time, lookAhead, playback)) {
    for (const std::int64_t edit : EditTimes(sequence, window, playback)) {
      if (std::find(times.begin(), times.end(), edit) == times.end()) times.push_back(edit);
    }
  }
  PlanBuildOptions options;
  options.ignoreOptimizedMedia = ignoreOptimizedMedia;
  options.softwareDecodeOptimized = softwareDecodeOptimized;
  for (const std::int64_t at : times) {
    const ProgramFramePlan plan = BuildProgramFramePlan(project, sequence, at, options);
    std::vector<std::uint64_t> clipIds;
    CollectMediaClipIds(plan, clipIds);
    CollectDecodeSources(plan, at, clipIds, sources);
  }
  return sources;
}

}  // namespace rhv::engine
