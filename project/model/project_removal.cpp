#include <algorithm>
#include <unordered_set>

#include "project/model/clip_uses.h"
#include "project/model/project.h"

namespace rhv::project {

namespace {

using IdSet = std::unordered_set<std::uint64_t>;

bool TrackUsesAny(const Track& track, const IdSet& media, const IdSet& sources) {
  for (const Transition& transition : *track->transitions) {
    if (media.contains(transition.soundMediaId)) return true;
  }
  for (const ClipHandle& clip : *track->clips) {
    if (ClipKindTakesSource(clip->kind) && sources.contains(clip->sourceId)) return true;
  }
  return false;
}

// Drops transition sounds of deleted media and clips of deleted media and sequences from one
// track. Only a track that holds such a use is copied.
void RemoveUsesFromTrack(Track& track, const DeletionImpact& impact, const IdSet& media) {
  bool soundsGo = false;
  for (const Transition& transition : *track->transitions) {
    soundsGo = soundsGo || media.contains(transition.soundMediaId);
  }
  if (soundsGo) {
    for (Transition& transition : track.DetachTransitions()) {
      if (!media.contains(transition.soundMediaId)) continue;
      transition.soundId.clear();
      transition.soundMediaId = 0;
    }
  }
  for (const std::uint64_t id : impact.mediaIds)
    track.RemoveClipsOfSource(id);
  for (const std::uint64_t id : impact.sequenceIds)
    track.RemoveClipsOfSource(id);
}

void TakeOutOfEveryBin(std::vector<Bin>& bins, const IdSet& ids,
                       std::vector<std::uint64_t> Bin::*list) {
  for (Bin& bin : bins) {
    std::erase_if(bin.*list, [&](std::uint64_t id) { return ids.contains(id); });
    std::erase_if(bin.iconOrder, [&](std::uint64_t id) { return ids.contains(id); });
    for (const std::uint64_t id : ids)
      bin.RemoveFromFreeform(id);
  }
}

}  // namespace

bool Project::RemoveProjectItems(const std::vector<std::uint64_t>& mediaIds,
                                 const std::vector<std::uint64_t>& sequenceIds,
                                 const std::vector<std::uint64_t>& binIds) {
  const DeletionImpact impact = AnalyzeDeletion(mediaIds, sequenceIds, binIds);
  if ((impact.mediaIds.empty() && impact.sequenceIds.empty() && impact.binIds.empty()) ||
      impact.blockReason != DeletionBlock::kNone) {
    return false;
  }
  const IdSet media(impact.mediaIds.begin(), impact.mediaIds.end());
  const IdSet sequences(impact.sequenceIds.begin(), impact.sequenceIds.end());
  const IdSet bins(impact.binIds.begin(), impact.binIds.end());
  IdSet sources = media;
  sources.insert(sequences.begin(), sequences.end());

  // Uses in the surviving sequences go first, touching only the sequences that hold one.
  for (std::size_t s = 0; s < data_->sequences->size(); ++s) {
    const Sequence& survivor = (*data_->sequences)[s];
    if (sequences.contains(survivor->id)) continue;
    const std::vector<const Track*> tracks = survivor.Tracks();
    const bool used = std::any_of(tracks.begin(), tracks.end(), [&](const Track* track) {
      return TrackUsesAny(*track, media, sources);
    });
    if (!used) continue;
    for (Track* track : DetachSequences()[s].MutableTracks()) {
      if (TrackUsesAny(*track, media, sources)) RemoveUsesFromTrack(*track, impact, media);
    }
  }

  if (!media.empty()) {
    DetachMediaIndexes();
    std::erase_if(DetachMedia(), [&](const std::shared_ptr<const MediaItem>& item) {
      return media.contains(item->id);
    });
    RebuildMediaIndexes();
    TakeOutOfEveryBin(DetachBins(), media, &Bin::mediaIds);
  }
  if (!sequences.empty()) {
    std::vector<Sequence>& kept = DetachSequences();
    std::erase_if(kept, [&](const Sequence& sequence) { return sequences.contains(sequence->id); });
    TakeOutOfEveryBin(DetachBins(), sequences, &Bin::sequenceIds);
    if (sequences.contains(data_->activeSequenceId)) {
      Detach().activeSequenceId = kept.empty() ? 0 : kept.front()->id;
    }
  }
  std::vector<Bin>& all = DetachBins();
  TakeOutOfEveryBin(all, bins, &Bin::childBinIds);
  for (Bin& bin : all) {
    if (!bin.manualIconOrder) bin.RebuildIconOrder();
  }
  std::erase_if(all, [&](const Bin& bin) { return bins.contains(bin.id); });
  Detach().modified = true;
  return true;
}

}  // namespace rhv::project
