#include "project/commands/markers/marker_edits.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "platform/time/tick_math.h"
#include "project/commands/common/command_support.h"
#include "project/commands/edits.h"

namespace rhv::project::commands {

using command_detail::EditResult;

namespace {

std::unique_ptr<crl::Command<Project>> Edit(std::u16string label, std::uint64_t sequenceId,
                                            command_detail::SequenceEdit::Mutator mutator) {
  return std::make_unique<command_detail::SequenceEdit>(std::move(label), sequenceId,
                                                        std::move(mutator), false);
}

bool SameMarker(const Marker& a, const Marker& b) {
  return a.id == b.id && a.time == b.time && a.duration == b.duration && a.name == b.name &&
         a.comment == b.comment && a.color == b.color && a.kind == b.kind;
}

bool ByTime(const Marker& a, const Marker& b) {
  return a.time < b.time;
}

// Inserting after the equal times keeps the list as a stable sort by time would leave it.
void InsertSorted(std::vector<Marker>& markers, Marker marker) {
  const auto at = std::upper_bound(markers.begin(), markers.end(), marker, ByTime);
  markers.insert(at, std::move(marker));
}

bool Occupied(const std::vector<Marker>& markers, MarkerKind kind, std::int64_t time,
              std::uint64_t exceptId = 0) {
  auto it = std::lower_bound(markers.begin(), markers.end(), time,
                             [](const Marker& m, std::int64_t t) { return m.time < t; });
  for (; it != markers.end() && it->time == time; ++it) {
    if (it->id != 0 && it->id != exceptId && it->kind == kind) return true;
  }
  return false;
}

bool MarkerIdTaken(const Project& project, std::uint64_t id) {
  for (const Sequence& sequence : project.sequences()) {
    const auto& markers = *sequence->markers;
    if (std::any_of(markers.begin(), markers.end(), [id](const Marker& m) { return m.id == id; })) {
      return true;
    }
  }
  return false;
}

// A fresh id for an id-less marker, or one whose id is taken or beyond what ids may reach; an id
// that stays raises the counter, so later ids never meet it.
template <typename Taken>
void SettleId(Project& project, Marker& marker, const Taken& taken) {
  if (marker.id == 0 || marker.id > kMaxProjectId || taken(marker.id)) {
    marker.id = project.NextId();
  } else {
    project.AdoptId(marker.id);
  }
}

std::vector<Marker>::const_iterator FindMarker(const std::vector<Marker>& markers,
                                               std::uint64_t id) {
  return std::find_if(markers.begin(), markers.end(), [id](const Marker& m) { return m.id == id; });
}

}  // namespace

std::int64_t AlignMarkerTime(std::int64_t time, crl::Rational rate) {
  return FrameFloor(time, rate);
}

std::int64_t AlignMarkerDuration(std::int64_t duration, crl::Rational rate) {
  if (duration <= 0 || !crl::IsUsableRate(rate) || crl::FrameDuration(rate) <= 0) return 0;
  const std::int64_t whole = crl::FrameStartTicks(crl::FrameIndexAt(duration, rate), rate);
  return whole > 0 ? whole : crl::FrameDuration(rate);
}

std::unique_ptr<crl::Command<Project>> AddMarker(std::uint64_t sequenceId, Marker marker) {
  return Edit(u"Add Marker", sequenceId, [marker](Project& project, Sequence& sequence) mutable {
    if (marker.duration < 0) return EditResult::Refused;
    const crl::Rational rate = sequence->settings.frameRate;
    marker.time = AlignMarkerTime(marker.time, rate);
    marker.duration = AlignMarkerDuration(marker.duration, rate);
    if (Occupied(*sequence->markers, marker.kind, marker.time)) {
      return EditResult::Refused;
    }
    SettleId(project, marker, [&](std::uint64_t id) { return MarkerIdTaken(project, id); });
    InsertSorted(sequence.MutableMarkers(), std::move(marker));
    return EditResult::Applied;
  });
}

std::unique_ptr<crl::Command<Project>> AddMarkers(std::uint64_t sequenceId,
                                                  std::vector<Marker> markers, bool replaceBeats) {
  return Edit(
      replaceBeats ? u"Mark Beats" : u"Add Markers", sequenceId,
      [markers = std::move(markers), replaceBeats](Project& project, Sequence& sequence) {
        if (std::any_of(markers.begin(), markers.end(),
                        [](const Marker& m) { return m.duration < 0; })) {
          return EditResult::Refused;
        }
        const std::vector<Marker> before = *sequence->markers;
        std::vector<Marker> list = before;
        if (replaceBeats) {
          std::erase_if(list, [](const Marker& m) { return m.kind == MarkerKind::Beat; });
        }
        std::unordered_set<std::uint64_t> inUse;
        for (const Sequence& other : project.sequences()) {
          for (const Marker& m : *other->markers)
            inUse.insert(m.id);
        }
        // The ids of the beats just taken out may come back with markers equal to them.
        if (replaceBeats) {
          for (const Marker& m : before) {
            if (m.kind == MarkerKind::Beat) inUse.erase(m.id);
          }
          for (const Marker& m : list)
            inUse.insert(m.id);
        }
        const crl::Rational rate = sequence->settings.frameRate;
        for (Marker marker : markers) {
          marker.time = AlignMarkerTime(std::max<std::int64_t>(marker.time, 0), rate);
          marker.duration = AlignMarkerDuration(marker.duration, rate);
          if (Occupied(list, marker.kind, marker.time)) continue;
          SettleId(project, marker, [&](std::uint64_t id) { return inUse.contains(id); });
          inUse.insert(marker.id);
          InsertSorted(list, std::move(marker));
        }
        if (std::equal(list.begin(), list.end(), before.begin(), before.end(), SameMarker)) {
          return EditResult::NothingToChange;
        }
        sequence.MutableMarkers() = std::move(list);
        return EditResult::Applied;
      });
}

std::unique_ptr<crl::Command<Project>> ClearMarkers(std::uint64_t sequenceId,
                                                    std::optional<MarkerKind> kind) {
  const bool beats = kind == MarkerKind::Beat;
  return Edit(beats ? u"Clear Legacy Beat Markers" : u"Clear All Markers", sequenceId,
              [kind](Project&, Sequence& sequence) {
                if (sequence->markers->empty()) return EditResult::Refused;
                if (!kind) {
                  sequence.MutableMarkers().clear();
                  return EditResult::Applied;
                }
                const auto& markers = *sequence->markers;
                if (std::none_of(markers.begin(), markers.end(),
                                 [&](const Marker& m) { return m.kind == *kind; })) {
                  return EditResult::Refused;
                }
                std::erase_if(sequence.MutableMarkers(),
                              [&](const Marker& m) { return m.kind == *kind; });
                return EditResult::Applied;
              });
}

std::unique_ptr<crl::Command<Project>> MoveMarker(std::uint64_t sequenceId, std::uint64_t markerId,
                                                  std::int64_t time) {
  return Edit(u"Move Marker", sequenceId, [markerId, time](Project&, Sequence& sequence) {
    const std::vector<Marker>& markers = *sequence->markers;
    const auto found = FindMarker(markers, markerId);
    if (found == markers.end() || found->kind == MarkerKind::Beat) return EditResult::Refused;
    const std::int64_t target =
        AlignMarkerTime(std::max<std::int64_t>(time, 0), sequence->settings.frameRate);
    if (target == found->time) return EditResult::NothingToChange;
    if (Occupied(markers, found->kind, target, markerId)) return EditResult::Refused;
    const auto position = found - markers.begin();
    std::vector<Marker>& list = sequence.MutableMarkers();
    Marker moved = std::move(list[position]);
    list.erase(list.begin() + position);
    moved.time = target;
    InsertSorted(list, std::move(moved));
    return EditResult::Applied;
  });
}

std::unique_ptr<crl::Command<Project>> RemoveMarker(std::uint64_t sequenceId,
                                                    std::uint64_t markerId) {
  return Edit(u"Delete Marker", sequenceId, [markerId](Project&, Sequence& sequence) {
    const auto found = FindMarker(*sequence->markers, markerId);
    if (found == sequence->markers->end()) return EditResult::Refused;
    const auto position = found - sequence->markers->begin();
    std::vector<Marker>& list = sequence.MutableMarkers();
    list.erase(list.begin() + position);
    return EditResult::Applied;
  });
}

std::unique_ptr<crl::Command<Project>> RemoveMarkers(std::uint64_t sequenceId,
                                                     std::vector<std::uint64_t> markerIds) {
  const bool one = markerIds.size() == 1;
  return Edit(one ? u"Delete Marker" : u"Delete Markers", sequenceId,
              [ids = std::unordered_set<std::uint64_t>(markerIds.begin(), markerIds.end())](
                  Project&, Sequence& sequence) {
                const auto& markers = *sequence->markers;
                if (std::none_of(markers.begin(), markers.end(),
                                 [&](const Marker& m) { return ids.contains(m.id); })) {
                  return EditResult::Refused;
                }
                std::erase_if(sequence.MutableMarkers(),
                              [&](const Marker& m) { return ids.contains(m.id); });
                return EditResult::Applied;
              });
}

std::unique_ptr<crl::Command<Project>> SetMarkerDetails(std::uint64_t sequenceId,
                                                        std::uint64_t markerId, std::u16string name,
                                                        std::u16string comment, std::int32_t color,
                                                        std::optional<std::int64_t> duration) {
  return Edit(u"Edit Marker", sequenceId,
              [markerId, name = std::move(name), comment = std::move(comment), color, duration](
                  Project&, Sequence& sequence) {
                if (duration && *duration < 0) return EditResult::Refused;
                const auto found = FindMarker(*sequence->markers, markerId);
                if (found == sequence->markers->end() || found->kind == MarkerKind::Beat) {
                  return EditResult::Refused;
                }
                const std::int64_t span =
                    duration ? AlignMarkerDuration(*duration, sequence->settings.frameRate)
                             : found->duration;
                if (found->name == name && found->comment == comment && found->color == color &&
                    found->duration == span) {
                  return EditResult::NothingToChange;
                }
                const auto position = found - sequence->markers->begin();
                Marker& marker = sequence.MutableMarkers()[position];
                marker.name = name;
                marker.comment = comment;
                marker.color = color;
                marker.duration = span;
                return EditResult::Applied;
              });
}

}  // namespace rhv::project::commands
