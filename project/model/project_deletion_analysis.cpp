#include <unordered_set>

#include "project/model/clip_uses.h"
#include "project/model/project.h"

namespace rhv::project {

namespace {

// Appends an id the first time it is seen.
void AddOnce(std::vector<std::uint64_t>& ids, std::unordered_set<std::uint64_t>& seen,
             std::uint64_t id) {
  if (seen.insert(id).second) ids.push_back(id);
}

}  // namespace

DeletionImpact Project::AnalyzeDeletion(const std::vector<std::uint64_t>& mediaIds,
                                        const std::vector<std::uint64_t>& sequenceIds,
                                        const std::vector<std::uint64_t>& binIds) const {
  DeletionImpact impact;
  const std::vector<Bin>& bins = *data_->bins;
  if (bins.empty()) return impact;
  const std::uint64_t rootId = bins.front().id;

  std::unordered_set<std::uint64_t> media;
  std::unordered_set<std::uint64_t> sequences;
  for (const std::uint64_t id : mediaIds) {
    if (FindMedia(id) != nullptr) AddOnce(impact.mediaIds, media, id);
  }
  for (const std::uint64_t id : sequenceIds) {
    if (FindSequence(id) != nullptr) AddOnce(impact.sequenceIds, sequences, id);
  }

  std::unordered_set<std::uint64_t> requested;
  std::vector<std::uint64_t> stack;
  for (const std::uint64_t id : binIds) {
    const Bin* bin = FindBin(id);
    if (bin == nullptr || id == rootId || !requested.insert(id).second) continue;
    ++impact.requestedBinCount;
    if (bin->ItemCount() > 0) impact.requestedBinsNotEmpty = true;
    stack.push_back(id);
  }
  std::unordered_set<std::uint64_t> visited;
  while (!stack.empty()) {
    const std::uint64_t id = stack.back();
    stack.pop_back();
    const Bin* bin = FindBin(id);
    // The root is never deleted, even when a damaged tree lists it as someone's child.
    if (id == rootId || !visited.insert(id).second || bin == nullptr) continue;
    impact.binIds.push_back(id);
    for (const std::uint64_t mediaId : bin->mediaIds) {
      if (FindMedia(mediaId) != nullptr) AddOnce(impact.mediaIds, media, mediaId);
    }
    for (const std::uint64_t sequenceId : bin->sequenceIds) {
      if (FindSequence(sequenceId) != nullptr) {
        AddOnce(impact.sequenceIds, sequences, sequenceId);
      }
    }
    stack.insert(stack.end(), bin->childBinIds.begin(), bin->childBinIds.end());
  }

  const std::vector<Sequence>& all = *data_->sequences;
  if (!all.empty() && impact.sequenceIds.size() >= all.size()) {
    impact.blockReason = DeletionBlock::kEverySequence;
    return impact;
  }

  for (const Sequence& survivor : all) {
    if (sequences.contains(survivor->id)) continue;
    for (const Track* track : survivor.Tracks()) {
      std::uint64_t uses = 0;
      for (const Transition& transition : *(*track)->transitions) {
        if (media.contains(transition.soundMediaId)) ++uses;
      }
      for (const ClipHandle& clip : *(*track)->clips) {
        if (ClipKindTakesSource(clip->kind) &&
            (media.contains(clip->sourceId) || sequences.contains(clip->sourceId))) {
          ++uses;
        }
      }
      impact.affectedUseCount += uses;
      if (uses > 0 && (*track)->locked && impact.blockReason == DeletionBlock::kNone) {
        impact.blockReason = DeletionBlock::kLockedTrack;
        impact.blockingSequenceId = survivor->id;
        impact.blockingTrackId = (*track)->id;
      }
    }
  }
  return impact;
}

}  // namespace rhv::project
