#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/time/rational.h"
#include "project/clips/clip.h"
#include "project/records/marker.h"
#include "project/sequences/sequence_settings.h"
#include "project/sequences/transcript_rules.h"
#include "project/tracks/track.h"

namespace rhv::project {

// What a sequence is for. Any value not listed is an ordinary timeline.
enum class SequenceKind : std::int32_t {
  Timeline = 0,
  Easy = 1,           // made by the easy-sequence storyboard
  ImageSequence = 2,  // "image_sequence"
  TranscriptCut = 3,  // "transcript_cut", made by text-based cutting
};

// In and out points hold this while they are not marked.
inline constexpr std::int64_t kUnsetTick = std::numeric_limits<std::int64_t>::min();

// A named stretch of transcript lines; times are sequence ticks.
struct TranscriptGroup {
  std::uint64_t id = 0;
  std::u16string name;
  std::int32_t color = 0;  // 0: none
  bool collapsed = false;
  std::int64_t start = 0;
  std::int64_t end = 0;

  friend bool operator==(const TranscriptGroup&, const TranscriptGroup&) = default;
};

// The active track of each kind; 0 for none.
struct SequenceActiveTracks {
  std::uint64_t video = 0;
  std::uint64_t transcript = 0;
  std::uint64_t audio = 0;

  friend bool operator==(const SequenceActiveTracks&, const SequenceActiveTracks&) = default;
};

// Set as one value by the caption commands.
struct SequenceCaptions {
  bool enabled = false;
  // 0, or an id that names no transcript track, follows the first enabled transcript track.
  std::uint64_t sourceTrack = 0;
  std::uint64_t style = 0;  // caption style id, 0 for none

  friend bool operator==(const SequenceCaptions&, const SequenceCaptions&) = default;
};

// One timeline of the project: a handle around a shared record. Copying the handle shares the
// record; every mutator makes the record private first (and only the record: tracks, markers
// and transcript groups are detached by whoever changes them), so an undo snapshot or a
// worker's copy taken before an edit keeps seeing the state it took, without locks.
//
// Like Project and Track, it is read through -> and * and written through Detach, the one
// accessor that hands out the private record.
//
// Tracks in order always means every video track, then every transcript track, then every
// audio track, each group in list order.
class Sequence {
 public:
  struct Data {
    std::uint64_t id = 0;
    SequenceSettings settings;
    SequenceKind kind = SequenceKind::Timeline;
    // Copying the record copies these handles; the track records stay shared.
    std::vector<Track> videoTracks;
    std::vector<Track> transcriptTracks;
    std::vector<Track> audioTracks;
    SequenceActiveTracks activeTracks;
    std::u16string transcriptLocale;
    SequenceCaptions captions;
    // Absent: each transcript's own rules are in force (EffectiveTranscriptRules).
    std::optional<TranscriptRules> readingRules;
    // Shared with copies of the record, and so read-only through it, as a track's clips are:
    // MutableMarkers and MutableTranscriptGroups give a list private to this sequence. The
    // lists are always made as mutable objects, never as const ones.
    std::shared_ptr<const std::vector<Marker>> markers = std::make_shared<std::vector<Marker>>();
    std::shared_ptr<const std::vector<TranscriptGroup>> transcriptGroups =
        std::make_shared<std::vector<TranscriptGroup>>();
    std::int64_t playhead = 0;
    std::int64_t inPoint = kUnsetTick;
    std::int64_t outPoint = kUnsetTick;
    std::int64_t workAreaIn = 0;
    std::int64_t workAreaOut = 0;
    std::vector<std::uint64_t> selection;  // selected clip ids
  };

  // A new record with every field at its default.
  Sequence();
  explicit Sequence(std::shared_ptr<Data> data);

  const Data& operator*() const { return *data_; }
  const Data* operator->() const { return data_.get(); }
  // True when both handles hold the same record (neither changed since one was copied).
  bool SharesDataWith(const Sequence& other) const { return data_ == other.data_; }

  // The record, made private to this handle first (its tracks and lists stay shared); an empty
  // handle gets a default record. Private only until the handle is copied.
  Data& Detach();
  // The marker and transcript group lists, private to this sequence.
  std::vector<Marker>& MutableMarkers();
  std::vector<TranscriptGroup>& MutableTranscriptGroups();

  // Appends a new track with every other field at its default to the end of its group. The id
  // is not checked.
  Track& AddVideoTrack(std::uint64_t trackId, std::u16string name);
  Track& AddTranscriptTrack(std::uint64_t trackId, std::u16string name);
  Track& AddAudioTrack(std::uint64_t trackId, std::u16string name);

  std::vector<const Track*> Tracks() const;
  // Detaches the sequence; the tracks stay shared until changed through their own mutators.
  std::vector<Track*> MutableTracks();
  // 1 audio, 2 transcript, any other value video.
  const std::vector<Track>& TracksOfKind(TrackKind kind) const;
  std::vector<Track>& MutableTracksOfKind(TrackKind kind);

  const Track* FindTrack(std::uint64_t trackId) const;
  Track* MutableTrack(std::uint64_t trackId);
  const Clip* FindClip(std::uint64_t clipId) const;
  // Detaches the sequence, then the holding track, its clip list and the clip.
  Clip* MutableClip(std::uint64_t clipId);
  const Track* FindTrackOfClip(std::uint64_t clipId) const;
  // Detaches the sequence but not the track.
  Track* MutableTrackOfClip(std::uint64_t clipId);
  // Position within the group of the track's kind, matching the record itself (not the id);
  // -1 when this sequence does not hold it.
  std::int32_t TrackIndex(const Track& track) const;

  // The clip itself first, then every clip sharing its non-zero link or group id, one step
  // only; empty when no track holds the clip.
  std::vector<std::uint64_t> ClipsGroupedWith(std::uint64_t clipId) const;
  // Clears group and link ids that only one clip still carries. Only the clips that change are
  // copied.
  void PruneClipGroups();

  // The end of the latest clip on the picture and sound tracks; transcript tracks do not make
  // a sequence longer. Saturates instead of wrapping.
  std::int64_t Duration() const;
  // The same over every track, transcript tracks included.
  std::int64_t ContentEnd() const;
  // The nearest clip boundary after (forward) or before the tick over all tracks, or only the
  // targeted ones. Stepping backwards from inside the sequence stops at its start.
  std::optional<std::int64_t> AdjacentEditPoint(std::int64_t tick, bool forward,
                                                bool targetedOnly) const;
  bool Validate() const;

  // Moves the playhead to the start of the frame holding the tick, never below 0. A frame rate
  // without a usable frame grid puts it at 0.
  void SetPlayhead(std::int64_t tick);

  // Keeps each kind's active track on a usable track: an active id that names an unlocked track
  // of its kind stays; otherwise the first targeted unlocked track of the kind, else the first
  // unlocked one, else 0. Detaches the sequence.
  void RepairActiveTrack();
  // Sets the active track of one kind (1 audio, 2 transcript, 0 video; any other kind value
  // changes nothing). The id is not checked: callers pass 0 or a track they accepted.
  void SetActiveTrack(TrackKind kind, std::uint64_t trackId);

 private:
  std::shared_ptr<Data> data_;
};

// The transcript track that captions and transcript lookups read, or none.
const Track* FindActiveTranscriptTrack(const Sequence& sequence);
// The enabled transcript clip under the tick on that track while captions are on, or none.
const Clip* FindTranscriptClipAt(const Sequence& sequence, std::int64_t tick);

}  // namespace rhv::project
