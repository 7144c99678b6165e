#pragma once

#include <cstdint>
#include <optional>

#include "engine/plans/program_frame_plan.h"
#include "engine/queue/program_frame_records.h"
#include "platform/time/rational.h"

// How far ahead of the playhead a playing queue renders, and which frames it may skip.
namespace rhv::engine {

// The frame duration used where a sequence or media item has no frame rate (1/30 s).
inline constexpr std::int64_t kFallbackFrameDuration = 8467200000;

// The program time up to which frames must be ready before playback counts as prepared: a
// quarter second of media at the playing speed, at most framesAhead frames, within the loop or
// the sequence.
std::int64_t PlaybackReadyTarget(std::int64_t start, std::int64_t frameDuration,
                                 const ProgramPlaybackOptions& playback,
                                 std::uint64_t framesAhead, std::int64_t sequenceDuration);

// The time of the frame that plays after `time` in the playing direction, wrapping at the loop;
// nothing where playback ends.
std::optional<std::int64_t> NextPlaybackTime(std::int64_t time, crl::Rational frameRate,
                                             const ProgramPlaybackOptions& playback,
                                             std::int64_t sequenceDuration);

// The program times [from, until) over which a plan's picture cannot change: one held source
// frame of its single media layer, limited to the clip.
struct HoldRange {
  std::int64_t from = 0;
  std::int64_t until = 0;
};

// Nothing unless the plan is one media layer shown as decoded with nothing generated or on
// trial, or when the range is shorter than minimumLength (when that is positive).
std::optional<HoldRange> PlanHoldRange(const ProgramFramePlan& plan, std::int64_t minimumLength);

// The first playback time after `next` that lies outside the range, or nothing when stepping
// wraps, ends or does not leave the range within 1024 frames.
std::optional<std::int64_t> NextTimePastHold(std::int64_t next, const HoldRange& range,
                                             crl::Rational frameRate,
                                             const ProgramPlaybackOptions& playback,
                                             std::int64_t sequenceDuration);

}  // namespace rhv::engine
