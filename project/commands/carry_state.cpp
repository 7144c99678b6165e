#include <array>
#include <cstddef>
#include <optional>

#include "project/commands/edit_support.h"
#include "project/commands/edits.h"

namespace rhv::project::command_detail {
namespace {

// The three track lists with their active ids, in the order video, transcript, audio.
struct ViewSide {
  std::array<const std::vector<Track>*, 3> lists{};
  std::array<std::uint64_t, 3> active{};
};

constexpr std::array<TrackKind, 3> kKinds = {TrackKind::Video, TrackKind::Transcript,
                                             TrackKind::Audio};

ViewSide SideOf(const Sequence& sequence) {
  const Sequence::Data& data = *sequence;
  return {{&data.videoTracks, &data.transcriptTracks, &data.audioTracks},
          {data.activeTracks.video, data.activeTracks.transcript, data.activeTracks.audio}};
}

bool HasTrack(const std::vector<Track>& list, std::uint64_t id) {
  for (const Track& track : list) {
    if (track->id == id) return true;
  }
  return false;
}

// What the three-way rule changes in `restored`; with `sequence` it also makes the change.
bool CarryView(const ViewSide& restored, const ViewSide& other, const ViewSide& replaced,
               Sequence* sequence) {
  bool carried = false;
  for (std::size_t kind = 0; kind < 3; ++kind) {
    const std::vector<Track>& list = *restored.lists[kind];
    for (std::size_t i = 0; i < list.size(); ++i) {
      const std::uint64_t id = list[i]->id;
      const Track* inOther = FindTrackNear(*other.lists[kind], i, id);
      const Track* inReplaced = FindTrackNear(*replaced.lists[kind], i, id);
      if (inOther == nullptr || inReplaced == nullptr) continue;
      const bool targeted = list[i]->targeted;
      if (targeted != (*inOther)->targeted || (*inReplaced)->targeted == targeted) continue;
      carried = true;
      if (sequence != nullptr) {
        sequence->MutableTracksOfKind(kKinds[kind])[i].Detach().targeted = (*inReplaced)->targeted;
      }
    }
    const std::uint64_t wanted = replaced.active[kind];
    if (restored.active[kind] == other.active[kind] && wanted != restored.active[kind] &&
        (wanted == 0 || HasTrack(list, wanted))) {
      carried = true;
      if (sequence != nullptr) ActiveOf(sequence->Detach().activeTracks, kind) = wanted;
    }
  }
  return carried;
}

const Sequence* FindIn(const std::vector<Sequence>& list, std::size_t index, std::uint64_t id) {
  if (index < list.size() && list[index]->id == id) return &list[index];
  for (const Sequence& sequence : list) {
    if (sequence->id == id) return &sequence;
  }
  return nullptr;
}

bool SameBeats(const std::optional<MediaBeats>& a, const std::optional<MediaBeats>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->ticks == b->ticks && a->bpm == b->bpm && a->confidence == b->confidence &&
                a->streamIndex == b->streamIndex);
}

bool SameRuns(const std::vector<MediaSceneColorRun>& a, const std::vector<MediaSceneColorRun>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].red != b[i].red || a[i].green != b[i].green || a[i].blue != b[i].blue ||
        a[i].count != b[i].count) {
      return false;
    }
  }
  return true;
}

bool SameSceneColors(const std::optional<MediaSceneColors>& a,
                     const std::optional<MediaSceneColors>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (SameRuns(a->runs, b->runs) && a->sampleInterval == b->sampleInterval &&
                a->streamIndex == b->streamIndex);
}

// Analyses replace their sample lists whole, so equal lists are usually the same list.
template <typename List>
bool SameSamples(const List& a, const List& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return *a == *b;
}

bool SameTarget(const MediaTrackedTarget& a, const MediaTrackedTarget& b) {
  return a.version == b.version && a.id == b.id && a.name == b.name &&
         a.streamIndex == b.streamIndex && a.frameRate == b.frameRate &&
         a.rangeStart == b.rangeStart && a.frameCount == b.frameCount && a.seedTime == b.seedTime &&
         a.seedX == b.seedX && a.seedY == b.seedY && a.seedWidth == b.seedWidth &&
         a.seedHeight == b.seedHeight && a.analyzedWidth == b.analyzedWidth &&
         a.analyzedHeight == b.analyzedHeight && SameSamples(a.samples, b.samples) &&
         a.identityHigh == b.identityHigh && a.identityLow == b.identityLow;
}

bool SameTargets(const std::vector<MediaTrackedTarget>& a,
                 const std::vector<MediaTrackedTarget>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!SameTarget(a[i], b[i])) return false;
  }
  return true;
}

bool SameStabilization(const std::optional<MediaStabilization>& a,
                       const std::optional<MediaStabilization>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || (a->version == b->version && a->model == b->model &&
                a->streamIndex == b->streamIndex && a->frameRate == b->frameRate &&
                a->frameCount == b->frameCount && a->analyzedWidth == b->analyzedWidth &&
                a->analyzedHeight == b->analyzedHeight && SameSamples(a->samples, b->samples) &&
                a->identityHigh == b->identityHigh && a->identityLow == b->identityLow);
}

template <typename T>
bool Same(const T& a, const T& b) {
  return a == b;
}
bool Same(const std::optional<MediaBeats>& a, const std::optional<MediaBeats>& b) {
  return SameBeats(a, b);
}
bool Same(const std::optional<MediaSceneColors>& a, const std::optional<MediaSceneColors>& b) {
  return SameSceneColors(a, b);
}
bool Same(const std::vector<MediaTrackedTarget>& a, const std::vector<MediaTrackedTarget>& b) {
  return SameTargets(a, b);
}
bool Same(const std::optional<MediaStabilization>& a, const std::optional<MediaStabilization>& b) {
  return SameStabilization(a, b);
}

// The field as the edit left it agrees in both snapshots, so the edit did not change it; a
// different live value came from outside the history and survives the swap.
template <typename T>
bool CarryField(T MediaItem::*field, MediaItem& into, const MediaItem& other,
                const MediaItem& replaced) {
  if (!Same(into.*field, other.*field) || Same(replaced.*field, into.*field)) return false;
  into.*field = replaced.*field;
  return true;
}

bool SameSource(const MediaItem& a, const MediaItem& b) {
  return a.path == b.path && a.identityHigh == b.identityHigh && a.identityLow == b.identityLow &&
         a.fileSize == b.fileSize && a.sourceWriteStamp == b.sourceWriteStamp &&
         a.sourceChangeStamp == b.sourceChangeStamp;
}

bool CarryMediaFields(MediaItem& into, const MediaItem& other, const MediaItem& replaced) {
  bool carried = false;
  const auto carry = [&](auto field) {
    carried = CarryField(field, into, other, replaced) || carried;
  };
  carry(&MediaItem::offline);
  carry(&MediaItem::offlineReason);
  carry(&MediaItem::optimizedPath);
  carry(&MediaItem::optimizedState);
  carry(&MediaItem::optimizedWidth);
  carry(&MediaItem::optimizedHeight);
  carry(&MediaItem::optimizedCodec);
  carry(&MediaItem::optimizedError);
  carry(&MediaItem::beats);
  carry(&MediaItem::sceneColors);
  carry(&MediaItem::trackedTargets);
  carry(&MediaItem::stabilization);
  carry(&MediaItem::stabilizationStatus);
  carry(&MediaItem::identityHigh);
  carry(&MediaItem::identityLow);
  carry(&MediaItem::fileSize);
  carry(&MediaItem::sourceWriteStamp);
  carry(&MediaItem::sourceChangeStamp);
  carry(&MediaItem::duration);
  carry(&MediaItem::width);
  carry(&MediaItem::height);
  carry(&MediaItem::sampleRate);
  carry(&MediaItem::channelCount);
  carry(&MediaItem::pixelAspect);
  carry(&MediaItem::fieldOrder);
  carry(&MediaItem::alphaMode);
  carry(&MediaItem::rotationDegrees);
  carry(&MediaItem::color);
  return carried;
}

}  // namespace

void CarrySequenceViewState(Project& restored, const Project& other, const Project& replaced) {
  if (&restored.sequences() == &replaced.sequences()) return;
  for (std::size_t i = 0; i < restored.sequences().size(); ++i) {
    const Sequence& sequence = restored.sequences()[i];
    const std::uint64_t id = sequence->id;
    const Sequence* inReplaced = FindIn(replaced.sequences(), i, id);
    const Sequence* inOther = FindIn(other.sequences(), i, id);
    if (inReplaced == nullptr || inOther == nullptr || sequence.SharesDataWith(*inReplaced)) {
      continue;
    }
    const ViewSide otherSide = SideOf(*inOther);
    const ViewSide replacedSide = SideOf(*inReplaced);
    if (!CarryView(SideOf(sequence), otherSide, replacedSide, nullptr)) continue;
    Sequence* target = restored.MutableSequence(id);
    if (target == nullptr) continue;
    // The rule reads the values the snapshot held, from a copy taken before the writes.
    const Sequence before = *target;
    target->Detach();
    const ViewSide restoredSide = SideOf(before);
    CarryView(restoredSide, otherSide, replacedSide, target);
  }
}

void CarryMediaState(Project& restored, const Project& other, const Project& replaced) {
  if (&restored.media() == &replaced.media()) return;
  for (std::size_t i = 0; i < restored.media().size(); ++i) {
    const MediaItem& item = *restored.media()[i];
    const MediaItem* inReplaced = replaced.FindMedia(item.id);
    if (inReplaced == nullptr || inReplaced == &item) continue;
    const MediaItem* inOther = other.FindMedia(item.id);
    if (inOther == nullptr || !SameSource(item, *inOther)) continue;
    MediaItem carried = item;
    if (!CarryMediaFields(carried, *inOther, *inReplaced)) continue;
    restored.MutableMediaAt(i) = std::move(carried);
  }
}

}  // namespace rhv::project::command_detail
