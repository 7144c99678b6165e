#include "project/commands/conform/sequence_conform.h"

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/time/tick_math.h"

namespace rhv::project::commands {

namespace {

struct RecordedClip {
  std::uint64_t id = 0;
  std::int64_t start = 0;
  std::int64_t end = 0;
};

std::int64_t FloorToFrame(std::int64_t tick, crl::Rational rate) {
  if (!crl::IsUsableRate(rate) || crl::FrameDuration(rate) <= 0) return 0;
  return crl::FrameStartTicks(crl::FrameIndexAt(tick, rate), rate);
}

// Re-times one track's clips with a running end, so no clip overlaps the one before it. The
// start rule differs between picture and sound; it sees the clip and the running end.
template <typename StartRule>
std::int64_t ConformTrack(Track& track, crl::Rational rate, StartRule startOf) {
  std::int64_t changed = 0;
  std::int64_t runningEnd = 0;
  const std::size_t count = track->clips->size();
  for (std::size_t i = 0; i < count; ++i) {
    const Clip& before = *(*track->clips)[i];
    Clip copy = before;
    copy.UpdateTimelineDuration(rate);
    copy.timelineStart = std::max(startOf(before), runningEnd);
    runningEnd = copy.timelineStart + copy.timelineDuration;
    if (copy.timelineStart == before.timelineStart &&
        copy.timelineDuration == before.timelineDuration) {
      continue;
    }
    track.MutableClipAt(i) = std::move(copy);
    ++changed;
  }
  if (changed > 0) {
    track.SortClips();
    track.RepairTransitions();
  }
  return changed;
}

// Markers follow the clip they were on; then they go onto the new frame grid. Two markers of
// one kind never share a frame: the later of two that meet moves on to the next free frame, so
// none is lost.
void MoveMarkers(Sequence& sequence, const std::vector<RecordedClip>& recorded,
                 const std::unordered_map<std::uint64_t, std::int64_t>& newStarts,
                 crl::Rational rate) {
  if (sequence->markers->empty()) return;
  std::vector<Marker>& markers = sequence.MutableMarkers();
  for (Marker& marker : markers) {
    const std::int64_t t = marker.time;
    const RecordedClip* holder = nullptr;
    for (const RecordedClip& clip : recorded) {
      if (clip.start > t || t > clip.end || !newStarts.contains(clip.id)) continue;
      if (clip.start == t) {
        holder = &clip;
        break;
      }
      if (holder == nullptr) holder = &clip;
    }
    if (holder != nullptr) {
      const std::int64_t delta = newStarts.at(holder->id) - holder->start;
      if (delta != 0) marker.time = t + delta < 1 ? 0 : t + delta;
    }
    marker.time = std::max<std::int64_t>(FloorToFrame(marker.time, rate), 0);
  }
  std::stable_sort(markers.begin(), markers.end(),
                   [](const Marker& a, const Marker& b) { return a.time < b.time; });
  const std::int64_t frame = std::max<std::int64_t>(crl::FrameDuration(rate), 1);
  bool moved = true;
  while (moved) {
    moved = false;
    for (std::size_t i = 0; i < markers.size(); ++i) {
      for (std::size_t j = i + 1; j < markers.size() && markers[j].time == markers[i].time; ++j) {
        if (markers[j].kind != markers[i].kind) continue;
        markers[j].time = crl::FrameStartTicks(crl::FrameIndexAt(markers[j].time, rate) + 1, rate);
        if (markers[j].time <= markers[i].time) markers[j].time = markers[i].time + frame;
        moved = true;
      }
    }
    if (moved) {
      std::stable_sort(markers.begin(), markers.end(),
                       [](const Marker& a, const Marker& b) { return a.time < b.time; });
    }
  }
}

void ScaleTitle(TitleText& title, double sx, double sy) {
  for (double* x : {&title.boxX, &title.boxWidth, &title.paddingLeft, &title.paddingRight,
                    &title.shadowOffsetX}) {
    *x *= sx;
  }
  for (double* y : {&title.boxY, &title.boxHeight, &title.paddingTop, &title.paddingBottom,
                    &title.shadowOffsetY, &title.fontSize, &title.tracking, &title.strokeWidth,
                    &title.shadowBlur, &title.backgroundRadius}) {
    *y *= sy;
  }
}

}  // namespace

void RescaleForFrameSize(Sequence& sequence, std::int32_t newWidth, std::int32_t newHeight) {
  const std::int32_t w0 = sequence->settings.width;
  const std::int32_t h0 = sequence->settings.height;
  if (w0 <= 0 || h0 <= 0 || (newWidth == w0 && newHeight == h0)) return;
  const double sx = static_cast<double>(newWidth) / w0;
  const double sy = static_cast<double>(newHeight) / h0;
  for (Track& track : sequence.MutableTracksOfKind(TrackKind::Video)) {
    const std::size_t count = track->clips->size();
    for (std::size_t i = 0; i < count; ++i) {
      const ClipKind kind = (*track->clips)[i]->kind;
      if (kind == ClipKind::Audio || kind == ClipKind::Transcript) continue;
      Clip& clip = track.MutableClipAt(i);
      Motion& motion = clip.motion;
      const bool identity = motion.IsIdentity(w0, h0);
      motion.positionX.ScaleValues(sx);
      motion.positionY.ScaleValues(sy);
      if (!motion.positionSpatial.empty()) {
        motion.positionSpatialAspect *= sx / sy;
        for (SpatialPositionKey& key : motion.positionSpatial.Edit()) {
          key.outTangentX *= sx;
          key.inTangentX *= sx;
          key.outTangentY *= sy;
          key.inTangentY *= sy;
        }
      }
      if (identity || (kind != ClipKind::Video && kind != ClipKind::Nested)) {
        motion.anchorX.ScaleValues(sx);
        motion.anchorY.ScaleValues(sy);
      }
      if (kind == ClipKind::Title) ScaleTitle(clip.title, sx, sy);
    }
  }
}

std::int64_t ConformToFrameRate(Sequence& sequence) {
  const crl::Rational rate = sequence->settings.frameRate;
  std::vector<RecordedClip> recorded;
  for (const Track* track : sequence.Tracks()) {
    for (const auto& clip : *(*track)->clips)
      recorded.push_back(
          {clip->id, clip->timelineStart, clip->timelineStart + clip->timelineDuration});
  }

  std::int64_t changed = 0;
  std::unordered_map<std::uint64_t, std::int64_t> linkStarts;
  for (TrackKind kind : {TrackKind::Video, TrackKind::Transcript}) {
    for (Track& track : sequence.MutableTracksOfKind(kind)) {
      changed += ConformTrack(
          track, rate, [&](const Clip& clip) { return FloorToFrame(clip.timelineStart, rate); });
      for (const auto& clip : *track->clips) {
        if (clip->linkGroupId != 0 && clip->kind != ClipKind::Audio &&
            clip->kind != ClipKind::Transcript) {
          linkStarts.emplace(clip->linkGroupId, clip->timelineStart);
        }
      }
    }
  }
  for (Track& track : sequence.MutableTracksOfKind(TrackKind::Audio)) {
    changed += ConformTrack(track, rate, [&](const Clip& clip) {
      if (clip.linkGroupId != 0) {
        const auto found = linkStarts.find(clip.linkGroupId);
        if (found != linkStarts.end()) return found->second;
      }
      return clip.timelineStart;
    });
  }

  std::unordered_map<std::uint64_t, std::int64_t> newStarts;
  newStarts.reserve(recorded.size());
  for (const Track* track : sequence.Tracks()) {
    for (const auto& clip : *(*track)->clips)
      newStarts.emplace(clip->id, clip->timelineStart);
  }
  MoveMarkers(sequence, recorded, newStarts, rate);
  return changed;
}

}  // namespace rhv::project::commands
