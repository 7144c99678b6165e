#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "platform/time/rational.h"
#include "project/commands/edits.h"
#include "project/model/project.h"

// What the edit command families share: finding what an edit may change, the frame grid of a
// sequence, which clips a track takes, and tick arithmetic that refuses instead of wrapping.
namespace rhv::project::commands {

// A clip an edit may change: the track that holds it exists and is not locked. The pointers are
// valid until the sequence or the track changes again.
struct EditableClip {
  Track* track = nullptr;
  Clip* clip = nullptr;

  explicit operator bool() const { return clip != nullptr; }
};

// The clip with the id for change, or nothing when no track holds it or its track is locked.
// Only the holding track and the clip are made private to the sequence.
EditableClip FindEditableClip(Sequence& sequence, std::uint64_t clipId);
// The same question without changing anything.
const Clip* FindUnlockedClip(const Sequence& sequence, std::uint64_t clipId);

// The start of the frame that holds the tick, counted toward minus infinity; 0 when the rate
// has no frame grid.
std::int64_t FrameFloor(std::int64_t tick, crl::Rational rate);
// The first frame boundary at or after the tick; nothing without a frame grid or when that
// boundary lies past the largest tick.
std::optional<std::int64_t> CeilToFrame(std::int64_t tick, crl::Rational rate);
// One frame of the rate, at least one tick; one tick when the rate has no frame grid.
std::int64_t FrameTolerance(crl::Rational rate);

// Audio clips go on audio tracks, transcript clips on transcript tracks, every other kind up to
// 11 on video tracks; kinds beyond 11 fit nowhere.
bool TrackAcceptsClipKind(TrackKind trackKind, ClipKind clipKind);

// Sums and differences of ticks; nothing when the result leaves the 64-bit range.
std::optional<std::int64_t> CheckedAdd(std::int64_t a, std::int64_t b);
std::optional<std::int64_t> CheckedSub(std::int64_t a, std::int64_t b);

// The walk of the commands that set one attribute on a list of clips: each id in order, passing
// over ids that name no clip and clips on locked tracks. The rule looks at the clip and, when its
// value differs, writes through the editor it is handed (which makes the clip private to the
// edit) and answers true. Applied when any rule wrote, else nothing to change.
using ClipEditor = std::function<Clip&()>;
using ClipRule = std::function<bool(const Clip&, const ClipEditor&)>;
command_detail::EditResult WalkClips(Sequence& sequence, const std::vector<std::uint64_t>& ids,
                                     const ClipRule& rule);

// Takes every listed clip out of its track by id, then puts each copy back: for edits that move
// clips and their neighbours at once, where one clip is only out of another's way once all are
// out. False when a track or clip is missing or a copy overlaps; the caller refuses the edit.
bool ReplaceClips(Sequence& sequence, std::vector<std::pair<std::uint64_t, Clip>> clips);

// Gives every effect of the clip a fresh id from the project's counter: a piece split off a
// clip must not share effect ids with the piece it came from. Nothing when the track does not
// hold the clip.
void ReissueEffectIds(Project& project, Track& track, std::uint64_t clipId);

}  // namespace rhv::project::commands
