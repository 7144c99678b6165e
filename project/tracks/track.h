#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/time/rational.h"
#include "project/clips/clip.h"
#include "project/records/transition.h"

namespace rhv::project {

enum class TrackKind : std::int32_t {
  Video = 0,
  Audio = 1,
  Transcript = 2,
};

// The track flags by number, as the flag edit command names them; showSceneColors is not one.
enum class TrackFlag : std::int32_t {
  Enabled = 0,
  Locked = 1,
  SyncLocked = 2,
  Muted = 3,
  Soloed = 4,
  Targeted = 5,
};

// Clip records are shared between the track, its copies and the snapshots of undo and render
// workers, so they are only ever read through these handles; a change goes through
// Track::MutableClipAt, which copies a shared record first.
using ClipHandle = std::shared_ptr<const Clip>;
using ClipList = std::vector<ClipHandle>;
using ClipIndexMap = std::unordered_map<std::uint64_t, std::int32_t>;
using TransitionList = std::vector<Transition>;

// A stretch of the timeline, [start, end) in ticks.
struct TickInterval {
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend bool operator==(const TickInterval&, const TickInterval&) = default;
};

// A clip boundary found by snapping, with the clips that meet there (0 where none).
struct ClipEdge {
  std::int64_t tick = 0;
  std::uint64_t endingClipId = 0;
  std::uint64_t startingClipId = 0;

  friend bool operator==(const ClipEdge&, const ClipEdge&) = default;
};

// Where two clip lists part, by record: both begin with the same `prefix` handles and end with
// the same `suffix` handles, and only what lies between differs. prefix + suffix never exceeds
// the shorter list. An edit of one clip leaves a list that differs from its snapshot in that
// clip only, so checks after an edit read the clips between and trust the rest.
struct ClipListChange {
  std::size_t prefix = 0;
  std::size_t suffix = 0;

  friend bool operator==(const ClipListChange&, const ClipListChange&) = default;
};
ClipListChange CompareClipLists(const ClipList& before, const ClipList& after);

// One track of a sequence: a copy-on-write handle. Copying a Track shares its record; every
// mutator makes private only the levels it changes (the record, a list, one clip), so a copy
// taken before an edit, by the undo history or a render worker, never sees it.
class Track {
 public:
  struct Data {
    std::uint64_t id = 0;
    TrackKind kind = TrackKind::Video;
    std::u16string name;
    bool enabled = true;
    bool locked = false;
    bool syncLocked = true;
    bool muted = false;
    bool soloed = false;
    bool targeted = true;
    bool showSceneColors = false;  // video tracks only
    float height = 0.0f;           // the timeline decides the unit
    // The lists are shared by copies of the record and copied only by the Detach functions,
    // which is also the only place they are written; their pointees are always made by the
    // track itself, never as const objects.
    std::shared_ptr<const ClipList> clips = std::make_shared<ClipList>();  // by timelineStart
    std::shared_ptr<const ClipIndexMap> clipIndex = std::make_shared<ClipIndexMap>();
    std::shared_ptr<const TransitionList> transitions =
        std::make_shared<TransitionList>();  // by transition start
  };

  Track(std::uint64_t id, TrackKind kind, std::u16string name);

  const Data& operator*() const { return *data_; }
  const Data* operator->() const { return data_.get(); }
  // True when both handles read the same record (a copy not yet changed).
  bool SharesDataWith(const Track& other) const { return data_ == other.data_; }

  // Copy-on-write, level by level. Detach gives the private record for its own fields (its
  // lists stay shared); DetachClips and DetachTransitions give private lists; MutableClipAt
  // gives a private clip record. Each reference is for the change at hand: it is private only
  // until the track is copied.
  Data& Detach();
  ClipList& DetachClips();
  TransitionList& DetachTransitions();
  Clip& MutableClipAt(std::size_t index);

  // Lookups. Positions are indices into the clip list, -1 when there is none. FindClip asks
  // the clip index and checks its answer; it searches the list when the index is plainly out
  // of step with it (a list changed through DetachClips and not reindexed yet). A clip given
  // another id in place is found by that id only once the index is rebuilt.
  const Clip* FindClip(std::uint64_t clipId) const;
  Clip* MutableClip(std::uint64_t clipId);
  std::int32_t ClipIndexOf(std::uint64_t clipId) const;
  std::int32_t ClipIndexAt(std::int64_t tick) const;
  const Clip* ClipAtTime(std::int64_t tick) const;
  Clip* MutableClipAtTime(std::int64_t tick);
  std::int32_t LowerBoundIndex(std::int64_t tick) const;
  // [first, last) of the clips that intersect [a, b).
  std::pair<std::int32_t, std::int32_t> ClipRangeBetween(std::int64_t a, std::int64_t b) const;
  // after: the clips ending after the tick; otherwise those starting at or before it.
  ClipList ClipsRelativeTo(std::int64_t tick, bool after) const;
  // The empty stretch between two clips that holds the tick; the open space after the last
  // clip is not a gap.
  std::optional<TickInterval> GapAt(std::int64_t tick) const;
  std::optional<std::int64_t> AdjacentEditPoint(std::int64_t tick, bool forward) const;
  std::optional<ClipEdge> NearestClipEdge(std::int64_t tick, std::int64_t tolerance) const;
  // Whether [start, start + length) is clear of every clip but the excepted one.
  bool IsRangeFree(std::int64_t start, std::int64_t length, std::uint64_t exceptClipId) const;
  bool IsValid(crl::Rational frameRate) const;
  // What IsValid asks of each clip at [first, last), each against the clip before it; a check
  // of the clips an edit changed on a track whose other clips passed before.
  bool ClipsAreValid(crl::Rational frameRate, std::size_t first, std::size_t last) const;

  // Placement. Refusals leave the track unchanged. A frame rate is the sequence's; a rate
  // with a negative part is refused, one with a zero part means no frame grid.
  bool InsertClip(Clip clip);
  bool InsertClips(std::vector<Clip> clips);
  // The reader's quick path: no checks, the reader sorts afterwards.
  void AppendClip(Clip clip);
  // Places the clip over whatever lies under it, cutting clips it covers in part (the right part
  // of one it splits takes `newId`). False for a clip without a length or whose end would pass
  // the tick range, and for a refused rate.
  [[nodiscard]] bool PlaceClipOverwriting(Clip clip, std::uint64_t newId, crl::Rational frameRate);
  // The id of the new right part, or 0.
  std::uint64_t SplitClipAt(std::int64_t tick, std::uint64_t newId, crl::Rational frameRate);
  void InsertTime(std::int64_t tick, std::int64_t length, std::uint64_t newId,
                  crl::Rational frameRate);
  // Moves the clips that start at (inclusive) or after the tick, but the excepted one, by the
  // offset. False, with nothing moved, when a moved clip would leave the tick range.
  bool ShiftClipsFrom(std::int64_t tick, std::int64_t offset, std::uint64_t exceptClipId,
                      bool inclusive);
  bool TrimClipStart(std::uint64_t clipId, std::int64_t newStart, crl::Rational frameRate);
  bool TrimClipEnd(std::uint64_t clipId, std::int64_t newEnd, crl::Rational frameRate);
  bool RemoveClip(std::uint64_t clipId);
  std::size_t RemoveClipsOfSource(std::uint64_t sourceId);
  void SortClips();
  void RebuildClipIndex();

  // Transitions, kept in start order.
  const Transition* FindTransition(std::uint64_t transitionId) const;
  Transition* MutableTransition(std::uint64_t transitionId);
  std::pair<std::int32_t, std::int32_t> TransitionRangeBetween(std::int64_t a,
                                                               std::int64_t b) const;
  const Transition* TransitionAt(std::int64_t tick) const;
  // The cut that the transition's clips define on this track, or none when they no longer
  // meet or exist.
  std::optional<std::int64_t> TransitionCutPoint(const Transition& transition) const;
  // Places a transition the caller made (type, id, parameters, package) at its cutPoint with its
  // duration and alignment, linked to the clip that ends and the clip that starts at the cut.
  // Refuses, changing nothing, a duration below 1, an unknown alignment, a transcript track, a
  // crossfade off an audio track or a picture transition on one, a cut where no clip starts or
  // ends, a cut that already has a transition, and a side too short for its part of the
  // duration (centred: half on each side, rounded down).
  bool PlaceTransition(Transition transition);
  bool RemoveTransition(std::uint64_t transitionId);
  // Shortens the transition to what its clips on this track can hold.
  void ClampTransitionDuration(Transition& transition) const;
  void RepairTransitions();

 private:
  std::shared_ptr<Data> data_;
};

}  // namespace rhv::project
