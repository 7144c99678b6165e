#include "project/sequences/clip_group_pruner.h"

#include <algorithm>
#include <cstddef>

#include "project/sequences/sequence_track_order.h"

namespace rhv::project {

using sequence_detail::TrackGroups;

namespace {

void Step(std::unordered_map<std::uint64_t, std::uint32_t>& counts, std::uint64_t id, int step) {
  if (step > 0) {
    ++counts[id];
    return;
  }
  const auto entry = counts.find(id);
  if (entry == counts.end()) return;
  if (--entry->second == 0) counts.erase(entry);
}

// Whether an id of the counts now has a single carrier.
bool Lone(const std::unordered_map<std::uint64_t, std::uint32_t>& counts, std::uint64_t id) {
  const auto entry = counts.find(id);
  return id != 0 && entry != counts.end() && entry->second < 2;
}

}  // namespace

void ClipGroupPruner::Forget() {
  known_ = false;
  for (std::vector<Track>& group : tracks_)
    group.clear();
  groups_.clear();
  links_.clear();
}

void ClipGroupPruner::Count(const Clip& clip, int step) {
  if (clip.groupId != 0) {
    Step(groups_, clip.groupId, step);
    touchedGroups_.push_back(clip.groupId);
  }
  if (clip.linkGroupId != 0) {
    Step(links_, clip.linkGroupId, step);
    touchedLinks_.push_back(clip.linkGroupId);
  }
}

void ClipGroupPruner::Remember(const Sequence::Data& data) {
  const auto groups = TrackGroups(data);
  for (std::size_t kind = 0; kind < groups.size(); ++kind)
    tracks_[kind] = *groups[kind];
  known_ = true;
}

void ClipGroupPruner::PruneInFull(Sequence& sequence) {
  sequence.PruneClipGroups();
  groups_.clear();
  links_.clear();
  for (const Track* track : sequence.Tracks()) {
    for (const ClipHandle& clip : *(*track)->clips)
      Count(*clip, 1);
  }
  Remember(*sequence);
}

void ClipGroupPruner::Prune(Sequence& sequence) {
  // The record becomes private whether or not a clip changes, as PruneClipGroups makes it.
  Sequence::Data& data = sequence.Detach();
  const auto groups = TrackGroups(data);
  bool sameLayout = known_;
  for (std::size_t kind = 0; sameLayout && kind < groups.size(); ++kind) {
    sameLayout = groups[kind]->size() == tracks_[kind].size();
  }
  if (!sameLayout) {
    PruneInFull(sequence);
    return;
  }

  touchedGroups_.clear();
  touchedLinks_.clear();
  for (std::size_t kind = 0; kind < groups.size(); ++kind) {
    for (std::size_t i = 0; i < groups[kind]->size(); ++i) {
      const Track& now = (*groups[kind])[i];
      const Track& then = tracks_[kind][i];
      if (now->clips == then->clips) continue;
      const ClipList& before = *then->clips;
      const ClipList& after = *now->clips;
      const ClipListChange change = CompareClipLists(before, after);
      for (std::size_t c = change.prefix; c < before.size() - change.suffix; ++c)
        Count(*before[c], -1);
      for (std::size_t c = change.prefix; c < after.size() - change.suffix; ++c)
        Count(*after[c], 1);
    }
  }
  std::erase_if(touchedGroups_, [this](std::uint64_t id) { return !Lone(groups_, id); });
  std::erase_if(touchedLinks_, [this](std::uint64_t id) { return !Lone(links_, id); });

  if (!touchedGroups_.empty() || !touchedLinks_.empty()) {
    // The lone carriers may sit anywhere, also on tracks the edit did not touch.
    for (auto* group : groups) {
      for (Track& track : *group) {
        const ClipList& clips = *track->clips;
        for (std::size_t c = 0; c < clips.size(); ++c) {
          const bool loneGroup = Lone(groups_, clips[c]->groupId);
          const bool loneLink = Lone(links_, clips[c]->linkGroupId);
          if (!loneGroup && !loneLink) continue;
          // Only this clip is copied; the rest of the track stays shared with any snapshot.
          Clip& clip = track.MutableClipAt(c);
          if (loneGroup) clip.groupId = 0;
          if (loneLink) clip.linkGroupId = 0;
        }
      }
    }
    for (const std::uint64_t id : touchedGroups_)
      groups_.erase(id);
    for (const std::uint64_t id : touchedLinks_)
      links_.erase(id);
  }
  Remember(data);
}

}  // namespace rhv::project
